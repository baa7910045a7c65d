#include "velk6/tablewindow/form12.h"
#include "platform/winui/widgets/windowend.h"
#include "velk6/tablewindow/tablewindowhost.h"

#include "common/msgbox.h"
#include "common/syscolours.h"
#include "platform/winui/twips.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/documentshost.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/program/companionlines.h"
#include "velk6/tablewindow/busygate.h"
#include "velk6/tablewindow/busyrun.h"
#include "velk6/tablewindow/gridfollow.h"
#include "velk6/tablewindow/gridframe.h"
#include "velk6/tablewindow/gridinput.h"
#include "velk6/tablewindow/gridlayout.h"
#include "velk6/tablewindow/gridselection.h"
#include "velk6/tablewindow/gridwindows.h"
#include "velk6/tablewindow/highlighting.h"
#include "velk6/tablewindow/infopanel.h"
#include "velk6/tablewindow/querytext.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/serialnumbers.h"
#include "velk6/tablewindow/tableviews.h"
#include "velk6/tablewindow/viewtexts.h"

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

namespace tablewindow {

namespace {
// optionFlags the window reads.
constexpr int flagLoadFilters = 22;
constexpr int flagAdminForEntry = 23;

} // namespace

Form12::Form12(documents::RecordDocuments& documents, TableWindowHost& host, GridWindows& windows)
    : DocumentWindow(documents), m_host(host), m_windows(windows)
{
    tableList()->hide();
    DataGrid1 = new RecordGrid(this);
    layout()->addWidget(DataGrid1);
    Label25 = new QLabel(QStringLiteral("exitRowColChange"), this);
    Label25->setObjectName(QStringLiteral("Label25"));
    Label25->hide();
    TimerAdmin = new QTimer(this);
    TimerAdmin->setObjectName(QStringLiteral("TimerAdmin"));
    TimerAdmin->setInterval(500);
    connect(TimerAdmin, &QTimer::timeout, this, &Form12::timerAdminTick);
    m_tableView = std::make_unique<TableView>(*this, host);
    m_gridLayout = std::make_unique<GridLayout>(*this, host);
    m_selection = std::make_unique<GridSelection>(*this, host);
    m_frame = std::make_unique<SelectionFrame>(*this);
    m_follower = std::make_unique<CellFollower>(*this, host);
    m_input = std::make_unique<GridInput>(*this, host, windows);
    m_serials = std::make_unique<SerialNumbers>(*this, host);
    m_highlighting = std::make_unique<Highlighting>(*this, host);
    m_infoPanel = new InfoPanel(*this, host);
    Frame2 = m_infoPanel->frame();
    List1 = m_infoPanel->list();
    wireGridWork();
}

void Form12::wireGridWork()
{
    // The grid's events go to the part that does the work.
    GridInput* in = m_input.get();
    connect(DataGrid1, &RecordGrid::RowColChange, this, [this](const QVariant& last, int) { m_follower->rowColChanged(last); });
    connect(DataGrid1, &RecordGrid::SelChange, this, [this](int* cancel) { m_selection->selChanged(cancel); });
    connect(DataGrid1, &RecordGrid::KeyDown, this, [in](int key, int shift) { in->DataGrid1_KeyDown(key, shift); });
    connect(DataGrid1, &RecordGrid::KeyUp, this, [in](int key, int shift) { in->DataGrid1_KeyUp(key, shift); });
    connect(DataGrid1, &RecordGrid::Change, this, [in] { in->DataGrid1_Change(); });
    connect(DataGrid1, &RecordGrid::AfterUpdate, this, [in] { in->DataGrid1_AfterUpdate(); });
    connect(DataGrid1, &RecordGrid::MouseDown, this,
            [in](int button, int shift, double x, double y) { in->DataGrid1_MouseDown(button, shift, x, y); });
    connect(DataGrid1, &RecordGrid::MouseMove, this,
            [in](int button, int shift, double x, double y) { in->DataGrid1_MouseMove(button, shift, x, y); });
    connect(DataGrid1, &RecordGrid::MouseUp, this,
            [in](int button, int shift, double x, double y) { in->DataGrid1_MouseUp(button, shift, x, y); });
    connect(DataGrid1, &RecordGrid::ColResize, this, [this](int col, int*) { m_gridLayout->colResized(col); });
    connect(DataGrid1, &RecordGrid::RowResize, this, [this](int*) { m_gridLayout->rowResized(); });
    connect(DataGrid1, &RecordGrid::Scroll, this, [this](int*) { m_frame->reDrawRange(); });
    connect(DataGrid1, &RecordGrid::SplitChange, this, [this] { m_gridLayout->splitChanged(); });
    DataGrid1->model()->setAcceptEdit([in](int column, const QVariant& value) { return in->acceptCellEdit(column, value); });
    // The working copy free again: what could not be read is read again.
    connect(&m_tableView->busyGate(), &BusyGate::freed, this, [this] { fileFreed(); });
    connect(DataGrid1, &RecordGrid::UnreadEdit, this, [this] { (void)m_tableView->busyGate().tell(QStringLiteral("记录表")); });
    // Rows painted are checked against the file while the window stands
    // still: another program's change shows without a move of the user's.
    auto* versionCheck = new QTimer(this);
    versionCheck->setInterval(500);
    connect(versionCheck, &QTimer::timeout, this, [this] { DataGrid1->model()->checkFileVersion(); });
    versionCheck->start();
}

void Form12::fileFreed()
{
    DataGrid1->model()->forgetUnread();
    // The entry bar shows the current record again, unless an edit of the
    // user's is under way there.
    db::Recordset* rs = m_tableView->rs();
    if (m_slot == 0 || m_documents.docs().currentSlot() != m_slot || !rs || rs->editMode() != db::EditMode::None)
        return;
    const documents::DocSlot& s = docSlot();
    m_host.services().entryBar->refreshListing(s.tableName, s.currentTable);
}

Form12::~Form12()
{
    winui::endWindowConnections(this);
    // The grid's last events (its splits scrolling as they go) find no window,
    // and an edit it commits on going finds no parts.
    DataGrid1->disconnect(this);
    DataGrid1->model()->setAcceptEdit({});
    // The record set goes with the parts, before the grid (a child widget):
    // the grid lets go of it first.
    DataGrid1->setRecordset(nullptr);
    if (m_slot != 0)
        m_host.unhookWheel(this);
}

documents::DocSlot& Form12::docSlot() const { return m_documents.docs().slot(m_slot); }

void Form12::setPanel(int panel, const QString& text) { m_documents.host().setPanelText(panel, text); }

BusyRun Form12::busyRun() { return BusyRun(*this, m_windows.busyWindow, m_busyRunning); }

bool Form12::refuseWhileBusy()
{
    Form12* busy = m_windows.busyWindow;
    if (!busy || busy == this)
        return false;
    if (QMdiSubWindow* sub = busy->subWindow(); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    m_documents.docs().setCurrentSlot(busy->slotNumber());
    return true;
}

// ---- the parts' work, as the rest of velk6 asks for it ----------------------------------

db::Recordset* Form12::recordset() { return m_tableView->recordset(); }
db::Connection& Form12::connection() { return m_tableView->connection(); }
QString Form12::lastQueryErrorText() const { return m_tableView->lastQueryErrorText(); }
bool Form12::openTableView(int table, bool takeMainBatch, double bookmark, QString tableText, const QString& filterText)
{
    return m_tableView->openTableView(table, takeMainBatch, bookmark, std::move(tableText), filterText);
}
int Form12::requeryTable() { return m_tableView->requeryTable(); }
int Form12::requeryTableOrTell(const QString& title) { return m_tableView->requeryTableOrTell(title); }
void Form12::showBatchSummary() { m_tableView->showBatchSummary(); }
void Form12::updateCurrentID() { m_tableView->updateCurrentID(); }
void Form12::applyGridLayout(int kind, int layoutOnly) { m_gridLayout->applyGridLayout(kind, layoutOnly); }
void Form12::reRowCol(bool changeList, bool addCombo, bool noSelectRows, bool noSelectRanges, int intC, int intR,
                      bool activeListing, bool noSelectCols)
{
    m_follower->reRowCol(changeList, addCombo, noSelectRows, noSelectRanges, intC, intR, activeListing, noSelectCols);
}
bool Form12::wholeColumnsSelected() const { return m_selection->wholeColumnsSelected(); }
int Form12::colSelFirst() const { return m_selection->colSelFirst(); }
int Form12::colSelLast() const { return m_selection->colSelLast(); }
void Form12::IDReMark(int index) { m_serials->IDReMark(index); }
void Form12::highlightBatch(const QString& batchKey) { m_highlighting->highlightBatch(batchKey); }
void Form12::highlightLastEdit() { m_highlighting->highlightLastEdit(); }

// ---- loading -------------------------------------------------------------------------

bool Form12::load()
{
    documents::DocTable& docs = m_documents.docs();
    documents::DocumentsHost& host = m_documents.host();
    m_loaded = true;
    m_loading = true;
    const auto done = qScopeGuard([this] { m_loading = false; });
    // 1-4
    DataGrid1->hide();
    if (QPlainTextEdit* box = m_host.editBox())
        box->setEnabled(true);
    m_rowColPaused = true;
    m_label25 = QStringLiteral("exitRowColChange");
    m_selection->reset();
    m_host.focus().selectedUpper = -1;
    m_slot = docs.currentSlot();
    documents::DocSlot& s = docSlot();
    s.modified = false;
    s.unsummarisedBatches.clear();
    // 5-9
    if (host.progress() < 89)
        host.setProgress(host.progress() + 2);
    TableView& view = *m_tableView;
    view.bind(s.workPath);
    s.currentTable = 0;
    s.tableName = QStringLiteral("汇总");
    // A query that fails leaves no record set, and step 12 ends the loading with its error.
    (void)view.openQuery(QStringLiteral("select * from 汇总 order by 结束时间"));
    if (host.progress() < 89)
        host.setProgress(host.progress() + 10);
    // 10-11
    if (view.rs() && view.rs()->recordCount() == 0)
        addFirstBatch();
    if (db::Recordset* rs = view.rs(); rs && rs->recordCount() > 0) {
        view.moveTo(rs->recordCount());
        s.mainBatch = rs->text(0).left(15);
    }
    // 12: from here an error ends the loading.
    if (!view.connection().isOpen() || !view.rs()) {
        failLoad(view.lastQueryErrorText().isEmpty() ? QStringLiteral("无法打开工作文档") : view.lastQueryErrorText());
        return false;
    }
    if (host.progress() < 89)
        host.setProgress(host.progress() + 2);
    // 14: a document that does not load its filters opens with every mode off.
    if (!m_host.options().optionFlags[flagLoadFilters]) {
        QString& state = m_host.options().text(velk6::textTableFilterState);
        state = resetFilterModes(state);
    }
    docs.setStateFlag(documents::WindowOpen, true);
    // 15-16
    view.openTableView(0, true, 0, QStringLiteral("汇总"), QString());
    if (view.lastQueryError() != 0 && !view.rs()) {
        failLoad(view.lastQueryErrorText());
        return false;
    }
    DataGrid1->show();
    // 17-19
    if (QMdiSubWindow* sub = subWindow()) {
        bool anyActivated = false;
        for (int k = 1; k <= docs.slotCount(); ++k)
            anyActivated = anyActivated || docs.inUse(k);
        if (!anyActivated)
            sub->showMaximized();
    }
    m_gridLayout->resetRowHeights();
    if (QMdiSubWindow* sub = subWindow())
        connect(sub, &QMdiSubWindow::windowStateChanged, this, [this] { windowResized(minimised()); });
    // 20-21
    view_g2m();
    m_host.hookWheel(this, this);
    // 22
    if (s.passwordField.startsWith(QChar(2) + QStringLiteral("P"))) {
        DataGrid1->hide();
    } else {
        TimerAdmin->setInterval(200);
        TimerAdmin->start();
    }
    return true;
}

void Form12::failLoad(const QString& description)
{
    common::myMsgBox(this, description, QStringLiteral("打开文档窗口"), common::Critical, QStringLiteral("知道了"));
    const int k = m_slot;
    m_tableView->close();
    if (k != 0 && m_documents.closeDocument(k))
        m_slot = 0;
    if (QMdiSubWindow* sub = subWindow()) {
        sub->hide();
        sub->deleteLater();
    } else {
        hide();
        deleteLater();
    }
}

void Form12::addFirstBatch()
{
    // A new document gets its first batch from record editing, committed
    // before the window shows it.
    m_host.services().editing->addRecord(1, false);
    m_tableView->requeryRows();
}

void Form12::rebind()
{
    // The working copy changed under the document (save as): the shown
    // table is read from the new one.
    if (!m_loaded || m_slot == 0)
        return;
    m_tableView->bind(docSlot().workPath);
    m_tableView->requeryTableOrTell();
}

// ---- activation ------------------------------------------------------------------------

void Form12::activate()
{
    if (m_wasMinimised || m_slot == 0 || m_loading)
        return;
    if (refuseWhileBusy())
        return;
    documents::DocTable& docs = m_documents.docs();
    documents::DocumentsHost& host = m_documents.host();
    docs.setCurrentSlot(m_slot);
    if (m_host.focus().funcEditItem > 0)
        return;
    m_host.focus().currentItem = 0;
    m_selection->restoreRowSelection();
    documents::DocSlot& s = docSlot();
    if (s.clipboardBusy != 0)
        return;
    m_host.focus().editOrigin = 1;
    host.refreshCommands();
    m_host.focus().selectedUpper = m_selection->rowSelUpper();
    m_selection->selectionStats();
    setPanel(1, QString());
    setPanel(4, s.statusText);
    setPanel(5, s.batchSummaryText);
    setPanel(7, QString(s.adminLetter));
    if (s.memoryGroup >= 0 && s.memoryGroup < 5)
        if (QRadioButton* b = m_host.memoryGroup(s.memoryGroup))
            b->setChecked(true);
    m_tableView->sortCaption();
    if (QAction* a = m_host.action(QStringLiteral("qUery_计算信息")))
            a->setChecked(Frame2->isVisible());
    if (GridView* v = DataGrid1->split(DataGrid1->currentSplit()))
        v->setFocus();
    view_m2g();
    m_host.services().entryBar->windowActivated(m_slot);
    m_follower->reRowCol(true, true, false, false, -1, -1, false, false);
    if (!m_activatedOnce) {
        m_activatedOnce = true;
        docs.markInUse(m_slot);
        if (db::Recordset* rs = m_tableView->rs(); rs && rs->recordCount() > 0)
            m_tableView->moveTo(rs->recordCount());
        DataGrid1->sendKey(Qt::Key_Return);
        DataGrid1->sendKey(Qt::Key_Return);
        host.refreshCommands();
    }
}

void Form12::closeEvent(QCloseEvent* e)
{
    if (m_busyRunning) {
        e->ignore();
        return;
    }
    TimerAdmin->stop();
    const int k = m_slot;
    DocumentWindow::closeEvent(e);
    if (e->isAccepted() && k != 0) {
        m_host.services().entryBar->documentClosing(k);
        m_host.unhookWheel(this);
        m_tableView->close();
    }
}

bool Form12::minimised() const
{
    if (QMdiSubWindow* sub = subWindow())
        return sub->windowState().testFlag(Qt::WindowMinimized);
    return isMinimized();
}

void Form12::resizeEvent(QResizeEvent* e)
{
    DocumentWindow::resizeEvent(e);
    windowResized(minimised());
}

void Form12::changeEvent(QEvent* e)
{
    DocumentWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && !subWindow())
        windowResized(minimised());
}

void Form12::windowResized(bool minimisedNow)
{
    m_input->windowResized();
    if (m_slot == 0 || m_loading)
        return;
    if (m_wasMinimised) {
        m_wasMinimised = false;
        activate();
    }
    if (minimisedNow)
        m_wasMinimised = true;
}

void Form12::mouseReleaseEvent(QMouseEvent* e)
{
    // The grid is disabled while the entry bar or the edit box has the
    // focus: a release over the window gives it back and replays the click
    // on the part of the grid under the pointer (a cell, a row's header, a
    // column's header).
    DocumentWindow::mouseReleaseEvent(e);
    if (DataGrid1->isEnabled())
        return;
    DataGrid1->setEnabled(true);
    QWidget* target = childAt(e->position().toPoint());
    if (!target || !DataGrid1->isAncestorOf(target))
        return;
    // The click gives the split the focus, as a click on an enabled grid does.
    GridView* split = nullptr;
    for (QWidget* p = target; p && p != DataGrid1 && !split; p = p->parentWidget())
        split = qobject_cast<GridView*>(p);
    // The focus the grid takes back from the entry bar or the edit box may
    // lay the window out anew, a resize that comes after the press replayed
    // here: the press does its work (the mouse came to the grid from there).
    const bool resizedBefore = m_input->wasResized();
    takeGridBack(split, Qt::MouseFocusReason);
    if (!resizedBefore)
        m_input->keepNextPress();
    // The button pressed is the button replayed, with the keys held: a
    // right click opens the cell's menu as on a grid that had the focus.
    const QPointF at = target->mapFrom(this, e->position().toPoint());
    const QPointF global = target->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, e->button(), e->button(), e->modifiers());
    QCoreApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, e->button(), Qt::NoButton, e->modifiers());
    QCoreApplication::sendEvent(target, &release);
}

