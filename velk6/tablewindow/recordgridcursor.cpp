/*
 * Translates between the grid's 1-based bookmarks and the 0-based rows of the model, and keeps the
 * current cell in one selection model that the splits share. Moves made by the program go through
 * setCurrent, which holds the splits still. Every change handled by onCurrentChanged ends in at
 * most one RowColChange, and a press on a row's header is first steered back to the column that
 * rowHeaderPressed kept.
 */
#include "velk6/tablewindow/recordgridcursor.h"
#include "velk6/tablewindow/recordgrid.h"

#include "platform/db/recordset.h"

#include <QItemSelectionModel>

#include <utility>

namespace tablewindow {

// The grid owns both objects as their Qt parent. m_model must stay declared before m_selection,
// which is built on it.
RecordGridCursor::RecordGridCursor(RecordGrid& grid)
    : m_grid(grid), m_model(new RecordModel(&grid)), m_selection(new QItemSelectionModel(m_model, &grid))
{
}

void RecordGridCursor::setRecordset(db::Recordset* rs)
{
    m_model->setRecordset(rs);
    if (rs && rs->isOpen() && rs->recordCount() > 0) {
        // A record set without a position starts at its first record; bookmark 1 is row 0.
        const qint64 bm = rs->bookmark() > 0 ? qint64(rs->bookmark()) : 1;
        m_selection->setCurrentIndex(m_model->index(int(bm - 1), std::max(0, col())), QItemSelectionModel::NoUpdate);
    }
}

db::Recordset* RecordGridCursor::recordset() const { return m_model->recordset(); }

qint64 RecordGridCursor::recordCount() const { return m_model->rowCount(); }

int RecordGridCursor::columnCount() const { return m_model->columnCount(); }

int RecordGridCursor::columnIndex(const QString& name) const
{
    // An exact match wins over one that differs in case: with columns "Name" and "NAME", "NAME"
    // gives 1 and "name" gives 0.
    const QStringList cols = m_model->columnNames();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i] == name)
            return i;
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

qint64 RecordGridCursor::bookmark() const
{
    const QModelIndex i = m_selection->currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

bool RecordGridCursor::setBookmark(qint64 bm)
{
    if (bm < 1 || bm > m_model->rowCount())
        return false;
    setCurrent(m_model->index(int(bm - 1), std::max(0, col())));
    // The row comes into view; the split keeps its left column.
    if (GridView* v = m_grid.split(m_grid.currentSplit()))
        v->scrollTo(m_model->index(int(bm - 1), m_grid.leftCol(m_grid.currentSplit())));
    return true;
}

int RecordGridCursor::col() const
{
    const QModelIndex i = m_selection->currentIndex();
    return i.isValid() ? i.column() : -1;
}

void RecordGridCursor::setCol(int c)
{
    if (c < 0 || c >= m_model->columnCount())
        return;
    // With no current cell the column is set on the first row.
    const int r = m_selection->currentIndex().isValid() ? m_selection->currentIndex().row() : 0;
    if (m_model->rowCount() == 0)
        return;
    setCurrent(m_model->index(r, c));
}

void RecordGridCursor::setCurrent(const QModelIndex& index)
{
    // A current cell the program sets does not scroll the splits sideways.
    for (int i = 0; i < m_grid.splitCount(); ++i)
        m_grid.split(i)->setAutoScroll(false);
    // NoUpdate moves the current cell and leaves the selected rows and columns as they are.
    m_selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    for (int i = 0; i < m_grid.splitCount(); ++i)
        m_grid.split(i)->setAutoScroll(true);
}

QVariant RecordGridCursor::cellValue(qint64 bm, int c) const
{
    // With no current row this stays 0, and the range check below returns Null.
    if (bm == 0)
        bm = bookmark();
    if (bm < 1 || bm > m_model->rowCount() || c < 0 || c >= m_model->columnCount())
        return {};
    const QModelIndex i = m_model->index(int(bm - 1), c);
    if (m_model->data(i, kNullRole).toBool())
        return {};
    return m_model->text(i.row(), i.column());
}

QString RecordGridCursor::cellText(qint64 bm, int c) const { return cellValue(bm, c).toString(); }

void RecordGridCursor::rowHeaderPressed()
{
    const QModelIndex now = m_selection->currentIndex();
    m_keptColumn = now.isValid() ? now.column() : -1;
}

void RecordGridCursor::onCurrentChanged(const QModelIndex& current, const QModelIndex& previousIndex)
{
    // A row's header (pressed, or dragged over) put the cell on another
    // column: it goes to the kept one, and the change is reported once, from
    // where the cell was.
    if (m_keptColumn >= 0 && current.isValid() && current.column() != m_keptColumn) {
        // Kept before the call below, which can re-enter this method. From row 2, column 3, a
        // press on row 5's header may give (5, 0); the nested call then gets (5, 0) as previous
        // but reports (2, 3), so bookmark 3.
        m_movedFrom = previousIndex;
        m_selection->setCurrentIndex(m_model->index(current.row(), m_keptColumn), QItemSelectionModel::NoUpdate);
        return;
    }
    const QModelIndex previous = m_movedFrom.isValid() ? std::exchange(m_movedFrom, QModelIndex()) : previousIndex;
    // A header press on the row already current goes out and back to the same cell, and reports
    // nothing.
    if (current.isValid() && previous.isValid() && current.row() == previous.row() && current.column() == previous.column())
        return;
    // A cursor that marks the whole row repaints the rows it leaves and reaches.
    const int style = m_grid.marqueeStyle();
    if ((style == 3 || style == 4) && current.row() != previous.row())
        for (int i = 0; i < m_grid.splitCount(); ++i)
            m_grid.split(i)->viewport()->update();
    const QVariant last = previous.isValid() ? QVariant(qint64(previous.row() + 1)) : QVariant();
    emit m_grid.RowColChange(last, previous.isValid() ? previous.column() : -1);
}

} // namespace tablewindow
