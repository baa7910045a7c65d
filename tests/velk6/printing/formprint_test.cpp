// The print dialog over a small program folder: a document, a report pair
// whose pages are the three tank rows and a cancelled sheet, print tasks, and
// scripted boxes.
#include "tests/common/menuinput.h"
#include "tests/velk6/printing/jobprinter.h"
#include "tests/velk6/reports/reportworld.h"
#include "tests/common/englishtext.h"

#include "platform/text/gbk.h"
#include "platform/workbook/cellops.h"
#include "platform/workbook/cellref.h"
#include "platform/workbook_ui/previewwindow.h"
#include "rptcraft/scripteditor/reportscript.h"
#include "velk6/printing/formprint.h"
#include "velk6/printing/formprinta.h"
#include "velk6/printing/pageoutput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyleFactory>
#include <QScrollBar>
#include <QScrollArea>
#include <QProxyStyle>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace printing;

namespace {

// Key of the one main batch. The detail rows take it plus a suffix, such as 200701010000001-0002,
// and the dialog gets it as both main batch and current key.
const QString kBatch = QStringLiteral("200701010000001");

// Builds the insertion the tests start from: 罐号 of every 罐明细 row, put into A1 of the given sheet.
// With mark "1" the three rows become three pages. With a blank mark the target adds no page of
// its own. Tests that need another target change fields of the returned value before calling
// line().
Ins tankRows(const QString& mark, const QString& sheet)
{
    Ins i;
    i.mark = mark;
    i.sheet = sheet;
    i.cell = QStringLiteral("A1");
    i.source = QStringLiteral("罐明细");
    i.field = QStringLiteral("罐号");
    i.range = QStringLiteral("*");
    return i;
}

// One call of the printer, as the tests compare it. PrintTo lets GoogleTest show a mismatch as
// T1×3 instead of raw bytes.
struct Job {
    QString page;   // A1 of the printed sheet
    int copies;
    bool operator==(const Job&) const = default;
    friend void PrintTo(const Job& j, std::ostream* os) { *os << j.page.toStdString() << "×" << j.copies; }
};

// Holds the program folder, the objects the dialog works on and the logs its callbacks fill. A
// test sets printMode, choice and selectedKeys first, then calls dialog(), load(), drives the
// widgets and calls unload().
class PrintDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        w.makeDocument();
        w.insert(QStringLiteral("汇总"), {QStringLiteral("汇总号")}, {kBatch});
        // Gives keys ending in -0001 to -0003 with tanks T1 to T3, so the text in A1 tells which
        // page was printed or previewed.
        for (int i = 1; i <= 3; ++i)
            w.insert(QStringLiteral("罐明细"), {QStringLiteral("明细号"), QStringLiteral("罐号")},
                     {kBatch + QStringLiteral("-000%1").arg(i), QStringLiteral("T%1").arg(i)});
        // No row of 管线明细 is inserted, so this target finds no source, and its noSource rule
        // cancels sheet 空. It appears in the range as the fourth entry, without a page number.
        Ins cancelled = tankRows(QStringLiteral(" "), QStringLiteral("空"));
        cancelled.source = QStringLiteral("管线明细");
        cancelled.field = QStringLiteral("管线号");
        cancelled.range = QStringLiteral("#");
        cancelled.noSource = QStringLiteral("清空_取消工作表");
        w.writeScript(QStringLiteral("日报"), {tankRows(QStringLiteral("1"), QStringLiteral("S")).line()});
        w.writeWorkbook(QStringLiteral("日报"), {QStringLiteral("S")});
        w.writeScript(QStringLiteral("取消"), {cancelled.line()});
        w.writeWorkbook(QStringLiteral("取消"), {QStringLiteral("空")});
        // The two tasks differ in how copies are made. 日常 repeats the whole range, one copy per
        // job. 逐页任务 sends each page once with the full number of copies.
        writeTask(QStringLiteral("日常"), false, 2);
        writeTask(QStringLiteral("逐页任务"), true, 3);
    }
    void TearDown() override
    {
        // The preview window outlives the dialog that opened it. If it stayed, the next test would
        // find its tabs and the counts of workbooks and tabs would be off.
        if (auto* p = previewWindow())
            delete p;
    }

    // Writes a task over both reports, replacing a task file of the same name, so a test can also
    // use it to bring a changed task back.
    void writeTask(const QString& name, bool pageByPage, int copies)
    {
        reports::PrintTask t;
        t.pageByPage = pageByPage;
        t.copies = int16_t(copies);
        t.reports = {QStringLiteral("日报"), QStringLiteral("取消")};
        // A failed ASSERT leaves this helper but not its caller, so the test goes on without the
        // task and fails later as well.
        ASSERT_TRUE(reports::writePrintTask(w.folder, name, t));
    }

    // Makes a dialog without loading it. The selected keys are taken over here, so they must be
    // set before the call. The callbacks and the printer point into the fixture, which outlives a
    // dialog held by a test body.
    std::unique_ptr<FormPrint> dialog(const QString& defaultTask = {})
    {
        PrintEnvironment env;
        env.programFolder = w.folder;
        env.workbookPassword = w.doc.workbookPassword;
        env.workPath = w.workPath;
        env.mainBatch = kBatch;
        env.formatVersion = 5;
        env.defaultTask = defaultTask;
        env.currentKey = kBatch;
        env.selectedKeys = selectedKeys;
        // Logs each switch of the print flag: a load followed by an unload must leave true, false.
        env.setPrintFlag = [this](bool on) { flagLog.append(on); };
        // Passes are counted while a hook is set and just for panel 4. A test that sets onPanel
        // after load() therefore counts from 1 at its own command, whatever load() reported
        // before.
        env.statusPanel = [this](int panel, const QString&) {
            if (panel == 4 && onPanel)
                onPanel(++panelPasses);
        };
        env.printer = &printer;
        return std::make_unique<FormPrint>(env, PrintObjects {w.task, w.script, w.state, printMode, choice});
    }
    // Gives each entry's text, with " ✓" added when it is ticked, so one comparison covers order,
    // wording and ticks.
    QStringList listTexts(const FormPrint& f) const
    {
        QStringList texts;
        for (int i = 0; i < f.List1->count(); ++i)
            texts.append(f.List1->item(i)->text() + (f.List1->item(i)->checkState() == Qt::Checked ? " ✓" : ""));
        return texts;
    }
    // The marker file the dialog writes on load and removes on unload.
    QString toolTmp() const { return w.folder + QStringLiteral("/tool.tmp"); }
    // A button of the dialog clicked.
    static void press(QWidget* button) { EXPECT_EQ(uitest::clicked(button), ""); }
    // A page of the range clicked and its tick switched with Space, as a
    // clerk switches it (the dialog may refuse the tick).
    static void switchTick(QListWidget* list, int row)
    {
        // The click makes the row current, so that Space acts on it. The resulting state is left
        // to the caller to check, whereas tickPage expects the wanted state to be reached.
        ASSERT_EQ(uitest::clickedEntry(list, row), "");
        QTest::keyClick(list, Qt::Key_Space);
        QApplication::processEvents();
    }
    static void tickPage(QListWidget* list, int row, Qt::CheckState state) { EXPECT_EQ(uitest::tickedTo(list, row, state), "") << "entry " << row; }
    static void pickPage(QListWidget* list, int row) { EXPECT_EQ(uitest::clickedEntry(list, row), ""); }
    static void showTab(QTabWidget* box, int index) { EXPECT_EQ(uitest::shownTab(box, index), ""); }

    ReportWorld w;
    // Shared with the dialog, which sets it back to 1 when it unloads. With 0, load() prints at
    // once and shows nothing.
    int printMode = 1;
    QString choice;
    QStringList selectedKeys;
    QList<bool> flagLog;
    QList<Job> jobs;
    // The dialog's printer: each job's cell A1 and copies.
    printtest::JobPrinter printer {[this](workbook::Workbook& book, int sheet, int copies) {
        // Reads A1 at the moment of printing, because the workbook handed over belongs to the run
        // and the log has to outlast it.
        jobs.append({workbook::valueAsText(book, book.sheet(sheet), *workbook::parseCellName(QStringLiteral("A1"))), copies});
        return QString();
    }};
    // Number of the latest pass handed to onPanel.
    int panelPasses = 0;
    std::function<void(int)> onPanel;
};

} // namespace

