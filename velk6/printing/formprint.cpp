/*
 * Drives the print dialog: it lists the pages of a print task and sends the ticked ones to a
 * printer, a PDF file or a preview tab. load() prepares the shared script state and unload()
 * releases it. Selecting a task runs the report script in mode 0 to get the page lines; printing
 * and testing run it again for single pages. The callbacks in m_host receive the pages and record
 * failures and counts, which are evaluated after the run. While m_running is set the dialog
 * refuses to close, because the script still works on its state.
 */
#include "velk6/printing/formprint.h"
#include "platform/winui/widgets/windowend.h"
#include "platform/workbook_ui/pageprogress.h"

#include "common/msgbox.h"
#include "platform/text/syserror.h"
#include "platform/text/vbconv.h"
#include "platform/workbook/sheetpainter.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook_ui/previewwindow.h"
#include "platform/winui/widgets/fixeddialog.h"
#include "velk6/printing/formprinta.h"
#include "velk6/printing/pageoutput.h"
#include "velk6/program/standins.h"

#include <QtNumeric>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <cerrno>
#include <cmath>

namespace printing {

namespace {

// Returns a reference so that load() and unload() can assign the pointer that loaded() hands out.
FormPrint*& loadedSlot()
{
    static FormPrint* dialog = nullptr;
    return dialog;
}

// Entries ending in this text cannot be ticked; onItemChanged() and onCheck1Clicked() recognise
// them by it.
const QString kCancelledEnd = QStringLiteral("被取消】");

// load() creates this file and unload() removes it, so it marks the time in which the dialog is
// loaded.
QString toolTmpPath(const QString& folder) { return folder + QStringLiteral("/tool.tmp"); }

void errorBox(QWidget* owner, const QString& text, const QString& title)
{
    common::myMsgBox(owner, text, title, 16, QStringLiteral("知道了"));
}

// Numbers outside 2 to 6 give black.
QColor listColour(int index)
{
    switch (index) {
    case 2: return QColor(192, 192, 192);
    case 3: return QColor(255, 0, 0);
    case 4: return QColor(0, 192, 0);
    case 5: return QColor(0, 0, 255);
    case 6: return QColor(255, 128, 0);
    default: return QColor(0, 0, 0);
    }
}

} // namespace

// Builds a comma-separated list of quoted keys and doubles quotes inside a key: A'1 and B give
// 'A''1','B'. The current key counts when nothing is selected; without either the result is empty.
QString selectedKeyList(const std::optional<QString>& currentKey, const QStringList& selectedKeys)
{
    auto quoted = [](QString key) {
        key.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + key + QLatin1Char('\'');
    };
    if (selectedKeys.isEmpty())
        return currentKey ? quoted(*currentKey) : QString();
    QStringList keys;
    for (const QString& k : selectedKeys)
        keys.append(quoted(k));
    return keys.join(QLatin1Char(','));
}

// Unusable or huge values become 0, which printPages() takes as nothing to print; the limit also
// keeps the conversion to int from overflowing. In the default rounding mode halves go to the even
// number, so 2.5 gives 2 and 3.5 gives 4.
int copiesValue(const QString& text)
{
    const double v = text::valInRange(text).value_or(qInf());   // "1E999" is no count either
    if (!std::isfinite(v) || std::abs(v) > 1e6)
        return 0;
    return int(std::nearbyint(v));
}

// The base class is initialised first, so env.mainWindow is read before env is moved into m_env.
FormPrint::FormPrint(PrintEnvironment env, PrintObjects objects, QWidget* parent)
    : QDialog(parent ? parent : env.mainWindow), m_env(std::move(env)), m_obj(objects)
{
    setWindowTitle(QStringLiteral("打印报表"));
    // A dialog's title bar: its caption and the close button, no minimise
    // or maximise; the fixed size keeps the border from resizing.
    winui::makeFixedDialog(this);
    // Modal to the main window, which keeps the documents away while the
    // dialog is up; the preview window, which belongs to no window, stays
    // usable beside it.
    setWindowModality(Qt::WindowModal);
    setModal(true);
    buildControls();

    m_doc.programFolder = m_env.programFolder;
    m_doc.workbookPassword = m_env.workbookPassword;
    m_doc.mainBatch = m_env.mainBatch;
    m_doc.currentTable = m_env.currentTable;
    m_doc.formatVersion = m_env.formatVersion;

    // Without a printer handed in there is none to print on: 打印 writes a
    // PDF file.
    static velk6::PrinterStandIn noPrinter;
    if (!m_env.printer)
        m_env.printer = &noPrinter;

    // run() passes m_host to the script, which reaches the dialog through these members. The
    // callbacks capture this, so they must not be called after the dialog is gone.
    m_host.printDialog = this;
    m_host.mainWindow = m_env.mainWindow;
    m_host.statusPanel = m_env.statusPanel;
    m_host.progress = m_env.progress;
    m_host.pageOutput = [this](reports::PageOutput page) {
        // A preview sheet is named after the entry as the list shows it.
        if (QListWidgetItem* item = List1->item(page.page - 1))
            page.line = item->text();
        // An existing m_pdfBook is what turns printing into collecting: printPages() creates it
        // before the run and writePdf() takes it away afterwards.
        const bool toPdf = page.printMode == 1 && m_pdfBook;
        const QString failure = toPdf ? outputPdfPage(page, m_pdfBook.get())
                                      : outputPage(page, m_obj.state.outputWorkbook.get(), *m_env.printer);
        // A failure is kept for a message after the run, a later one replacing an earlier one.
        // Pages sent to a printer are not counted, since m_pagesOut serves to tell whether a
        // preview or PDF workbook has something to show.
        if (!failure.isEmpty())
            m_pageFailure = failure;
        else if (page.printMode == 4 || toPdf)
            ++m_pagesOut;
    };
    m_host.showWorkbookWindow = [this] { showFilledWorkbook(); };
    // The notes of a test are told at once, while a failure waits in m_pageFailure for
    // finishPreview().
    m_host.testOutput = [this](const reports::PageOutput& page, const QString& notes) {
        if (!notes.isEmpty())
            errorBox(this, notes, QStringLiteral("单页测试"));
        const QString failure = outputTestPage(page, m_obj.state.outputWorkbook.get());
        if (!failure.isEmpty())
            m_pageFailure = failure;
        else
            ++m_pagesOut;
    };
}

FormPrint::~FormPrint()
{
    // unload() covers a dialog destroyed without passing through done(); after a normal close it
    // returns at once.
    winui::endWindowConnections(this);
    unload();
}

FormPrint* FormPrint::loaded() { return loadedSlot(); }

void FormPrint::buildControls()
{
    QFont song(QStringLiteral("宋体"));
    song.setPointSizeF(12);
    QFont song105(QStringLiteral("宋体"));
    song105.setPointSizeF(10.5);

    Image1 = new QLabel(this);
    Image1->setFixedWidth(150);
    Image1->setStyleSheet(QStringLiteral("background-color: rgb(0, 64, 128);"));
    // The hint over the picture; a hint longer than the panel scrolls, so
    // that every note of it can be read.
    hintScroll = new QScrollArea(Image1);
    hintScroll->setFrameShape(QFrame::NoFrame);
    hintScroll->setWidgetResizable(true);
    hintScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    hintScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    Label2 = new QLabel;
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(song105);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setStyleSheet(QStringLiteral("color: yellow; background: transparent;"));
    Label2->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter() watches for the mouse release and opens the
    // hint in a box.
    Label2->installEventFilter(this);
    hintScroll->setWidget(Label2);
    // A style whose scroll bars lie over the content (transient bars) would
    // hide the end of every line under the bar: the hint keeps the bar's
    // width free on its right.
    if (QScrollBar* bar = hintScroll->verticalScrollBar(); bar->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar))
        Label2->setContentsMargins(0, 0, bar->sizeHint().width(), 0);
    auto* imageLayout = new QVBoxLayout(Image1);
    imageLayout->setContentsMargins(6, 6, 2, 6);
    imageLayout->addWidget(hintScroll);

