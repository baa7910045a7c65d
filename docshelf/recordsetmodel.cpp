/*
 * Shows a database recordset in a Qt table view, without copying the rows. The model keeps only
 * the field names and the row count; a cell is read by moving the recordset to its row when the
 * view asks. Calls that change the recordset therefore stand between beginResetModel and
 * endResetModel, so the view drops its old indexes. The free functions dress a grid for such a
 * model and fill menus from tables of items.
 */
#include "docshelf/recordsetmodel.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QStyleOptionHeader>
#include <QTableView>

namespace docshelf {

namespace {

// Qt measures a header section in the bold font of a highlighted section.
// These grids never highlight one (their captions are always drawn in the
// plain font), so the plain font measures them, and a start does not load
// the bold faces of the fonts for a size nobody sees.
class PlainHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

protected:
    // Takes the size from the caption text and the plain font alone; a hidden section, or a header
    // without a model, gets an invalid size.
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        if (!model() || isSectionHidden(logicalIndex))
            return {};
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.section = logicalIndex;
        opt.text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        opt.fontMetrics = fontMetrics();
        return style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this);
    }
};

} // namespace

RecordsetModel::RecordsetModel(QObject* parent) : QAbstractTableModel(parent) {}

db::Status RecordsetModel::open(const db::Connection& conn, const QString& sql, const db::Params& params)
{
    m_rs.close();
    db::Recordset rows;
    // A failed opening adopts an empty recordset, so the grid loses its old rows and captions
    // instead of showing stale ones; the caller gets the status.
    const db::Status st = rows.open(conn, sql, params, db::CursorType::Static, db::LockType::ReadOnly);
    adopt(st ? std::move(rows) : db::Recordset());
    return st;
}

void RecordsetModel::adopt(db::Recordset rows)
{
    beginResetModel();
    m_rs = std::move(rows);
    m_names = m_rs.isOpen() ? m_rs.fieldNames() : QStringList();
    // A count below zero is taken as no rows, since a view cannot work with a negative row count.
    m_rows = m_rs.isOpen() ? int(std::max<qint64>(0, m_rs.recordCount())) : 0;
    endResetModel();
}

db::Status RecordsetModel::requery()
{
    if (!m_rs.isOpen())
        return db::Status::failure(db::err::ObjectClosed);
    // The field names are kept, as the same query runs again; the row count is taken anew even
    // when the query fails.
    beginResetModel();
    db::Status st = m_rs.requery();
    m_rows = int(std::max<qint64>(0, m_rs.recordCount()));
    endResetModel();
    return st;
}

void RecordsetModel::close()
{
    // Unlike adopting a closed recordset, this leaves m_names alone, so the captions stay above an
    // empty grid.
    beginResetModel();
    m_rs.close();
    m_rows = 0;
    endResetModel();
}

int RecordsetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int RecordsetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QString RecordsetModel::text(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_names.size())
        return {};
    // Bookmarks count from 1, so row 0 is bookmark 1. The test spares a move when the recordset is
    // already there, as when several cells of one row are drawn in turn.
    if (m_rs.bookmark() != row + 1 && !m_rs.setBookmark(row + 1))
        return {};
    return m_rs.text(column);
}

QString RecordsetModel::text(int row, const QString& field) const
{
    // An unknown field gives column -1, which the range check of the other overload turns into an
    // empty text.
    return text(row, int(m_names.indexOf(field)));
}

QVariant RecordsetModel::value(int row, const QString& field) const
{
    const int column = int(m_names.indexOf(field));
    if (row < 0 || row >= m_rows || column < 0)
        return {};
    if (m_rs.bookmark() != row + 1 && !m_rs.setBookmark(row + 1))
        return {};
    return m_rs.value(column);
}

QVariant RecordsetModel::data(const QModelIndex& index, int role) const
{
    // With m_cellTips set, a cell's tooltip is its own full text, useful where the column is too
    // narrow for it.
    if (role != Qt::DisplayRole && !(role == Qt::ToolTipRole && m_cellTips))
        return {};
    return text(index.row(), index.column());
}

QVariant RecordsetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_names.size() ? QVariant(m_names[section]) : QVariant();
    return QVariant();
}

void setUpGrid(QTableView* grid, RecordsetModel* model, const std::function<QMenu*()>& popup)
{
    // The headers are replaced first, because the section size and highlight settings further down
    // apply to whichever header is installed at that moment.
    for (const Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
        auto* header = new PlainHeader(o, grid);
        header->setSectionsClickable(true);
        header->setHighlightSections(true);
        if (o == Qt::Horizontal)
            grid->setHorizontalHeader(header);
        else
            grid->setVerticalHeader(header);
    }
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->verticalHeader()->setDefaultSectionSize(17);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(grid, &QWidget::customContextMenuRequested, grid, [grid, popup](const QPoint& pos) {
        const QModelIndex at = grid->indexAt(pos);
        // A right click makes the cell under it current before the menu opens, so commands that go
        // by the current row meet the one clicked. A click on blank space leaves the current row
        // as it was.
        if (at.isValid() && at != grid->currentIndex())
            grid->setCurrentIndex(at);
        popup()->popup(grid->viewport()->mapToGlobal(pos));
    });
}

QMap<QString, QAction*> addMenuItems(QMenu* menu, const QList<MenuItem>& items)
{
    QMap<QString, QAction*> actions;
    for (const MenuItem& item : items) {
        // An item with a null name is a separator and gets no entry in the map.
        if (!item.name) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(QString::fromUtf8(item.caption));
        a->setObjectName(QString::fromUtf8(item.name));
        // An empty shortcut means none; the pointer itself must not be null, as it is
        // dereferenced.
        if (*item.shortcut)
            a->setShortcut(QKeySequence(QString::fromUtf8(item.shortcut)));
        // With menu as the context object the connection ends when the menu is destroyed.
        QObject::connect(a, &QAction::triggered, menu, item.handler);
        actions.insert(a->objectName(), a);
    }
    return actions;
}

} // namespace docshelf