// Checks the dialog's plain conversion functions, which need neither a dialog nor a folder.
TEST(PrintDialogValues, KeysAndCopies)
{
    // The current key stands in when no rows are selected, and selected rows replace it. With
    // neither, the result is empty. Quotes inside a key are doubled, so B'2 becomes 'B''2' and
    // stays one SQL literal.
    EXPECT_EQ(selectedKeyList(QStringLiteral("A1"), {}), QStringLiteral("'A1'"));
    EXPECT_EQ(selectedKeyList(std::nullopt, {}), QString());
    EXPECT_EQ(selectedKeyList(QStringLiteral("A1"), {QStringLiteral("B'2"), QStringLiteral("C3")}),
              QStringLiteral("'B''2','C3'"));
    // The number at the start of the text counts, leading blanks allowed, and is rounded: 2.6
    // gives 3 and 12abc gives 12. Text without such a number gives 0, and a negative number is
    // kept for the caller to deal with.
    const struct {
        const char* text;
        int copies;
    } cases[] = {{"3", 3}, {"2.6", 3}, {"x", 0}, {"", 0}, {"-1", -1}, {"12abc", 12}, {" 4", 4}};
    for (const auto& c : cases)
        EXPECT_EQ(copiesValue(QString::fromUtf8(c.text)), c.copies) << c.text;
    // The part in 【】 is dropped and the colon, which Excel does not accept in a sheet name,
    // becomes " . ". Long names are cut to 30 characters, within Excel's limit of 31.
    EXPECT_EQ(previewSheetName(QStringLiteral("1:T1【日报.S.罐号】")), QStringLiteral("1 . T1"));
    EXPECT_EQ(previewSheetName(QString(40, QLatin1Char('x'))).size(), 30);
}

