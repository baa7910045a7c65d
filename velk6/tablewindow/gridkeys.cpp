// The grid's keys and in-place editing. KeyDown runs before the grid acts on
// the key and never swallows it; the modifier sums are exact (3 is Shift+Ctrl
// and nothing else, 4 Alt alone). Navigation keys pause the row handling
// while they repeat; their release refreshes the panels once.
#include "velk6/tablewindow/gridinput.h"

#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/tablewindowhost.h"

#include "common/msgbox.h"
#include "platform/text/gbk.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/documentshost.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/tablewindow/gridfollow.h"
#include "velk6/tablewindow/gridframe.h"
#include "velk6/tablewindow/gridselection.h"
#include "velk6/tablewindow/gridwindows.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/tableviews.h"

#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <utility>

namespace tablewindow {

namespace {
constexpr int flagCellsEditable = 25;

bool isNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }
} // namespace

GridInput::GridInput(Form12& window, TableWindowHost& host, GridWindows& windows)
    : m_window(window), m_host(host), m_windows(windows)
{
}

void GridInput::markEdited()
{
    // The pending edit of the current record ("..." until it is written);
    // the frame of a cell range goes with the range.
    m_window.records().markEdited();
    m_window.selectionFrame().hideFrameBars();
}

void GridInput::selectMemoryGroup(int step)
{
    if (!m_host.mainWindow())
        return;
    auto checked = [this](int i) { return m_host.memoryGroup(i) && m_host.memoryGroup(i)->isChecked(); };
    int target = step < 0 ? 4 : 0;
    if (step < 0) {
        for (int i = 1; i <= 4; ++i)
            if (checked(i)) {
                target = i - 1;
                break;
            }
    } else {
        for (int i = 0; i <= 3; ++i)
            if (checked(i)) {
                target = i + 1;
                break;
            }
    }
    if (QRadioButton* b = m_host.memoryGroup(target))
        b->click();
    m_window.DataGrid1->setEditActive(false);
    if (QComboBox* list = m_host.memoryList())
        list->setFocus();
}

void GridInput::DataGrid1_KeyDown(int keyCode, int shift)
{
    RecordGrid* DataGrid1 = m_window.DataGrid1;
    velk6::EditFocus& f = m_host.focus();
    documents::DocumentsHost& host = m_window.records().host();
    const bool flag25 = m_host.options().optionFlags[flagCellsEditable];
    auto pagingLabel = [&](qint64 row) {
        if (QLabel* l = m_host.editBarLabel(1))
            l->setText(QStringLiteral("（") + QString::number(row) + QStringLiteral("行")
                                                  + QString::number(f.currentColumn) + QStringLiteral("列）"));
    };
    const bool tableSwitch = shift == 3 || shift == 4;
    if (isNavigationKey(keyCode))
        m_ctrlNavigation = shift == 2;
    switch (keyCode) {
    case Qt::Key_Backspace:
        markEdited();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (DataGrid1->editActive()) {
            // The memory list keeps what the record took: the value is
            // remembered once the cell's write stands in the record (and
            // before the grid's AfterUpdate ends the pending edit); a value
            // the record refuses is not.
            bool remembered = false;
            const QMetaObject::Connection written =
                QObject::connect(DataGrid1->model(), &QAbstractItemModel::dataChanged, DataGrid1, [&] {
                    if (!std::exchange(remembered, true))
                        m_host.services().entryBar->combo1Save();
                });
            DataGrid1->setEditActive(false);
            QObject::disconnect(written);
            // An edit that cannot be written stays pending, and the user is told.
            if (db::Recordset* rs = m_window.tableView().recordset(); rs && rs->editMode() != db::EditMode::None)
                if (const db::Status st = rs->update(); !st && !m_window.tableView().tellBusy(st.error(), QStringLiteral("记录表")))
                    common::myMsgBox(&m_window, QStringLiteral("错误：") + st.error().description,
                                     QStringLiteral("记录表"), common::Critical);
        }
        // The move right runs inside this key's handling, its own KeyDown
        // and KeyUp included.
        if (GridView* v = DataGrid1->split(DataGrid1->currentSplit()))
            v->setFocus();
        DataGrid1->sendKey(Qt::Key_Right);
        break;
    case Qt::Key_Escape:
        if (DataGrid1->editActive()) {
            DataGrid1->setEditText(f.originalCellText);
            m_window.gridToText();
            f.originalCellText.clear();
            DataGrid1->setEditActive(false);
            if (GridView* v = DataGrid1->split(DataGrid1->currentSplit()))
                v->setFocus();
        }
        if (QClipboard* c = QGuiApplication::clipboard())
            c->clear();
        host.refreshCommands();
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        m_window.setRowColPaused(true);
        const bool up = keyCode == Qt::Key_PageUp;
        if (tableSwitch) {
            m_windows.表切换(up ? 33 : 34);
            break;
        }
        if (shift == 2)
            DataGrid1->setBookmark(up ? 1 : DataGrid1->recordCount());
        const qint64 bm = DataGrid1->bookmark();
        if (up)
            pagingLabel(std::max<qint64>(1, bm - DataGrid1->visibleRows() - 1));
        else
            pagingLabel(std::min<qint64>(DataGrid1->recordCount(), bm + DataGrid1->visibleRows() - 1));
        break;
    }
    case Qt::Key_End:
        if (shift == 2)
            DataGrid1->setBookmark(DataGrid1->firstRow() + DataGrid1->visibleRows() - 2);
        else if (tableSwitch)
            m_windows.表切换(35);
        break;
    case Qt::Key_Home:
        if (shift == 2)
            DataGrid1->setBookmark(DataGrid1->firstRow());
        else if (tableSwitch)
            m_windows.表切换(36);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        m_window.setRowColPaused(true);
        if (shift == 4)
            selectMemoryGroup(keyCode == Qt::Key_Left ? -1 : 1);
        break;
    case Qt::Key_Up:
        m_window.setRowColPaused(true);
        break;
    case Qt::Key_Down:
        m_window.setRowColPaused(true);
        if (shift == 4) {
            DataGrid1->setEditActive(false);
            if (QComboBox* list = m_host.memoryList())
                list->setFocus();
        }
        break;
    case Qt::Key_Insert:
    case Qt::Key_F2:
        if (shift == 0) {
            if (flag25)
                DataGrid1->setEditActive(true);
            else
                DataGrid1->setEditActive(false);
            f.originalCellText = DataGrid1->cellText(0, DataGrid1->col());
            host.refreshCommands();
            if (keyCode == Qt::Key_F2) {
                if (flag25) {
                    // The caret goes behind the last character once the grid
                    // has handled the key.
                    if (GridView* v = DataGrid1->split(DataGrid1->currentSplit()))
                        if (QLineEdit* e = v->cellEditor()) {
                            e->deselect();
                            e->setCursorPosition(int(e->text().size()));
                            if (!e->text().isEmpty())
                                QCoreApplication::postEvent(e, new QKeyEvent(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier));
                        }
                } else {
                    m_host.services().entryBar->changeEditter();
                }
            }
        }
        host.refreshCommands();
        break;
    case Qt::Key_T:
        if (shift == 2 && DataGrid1->allowUpdate() && columnCaption(*m_window.DataGrid1, f.currentColumn).contains(QStringLiteral("时间"))) {
            const auto time = m_host.services().editing->detailTime(DataGrid1->cellText(0, DataGrid1->col()), false, {});
            if (time) {
                DataGrid1->setEditActive(true);
                DataGrid1->setEditText(*time);
                markEdited();
            }
        }
        break;
    default:
        break;
    }
    m_window.cellFollower().setCellEditing(DataGrid1->editActive());
}