    Combo1 = new QComboBox(this);
    Combo1->setFont(song);
    auto* comboLabel = new QLabel(QStringLiteral("任务名称(&N):"), this);
    comboLabel->setBuddy(Combo1);

    Text1 = new QLineEdit(QStringLiteral("1"), this);
    Text1->setAlignment(Qt::AlignCenter);
    Text1->setMaxLength(2);
    Text1->setFixedWidth(40);
    // This box serves as the arrows of Text1: it is 20 pixels wide and its own digits are
    // transparent. The connections below keep the two numbers together.
    UpDown1 = new QSpinBox(this);
    UpDown1->setRange(0, 99);
    UpDown1->setValue(1);
    UpDown1->setFixedWidth(20);
    UpDown1->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    UpDown1->setStyleSheet(QStringLiteral("QSpinBox { color: transparent; selection-color: transparent; }"));
    auto* copiesLabel = new QLabel(QStringLiteral("打印份数(&I):"), this);
    copiesLabel->setBuddy(Text1);

    List1 = new QListWidget(this);
    List1->setFont(song105);
    List1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* listLabel = new QLabel(QStringLiteral("打印范围(&E):"), this);
    listLabel->setBuddy(List1);
    Check1 = new QCheckBox(QStringLiteral("全部范围(&F)"), this);
    // The third state shows that some of the entries are ticked; onCheck1Clicked() does not let a
    // click end in it.
    Check1->setTristate(true);
    printerLabel = new QLabel(QStringLiteral("打印机：PDF文件（本机没有安装打印机）"), this);
    printerLabel->setToolTip(QStringLiteral("“打印”把勾选的页输出到您指定的PDF文件"));
    printerLabel->hide();