TEST_F(PrintDialog, LoadWithDefaultTaskBuildsTheRangeAndUnloadGivesEverythingBack)
{
    // Rows 1 and 3 are selected and row 2 is left out, so the key list must come from the
    // selection and not from the current key.
    selectedKeys = {kBatch + QStringLiteral("-0001"), kBatch + QStringLiteral("-0003")};
    auto f = dialog(QStringLiteral("逐页任务"));
    f->load();
    EXPECT_EQ(FormPrint::loaded(), f.get());
    QFile marker(toolTmp());
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    // The marker is stored in GBK, so its bytes must be decoded before comparing. Trimming drops a
    // line end.
    EXPECT_EQ(text::fromGbk(marker.readAll()).trimmed(), QStringLiteral("打印"));
    marker.close();
    EXPECT_EQ(flagLog, QList<bool> {true});
    EXPECT_EQ(w.state.selectedKeyList, QStringLiteral("'%1-0001','%1-0003'").arg(kBatch));
    // The shared connection is open for as long as the dialog is loaded. The end of this test
    // checks that unload() closes it.
    EXPECT_TRUE(w.state.sharedRecordset.connection().isOpen());

    ASSERT_EQ(f->Combo1->count(), 2);
    // The default task stands first in the box although SetUp wrote it second.
    EXPECT_EQ(f->Combo1->itemText(0), QStringLiteral("逐页任务"));
    EXPECT_EQ(f->Combo1->currentText(), QStringLiteral("逐页任务"));
    EXPECT_EQ(w.state.currentPrintTask, QStringLiteral("逐页任务"));
    EXPECT_TRUE(w.task.defaultTask);
    EXPECT_EQ(f->Text1->text(), QStringLiteral("3"));
    // Real pages are numbered and ticked at load. The cancelled sheet gets ？ in place of a number
    // and no tick, and does not count in pageTotal: four entries, three pages.
    EXPECT_EQ(listTexts(*f), (QStringList {"1:T1【日报.S.罐号】 ✓", "2:T2【日报.S.罐号】 ✓", "3:T3【日报.S.罐号】 ✓",
                                           "？:【取消.空 因无管线号该工作表从此被取消】"}));
    EXPECT_EQ(w.state.printRange.pageTotal, 3);
    // Three of the four entries are ticked, so the box for the whole range is in its middle state.
    EXPECT_EQ(f->Check1->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(f->Label2->text().contains(QStringLiteral("注意：打印份数 = 3")));
    EXPECT_TRUE(f->Timer1->isActive());

    // A cancelled entry cannot be ticked; 全部范围 ticks the others.
    switchTick(f->List1, 3);
    EXPECT_EQ(f->List1->item(3)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(f->Label2->text().contains(QStringLiteral("第4页已被取消，无法打印。")));
    tickPage(f->List1, 0, Qt::Unchecked);
    tickPage(f->List1, 1, Qt::Unchecked);
    tickPage(f->List1, 2, Qt::Unchecked);
    // The box follows the list: with the last tick gone it is unchecked, so the next click ticks
    // the range again. That gives three ticks and not four, as the cancelled entry is passed over.
    EXPECT_EQ(f->Check1->checkState(), Qt::Unchecked);
    press(f->Check1);
    EXPECT_EQ(listTexts(*f).filter(QStringLiteral("✓")).size(), 3);
    // The & is Qt's mark for a shortcut key, so the button reads as page 1.
    EXPECT_EQ(f->Command1[0]->text(), QStringLiteral("检查第 &1 页"));

    // Any value but 1 would do here. It shows that unload() itself sets the mode back.
    printMode = 4;
    f->unload();
    EXPECT_FALSE(QFile::exists(toolTmp()));
    EXPECT_EQ(flagLog, (QList<bool> {true, false}));
    EXPECT_EQ(printMode, 1);
    EXPECT_FALSE(w.state.sharedRecordset.connection().isOpen());
    EXPECT_EQ(FormPrint::loaded(), nullptr);
}

TEST_F(PrintDialog, WithoutDefaultTaskNothingIsSelected)
{
    auto f = dialog();
    f->load();
    // Both tasks are offered, but none is taken by itself: the box has no current entry and the
    // copies stay at 0.
    EXPECT_EQ(f->Combo1->count(), 2);
    EXPECT_EQ(f->Combo1->currentIndex(), -1);
    EXPECT_EQ(f->Text1->text(), QStringLiteral("0"));
    EXPECT_TRUE(f->Label2->text().contains(QStringLiteral("请先选择一个打印任务......")));
    EXPECT_TRUE(f->Label2->text().contains(QStringLiteral("注意：打印份数 = 0")));
    // An empty range refuses the output with its box.
    common::scriptAnswers({{1, {}}});
    press(f->Command1[1]);
    // One box and no job: the command stops at the check of the range, before the printer is
    // reached.
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes().first().title, QStringLiteral("打印"));
    EXPECT_TRUE(jobs.isEmpty());
}

TEST_F(PrintDialog, CopiesGiveTheJobsInOrder)
{
    // Page 2 is unticked in each case, so T2 must be missing. Three copies of 日常 give T1, T3 three
    // times over as six jobs. Three copies of 逐页任务 give two jobs of 3. Copies of 0, of x (read as
    // 0) and of -1 give no job.
    const struct {
        const char* task;
        const char* copies;
        QList<Job> jobs;
    } cases[] = {
        {"日常", "3", {{"T1", 1}, {"T3", 1}, {"T1", 1}, {"T3", 1}, {"T1", 1}, {"T3", 1}}},
        {"逐页任务", "3", {{"T1", 3}, {"T3", 3}}},
        {"日常", "0", {}},
        {"逐页任务", "x", {}},
        {"逐页任务", "-1", {}},
    };
    for (const auto& c : cases) {
        // The log belongs to the fixture and would otherwise carry the jobs of the case before.
        jobs.clear();
        auto f = dialog(QString::fromUtf8(c.task));
        f->load();
        tickPage(f->List1, 1, Qt::Unchecked);
        // Typed over the copies the task brought along, so the jobs follow the box and not the
        // number stored in the task.
        EXPECT_TRUE(uitest::fillIn(f->Text1, QString::fromUtf8(c.copies)));
        press(f->Command1[1]);
        EXPECT_EQ(jobs, c.jobs) << c.task << " " << c.copies;
        f->unload();
    }
}

TEST_F(PrintDialog, ImmediatePrintingPrintsEveryPageOnceWithoutShowing)
{
    // The chosen task asks for 3 copies and the default one for 2. The jobs still carry 1 each, so
    // neither number is used in this mode.
    printMode = 0;
    choice = QStringLiteral("逐页任务");
    auto f = dialog(QStringLiteral("日常"));
    f->load();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(jobs, (QList<Job> {{"T1", 1}, {"T2", 1}, {"T3", 1}}));
    // The test makes no call to unload(): load() has printed, removed the marker and set the mode
    // back on its own.
    EXPECT_FALSE(f->isLoadedDialog());
    EXPECT_FALSE(QFile::exists(toolTmp()));
    EXPECT_EQ(printMode, 1);
}

TEST_F(PrintDialog, PreviewAndTestSheetsInAWindowThatOutlivesTheDialog)
{
    {
        auto f = dialog(QStringLiteral("日常"));
        f->load();
        tickPage(f->List1, 1, Qt::Unchecked);
        // Previews the ticked pages 1 and 3. Nothing may go to the printer.
        press(f->Command1[4]);
        EXPECT_TRUE(jobs.isEmpty());
        // Page 2 is not ticked. The single page test goes by the current entry, not by the ticks.
        pickPage(f->List1, 1);
        press(f->Command1[0]);
        f->unload();
    }
    // The dialog was destroyed at the end of the block above, so the window and its workbooks must
    // not depend on it.
    auto* window = previewWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // The preview and the page test have a workbook each. The test came last and is the current
    // one, with a single sheet named after page 2.
    ASSERT_EQ(window->workbookCount(), 2);
    workbook::Workbook* test = window->currentWorkbook();
    ASSERT_EQ(test->sheetCount(), 1);
    EXPECT_EQ(test->sheet(0).name(), QStringLiteral("检查2"));
    EXPECT_EQ(workbook::valueAsText(*test, test->sheet(0), *workbook::parseCellName(QStringLiteral("A1"))),
              QStringLiteral("T2"));
}

TEST_F(PrintDialog, PreviewStoppedByEscKeepsTheSheetsMadeSoFar)
{
    auto f = dialog(QStringLiteral("日常"));
    f->load();
    // Esc at the second page's pass; the question is answered 终止任务.
    QWidget elsewhere;   // Esc pressed on a window of the program, not the dialog
    // The key is sent from inside the status callback, while the preview is still running. The
    // pass for page 2 comes after page 1 is finished, so exactly one sheet is there to keep.
    onPanel = [&](int passes) {
        if (passes == 2)
            QTest::keyClick(&elsewhere, Qt::Key_Escape);
    };
    common::scriptAnswers({{6, {}}});
    press(f->Command1[4]);
    f->unload();
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes().first().title, QStringLiteral("退出"));
    workbook::Workbook* book = previewWindow()->currentWorkbook();
    ASSERT_EQ(book->sheetCount(), 1);
    EXPECT_EQ(book->sheet(0).name(), QStringLiteral("1 . T1"));
}