void Form12::takeGridBack(GridView* split, Qt::FocusReason reason)
{
    DataGrid1->setEnabled(true);
    // The grid takes the typing only while the edit box holds no unconfirmed
    // edit: leaving the box for the grid, the cell text the grid then shows
    // in it is no edit of the user's.
    velk6::EditFocus& f = m_host.focus();
    if (f.editOrigin < 0 && !f.editBoxBusy)
        f.editOrigin = -f.editOrigin;
    if (split)
        split->setFocus(reason);
}

// ---- cell, row and column --------------------------------------------------------------

std::optional<QString> Form12::currentKey() const
{
    if (DataGrid1->bookmark() < 1)
        return std::nullopt;
    return DataGrid1->cellText(0, 0);
}

void Form12::gridToText()
{
    QPlainTextEdit* box = m_host.editBox();
    if (!box)
        return;
    // A cell being edited shows the text typed so far.
    const QString text = DataGrid1->editActive() ? DataGrid1->editText() : DataGrid1->cellText(0, DataGrid1->col());
    box->setPlainText(cellTextForEditBox(text));
}

std::optional<documents::DocumentWindow::PendingCell> Form12::pendingCell() const
{
    if (docSlot().statusText != QStringLiteral("..."))
        return std::nullopt;
    const int c = DataGrid1->col();
    if (c < 0 || c >= DataGrid1->model()->columnNames().size())
        return std::nullopt;
    return PendingCell {DataGrid1->model()->columnNames().value(c), DataGrid1->cellText(0, c)};
}