    // The index in Command1 decides a button's role: 0 tests a page, 1 prints, 2 closes, 3 opens
    // the editor, 4 previews. Captions, tips and the connections below must keep to this order;
    // the order on screen is set apart from it in the layout.
    const char* captions[5] = {"检查第0页(&T)", "打印", "取消", "高级(&A)", "预览(&V)"};
    const char* tips[5] = {"单页测试(与其它页无运算关系)", "勾选的页输出到打印机", "关闭打印窗口", "打印任务设置",
                           "勾选的页输出到Excel文档"};
    for (int i = 0; i < 5; ++i) {
        Command1[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
        Command1[i]->setToolTip(QString::fromUtf8(tips[i]));
        // An auto-default button would take over the Enter key when focused; without it Enter
        // stays with 打印, the default button.
        Command1[i]->setAutoDefault(false);
    }
    Command1[1]->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(comboLabel, 0, 0);
    grid->addWidget(Combo1, 0, 1, 1, 3);
    grid->addWidget(copiesLabel, 1, 0);
    auto* copiesRow = new QHBoxLayout;
    copiesRow->setSpacing(0);
    copiesRow->addWidget(Text1);
    copiesRow->addWidget(UpDown1);
    copiesRow->addStretch();
    grid->addLayout(copiesRow, 1, 1);
    grid->addWidget(Check1, 1, 3, Qt::AlignRight);
    grid->addWidget(listLabel, 2, 0, 1, 2);
    grid->addWidget(printerLabel, 2, 2, 1, 2, Qt::AlignRight);
    grid->addWidget(List1, 3, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    for (int i : {3, 0, 4, 1, 2})
        buttons->addWidget(Command1[i]);
    grid->addLayout(buttons, 4, 0, 1, 4);

    auto* top = new QHBoxLayout(this);
    top->addWidget(Image1);
    top->addLayout(grid, 1);
    // The minimum size hint is known only now that the layout is filled; larger fonts may need
    // more than 560 by 380.
    setFixedSize(QSize(560, 380).expandedTo(minimumSizeHint()));

    Timer1 = new QTimer(this);
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, &FormPrint::onBlinkTick);

    // activated reports the user's choice and not setCurrentIndex(), so load() has to call
    // selectTask() itself.
    connect(Combo1, &QComboBox::activated, this, [this](int) {
        if (!m_selfSelect)
            selectTask(Combo1->currentText());
    });
    connect(Text1, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Without the blocker the spin box would write its number back into Text1 during typing: a
        // text that counts as 0 would turn into "0" under the cursor.
        const QSignalBlocker block(UpDown1);
        UpDown1->setValue(std::clamp(copiesValue(text), 0, 99));
        if (m_obj.printMode != 0)
            label2Msg();
    });
    connect(UpDown1, &QSpinBox::valueChanged, this, [this](int v) { Text1->setText(QString::number(v)); });
    connect(List1, &QListWidget::itemChanged, this, &FormPrint::onItemChanged);
    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { onEntryClicked(); });
    // Without a current row the signal carries -1, which becomes position 0 in the caption.
    connect(List1, &QListWidget::currentRowChanged, this, [this](int row) { setTestCaption(row + 1); });
    connect(Check1, &QCheckBox::clicked, this, [this](bool) { onCheck1Clicked(); });
    connect(Command1[0], &QPushButton::clicked, this, &FormPrint::singlePageTest);
    connect(Command1[1], &QPushButton::clicked, this, [this] { printPages(false); });
    connect(Command1[4], &QPushButton::clicked, this, [this] { printPages(true); });
    connect(Command1[2], &QPushButton::clicked, this, &FormPrint::reject);
    connect(Command1[3], &QPushButton::clicked, this, &FormPrint::openEditor);
}

void FormPrint::load()
{
    // A second call must not reset the script state and the connection of a dialog already in use.
    if (m_loaded)
        return;
    m_loaded = true;
    loadedSlot() = this;
    QStringList failures;

    // 1. The busy marker.
    QFile marker(toolTmpPath(m_env.programFolder));
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate) || marker.write("\xb4\xf2\xd3\xa1\r\n") < 0) {
        // errno is taken at once, before later calls can change it. A failure here does not stop
        // the loading; it is collected and told together with that of the connection.
        const int why = errno;
        failures.append(QStringLiteral("无法写入tool.tmp：") + text::fileErrorReason(marker, why));
    }
    marker.close();

    // 2-3. The interpreter's tables and the working task.
    m_obj.state.printRange.clear();
    m_obj.state.parsedReport.clear();
    m_obj.task.resetForDialog();
    m_obj.state.currentPrintTask.clear();
    m_obj.state.outputWorkbook.reset();

    // 5. The read-only connection on the working copy.
    m_obj.state.closeSharedConnection();
    if (const db::Status s = m_obj.state.openSharedConnection(m_env.workPath); !s)
        failures.append(s.error().message());

    // 6. The keys of the grid.
    m_obj.state.selectedKeyList = selectedKeyList(m_env.currentKey, m_env.selectedKeys);

    // 7.
    if (m_env.setPrintFlag)
        m_env.setPrintFlag(true);

    // Without a printer the print command goes to a PDF file.
    m_toPdf = !m_env.printer->installed();
    // m_toPdf is fixed for this loading; printPages() asks for a file name on the strength of it.
    printerLabel->setVisible(m_toPdf);
    Command1[1]->setToolTip(m_toPdf ? QStringLiteral("勾选的页输出到PDF文件（本机没有安装打印机）")
                                    : QStringLiteral("勾选的页输出到打印机"));

    const QStringList tasks = reports::listPrintTasks(m_env.programFolder);
    if (m_obj.printMode != 0) {
        // The document's default task stands first and is left out of the loop below, so it
        // appears once. Without one the box starts with no choice and no pages are listed until
        // the user picks a task.
        const QString own = m_env.defaultTask;
        if (!own.isEmpty())
            Combo1->addItem(own);
        for (const QString& t : tasks)
            if (t != own)
                Combo1->addItem(t);
        Combo1->setCurrentIndex(own.isEmpty() ? -1 : 0);
        if (!own.isEmpty()) {
            m_obj.task.defaultTask = true;
            selectTask(own);
            // Set a second time because selectTask() has read the task into m_obj.task again, and
            // the flag must hold whatever that reading left in it.
            m_obj.task.defaultTask = true;
            if (m_env.statusPanel) {
                m_env.statusPanel(1, {});
                m_env.statusPanel(4, {});
            }
        }
        Text1->setText(QString::number(m_obj.task.copies));
        if (!failures.isEmpty())
            errorBox(this, failures.join(QLatin1Char('\n')), QStringLiteral("打印"));
        // Called last, so that the hint reflects the task, the copies and the notes gathered by
        // the listing run.
        label2Msg();
        return;
    }

    // Immediate printing: every numbered page once, one copy each.
    Combo1->addItem(m_obj.printTaskChoice);
    Combo1->setCurrentIndex(0);
    selectTask(m_obj.printTaskChoice);
    Text1->setText(QStringLiteral("1"));
    printPages(false);
    // Immediate printing is finished when printPages() returns, so load() comes back with the
    // dialog already unloaded and printMode set to 1.
    unload();
}

