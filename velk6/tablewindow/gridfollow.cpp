// Following the current cell: reRowCol brings the status bar, the edit bar,
// the entry bar, the in-place edit right and the cell range up to date after
// the grid's current cell moved. Every step is tried on its own: a step that
// finds nothing to work on (no row, no such column) leaves its part as it was
// and the next step still runs.
#include "velk6/tablewindow/gridfollow.h"

#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/tablewindowhost.h"

#include "platform/winui/keystate.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/documentshost.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/tablewindow/gridframe.h"
#include "velk6/tablewindow/gridselection.h"
#include "velk6/tablewindow/inplaceedit.h"
#include "velk6/tablewindow/querytext.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/tableviews.h"

#include <QAction>
#include <QLabel>

namespace tablewindow {

namespace {
bool menuTicked(const TableWindowHost& host, const char16_t* name)
{
    const QAction* a = host.action(QString::fromUtf16(name));
    return a && a->isChecked();
}
} // namespace

QString columnCaption(const RecordGrid& grid, int col) { return grid.model()->columnNames().value(col); }

CellFollower::CellFollower(Form12& window, TableWindowHost& host) : m_window(window), m_host(host) {}

void CellFollower::reRowCol(bool changeList, bool addCombo, bool noSelectRows, bool noSelectRanges, int intC, int intR,
                      bool activeListing, bool noSelectCols)
{
    velk6::EditFocus& f = m_host.focus();
    documents::DocSlot& s = m_window.docSlot();
    RecordGrid* DataGrid1 = m_window.DataGrid1;
    auto setPanel = [this](int panel, const QString& text) { m_window.setPanel(panel, text); };
    // 1-3
    setPanel(1, QString());
    if (f.funcEditItem > 0)
        return;
    const bool locked = m_host.listing().lock.isLocked();
    // 4
    if (intC == -1)
        intC = DataGrid1->col();
    if (intR == -1)
        intR = int(DataGrid1->bookmark()) - 1;
    if (intC >= 0)
        f.currentColumn = intC;
    // 5
    if (QLabel* l = m_host.editBarLabel(1)) {
        l->setText(QStringLiteral("文档内容替换："));
        l->setToolTip(QStringLiteral("可用记忆列表内容覆盖记录表当前单元格"));
    }
    if (QLabel* l = m_host.editBarLabel(2)) {
        l->hide();
        l->clear();
    }
    // 6: the edit of the cell just left is written
    const QString selectionText = s.statusText;
    if (s.statusText == QLatin1String("...")) {
        if (GridView* v = DataGrid1->split(DataGrid1->currentSplit()))
            v->commitEdit();
        // A pending edit here was typed in an entry cell or the edit box, whose
        // leave wrote it or told the user it could not; one that fails again
        // stays pending for the next write of the record.
        if (db::Recordset* rs = m_window.tableView().rs(); rs && rs->editMode() != db::EditMode::None)
            (void)rs->update();
    }
    s.statusText.clear();
    // 7-8
    if (addCombo && menuTicked(m_host, u"View_编辑栏") && !m_cellEditing && f.currentColumn >= 0
        && f.currentColumn < DataGrid1->columnCount())
        m_host.services().entryBar->combo1AddMemItem(columnCaption(*DataGrid1, f.currentColumn), f.currentColumn);
    if (changeList && menuTicked(m_host, u"View_记录清单") && !locked)
        m_host.services().entryBar->refreshListing(s.tableName, s.currentTable);
    // 9-10: may this login edit the record in place?
    if (DataGrid1->bookmark() > 0)
        DataGrid1->setAllowUpdate(inPlaceEditAllowed(s, DataGrid1->cellText(0, 0), intC, m_host.options()));
    // 11-13
    GridSelection& selection = m_window.selection();
    if (changeList)
        m_window.tableView().showBatchSummary();
    if (noSelectRows) {
        selection.dropRows();
        f.selectedUpper = -1;
        f.selectedBookmarks = {0};
    }
    if (noSelectCols)
        DataGrid1->clearSelCols();
    // 14-15: the cell range
    ++intR;
    const Qt::KeyboardModifiers mods = winui::keys::modifiers();
    const bool extend = m_dragging || (mods.testFlag(Qt::ShiftModifier) && !mods.testFlag(Qt::ControlModifier));
    if (extend && !m_cellEditing && selection.rowSelUpper() == -1) {
        m_cellEndRow = intR;
        m_cellEndCol = intC;
        s.rangeFirstRow = std::min(m_cellAnchorRow, m_cellEndRow);
        s.rangeLastRow = std::max(m_cellAnchorRow, m_cellEndRow);
        s.rangeFirstCol = std::min(m_cellAnchorCol, m_cellEndCol);
        s.rangeLastCol = std::max(m_cellAnchorCol, m_cellEndCol);
        m_window.selectionFrame().reDrawRange();
        selection.selectionStats();
    } else if (noSelectRanges) {
        s.rangeFirstRow = intR;
        s.rangeFirstCol = intC;
        s.rangeLastRow = -1;
        s.rangeLastCol = -1;
        m_cellAnchorRow = intR;
        m_cellAnchorCol = intC;
        m_cellEndRow = -1;
        m_cellEndCol = -1;
        s.rangeFrameState = 0;
        m_window.selectionFrame().hideFrameBars();
        setPanel(6, sortDescription(s.sortClause));
    }
    // 16-17
    const QString prefix = DataGrid1->splitCount() > 1
                               ? QStringLiteral("分窗口") + QString::number(DataGrid1->currentSplit()) + u' '
                               : QString();
    if (m_cellEndRow > -1 && m_cellEndCol > -1) {
        setPanel(4, prefix + s.statusText + QString::number(m_cellAnchorRow) + QStringLiteral("行")
                        + QString::number(m_cellAnchorCol + 1) + QStringLiteral("列 - ") + QString::number(m_cellEndRow)
                        + QStringLiteral("行") + QString::number(m_cellEndCol + 1) + QStringLiteral("列"));
    } else if (selection.rowSelUpper() < 0) {
        QString text = prefix + QStringLiteral("第 ") + QString::number(intR) + QStringLiteral("行 ")
                       + QString::number(intC + 1) + QStringLiteral("列");
        // A cell the busy file kept from being read is told as unread: its
        // value, Null or not, is not known.
        const qint64 bm = DataGrid1->bookmark();
        const QModelIndex cell = bm > 0 && intC >= 0 && intC < DataGrid1->columnCount()
                                     ? DataGrid1->model()->index(int(bm - 1), intC)
                                     : QModelIndex();
        if (cell.isValid() && cell.data(kUnreadRole).toBool())
            text += QStringLiteral(" 【") + kUnreadText + QStringLiteral("】");
        else if (cell.isValid() && cell.data(kNullRole).toBool())
            text += QStringLiteral(" 【Null】");
        setPanel(4, text);
    } else if (!noSelectRows && f.selectedUpper >= 0 && selectionText != QLatin1String("...")) {
        // The rows selected stand (Ctrl with a navigation key moved the
        // current cell beside them): the status text and the panel go on
        // telling them.
        s.statusText = selectionText;
        setPanel(4, selectionText);
    }
    // 18-21
    m_window.records().host().refreshCommands();
    if (f.funcEditItem > 0)
        return;
    f.currentItem = 0;
    if (activeListing && !locked) {
        const QString caption = columnCaption(*DataGrid1, intC);
        for (int i = 0; i < m_host.listing().itemFields.size(); ++i) {
            const bool bound = !caption.isEmpty() && m_host.listing().itemFields[i] == caption;
            m_host.services().entryBar->setItemBorder(i, bound);
            if (bound)
                f.currentItem = i;
        }
    }
    m_window.gridToText();
}

void CellFollower::rowColChanged(const QVariant& last)
{
    velk6::EditFocus& f = m_host.focus();
    documents::DocSlot& s = m_window.docSlot();
    RecordGrid* DataGrid1 = m_window.DataGrid1;
    // 1-4
    if (m_window.rowColPaused() || f.funcEditItem > 0)
        return;
    if (!last.isNull())
        m_host.state().schemeChanged = !(last.toLongLong() > 0);
    if (!s.userFilter.isEmpty()) {
        QFont head = DataGrid1->headFont();
        head.setItalic(!head.italic());
        DataGrid1->setHeadFont(head);
    }
    f.currentColumn = DataGrid1->col();
    m_cellEditing = false;
    // 5-6
    if (last.isNull())
        return;
    m_window.tableView().syncRecordToGrid();
    reRowCol(last.toLongLong() != 0, true, true, true, f.currentColumn, int(DataGrid1->bookmark()) - 1, true, false);
    // 7: arriving at the record the entry bar is locked to
    if (last.toLongLong() == 0 || DataGrid1->bookmark() < 1)
        return;
    if (m_host.listing().lock.isLockedRecord(s.tableName, DataGrid1->cellText(0, 0))) {
        // The requery lands on the same record again: no second arrival.
        const bool paused = m_window.rowColPaused();
        m_window.setRowColPaused(true);
        m_window.tableView().requeryTableOrTell();
        m_window.setRowColPaused(paused);
    }
}

} // namespace tablewindow