TEST_F(PrintDialog, APauseShowsTheWorkbookBeingFilledBeforeItsBoxAsks)
{
    // Replaces the script from SetUp, before load() reads it. The pause stands after the tank row,
    // so A1 is already filled when its box appears.
    w.writeScript(QStringLiteral("日报"), {tankRows(QStringLiteral("1"), QStringLiteral("S")).line(), reportscript::pauseLine()});
    auto f = dialog(QStringLiteral("日常"));
    f->load();
    // Collects what the window shows at each pause. It has to be read while the box is up, since
    // the next page fills the workbook anew.
    QStringList shownAtTheBox;
    common::setBoxHook([&](const common::ShownBox& box) {
        if (box.title == QStringLiteral("暂停")) {
            workbook_ui::PreviewWindow* window = previewWindow();
            workbook::Workbook* book = window && window->isVisible() ? window->currentWorkbook() : nullptr;
            shownAtTheBox.append(book ? book->sheet(0).name() + QLatin1Char('=')
                                            + workbook::valueAsText(*book, book->sheet(0), {0, 0})
                                      : QStringLiteral("nothing shown"));
        }
        // Answers every box alike, so the run goes on after each pause.
        return common::ScriptedAnswer {1, {}};
    });
    tickPage(f->List1, 1, Qt::Unchecked);
    press(f->Command1[4]);   // a preview of pages 1 and 3: two pauses, one tab for both
    // The hook refers to locals of this test and must be gone before they are.
    common::setBoxHook({});
    f->unload();
    // Each pause sees its own page: first T1, then T3, with page 2 unticked.
    EXPECT_EQ(shownAtTheBox, (QStringList {"S=T1", "S=T3"}));
    ASSERT_EQ(previewWindow()->workbookCount(), 2);   // the pause's tab and the preview
    EXPECT_EQ(previewWindow()->currentWorkbook()->sheetCount(), 2);
}

