/*
 * Keeps names and ticks in two arrays of equal length behind a list view; setEntries() and
 * setTicked() are the two places that write ticks, and both keep the number of ticked rows in
 * step, so no recount is needed.
 */
#include "planbay/containerlist.h"

namespace planbay {

void ContainerListModel::setEntries(const QStringList& names, const QList<bool>& ticks)
{
    beginResetModel();
    m_names = names;
    m_ticks.assign(size_t(names.size()), 0);
    m_tickedCount = 0;
    // value(i) gives false past the end of ticks: with three names and a single true tick, rows 1
    // and 2 stay unticked.
    for (int i = 0; i < names.size(); ++i)
        if (ticks.value(i)) {
            m_ticks[size_t(i)] = 1;
            ++m_tickedCount;
        }
    endResetModel();
}

void ContainerListModel::setRowWidth(int width, int height)
{
    m_rowSize = QSize(width, height);
    // Row 0 alone carries the size hint, because a view with uniform item sizes measures only the
    // first row.
    if (!m_names.isEmpty())
        emit dataChanged(index(0), index(0), {Qt::SizeHintRole});
}

void ContainerListModel::setTicked(int row, bool on)
{
    // Leaving when the tick already stands as asked keeps m_tickedCount right and sends no
    // needless dataChanged.
    if (row < 0 || row >= count() || ticked(row) == on)
        return;
    m_ticks[size_t(row)] = on ? 1 : 0;
    m_tickedCount += on ? 1 : -1;
    emit dataChanged(index(row), index(row), {Qt::CheckStateRole});
}

int ContainerListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant ContainerListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    switch (role) {
    case Qt::DisplayRole: return m_names[index.row()];
    case Qt::CheckStateRole: return ticked(index.row()) ? Qt::Checked : Qt::Unchecked;
    case Qt::SizeHintRole: return index.row() == 0 && m_rowSize.isValid() ? QVariant(m_rowSize) : QVariant();
    default: return {};
    }
}

bool ContainerListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid())
        return false;
    // A partially checked value counts as unticked.
    setTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags ContainerListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable : Qt::NoItemFlags;
}

ContainerList::ContainerList(QWidget* parent) : QListView(parent), m_model(new ContainerListModel(this))
{
    setModel(m_model);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QStringList ContainerList::texts() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << m_model->text(i);
    return out;
}

} // namespace planbay