bool GridInput::acceptCellEdit(int column, const QVariant& value)
{
    // The record-set layer leaves sizes to its callers: a text longer than
    // its column's defined size (GBK bytes) is refused here.
    db::Recordset* rs = m_window.tableView().rs();
    if (!rs)
        return true;
    const db::Field field = rs->field(column);
    if (!field.isValid() || field.kind() != db::ColumnKind::Text)
        return true;
    const int length = text::gbkLength(value.toString());
    if (length <= field.definedSize())
        return true;
    common::myMsgBox(&m_window,
                     QStringLiteral("输入的内容（") + QString::number(length) + QStringLiteral("字节）超过了“")
                         + field.name() + QStringLiteral("”列的长度（") + QString::number(field.definedSize())
                         + QStringLiteral("字节），没有写入。"),
                     QStringLiteral("记录表"), common::Exclamation, QStringLiteral("知道了"));
    return false;
}

void GridInput::DataGrid1_KeyUp(int keyCode, int)
{
    const bool navigation = isNavigationKey(keyCode) && !m_window.cellFollower().cellEditing();
    if (!(isEnter(keyCode) && m_window.selection().rowSelUpper() < 0) && !navigation)
        return;
    m_window.command(QString());
    m_window.setRowColPaused(false);
    m_host.focus().currentColumn = m_window.DataGrid1->col();
    m_window.tableView().syncRecordToGrid();
    // Ctrl with a navigation key moves the current cell and leaves the rows
    // selected as they are (the grid does not touch them): Ctrl+Space then
    // adds the row reached. Ctrl as the key went down counts: the key may
    // come up after Ctrl.
    const bool keepRows = m_ctrlNavigation && navigation;
    m_window.cellFollower().reRowCol(true, true, !keepRows, true, m_host.focus().currentColumn,
                                     int(m_window.DataGrid1->bookmark()) - 1, true, false);
}

void GridInput::DataGrid1_Change()
{
    m_window.gridToText();
    markEdited();
}

void GridInput::DataGrid1_AfterUpdate()
{
    if (m_window.rowColPaused())
        return;
    const velk6::EditFocus& f = m_host.focus();
    documents::DocSlot& s = m_window.docSlot();
    if (f.editOrigin == 1 || f.currentColumn == 0)
        m_host.services().entryBar->refreshListing(s.tableName, s.currentTable);
    if (s.currentTable == 0 && f.editOrigin != 1)
        m_window.tableView().showBatchSummary();
    m_window.setPanel(1, QString());
    m_window.setPanel(4, QString());
    s.statusText.clear();
    m_window.gridToText();
    s.lastEditKey = m_window.DataGrid1->cellText(0, 0);
    s.lastEditTable = s.currentTable;
}

} // namespace tablewindow