// A preview has one tab for its task and pages: previewing the same pages
// again replaces it. When no page reaches the preview, a box says why instead
// of an empty tab.
TEST_F(PrintDialog, OneTabAPageSetAndAFailedFillSaysSo)
{
    auto f = dialog(QStringLiteral("日常"));
    f->load();
    tickPage(f->List1, 1, Qt::Unchecked);
    // The same command twice with the same ticks must end in one tab, not two.
    press(f->Command1[4]);
    press(f->Command1[4]);
    workbook_ui::PreviewWindow* window = previewWindow();
    ASSERT_TRUE(window);
    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("workbookTabs"));
    ASSERT_EQ(tabs->count(), 1);
    // Pages that do not follow each other are listed with commas, while a run is shortened: 1 and
    // 3 give 1,3, and with page 2 added it becomes 1-3.
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("日常（第1,3页）"));
    EXPECT_EQ(window->currentWorkbook()->sheetCount(), 2);
    // Another page set is another preview: the first tab stays, and the new one is added and made
    // current.
    tickPage(f->List1, 1, Qt::Checked);
    press(f->Command1[4]);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("日常（第1-3页）"));
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_TRUE(common::shownBoxes().isEmpty());

    // A template that cannot be read: the preview and the test say so.
    QFile broken(w.workbookPath(QStringLiteral("日报")));
    // The template is spoiled after load(), so the range still lists its pages and the failure
    // comes when a page is filled.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a workbook");
    broken.close();
    // Preview and page test fail for the same reason, but each box carries the title of its own
    // command.
    const struct {
        int button;
        const char* title;
    } cases[] = {{4, "预览"}, {0, "单页测试"}};
    for (const auto& c : cases) {
        common::scriptAnswers({{1, {}}});
        pickPage(f->List1, 0);
        press(f->Command1[c.button]);
        // Still the two tabs from before: a failed command adds none and removes none.
        EXPECT_EQ(tabs->count(), 2) << c.title;
        ASSERT_EQ(common::shownBoxes().size(), 1) << c.title;
        const common::ShownBox& box = common::shownBoxes().first();
        EXPECT_EQ(box.title, QString::fromUtf8(c.title));
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("报表的Excel表格未能打开：\n"))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(w.workbookPath(QStringLiteral("日报")))) << box.text.toStdString();
    }
    f->unload();
}