void Form12::resumeCellEdit()
{
    if (GridView* v = DataGrid1->split(DataGrid1->currentSplit())) {
        v->setFocus();
        const QModelIndex i = v->currentIndex();
        if (i.isValid() && DataGrid1->model()->editable())
            v->edit(i);
    }
}

// ---- command channel ---------------------------------------------------------------------

void Form12::command(const QString& text)
{
    // The label reacts to a change of its caption only.
    if (text == m_label25)
        return;
    m_label25 = text;
    Label25->setText(text);
    if (text.isEmpty()) {
        m_rowColPaused = false;
        return;
    }
    if (text == QLatin1String("exitRowColChange")) {
        m_rowColPaused = true;
        return;
    }
    if (text == QLatin1String("DataGrid1_SelChange")) {
        m_selection->selChanged(nullptr);
    } else if (text == QLatin1String("Form_Activate")) {
        activate();
    } else {
        m_rowColPaused = false;
        [&] {
            QString word = QStringLiteral("共");
            // A list that does not read stops the command; the grid stays
            // disabled until a click on the window.
            if (text.startsWith(QLatin1String("addSel")) && !m_selection->addRows(text.mid(6)))
                return;
            if (text.contains(QLatin1String("allSel"))) {
                m_selection->selectAllRows();
                word = QStringLiteral("全选");
            }
            if (text.contains(QLatin1String("Sel")))
                m_selection->takeOverSelection(word);
            const int k = qAbs(docSlot().currentTable);
            if (text == QStringLiteral("行高列宽记忆")) {
                m_view.texts[size_t(22 + k)] = m_gridLayout->rememberLayout();
            } else if (text == QStringLiteral("筛选")) {
                m_view.texts[45] = m_host.options().text(velk6::textTableFilterState);
            } else if (text == QStringLiteral("行高")) {
                m_gridLayout->restoreRowHeight(k);
            } else if (text == QStringLiteral("重画选定区域")) {
                reDrawRange();
            }
        }();
    }
    command(QString());
}

// ---- WheelTarget -----------------------------------------------------------------------------

QRect Form12::gridRect() const { return DataGrid1->geometry(); }
int Form12::visibleRows() const { return DataGrid1->visibleRows(); }
void Form12::scroll(int columns, int rows)
{
    if (columns)
        DataGrid1->scrollColumns(columns);
    if (rows)
        DataGrid1->scrollRows(rows);
}
bool Form12::rangeFrame() const { return docSlot().rangeFrameState != 0; }
void Form12::reDrawRange() { m_frame->reDrawRange(); }

void Form12::grid1ColResize() { reDrawRange(); }

// ---- administrator timer -----------------------------------------------------------------------

void Form12::timerAdminTick()
{
    const QString& administrators = m_host.options().text(velk6::textAdministrators);
    if (!administrators.isEmpty() && m_host.options().optionFlags[flagAdminForEntry])
        // A refused password or a failed start has told the user; the timer fires once either way.
        (void)m_host.runTool(QStringLiteral("文档管理员身份验证"), velk6::toolDocwarden,
                             velk6::adminArgs(QStringLiteral("1"), QStringLiteral(" "), administrators));
    TimerAdmin->stop();
}

} // namespace tablewindow
