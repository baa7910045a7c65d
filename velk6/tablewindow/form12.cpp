#include "velk6/tablewindow/form12.h"

#include "common/msgbox.h"
#include "common/syscolours.h"
#include "platform/text/clock.h"
#include "platform/text/vbformat.h"
#include "platform/winui/twips.h"
#include "velk6/documents/docslot.h"
#include "velk6/documents/documentshost.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/shell/companions.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/gridwindows.h"
#include "velk6/tablewindow/querytext.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/viewtexts.h"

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
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tablewindow {

namespace {
// optionFlags the window reads.
constexpr int flagFitGridToFont = 21;
constexpr int flagLoadFilters = 22;
constexpr int flagAdminForEntry = 23;

QString nowText() { return text::formatDate(text::clock::now(), u"yyyy-m-d h:n:s"); }
} // namespace

Form12::Form12(documents::RecordDocuments& documents, velk6::Velk6App& app, GridWindows& windows)
    : DocumentWindow(documents), m_app(app), m_windows(windows)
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
    Frame2 = new QFrame(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->hide();
    List1 = new QListWidget(Frame2);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSelectionMode(QAbstractItemView::MultiSelection);
    wireGridWork();
}

Form12::~Form12()
{
    // The grid's last events (its splits scrolling as they go) find no window.
    DataGrid1->disconnect(this);
    if (m_slot != 0)
        velk6::unhookWheel(this);
}

documents::DocSlot& Form12::docSlot() const { return m_documents.docs().slot(m_slot); }

void Form12::setPanel(int panel, const QString& text) { m_documents.host().setPanelText(panel, text); }

void Form12::tellUser(const QString& text, const QString& title, int style, const QString& button)
{
    common::myMsgBox(this, text, title, style, button);
}

db::Recordset* Form12::recordset()
{
    if (!m_rs || !m_rs->isOpen())
        return nullptr;
    syncRecordToGrid();
    return m_rs.get();
}

// ---- loading -------------------------------------------------------------------------

bool Form12::load()
{
    documents::DocTable& docs = m_documents.docs();
    documents::DocumentsHost& host = m_documents.host();
    m_loaded = true;
    m_loading = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done {m_loading};
    // 1-4
    DataGrid1->hide();
    if (m_app.hasMainWindow())
        m_app.mainWindow().Text2->setEnabled(true);
    m_rowColPaused = true;
    m_label25 = QStringLiteral("exitRowColChange");
    m_rowSelUpper = -1;
    m_app.focus.selectedUpper = -1;
    m_colSelFirst = m_colSelLast = -1;
    m_anchorBookmark = 1;
    m_slot = docs.currentSlot();
    documents::DocSlot& s = docSlot();
    s.modified = false;
    s.unsummarisedBatches.clear();
    // 5-9
    if (host.progress() < 89)
        host.setProgress(host.progress() + 2);
    m_conn.close();
    (void)m_conn.open(s.workPath);
    s.currentTable = 0;
    s.tableName = QStringLiteral("汇总");
    (void)openQuery(QStringLiteral("select * from 汇总 order by 结束时间"));
    if (host.progress() < 89)
        host.setProgress(host.progress() + 10);
    // 10-11
    if (m_rs && m_rs->isOpen() && m_rs->recordCount() == 0)
        addFirstBatch();
    if (m_rs && m_rs->isOpen() && m_rs->recordCount() > 0) {
        moveTo(m_rs->recordCount());
        s.mainBatch = m_rs->text(0).left(15);
    }
    // 12: from here an error ends the loading.
    if (!m_conn.isOpen() || !m_rs || !m_rs->isOpen()) {
        failLoad(m_lastErrorText.isEmpty() ? QStringLiteral("无法打开工作文档") : m_lastErrorText);
        return false;
    }
    if (host.progress() < 89)
        host.setProgress(host.progress() + 2);
    // 14: a document that does not load its filters opens with every mode off.
    if (!m_app.options.optionFlags[flagLoadFilters]) {
        QString& state = m_app.options.text(velk6::textTableFilterState);
        state = resetFilterModes(state);
    }
    docs.setStateFlag(documents::WindowOpen, true);
    // 15-16
    openTableView(0, true, 0, QStringLiteral("汇总"), QString());
    if (m_lastError != 0 && (!m_rs || !m_rs->isOpen())) {
        failLoad(m_lastErrorText);
        return false;
    }
    DataGrid1->show();
    // 17-19
    m_tableRowHeights = {0, 300, 300, 300, 300, 300};
    if (QMdiSubWindow* sub = subWindow()) {
        bool anyActivated = false;
        for (int k = 1; k <= docs.slotCount(); ++k)
            anyActivated = anyActivated || docs.inUse(k);
        if (!anyActivated)
            sub->showMaximized();
    }
    m_baseRowHeight = DataGrid1->rowHeight();
    if (QMdiSubWindow* sub = subWindow())
        connect(sub, &QMdiSubWindow::windowStateChanged, this, [this] { windowResized(minimised()); });
    // 20-21
    view_g2m();
    velk6::hookWheel(this, this);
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
    m_rs.reset();
    m_conn.close();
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
    // A new document gets its first batch as adding a record does; record
    // editing takes this over when it stands.
    if (m_app.services.editing->has(velk6::SeamCommand::AddRecord)) {
        m_app.services.editing->addRecord(1, false);
        if (m_rs)
            (void)m_rs->requery();
        DataGrid1->setRecordset(m_rs.get());
        return;
    }
    const QDateTime now = text::clock::now();
    const QString stamp = text::formatDate(now, u"yymmddhhnnss");
    QString key;
    for (int k = now.time().msec(); k < now.time().msec() + 1000; ++k) {
        key = stamp + QStringLiteral("%1").arg(k % 1000, 3, 10, QLatin1Char('0'));
        const auto n = m_conn.scalar(QStringLiteral("select count(*) from 汇总 where 汇总号 = ?"), {key});
        if (!n || n->toInt() == 0)
            break;
    }
    if (!m_rs->addNew())
        return;
    (void)m_rs->setValue(0, key);
    (void)m_rs->setValue(1, QStringLiteral("新"));
    (void)m_rs->setValue(QStringLiteral("开始时间"), nowText());
    (void)m_rs->setValue(QStringLiteral("结束时间"), nowText());
    for (int c = 4; c < m_rs->fieldCount(); ++c)
        (void)m_rs->setValue(c, QStringLiteral(""));
    (void)m_rs->update();
    DataGrid1->setRecordset(m_rs.get());
}

void Form12::rebind()
{
    // The working copy changed under the document (save as): the shown
    // table is read from the new one.
    if (!m_loaded || m_slot == 0)
        return;
    m_conn.close();
    (void)m_conn.open(docSlot().workPath);
    requeryTable();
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
    if (m_app.focus.funcEditItem > 0)
        return;
    m_app.focus.currentItem = 0;
    // restoreRowSelection, in one step however many rows
    QList<qint64> rows;
    rows.reserve(m_rowSelBookmarks.size());
    for (double bm : m_rowSelBookmarks)
        rows << qint64(bm);
    DataGrid1->addSelBookmarks(rows);
    documents::DocSlot& s = docSlot();
    if (s.clipboardBusy != 0)
        return;
    m_app.focus.editOrigin = 1;
    host.refreshCommands();
    m_app.focus.selectedUpper = m_rowSelUpper;
    selectionStats();
    setPanel(1, QString());
    setPanel(4, s.statusText);
    setPanel(5, s.batchSummaryText);
    setPanel(7, QString(s.adminLetter));
    if (m_app.hasMainWindow() && s.memoryGroup >= 0 && s.memoryGroup < 5)
        if (QRadioButton* b = m_app.mainWindow().Option1[size_t(s.memoryGroup)])
            b->setChecked(true);
    sortCaption();
    if (m_app.hasMainWindow())
        if (QAction* a = m_app.mainWindow().action(QStringLiteral("qUery_计算信息")))
            a->setChecked(Frame2->isVisible());
    if (GridView* v = DataGrid1->split(DataGrid1->currentSplit()))
        v->setFocus();
    view_m2g();
    reRowCol(true, true, false, false, -1, -1, false, false);
    if (!m_activatedOnce) {
        m_activatedOnce = true;
        docs.markInUse(m_slot);
        if (m_rs && m_rs->isOpen() && m_rs->recordCount() > 0)
            moveTo(m_rs->recordCount());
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
        velk6::unhookWheel(this);
        m_rs.reset();
        m_conn.close();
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
    m_wasResized = true;
    if (m_slot == 0 || m_loading)
        return;
    if (m_wasMinimised) {
        m_wasMinimised = false;
        activate();
    }
    if (minimisedNow)
        m_wasMinimised = true;
}

void Form12::fitFontsToRowHeight()
{
    const int height = DataGrid1->rowHeight();
    const double ratio = m_baseRowHeight > 0 ? double(height) / m_baseRowHeight : 1.0;
    const double scaled = std::nearbyint(std::nearbyint(DataGrid1->gridFont().pointSizeF()) * ratio);
    const double size = std::clamp(scaled, 5.0, 50.0);
    QFont f = DataGrid1->gridFont();
    f.setPointSizeF(size);
    DataGrid1->setGridFont(f, false);
    QFont head = DataGrid1->headFont();
    head.setPointSizeF(size);
    DataGrid1->setHeadFont(head);
    m_baseRowHeight = height;
    if (m_app.options.optionFlags[flagFitGridToFont])
        for (int s = 0; s < DataGrid1->splitCount(); ++s)
            for (int c = 0; c < DataGrid1->columnCount(); ++c)
                DataGrid1->setColumnWidth(s, c, DataGrid1->columnWidth(s, c) * ratio);
}

void Form12::mouseReleaseEvent(QMouseEvent* e)
{
    // The grid was disabled while rows were added: a release over the
    // window gives it back and replays the click on it.
    DocumentWindow::mouseReleaseEvent(e);
    if (DataGrid1->isEnabled())
        return;
    DataGrid1->setEnabled(true);
    if (GridView* v = DataGrid1->split(DataGrid1->currentSplit())) {
        const QPointF at = v->viewport()->mapFrom(this, e->position().toPoint());
        QMouseEvent press(QEvent::MouseButtonPress, at, v->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(v->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, v->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(v->viewport(), &release);
    }
}

// ---- cell, row and column --------------------------------------------------------------

void Form12::syncRecordToGrid()
{
    if (!m_rs || !m_rs->isOpen())
        return;
    const qint64 bm = DataGrid1->bookmark();
    if (bm > 0 && qint64(m_rs->bookmark()) != bm)
        (void)m_rs->setBookmark(double(bm));
}

bool Form12::moveTo(qint64 bm)
{
    if (!m_rs || !DataGrid1->setBookmark(bm))
        return false;
    return bool(m_rs->setBookmark(double(bm)));
}

qint64 Form12::findRow(const QString& column, const QString& op, const QString& value, bool last)
{
    if (!m_rs || !m_rs->isOpen() || m_rs->recordCount() == 0)
        return 0;
    // The value is bound into the look-up, never read as SQL.
    const QString criterion = column + u' ' + op + u' ' + quoted(value);
    if (last) {
        if (!m_rs->moveLast() || !m_rs->find(criterion, 0, db::SearchDirection::Backward) || m_rs->bof())
            return 0;
    } else if (!m_rs->moveFirst() || !m_rs->find(criterion) || m_rs->eof()) {
        return 0;
    }
    const qint64 bm = qint64(m_rs->bookmark());
    DataGrid1->setBookmark(bm);
    return bm;
}

std::optional<QString> Form12::currentKey() const
{
    if (DataGrid1->bookmark() < 1)
        return std::nullopt;
    return DataGrid1->cellText(0, 0);
}

void Form12::gridToText()
{
    if (!m_app.hasMainWindow())
        return;
    // A cell being edited shows the text typed so far.
    const QString text = DataGrid1->editActive() ? DataGrid1->editText() : DataGrid1->cellText(0, DataGrid1->col());
    m_app.mainWindow().Text2->setPlainText(cellTextForEditBox(text));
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
        onSelChange(nullptr);
    } else if (text == QLatin1String("Form_Activate")) {
        activate();
    } else {
        m_rowColPaused = false;
        [&] {
            QString word = QStringLiteral("共");
            // A list that does not read stops the command; the grid stays
            // disabled until a click on the window.
            if (text.startsWith(QLatin1String("addSel")) && !addRows(text.mid(6)))
                return;
            if (text.contains(QLatin1String("allSel"))) {
                const qint64 n = DataGrid1->recordCount();
                DataGrid1->clearSelBookmarks();
                DataGrid1->selectAllRows();
                m_rowSelUpper = int(n - 1);
                word = QStringLiteral("全选");
            }
            if (text.contains(QLatin1String("Sel")))
                takeOverSelection(word);
            const int k = qAbs(docSlot().currentTable);
            if (text == QStringLiteral("行高列宽记忆")) {
                rememberLayout();
            } else if (text == QStringLiteral("筛选")) {
                m_view.texts[45] = m_app.options.text(velk6::textTableFilterState);
            } else if (text == QStringLiteral("行高")) {
                if (!m_app.options.optionFlags[flagFitGridToFont])
                    DataGrid1->setRowHeight(m_tableRowHeights[size_t(k + 1)]);
            } else if (text == QStringLiteral("重画选定区域")) {
                reDrawRange();
            }
        }();
    }
    command(QString());
}

bool Form12::addRows(const QString& list)
{
    if (list.isEmpty()) {
        DataGrid1->addSelBookmark(DataGrid1->bookmark());
    } else if (list != QLatin1String("=")) {
        const auto rows = expandRowList(list, DataGrid1->recordCount());
        DataGrid1->setEnabled(false);
        if (!rows || !moveTo(rows->first()))
            return false;
        for (qint64 r : *rows) {
            if (r < 1 || r > DataGrid1->recordCount())
                return false;
            DataGrid1->addSelBookmark(r);
        }
        DataGrid1->setEnabled(true);
    }
    m_rowSelUpper = int(DataGrid1->selBookmarks().size()) - 1;
    return true;
}

void Form12::takeOverSelection(const QString& word)
{
    if (m_rowSelUpper >= 0) {
        m_rowSelBookmarks.clear();
        for (qint64 bm : DataGrid1->selBookmarks())
            m_rowSelBookmarks << double(bm);
    }
    m_app.focus.selectedUpper = m_rowSelUpper;
    selectionStats();
    reRowCol(true, true, false, true, -1, -1, true, false);
    documents::DocSlot& s = docSlot();
    s.statusText = word + QString::number(m_app.focus.selectedUpper + 1) + QStringLiteral("行");
    setPanel(1, QString());
    setPanel(4, s.statusText);
}

// ---- layout and look -----------------------------------------------------------------------

QString Form12::appearanceOfGrid() const
{
    const QFont f = DataGrid1->gridFont();
    const int fore = common::colourFromValue(m_foreValue) == DataGrid1->foreColor()
                         ? m_foreValue
                         : common::valueFromColour(DataGrid1->foreColor());
    const int back = common::colourFromValue(m_backValue) == DataGrid1->backColor()
                         ? m_backValue
                         : common::valueFromColour(DataGrid1->backColor());
    const QString name = m_fontName.isEmpty() ? f.family() : m_fontName;
    return appearanceText(fore, back, f.pointSizeF(), name, f.bold(), f.italic(), f.underline(), f.strikeOut());
}

QString Form12::layoutOfGrid() const
{
    QList<SplitState> splits;
    for (int i = 0; i < DataGrid1->splitCount(); ++i) {
        SplitState s;
        s.size = DataGrid1->splitSize(i);
        s.leftCol = DataGrid1->leftCol(i);
        for (int c = 0; c < DataGrid1->columnCount(); ++c)
            s.widths << DataGrid1->columnWidth(i, c);
        splits << s;
    }
    return layoutText(splits);
}

void Form12::rememberLayout()
{
    const int k = qAbs(docSlot().currentTable);
    m_tableRowHeights[size_t(k + 1)] = DataGrid1->rowHeight();
    m_app.options.optionTexts[size_t(10 + k)] = appearanceOfGrid();
    const QString layout = layoutOfGrid();
    m_view.texts[size_t(22 + k)] = layout;
    m_app.options.optionTexts[size_t(22 + k)] = layout;
}

void Form12::applyGridLayout(int kind, int layoutOnly)
{
    kind = qAbs(kind);
    if (layoutOnly == 0 && kind <= 4) {
        const GridAppearance a = parseAppearance(m_app.options.optionTexts[size_t(10 + kind)]);
        const int rowHeight = DataGrid1->rowHeight();
        QFont f = DataGrid1->gridFont();
        QFont head = DataGrid1->headFont();
        if (a.fontSize) {
            f.setPointSizeF(*a.fontSize);
            head.setPointSizeF(*a.fontSize);
        }
        if (a.fontName) {
            f.setFamily(*a.fontName);
            head.setFamily(*a.fontName);
            m_fontName = *a.fontName;
        }
        DataGrid1->setHeadFont(head);
        if (a.foreColour) {
            m_foreValue = *a.foreColour;
            DataGrid1->setForeColor(common::colourFromValue(*a.foreColour));
        }
        if (a.backColour) {
            m_backValue = *a.backColour;
            DataGrid1->setBackColor(common::colourFromValue(*a.backColour));
        }
        if (a.bold)
            f.setBold(*a.bold);
        if (a.italic)
            f.setItalic(*a.italic);
        if (a.underline)
            f.setUnderline(*a.underline);
        if (a.strikeOut)
            f.setStrikeOut(*a.strikeOut);
        const bool fit = m_app.options.optionFlags[flagFitGridToFont];
        DataGrid1->setGridFont(f, fit);
        if (fit && rowHeight > 0) {
            const double factor = double(DataGrid1->rowHeight()) / rowHeight;
            const int sp = DataGrid1->currentSplit();
            for (int c = 0; c < DataGrid1->columnCount(); ++c)
                DataGrid1->setColumnWidth(sp, c, DataGrid1->columnWidth(sp, c) * factor);
        } else {
            DataGrid1->setRowHeight(rowHeight);
        }
    }
    const int layoutKind = qAbs(docSlot().currentTable);
    const QList<SplitLayout> entries = parseLayout(m_app.options.optionTexts[size_t(22 + layoutKind)]);
    if (entries.isEmpty())
        return;   // no stored layout: the grid stays as it is
    const int n = int(entries.size()) - 1;
    while (DataGrid1->splitCount() < n + 1)
        DataGrid1->addSplit(0);
    while (DataGrid1->splitCount() > n + 1)
        DataGrid1->removeSplit(0);
    for (int i = 0; i <= n; ++i) {
        const SplitLayout& e = entries[i];
        if (e.size)
            DataGrid1->setSplitSize(i, *e.size);
        for (int j = 0; j < e.widths.size(); ++j)
            if (e.widths[j])
                DataGrid1->setColumnWidth(i, j, *e.widths[j]);
        if (e.leftCol)
            DataGrid1->setLeftCol(i, *e.leftCol);
    }
    DataGrid1->setCurrentSplit(n);
}

void Form12::formatGrid(int table)
{
    if (table != 0)
        for (int s = 0; s < DataGrid1->splitCount(); ++s)
            for (const char16_t* name : {u"io", u"opt"})
                if (const int c = DataGrid1->columnIndex(QString::fromUtf16(name)); c >= 0)
                    DataGrid1->setColumnHidden(s, c, true);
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

// ---- administrator timer -----------------------------------------------------------------------

void Form12::timerAdminTick()
{
    const QString& administrators = m_app.options.text(velk6::textAdministrators);
    if (!administrators.isEmpty() && m_app.options.optionFlags[flagAdminForEntry])
        (void)velk6::runTool(QStringLiteral("文档管理员身份验证"), velk6::toolDocwarden,
                             velk6::adminArgs(QStringLiteral("1"), QStringLiteral(" "), administrators));
    TimerAdmin->stop();
}

} // namespace tablewindow