// A file error reaches a box in Chinese; the runtime's English words go to
// the dialog log beside it: tool.tmp that is a folder at the dialog's start,
// a template that is a folder at the preview.
TEST_F(PrintDialog, FileErrorsInBoxesAreChinese)
{
    ASSERT_TRUE(QDir().mkpath(toolTmp()));
    // Answers for two boxes, one from load() and one from the preview. Load goes on after the
    // first, so the dialog can still be used.
    common::scriptAnswers({{1, {}}, {1, {}}});
    auto f = dialog(QStringLiteral("日常"));
    f->load();
    const QString template_ = w.workbookPath(QStringLiteral("日报"));
    // A folder cannot be made while a file has its name, so the template goes first. This happens
    // after load(), which still needed it.
    ASSERT_TRUE(QFile::remove(template_));
    ASSERT_TRUE(QDir().mkpath(template_));
    pickPage(f->List1, 0);
    press(f->Command1[4]);
    ASSERT_EQ(common::shownBoxes().size(), 2);
    const QStringList says{QStringLiteral("无法写入tool.tmp：这是一个文件夹，不是文件。"),
                           QStringLiteral("这是一个文件夹，不是文件。")};
    for (int i = 0; i < 2; ++i) {
        const QString box = common::shownBoxes().at(i).text;
        EXPECT_TRUE(box.contains(says[i])) << box.toStdString();
        // Paths and file names hold Latin letters of their own, so they are left out before
        // looking for English words.
        EXPECT_EQ(testsupport::englishWords(box, {template_, w.folder, QStringLiteral("tool.tmp")}), QStringList()) << box.toStdString();
    }
    // The reverse check on the log: each of the two errors has its line there, with English words
    // beyond the paths.
    const QStringList details = testsupport::dialogLogLines(QStringLiteral("【错误详情】"));
    ASSERT_EQ(details.size(), 2) << details.join(u'\n').toStdString();
    for (const QString& d : details)
        EXPECT_FALSE(testsupport::englishWords(d, {template_, w.folder}).isEmpty()) << d.toStdString();
    f->unload();
    // The folder was made by this test in place of the marker file, so the test removes it with
    // its contents.
    QDir(toolTmp()).removeRecursively();
}

// A style whose scroll bars lie over the content (transient bars): the
// hint's lines, a long task description among them, end before the bar, so
// that no last character of a line is under it.
TEST_F(PrintDialog, TheHintsLinesEndBeforeAScrollBarOverTheContent)
{
    class TransientBars : public QProxyStyle {
    public:
        using QProxyStyle::QProxyStyle;
        // Other hints pass through to the real style. With transient bars Qt lays the bar over the
        // viewport and keeps no room for it, so the dialog has to leave that room itself.
        int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                      QStyleHintReturn* data) const override
        {
            return hint == SH_ScrollBar_Transient ? 1 : QProxyStyle::styleHint(hint, option, widget, data);
        }
    };
    // The name is kept, not the pointer, because QApplication deletes the old style when a new one
    // is set. The end of the test makes the style anew from the name.
    const QString styleName = QApplication::style()->name();
    QApplication::setStyle(new TransientBars(QStyleFactory::create(styleName)));
    reports::PrintTask t;
    t.reports = {QStringLiteral("日报")};
    // Thirty lines are enough to make the hint scroll.
    t.description = QStringList(30, QStringLiteral("主线批次的油罐收发油单，首次、末次检尺，收付量和批次合计")).join(QChar(23));
    ASSERT_TRUE(reports::writePrintTask(w.folder, QStringLiteral("长说明"), t));
    auto f = dialog(QStringLiteral("长说明"));
    f->load();
    f->show();
    QApplication::processEvents();
    QScrollBar* bar = f->hintScroll->verticalScrollBar();
    // Without something to scroll, the comparison below would prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    // Label and bar have different parents, so both rectangles are brought into the scroll area's
    // coordinates. The contents rectangle leaves out the label's margins, so a margin may lie
    // under the bar.
    const QRect text = f->Label2->contentsRect().translated(f->Label2->mapTo(f->hintScroll, QPoint(0, 0)));
    const QRect under(bar->mapTo(f->hintScroll, QPoint(0, 0)), bar->size());
    EXPECT_FALSE(text.intersects(under)) << text.right() << " reaches the bar at " << under.left();
    // Saves a picture for looking at when the variable names a folder. The checks do not depend on
    // it.
    if (const QString dir = qEnvironmentVariable("VELK_GRAB_DIR"); !dir.isEmpty())
        f->grab().save(dir + QStringLiteral("/print-dialog-transient-bar.png"));
    f->unload();
    QApplication::setStyle(QStyleFactory::create(styleName));
}