void FormPrint::unload()
{
    if (!m_loaded)
        return;
    // Cleared before the work starts, so a repeated call, as from the destructor after done(),
    // finds nothing left to do.
    m_loaded = false;
    // Must be read before hide(), after which it would be false and the preview would not be
    // raised.
    const bool shown = isVisible();
    hide();
    // A preview shown from the dialog comes to the front once the dialog
    // has gone, not the main window the window system hands back to. The
    // main window is asked first: the preview may already be the window
    // system's active window while the dialog's modality kept it from
    // taking the keys, and only a change of the active window tells it so.
    if (QWidget* preview = previewWindow(); shown && preview && preview->isVisible()) {
        if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr)
            owner->activateWindow();
        preview->raise();
        preview->activateWindow();
    }
    Timer1->stop();
    m_obj.state.outputWorkbook.reset();
    m_obj.state.reportWorkbook.reset();
    m_obj.state.workbookReport.clear();
    m_obj.state.forgetReadWorkbook();
    m_obj.state.sharedRecordset.close();
    m_obj.state.closeSharedConnection();
    if (m_env.setPrintFlag)
        m_env.setPrintFlag(false);
    // A 0 from immediate printing or a 4 from a preview does not outlast the unloading.
    m_obj.printMode = 1;
    if (m_env.statusPanel) {
        m_env.statusPanel(1, {});
        m_env.statusPanel(4, {});
    }
    QFile::remove(toolTmpPath(m_env.programFolder));
    // The slot is left alone when another dialog has entered itself since.
    if (loadedSlot() == this)
        loadedSlot() = nullptr;
}

void FormPrint::done(int result)
{
    if (m_running)
        return;   // Esc goes to the run's own question
    // The resources go before the base class ends the dialog, so receivers of its finished signal
    // find the connection closed and the marker removed.
    unload();
    QDialog::done(result);
}

void FormPrint::reject()
{
    if (m_running)
        return;
    QDialog::reject();
}

