/*
 * Feeds a table view from a record set without copying it whole: the view sees the first m_shown
 * rows, fetchMore raises that number in steps, and data takes cell texts from pages that are read
 * when asked for and cached. Binding replaces the set and resets pages and counts together, so
 * they describe the same rows. The total may start as a partial count; a fetch that would pass it
 * settles it.
 */
#include "rptcraft/picker/recordsetmodel.h"

namespace reportpick {

RecordsetModel::RecordsetModel(QObject* parent) : QAbstractTableModel(parent) {}

void RecordsetModel::bind(db::Recordset rs)
{
    beginResetModel();
    m_rs.close();
    m_rs = std::move(rs);
    m_pages.clear();
    m_columns = m_rs.isOpen() ? m_rs.fieldNames() : QStringList();
    // A set that reads its keys on demand tells only the rows it knows yet:
    // the rest is counted when the view asks beyond them.
    m_total = m_rs.isOpen() ? std::max<qint64>(0, m_rs.knownRecordCount()) : 0;
    // A closed set passes as counted, so canFetchMore answers false and totalRows does not ask it.
    m_counted = !m_rs.isOpen() || m_rs.allRowsKnown();
    m_shown = int(std::min<qint64>(m_total, kFetchRows));
    endResetModel();
}

void RecordsetModel::unbind()
{
    bind(db::Recordset());
}

int RecordsetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_shown;
}

int RecordsetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

bool RecordsetModel::canFetchMore(const QModelIndex& parent) const
{
    // Until the count is settled, more rows may exist even when all known ones are shown.
    return !parent.isValid() && (m_shown < m_total || !m_counted);
}

qint64 RecordsetModel::totalRows() const
{
    if (!m_counted) {
        // The count may come without the rest of the keys read.
        m_total = std::max<qint64>(0, m_rs.recordCount());
        m_counted = true;
    }
    return m_total;
}

void RecordsetModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    if (m_shown + kFetchRows > m_total)
        (void)totalRows();
    const int more = int(std::min<qint64>(kFetchRows, m_total - m_shown));
    // Counting may find nothing new; the view must not be told of an empty insertion.
    if (more <= 0)
        return;
    beginInsertRows({}, m_shown, m_shown + more - 1);
    m_shown += more;
    endInsertRows();
}

const QVector<QString>& RecordsetModel::page(int pageNo) const
{
    auto it = m_pages.constFind(pageNo);
    if (it != m_pages.constEnd())
        return *it;
    // A full cache is dropped whole, so a reference from an earlier call must not be kept.
    if (m_pages.size() >= kMaxPages)
        m_pages.clear();
    QVector<QString> texts;
    const int columns = int(m_columns.size());
    const qint64 first = qint64(pageNo) * kPageRows;
    const qint64 rows = std::min<qint64>(kPageRows, m_total - first);
    texts.reserve(int(std::max<qint64>(0, rows)) * columns);
    // Bookmarks are row numbers from 1: page 0 starts at 1.
    if (rows > 0 && m_rs.setBookmark(double(first + 1))) {
        for (qint64 r = 0; r < rows && !m_rs.eof(); ++r) {
            for (int c = 0; c < columns; ++c)
                texts.append(m_rs.text(c));   // Null reads as ""
            // No step past the page: it may need keys not read yet.
            if (r + 1 < rows)
                (void)m_rs.moveNext();
        }
    }
    return *m_pages.insert(pageNo, texts);
}

QVariant RecordsetModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_shown)
        return {};
    const QVector<QString>& texts = page(index.row() / kPageRows);
    // Texts lie row by row: with 3 columns, column 2 of a page's second row is at 1 * 3 + 2 = 5.
    const qsizetype at = qsizetype(index.row() % kPageRows) * m_columns.size() + index.column();
    return at < texts.size() ? texts.at(at) : QString();
}

QVariant RecordsetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_columns.value(section);
    return section + 1;
}

Qt::ItemFlags RecordsetModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace reportpick