// The hint names what the runs of the last command found, each once: a
// target on a sheet the workbook lacks shows in the dry run's list (not
// numbered, not ticked) and in the hint; choosing another task, or the same
// after the workbook was mended, leaves no earlier note behind.
TEST_F(PrintDialog, NotesBelongToTheRunThatMadeThem)
{
    // Points at B2 of sheet X, while the workbook below is written with S alone.
    Ins lost = tankRows(QStringLiteral(" "), QStringLiteral("X"));
    lost.cell = QStringLiteral("B2");
    w.writeScript(QStringLiteral("缺表"), {tankRows(QStringLiteral("1"), QStringLiteral("S")).line(), lost.line()});
    w.writeWorkbook(QStringLiteral("缺表"), {QStringLiteral("S")});
    reports::PrintTask t;
    t.copies = 1;
    t.reports = {QStringLiteral("缺表")};
    ASSERT_TRUE(reports::writePrintTask(w.folder, QStringLiteral("缺表任务"), t));
    // The full wording is needed, because the tests count how often it occurs in the hint: once
    // after three pages, and not three times.
    const QString note = QStringLiteral("工作表[X]的目标(B2)未输出：工作簿中没有这个工作表");

    auto f = dialog(QStringLiteral("缺表任务"));
    f->load();
    EXPECT_EQ(listTexts(*f), (QStringList {"1:T1【缺表.S.罐号】 ✓", "2:T2【缺表.S.罐号】 ✓", "3:T3【缺表.S.罐号】 ✓",
                                           "？:【缺表.X.B2 工作表不存在，该目标被取消】"}));
    EXPECT_EQ(f->Label2->text().count(note), 1) << f->Label2->text().toStdString();
    if (const QString grabs = qEnvironmentVariable("VELK_GRAB_DIR"); !grabs.isEmpty()) {
        f->show();
        f->grab().save(grabs + QStringLiteral("/formprint-broken-target.png"));
    }
    // A preview runs each page: the hint still names it once.
    press(f->Command1[4]);
    EXPECT_EQ(f->Label2->text().count(note), 1) << f->Label2->text().toStdString();

    // Another task chosen in the task box.
    auto choose = [&](const QString& task) {
        f->Combo1->setFocus();
        // A missing task gives -1, which the arrow keys cannot reach, so the check has to stand
        // before the loop.
        const int at = f->Combo1->findText(task);
        ASSERT_GE(at, 0);
        // Moves with the arrow keys, as a user would, so the dialog takes up the task by its usual
        // path. Tasks between the two are passed on the way.
        while (f->Combo1->currentIndex() != at)
            QTest::keyClick(f->Combo1, f->Combo1->currentIndex() < at ? Qt::Key_Down : Qt::Key_Up);
    };
    choose(QStringLiteral("日常"));
    EXPECT_EQ(w.state.currentPrintTask, QStringLiteral("日常"));
    EXPECT_FALSE(f->Label2->text().contains(note)) << f->Label2->text().toStdString();
    // The workbook mended, the same task again.
    w.writeWorkbook(QStringLiteral("缺表"), {QStringLiteral("S"), QStringLiteral("X")});
    choose(QStringLiteral("缺表任务"));
    EXPECT_EQ(w.state.currentPrintTask, QStringLiteral("缺表任务"));
    // With sheet X present the target is valid, but it adds no page, so the three tank pages
    // remain.
    EXPECT_EQ(listTexts(*f).size(), 3);
    EXPECT_FALSE(f->Label2->text().contains(note));
    f->unload();
}

namespace {

// Runs act(editor) on the task editor once 高级 has opened it.
void inEditor(FormPrint& f, const std::function<void(FormPrintA&)>& act)
{
    bool seen = false;
    // The click that opens the editor does not return until the editor is closed, so the work
    // inside has to come from a timer running in the editor's own event loop.
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        auto* e = qobject_cast<FormPrintA*>(QApplication::activeModalWidget());
        if (!e || !e->isVisible())
            return;
        // Stopped before act runs, because boxes opened by act run event loops too and another
        // tick would start act a second time.
        timer.stop();
        seen = true;
        act(*e);
        // Closes an editor that act left open. Otherwise the click below would never return.
        if (e->isVisible())
            e->reject();
    });
    timer.start();
    QTest::mouseClick(f.Command1[3], Qt::LeftButton);
    // Covers the case that no editor appeared: the timer must not fire later on some other dialog.
    timer.stop();
    EXPECT_TRUE(seen);
}

} // namespace

