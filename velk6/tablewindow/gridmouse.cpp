// The grid's mouse: a second click on the current cell edits it in place,
// the top-left corner selects every row, a right click opens one of the two
// pop-up menus, the column headers show their descriptions, and a release
// over a cell makes the panels follow it (or sends its text into the custom
// function being edited). Coordinates are twips of the grid.
#include "velk6/tablewindow/gridinput.h"

#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/tablewindowhost.h"

#include "velk6/program/docslot.h"
#include "velk6/documents/documentshost.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/tablewindow/gridfollow.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/tableviews.h"

#include <QCoreApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

namespace tablewindow {

namespace {
constexpr int kDescriptionsText = 9;   // optionTexts 9 字段说明
} // namespace

int GridInput::selectionHitTest(double x, double y) const
{
    const RecordGrid* DataGrid1 = m_window.DataGrid1;
    const int r = DataGrid1->rowContaining(y);
    const int c = DataGrid1->colContaining(x);
    const qint64 bm = r >= 0 ? DataGrid1->firstRow() + r : 0;
    if (bm > 0 && DataGrid1->selBookmarks().contains(bm))
        return 1;
    if (c >= 0 && DataGrid1->selStartCol() >= 0 && c >= DataGrid1->selStartCol() && c <= DataGrid1->selEndCol())
        return 2;
    const documents::DocSlot& s = m_window.docSlot();
    if (bm > 0 && c >= 0 && s.rangeLastRow >= 0 && s.rangeLastCol >= 0 && bm >= s.rangeFirstRow
        && bm <= s.rangeLastRow && c >= s.rangeFirstCol && c <= s.rangeLastCol)
        return 2;
    return 0;
}

void GridInput::DataGrid1_MouseDown(int button, int shift, double x, double y)
{
    RecordGrid* DataGrid1 = m_window.DataGrid1;
    Q_UNUSED(shift);
    velk6::EditFocus& f = m_host.focus();
    documents::DocSlot& s = m_window.docSlot();
    // 1-3
    if (f.funcEditItem > 0) {
        DataGrid1->ignorePress = true;
        return;
    }
    // The first press after a resize skips the steps below; the grid still
    // takes the click as its own and moves its current cell, so that the
    // release follows the cell that was clicked.
    if (m_wasResized) {
        m_wasResized = false;
        return;
    }
    const int row = DataGrid1->rowContaining(y);
    const int col = DataGrid1->colContaining(x);
    const double headerBottom = DataGrid1->headerBottom();
    // The current cell's rectangle; all edges 0 without a current cell.
    auto currentCellHit = [&] {
        const qint64 bm = DataGrid1->bookmark();
        const int c = DataGrid1->col();
        if (bm < 1 || c < 0)
            return x == 0 && y == 0;
        const double top = DataGrid1->rowTop(int(bm - DataGrid1->firstRow()));
        const double left = DataGrid1->colLeft(c);
        const double right = left + DataGrid1->columnWidth(DataGrid1->currentSplit(), c);
        return y >= top && y <= top + DataGrid1->rowHeight() && x >= left && x <= right;
    };
    m_pressRow = 0;
    m_pressCol = -1;
    m_window.cellFollower().setDragging(false);
    if (button != 2) {
        if (button == 1 && row >= 0 && col >= 0 && row < DataGrid1->visibleRows()) {
            m_pressRow = DataGrid1->firstRow() + row;
            m_pressCol = col;
        }
        if (row >= 0 && row < DataGrid1->visibleRows()) {
            if (currentCellHit()) {
                if (f.currentColumn >= 1) {
                    m_window.cellFollower().setCellEditing(true);
                    DataGrid1->setEditActive(true);
                }
            } else {
                m_window.cellFollower().setCellEditing(false);
            }
        } else {
            if (s.statusText == QLatin1String("...")) {
                DataGrid1->setEditActive(false);
                // As on a row change (gridfollow.cpp): the edit's own leave has
                // told a write that failed, and it stays pending.
                if (db::Recordset* rs = m_window.tableView().recordset(); rs && rs->editMode() != db::EditMode::None)
                    (void)rs->update();
            }
            if (col == -1 && row == -1 && x < DataGrid1->selectorRight() && y < headerBottom)
                m_window.command(QStringLiteral("allSel"));
        }
        return;
    }
    // The right button.
    if (s.statusText == QLatin1String("..."))
        return;
    if (m_window.records().docs().currentSlot() != m_window.slotNumber())
        m_window.records().activateWindow(m_window.slotNumber());
    const int hit = selectionHitTest(x, y);
    if (col == -1 || row == -1) {
        const double captionBottom = DataGrid1->captionBottom();
        if (x >= DataGrid1->selectorRight() || y <= captionBottom) {
            if (y > captionBottom && y < headerBottom && col >= 0)
                DataGrid1->setCol(col);
            if (QMenu* m = m_host.menu(QStringLiteral("RK_Format_格式")))
                    m->popup(QCursor::pos());
            return;
        }
        if (row >= 0 && hit == 0) {
            DataGrid1->setBookmark(DataGrid1->firstRow() + row);
            m_window.command(QStringLiteral("addSel") + QString::number(DataGrid1->bookmark()));
        }
    } else if (hit == 0) {
        if (!currentCellHit()) {
            GridView* v = DataGrid1->split(DataGrid1->currentSplit());
            if (QLineEdit* e = v ? v->cellEditor() : nullptr)
                e->deselect();
            DataGrid1->setEditActive(false);
            DataGrid1->setCol(col);
            DataGrid1->setBookmark(DataGrid1->firstRow() + row);
            m_window.setRowColPaused(false);
            f.currentColumn = col;
            m_window.tableView().syncRecordToGrid();
            m_window.cellFollower().reRowCol(true, true, true, true, f.currentColumn, int(DataGrid1->bookmark()) - 1, true, true);
        } else if (m_window.cellFollower().cellEditing()) {
            GridView* v = DataGrid1->split(DataGrid1->currentSplit());
            QLineEdit* e = v ? v->cellEditor() : nullptr;
            if (e && e->hasSelectedText())
                return;
            // A left click at the pointer places the caret; it reaches the
            // editor after this handler, as the user's own click would.
            if (e) {
                const QPointF at = QPointF(e->mapFrom(m_window.DataGrid1, QPoint(int(x / 15), int(y / 15))));
                QCoreApplication::postEvent(e, new QMouseEvent(QEvent::MouseButtonPress, at, e->mapToGlobal(at),
                                                               Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
                QCoreApplication::postEvent(e, new QMouseEvent(QEvent::MouseButtonRelease, at, e->mapToGlobal(at),
                                                               Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
            }
            return;
        }
    }
    // 7
    m_window.records().host().refreshCommands();
    QCoreApplication::processEvents();
    if (QMenu* m = m_host.menu(QStringLiteral("RK_Cell_单元格编辑")))
            m->popup(QCursor::pos());
}

void GridInput::DataGrid1_MouseMove(int button, int shift, double x, double y)
{
    RecordGrid* DataGrid1 = m_window.DataGrid1;
    Q_UNUSED(button);
    Q_UNUSED(shift);
    m_wasResized = false;
    DataGrid1->setToolTip(QString());
    // The left button held from a cell onto another: a drag across cells.
    if ((button & 1) && m_pressRow > 0 && m_host.focus().funcEditItem == 0) {
        const int r = DataGrid1->rowContaining(y), c = DataGrid1->colContaining(x);
        if (r >= 0 && c >= 0 && (DataGrid1->firstRow() + r != m_pressRow || c != m_pressCol))
            m_window.cellFollower().setDragging(true);
    }
    // Over the column headers (or below the last row): the column's description.
    if (y > DataGrid1->captionBottom() && DataGrid1->rowContaining(y) < 0) {
        const int col = DataGrid1->colContaining(x);
        if (col < 0)
            return;
        const int k = m_window.docSlot().currentTable * 50 + col;
        const QStringList descriptions = m_host.options().optionTexts[kDescriptionsText].split(QChar(4));
        if (k >= 0 && k < descriptions.size() && !descriptions[k].isEmpty())
            DataGrid1->setToolTip(QStringLiteral("【") + columnCaption(*m_window.DataGrid1, col) + QStringLiteral("】：") + descriptions[k]);
    }
}

void GridInput::DataGrid1_MouseUp(int button, int shift, double x, double y)
{
    RecordGrid* DataGrid1 = m_window.DataGrid1;
    Q_UNUSED(button);
    Q_UNUSED(shift);
    velk6::EditFocus& f = m_host.focus();
    const int col = DataGrid1->colContaining(x);
    const int r = DataGrid1->rowContaining(y);
    if (col >= 0 && r >= 0) {
        const qint64 row = DataGrid1->firstRow() + r;
        if (f.funcEditItem > 0) {
            m_host.services().entryBar->sendTextToFun(DataGrid1->cellText(row, col));
        } else {
            f.editOrigin = 1;
            // The grid's record is followed: a record the set could not leave
            // (its edit could not be written) kept the grid on it.
            (void)m_window.tableView().syncRecordToGrid();
            const qint64 at = DataGrid1->bookmark() > 0 ? DataGrid1->bookmark() : row;
            m_window.cellFollower().reRowCol(false, true, true, true, col, int(at) - 1, true, false);
        }
    } else if (f.funcEditItem == 0) {
        // A row's header or the space beside the cells: typing now goes to
        // the grid, and the commands follow (复制 of the rows just selected).
        f.editOrigin = 1;
        m_window.records().host().refreshCommands();
    }
    m_window.cellFollower().setDragging(false);
    m_pressRow = 0;
    m_pressCol = -1;
}

} // namespace tablewindow