void FormPrint::closeEvent(QCloseEvent* event)
{
    // Closing through the window frame follows the same rule as done() and reject(): not during a
    // run.
    if (m_running) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool FormPrint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label2 && event->type() == QEvent::MouseButtonRelease) {
        common::myMsgBox(this, Label2->text(), QStringLiteral("打印提示"), 64);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Mode 0 lists the pages, -1 tests one page and a positive mode is the number of copies for the
// page; a result of -1 makes printPages() stop. The notes of a run are added to m_notes without
// repeats, since several pages may bring the same one. Callers clear m_notes when they start a new
// action.
int FormPrint::run(int mode, int page)
{
    // Copied before each run, because the buttons change m_obj.printMode after the constructor has
    // filled m_doc.
    m_doc.printMode = m_obj.printMode;
    const int result = reports::runReportScript(mode, page, {m_obj.task, m_obj.script, m_obj.state, m_doc, m_host});
    for (const QString& note : std::as_const(m_obj.state.printRange.label2Notes))
        if (!m_notes.contains(note))
            m_notes.append(note);
    return result;
}

// Qt keeps override cursors on a stack, so a call with true needs one with false after it, or the
// wait cursor stays.
void FormPrint::setRunning(bool on)
{
    m_running = on;
    Combo1->setEnabled(!on);
    for (int i = 0; i < 5; ++i)
        Command1[i]->setEnabled(!on);
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void FormPrint::hideProgress()
{
    if (m_env.progress)
        m_env.progress(-1);
}

// The task is read before refreshPrintRange(), because the listing run works from m_obj.task. The
// copies box is set afterwards, and its change handler updates the spin box.
void FormPrint::selectTask(const QString& name)
{
    reports::readPrintTask(m_env.programFolder, name, m_obj.task);
    m_obj.state.printRange.clear();
    List1->clear();
    m_obj.state.parsedReport.clear();
    m_obj.state.currentPrintTask = name;
    refreshPrintRange(true);
    if (m_obj.printMode != 0)
        setListColor();
    Text1->setText(QString::number(m_obj.task.copies));
    if (m_obj.printMode != 0) {
        label2Msg();
        // The dialog drops what the listing run parsed, so a later print starts from an empty
        // parsedReport. Immediate printing keeps it for the printPages() call that follows
        // directly.
        m_obj.state.parsedReport.clear();
    }
}

// Rebuilds the list from a mode 0 run. Row i of List1 must stay the same page as line i of the
// range, because printing and testing pass row + 1 to the script as the page.
void FormPrint::refreshPrintRange(bool resetMacros)
{
    m_notes.clear();
    m_obj.state.printRange.clear();
    // Filling the list emits itemChanged for the check states; the flag keeps onItemChanged() from
    // recounting a half-built list.
    m_bulkTicking = true;
    List1->clear();
    if (resetMacros)
        m_obj.script.clearPublicMacros();
    setRunning(true);
    run(0, 0);
    setRunning(false);
    hideProgress();

    auto& range = m_obj.state.printRange;
    // Cancelled lines keep number 0 and do not advance the count. Three lines with the second
    // cancelled give the numbers 1, 0, 2, a pageTotal of 2 and a grey Check1.
    range.pageNumbers.assign(size_t(range.lineCount()), 0);
    qint64 n = 0;
    for (int i = 0; i < range.lineCount(); ++i) {
        const QString line = range.line(i);
        // Passing List1 to the constructor appends the item and gives the list ownership of it.
        auto* item = new QListWidgetItem(List1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        if (reports::PrintRange::isCancelled(line)) {
            item->setText(line);
            item->setCheckState(Qt::Unchecked);
        } else {
            ++n;
            item->setText(QString::number(n) + QLatin1Char(':') + line);
            item->setCheckState(Qt::Checked);
            range.pageNumbers[size_t(i)] = n;
        }
    }
    range.pageTotal = n;
    m_bulkTicking = false;
    m_checkBoxSwitch = true;
    // n == 0 is tested first, so an empty list shows an empty box although n then equals the line
    // count.
    Check1->setCheckState(n == 0 ? Qt::Unchecked : (n == range.lineCount() ? Qt::Checked : Qt::PartiallyChecked));
    m_checkBoxSwitch = false;
    setTestCaption(List1->currentRow() + 1);
}

void FormPrint::setTestCaption(int position)
{
    // The & makes the digit after it the shortcut: position 3 answers to Alt+3.
    Command1[0]->setText(QStringLiteral("检查第 &") + QString::number(std::max(position, 0)) + QStringLiteral(" 页"));
}

void FormPrint::onItemChanged(QListWidgetItem* item)
{
    // itemChanged also comes from changes made by code; m_bulkTicking marks those, and immediate
    // printing has no hint to update.
    if (m_bulkTicking || m_obj.printMode == 0)
        return;
    const int position = List1->row(item) + 1;
    if (item->text().endsWith(kCancelledEnd)) {
        if (item->checkState() != Qt::Unchecked) {
            // Unticking the entry calls this handler again, and the flag ends that inner call at
            // once. The reason is put into the hint.
            m_bulkTicking = true;
            item->setCheckState(Qt::Unchecked);
            m_bulkTicking = false;
            label2Msg(QStringLiteral("第") + QString::number(position) + QStringLiteral("页已被取消，无法打印。"));
        }
        return;
    }
    // Cancelled entries count in the total but are never ticked, so with one of three cancelled
    // the box reaches grey at most: 2 is not 3.
    int ticked = 0;
    for (int i = 0; i < List1->count(); ++i)
        ticked += List1->item(i)->checkState() == Qt::Checked ? 1 : 0;
    m_checkBoxSwitch = true;
    Check1->setCheckState(ticked == 0 ? Qt::Unchecked
                                      : (ticked == List1->count() ? Qt::Checked : Qt::PartiallyChecked));
    m_checkBoxSwitch = false;
    label2Msg();
}

// Qt moves a tristate box on before it sends clicked, in the order empty, grey, ticked. An empty
// box thus arrives grey and is pushed on to ticked, while a ticked one arrives empty and clears
// the entries.
void FormPrint::onCheck1Clicked()
{
    if (m_checkBoxSwitch)
        return;
    // A click on a grey box ticks everything.
    if (Check1->checkState() == Qt::PartiallyChecked)
        Check1->setCheckState(Qt::Checked);
    // Keeps onItemChanged() out of the loop; it would recount after the first entry and turn
    // Check1 grey again. The hint is written once instead, from the new state of the box.
    m_bulkTicking = true;
    label2Msg();
    const bool tick = Check1->checkState() == Qt::Checked;
    for (int i = 0; i < List1->count(); ++i) {
        QListWidgetItem* item = List1->item(i);
        if (!item->text().endsWith(kCancelledEnd))
            item->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
    }
    if (List1->count() > 0)
        List1->setCurrentRow(0);
    m_bulkTicking = false;
    setTestCaption(1);
}

void FormPrint::onEntryClicked()
{
    setTestCaption(List1->currentRow() + 1);
}

// Rebuilds the whole hint from the current state, so an earlier message disappears unless it is
// passed again. It reads the combo box, Check1 and Text1, which must therefore be up to date
// before the call.
void FormPrint::label2Msg(const QString& message)
{
    QString text = reports::shownDescription(m_obj.task.description) + QStringLiteral("\n\n");
    if (Combo1->currentText().isEmpty())
        text += QStringLiteral("请先选择一个打印任务......\n\n");
    else if (Check1->checkState() == Qt::Unchecked)
        text += QStringLiteral("请在打印范围中选择需要输出的报表\n\n");
    const int copies = copiesValue(Text1->text());
    if (copies != 1)
        text += QStringLiteral("注意：打印份数 = ") + QString::number(copies) + QStringLiteral("\n\n");
    text += message;
    // The warnings appear twice, in the hint and as the tooltip of the picture; the notes
    // collected by run() close the hint.
    const QString warnings = m_obj.script.macroWarnings;
    text += warnings;
    if (!m_notes.isEmpty())
        text += QLatin1Char('\n') + m_notes.join(QString());
    Label2->setText(text);
    Image1->setToolTip(warnings);
    // A blink already under way runs on to its end instead of starting over.
    if (!Timer1->isActive()) {
        m_blinkTicks = 0;
        Timer1->start();
    }
}

// Ticks 1 to 9 switch italics on and off and the tenth leaves the text upright, so at 200 ms the
// hint flickers for two seconds.
void FormPrint::onBlinkTick()
{
    ++m_blinkTicks;
    QFont f = Label2->font();
    if (m_blinkTicks >= 10) {
        f.setItalic(false);
        Timer1->stop();
    } else {
        f.setItalic(!f.italic());
    }
    Label2->setFont(f);
}

void FormPrint::setListColor()
{
    const QColor c = listColour(m_obj.task.textColour);
    // The class selector around this keeps the colour from child widgets such as scroll bars,
    // which a bare declaration would reach too.
    const QString sheet = QStringLiteral("color: %1;").arg(c.name());
    List1->setStyleSheet(QStringLiteral("QListWidget { %1 }").arg(sheet));
    Combo1->setStyleSheet(QStringLiteral("QComboBox { %1 }").arg(sheet));
    Text1->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(sheet));
}

void FormPrint::singlePageTest()
{
    if (List1->count() == 0) {
        errorBox(this, QStringLiteral("打印范围不能为空 ！\n"), QStringLiteral("单页查看"));
        return;
    }
    const int k = List1->currentRow() + 1;
    m_obj.printMode = 1;
    // A fresh workbook for each test, so that pages of an earlier output cannot appear beside this
    // one.
    m_obj.state.outputWorkbook = std::make_unique<workbook::Workbook>();
    m_notes.clear();
    m_pagesOut = 0;
    setRunning(true);
    run(-1, k);
    setRunning(false);
    hideProgress();
    m_obj.state.reportWorkbook.reset();
    m_obj.state.workbookReport.clear();
    auto& out = *m_obj.state.outputWorkbook;
    if (out.sheetCount() >= 2) {
        // Sheet 0 is the blank one of the new workbook and the tested page follows it. The
        // renaming comes before the deletion, which moves the page to index 0.
        out.renameSheet(1, QStringLiteral("检查") + QString::number(k));
        out.deleteSheet(0);
    }
    // finishPreview() gives the workbook away or drops it, so the reference out must not be used
    // after this call.
    finishPreview(QStringLiteral("（检查") + QString::number(k) + QStringLiteral("）"), QStringLiteral("单页测试"));
    if (!m_notes.isEmpty())
        label2Msg();
}

void FormPrint::openEditor()
{
    m_obj.state.reportWorkbook.reset();
    m_obj.state.workbookReport.clear();
    TaskEditorEnvironment env;
    env.programFolder = m_env.programFolder;
    env.documentPath = m_env.fullPath;
    env.defaultTask = m_env.defaultTask;
    // The dialog keeps its own copy of the default task current as well, so the editor opened a
    // second time starts from the new one.
    env.setDefaultTask = [this](const QString& task) {
        m_env.defaultTask = task;
        if (m_env.setDefaultTask)
            m_env.setDefaultTask(task);
    };
    env.startDesigner = m_env.startDesigner;
    env.recentReports = m_env.recentReports;
    env.balloonTip = m_env.balloonTip;
    env.removeListedTask = [this](const QString& task) {
        const int i = Combo1->findText(task);
        if (i >= 0)
            Combo1->removeItem(i);
    };
    // A copy of the name from before the editor; comparing with it tells onEditorClosed() whether
    // the task was changed or deleted.
    const QString before = m_obj.state.currentPrintTask;
    FormPrintA editor(std::move(env), m_obj.task, m_obj.state.currentPrintTask, this);
    editor.move(geometry().center() - editor.rect().center());
    editor.exec();
    onEditorClosed(before);
}

// The dialog holds the task the editor left: a task it did not hold before
// (saved new, or under another name) brings its copies into the copies box
// as a selection does; a deleted task leaves the task box without a choice
// and the page list empty. The hint then tells the state as it is now.
void FormPrint::onEditorClosed(const QString& before)
{
    QString& current = m_obj.state.currentPrintTask;
    // A trailing character 1 on the name asks for a new page list. It is removed first, because
    // the name is afterwards looked up in the combo box and shown in titles.
    if (current.endsWith(QChar(1))) {
        current.chop(1);
        m_obj.state.printRange.clear();
        m_obj.state.parsedReport.clear();
        refreshPrintRange(true);
    }
    if (!current.isEmpty()) {
        if (Combo1->findText(current) < 0)
            Combo1->addItem(current);
        if (m_obj.task.defaultTask) {
            const int i = Combo1->findText(current);
            // A default task that is not yet first changes places with the first entry: A, B, C
            // with C as default becomes C, B, A.
            if (i > 0) {
                const QString first = Combo1->itemText(0);
                Combo1->setItemText(0, current);
                Combo1->setItemText(i, first);
            }
        }
        m_selfSelect = true;
        Combo1->setCurrentIndex(Combo1->findText(current));
        m_selfSelect = false;
        if (current != before)
            Text1->setText(QString::number(m_obj.task.copies));
    } else {
        m_selfSelect = true;
        Combo1->setCurrentIndex(-1);
        m_selfSelect = false;
        if (!before.isEmpty()) {
            // The task was deleted: its pages go with it, so that nothing of
            // it is printed, and the copies box shows the emptied task's.
            m_obj.state.printRange.clear();
            m_obj.state.parsedReport.clear();
            List1->clear();
            m_checkBoxSwitch = true;
            Check1->setCheckState(Qt::Unchecked);
            m_checkBoxSwitch = false;
            Text1->setText(QString::number(m_obj.task.copies));
        }
    }
    setListColor();
    if (m_obj.printMode != 0)
        label2Msg();
}

// At a pause of a preview or test the user sees the report workbook as far
// as it is filled: a copy of it on the preview window's tab 暂停, replaced at
// the next pause.
void FormPrint::showFilledWorkbook()
{
    // The report stays owned by the script state, which goes on filling it after the pause; the
    // preview gets a copy of its own.
    const workbook::Workbook* filled = m_obj.state.reportWorkbook.get();
    if (!filled || filled->sheetCount() == 0)
        return;
    auto copy = std::make_unique<workbook::Workbook>();
    // Only a look at the report so far: a sheet the copy cannot take or name
    // shows as far as it went, and the report itself is not touched.
    for (int i = 0; i < filled->sheetCount(); ++i)
        (void)copy->copySheet(*filled, i);
    // The copy began with a blank sheet. Two report sheets make three here, and removing the first
    // makes the indexes agree again for the naming below.
    if (copy->sheetCount() > 1)
        (void)copy->deleteSheet(0);
    for (int i = 0; i < copy->sheetCount() && i < filled->sheetCount(); ++i)
        (void)copy->renameSheet(i, filled->sheet(i).name());
    // The copy may hold fewer sheets than the report when one could not be taken, so the active
    // index is limited to what exists.
    copy->activateSheet(std::clamp(filled->activeSheet(), 0, copy->sheetCount() - 1));
    showInPreview(std::move(copy), tabTitle(QStringLiteral("（暂停）")), m_env.workPath, this, List1->x());
}

// The output workbook goes on the preview window's tab of that title; when
// no page reached it, the failure is told instead (a stop by Esc before the
// first page shows nothing).
void FormPrint::finishPreview(const QString& title, const QString& boxTitle)
{
    // The box first: the preview is the window in front afterwards.
    if (!m_pageFailure.isEmpty())
        errorBox(this, m_pageFailure, boxTitle);
    // Cleared once told, so that the next output does not report it again.
    m_pageFailure.clear();
    if (m_obj.state.outputWorkbook && m_pagesOut > 0)
        showInPreview(std::move(m_obj.state.outputWorkbook), tabTitle(title), m_env.workPath, this, List1->x());
    // Drops a workbook that no page reached; after the move above there is nothing left to drop.
    m_obj.state.outputWorkbook.reset();
}

// A tab names its document and task: "《四号》日常（第1-3页）".
QString FormPrint::tabTitle(const QString& shown) const
{
    return previewTabTitle(m_env.fullPath, m_obj.state.currentPrintTask + shown);
}

// The tab of a preview: the task and its pages, as "日常（第1-3,5页）".
QString FormPrint::pageSetTitle() const
{
    // Collects the numbers shown in the list, not row positions. Cancelled pages are unticked, so
    // their 0 does not get into the title.
    QList<qint64> pages;
    const auto& numbers = m_obj.state.printRange.pageNumbers;
    for (int i = 0; i < List1->count(); ++i)
        if (List1->item(i)->checkState() == Qt::Checked && size_t(i) < numbers.size())
            pages.append(numbers[size_t(i)]);
    return QStringLiteral("（第") + pageSetText(pages) + QStringLiteral("页）");
}

void FormPrint::printPages(bool preview)
{
    if (List1->count() == 0) {
        errorBox(this, QStringLiteral("打印范围不能为空，请刷新 ！\n"), QStringLiteral("打印"));
        return;
    }
    if (m_obj.printMode != 0)
        label2Msg();
    const int c = copiesValue(Text1->text());
    // With 3 copies of pages 1 and 2, pageByPage makes one pass that asks for 3 copies of a page
    // at a time, 1 1 1 2 2 2; otherwise three passes give 1 2 1 2 1 2.
    int perCommand = m_obj.task.pageByPage ? c : 1;
    int passes = m_obj.task.pageByPage ? 1 : c;
    // A copies value below 1 outputs nothing (-1 would be a test run).
    if (c < 1)
        perCommand = passes = 0;
    // run() hands this to the script, and the page callback tells by the 4 that a page belongs to
    // a preview.
    m_obj.printMode = preview ? 4 : 1;
    if (preview) {
        // A preview shows one copy whatever the copies box says, even when it says 0.
        perCommand = passes = 1;
        m_obj.state.outputWorkbook = std::make_unique<workbook::Workbook>();
    }
    QString pdfPath;
    // With no copies to print, the user is not asked for a file.
    if (!preview && m_toPdf && perCommand > 0) {
        pdfPath = askPdfFile();
        // The file dialog put the main window over an open preview: the
        // preview comes back to the front, as after its own boxes.
        if (workbook_ui::PreviewWindow* shown = previewWindow())
            shown->comeBack();
        // A cancelled choice leaves before setRunning(true), so there is no run state to undo.
        if (pdfPath.isEmpty())
            return;
        m_pdfBook = std::make_unique<workbook::Workbook>();
    }
    m_notes.clear();
    m_pagesOut = 0;
    setRunning(true);
    m_obj.state.sharedRecordset.clearQueries();
    // Between the two clearQueries() calls the queries may serve several pages of this print
    // command; clearing them on both sides keeps results of another command out.
    m_obj.state.queriesSpanRuns = true;
    bool stop = false;
    for (int pass = 1; pass <= passes && perCommand > 0 && !stop; ++pass) {
        for (int i = 0; i < List1->count() && !stop; ++i) {
            if (List1->item(i)->checkState() != Qt::Checked)
                continue;
            // The script gets the row position, not the number shown: with the second line
            // cancelled, the entry beginning "2:" is row 3.
            const int r = run(perCommand, i + 1);
            hideProgress();
            // Ends both loops, so the remaining pages and the remaining passes are dropped.
            stop = r == -1;
        }
    }
    m_obj.state.queriesSpanRuns = false;
    m_obj.state.sharedRecordset.clearQueries();
    setRunning(false);
    if (preview) {
        m_obj.state.reportWorkbook.reset();
        m_obj.state.workbookReport.clear();
        auto& out = *m_obj.state.outputWorkbook;
        if (out.sheetCount() >= 2)
            out.deleteSheet(0);
        finishPreview(pageSetTitle(), QStringLiteral("预览"));
    } else {
        // The failure is told first, and the pages that were collected still go into the PDF file.
        if (!m_pageFailure.isEmpty())
            errorBox(this, m_pageFailure, QStringLiteral("打印"));
        m_pageFailure.clear();
        if (m_pdfBook)
            writePdf(pdfPath);
    }
    hideProgress();
    // The hint at the start was written before the runs, so notes they brought need a new one.
    if (!m_notes.isEmpty())
        label2Msg();
}

} // namespace printing

namespace printing {

QString FormPrint::askPdfFile()
{
    // In immediate printing the dialog may not be visible, and the boxes then belong to the main
    // window.
    QWidget* owner = isVisible() ? static_cast<QWidget*>(this) : m_env.mainWindow;
    QString path = m_env.pickPdfFile ? m_env.pickPdfFile(owner) : QString();
    if (path.isEmpty())
        return {};
    // The ending is added before the check for an existing file, so that the check sees the name
    // really written: report becomes report.pdf.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    // "6" is the Yes answer, and the second button, No, is preselected. Declining returns an empty
    // path, which printPages() treats as a cancelled print.
    if (QFileInfo::exists(path)
        && common::myMsgBox(owner, QStringLiteral("下面的文件已存在：\n") + path + QStringLiteral("\n\n要替换吗？"),
                            QStringLiteral("打印"), common::YesNo | common::Exclamation | common::DefaultButton2)
               != QLatin1String("6"))
        return {};
    return path;
}

// The pages 打印 collected go into the PDF file, each copy a page of its own.
void FormPrint::writePdf(const QString& path)
{
    // Taken out of the member first, so that m_pdfBook is empty on each way out and a later print
    // does not collect pages by mistake.
    std::unique_ptr<workbook::Workbook> book = std::move(m_pdfBook);
    if (m_pagesOut == 0)
        return;
    // The empty first sheet goes; with another sheet beside it, it always can.
    if (book->sheetCount() >= 2)
        (void)book->deleteSheet(0);
    // Built after the deletion, so the indexes fit the sheets that remain.
    QList<int> sheets;
    for (int i = 0; i < book->sheetCount(); ++i)
        sheets.append(i);
    QWidget* owner = isVisible() ? static_cast<QWidget*>(this) : m_env.mainWindow;
    workbook_ui::PageProgressBox box(owner, QStringLiteral("打印"));
    // A stop by the user is tested before the result, so it is not reported as a failure. The
    // variable r stays in scope for the else branches, where its error text is needed.
    if (const workbook::Result r = workbook::exportPdf(*book, sheets, path, box.progress()); box.stopped())
        return;
    else if (!r)
        errorBox(owner, QStringLiteral("无法输出PDF文件：") + path + QLatin1Char('\n') + r.error, QStringLiteral("打印"));
    else if (m_obj.printMode != 0 && isVisible())
        label2Msg(QStringLiteral("已打印到PDF文件：\n") + path + QStringLiteral("\n\n"));
}

} // namespace printing