// After the editor, the dialog shows the task it holds: its copies in the
// copies box and no call to choose a task, whether the editor was closed or
// saved (with the same or other reports, or under a new name), whether the
// task was the document's default or picked from the task box, and when the
// dialog held no task and the editor saved a new one. A deleted task leaves
// the task box without a choice and nothing of it to print.
TEST_F(PrintDialog, TheTaskStaysChosenAfterTheEditor)
{
    // How the dialog gets its task before the editor opens: as the document's default, picked by
    // keys in the task box, or not at all.
    enum Start { Default, Picked, None };
    auto click = [](QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); };
    // Typed as a user does: the old text selected, the new one committed by
    // the input method (Chinese) or keyed (digits).
    auto type = [](QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        // The first character decides for the whole text, so the text must not be empty or mix
        // Chinese with digits after it.
        if (text.front().unicode() < 0x80) {
            QTest::keyClicks(box, text);
            return;
        }
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QApplication::sendEvent(box, &typed);
    };
    // Each case names the start, what is done in the editor, and the task and copies the dialog
    // must hold afterwards.
    const struct {
        const char* name;
        Start start;
        std::function<void(FormPrintA&)> act;
        const char* task;     // held afterwards, "" none
        const char* copies;   // the copies box afterwards
    } cases[] = {
        {"closed", Default, [&](FormPrintA& e) { click(e.Command1[2]); }, "逐页任务", "3"},
        {"saved", Default, [&](FormPrintA& e) { click(e.Command1[1]); }, "逐页任务", "3"},
        {"picked, closed", Picked, [&](FormPrintA& e) { click(e.Command1[2]); }, "逐页任务", "3"},
        {"picked, saved", Picked, [&](FormPrintA& e) { click(e.Command1[1]); }, "逐页任务", "3"},
        {"picked, other reports", Picked,
         [&](FormPrintA& e) {
             tickPage(e.List1, 1, Qt::Unchecked);
             click(e.Command1[1]);
         },
         "逐页任务", "3"},
        {"picked, renamed with other copies", Picked,
         [&](FormPrintA& e) {
             // Name and copies change together, so a dialog still holding the old task would show
             // in both: 逐页任务 and 3 instead of 改名任务 and 4.
             type(e.Text2, QStringLiteral("改名任务"));
             type(e.Text1, QStringLiteral("4"));
             click(e.Command1[1]);
         },
         "改名任务", "4"},
        {"picked, made default", Picked,
         [&](FormPrintA& e) {
             press(e.Check1[2]);
             EXPECT_TRUE(e.Check1[2]->isChecked());
             click(e.Command1[1]);
         },
         "逐页任务", "3"},
        {"none, a new task saved", None,
         [&](FormPrintA& e) {
             // Starting from nothing, the task needs a name, copies and at least one report. The
             // report is found by its text, so the order of the list does not matter.
             type(e.Text2, QStringLiteral("改名任务"));
             type(e.Text1, QStringLiteral("2"));
             tickPage(e.List1, e.List1->row(e.List1->findItems(QStringLiteral("日报"), Qt::MatchExactly).first()), Qt::Checked);
             click(e.Command1[1]);
         },
         "改名任务", "2"},
        {"picked, deleted", Picked,
         [&](FormPrintA& e) {
             showTab(e.SSTab1, 1);
             tickPage(e.List3, e.List3->row(e.List3->findItems(QStringLiteral("逐页任务"), Qt::MatchExactly).first()), Qt::Checked);
             // Replaces the single answer set before the editor opened: deleting takes two boxes.
             // The editor is then closed without saving.
             common::scriptAnswers({{1, {}}, {1, {}}});
             click(e.Command1[7]);
             click(e.Command1[2]);
         },
         "", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases rename, change or delete these tasks on disk, so each starts from the same two
        // facts: 逐页任务 exists with 3 copies, 改名任务 does not exist.
        writeTask(QStringLiteral("逐页任务"), true, 3);
        QFile::remove(reports::taskFilePath(w.folder, QStringLiteral("改名任务")));
        auto f = dialog(c.start == Default ? QStringLiteral("逐页任务") : QString());
        f->load();
        f->show();
        if (c.start == Picked) {
            EXPECT_EQ(f->Text1->text(), QStringLiteral("0"));
            f->Combo1->setFocus();
            const int at = f->Combo1->findText(QStringLiteral("逐页任务"));
            // The box starts at -1, so reaching entry at takes at + 1 steps: two key presses for
            // entry 1.
            for (int i = 0; i <= at; ++i)
                QTest::keyClick(f->Combo1, Qt::Key_Down);
            ASSERT_EQ(f->Combo1->currentText(), QStringLiteral("逐页任务"));
            ASSERT_EQ(f->Text1->text(), QStringLiteral("3"));
        }
        // One answer is ready for a box the act may bring up. clearScript drops it if it was not
        // used, so it cannot answer a later box.
        common::scriptAnswers({{1, {}}});
        inEditor(*f, c.act);
        common::clearScript();
        const QString task = QString::fromUtf8(c.task);
        EXPECT_EQ(w.state.currentPrintTask, task);
        EXPECT_EQ(f->Combo1->currentText(), task);
        EXPECT_EQ(f->Text1->text(), QString::fromUtf8(c.copies));
        // The call to choose a task must be there exactly when no task is held, so this checks
        // both directions.
        EXPECT_EQ(f->Label2->text().contains(QStringLiteral("请先选择一个打印任务")), task.isEmpty())
            << f->Label2->text().toStdString();
        EXPECT_TRUE(f->Label2->text().contains(QStringLiteral("注意：打印份数 = ") + QString::fromUtf8(c.copies)))
            << f->Label2->text().toStdString();
        if (task.isEmpty()) {
            // Nothing of the deleted task is left to print or preview.
            EXPECT_EQ(f->List1->count(), 0);
            if (const QString grabs = qEnvironmentVariable("VELK_GRAB_DIR"); !grabs.isEmpty())
                f->grab().save(grabs + QStringLiteral("/formprint-task-deleted.png"));
            // Print and preview must both stop at the empty range with their box, and the job log
            // stays empty.
            for (QPushButton* b : {f->Command1[1], f->Command1[4]}) {
                common::scriptAnswers({{1, {}}});
                click(b);
                ASSERT_EQ(common::shownBoxes().size(), 1);
                EXPECT_TRUE(common::shownBoxes().first().text.startsWith(QStringLiteral("打印范围不能为空")));
                common::clearScript();
            }
            EXPECT_TRUE(jobs.isEmpty());
        }
        f->unload();
    }
}
