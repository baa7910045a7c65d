// The print-task editor over a small program folder: the report list and its
// marks, moving entries with their notes, saving, renaming and deleting task
// files (also when the file system refuses), the names that cannot be tasks,
// and the designer's start.
#include "tests/common/menuinput.h"
#include "tests/velk6/reports/reportworld.h"

#include "velk6/printing/formprinta.h"

#include "platform/text/seqfile.h"
#include "platform/text/vbdate.h"
#include "platform/winui/widgets/balloontip.h"
#include "tests/common/tipgrab.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

using namespace printing;

namespace {

// Runs the print-task editor against real files in temporary folders and drives it through its
// widgets. SetUp lays down reports in distinct states of completeness plus one saved task, and
// editor() builds a form whose callbacks write into the fixture's logs. The form hands its result
// back through current, so a test acts on widgets and then compares current, the logs, the message
// boxes and the files on disk. Answers to message boxes have to be scripted before the click that
// raises them. Tip texts are also checked apart from the form, on files written for that purpose.
class TaskEditor : public ::testing::Test {
protected:
    // Lays out the states the list has to tell apart: 日报 and 月报 are whole, 孤 has a script without
    // a workbook, 缺 is named by the task but has no file, 近 is whole but stands outside the
    // program folder, and 旧 has no file at all. Row numbers used throughout the tests depend on
    // this set, so another report here shifts them.
    void SetUp() override
    {
        for (const QString& name : {QStringLiteral("日报"), QStringLiteral("月报")}) {
            w.writeScript(name, {Ins().line()});
            w.writeWorkbook(name, {QStringLiteral("Sheet1")});
        }
        w.writeScript(QStringLiteral("孤"), {Ins().line()});   // its workbook is missing
        outside.reset(new QTemporaryDir);
        ASSERT_TRUE(reportscript::writeScript(outside->path() + QStringLiteral("/近.rdsl"), {Ins().line()}));
        QFile::copy(w.workbookPath(QStringLiteral("日报")), outside->path() + QStringLiteral("/近.xlsx"));
        w.task.reports = {QStringLiteral("日报"), QStringLiteral("缺")};
        w.task.copies = 2;
        ASSERT_TRUE(reports::writePrintTask(w.folder, QStringLiteral("甲"), w.task));
        current = QStringLiteral("甲");
    }

    // Each call copies defaultTask into the environment, so a test sets it before calling. The
    // callbacks reach the fixture through this and therefore see later changes, such as a new
    // designerId, while the form is open. The form also changes current, so the fixture must
    // outlive the editor returned.
    std::unique_ptr<FormPrintA> editor()
    {
        TaskEditorEnvironment env;
        env.programFolder = w.folder;
        env.documentPath = QStringLiteral("/data/o'brien/一号.rcd");
        env.defaultTask = defaultTask;
        env.setDefaultTask = [this](const QString& t) { defaultLog.append(t); };
        env.startDesigner = [this](const QString& args) {
            designerArgs.append(args);
            return designerId;
        };
        env.removeListedTask = [this](const QString& t) { removed.append(t); };
        // Recent reports are given as full paths without a suffix; both the script and the
        // workbook are looked for under that base name.
        env.recentReports = {outside->path() + QStringLiteral("/近"), outside->path() + QStringLiteral("/旧")};
        return std::make_unique<FormPrintA>(env, w.task, current);
    }
    // Folds text and tick into one string, so that a single list comparison covers order, marks
    // and ticks: a ticked 日报 reads "日报 ✓", an unticked one just "日报".
    static QStringList texts(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out.append(list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? " ✓" : ""));
        return out;
    }
    // A name typed into a box; one with a control character (a tab) cannot
    // be typed there and comes pasted instead.
    static void enterName(QLineEdit* box, const QString& name)
    {
        // An empty name holds no control character, so it counts as typable and takes the typing
        // path. The input helpers' result is compared with an empty string, so that any other text
        // they return appears in the failure.
        const bool typable = std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 32; });
        EXPECT_EQ(typable ? uitest::filledIn(box, name) : uitest::pastedOver(box, name), "");
    }
    bool taskExists(const QString& name) const { return QFile::exists(reports::taskFilePath(w.folder, name)); }

    ReportWorld w;
    std::unique_ptr<QTemporaryDir> outside;
    // Name of the task being edited, both input and output: a save puts the new name here, with
    // QChar(1) behind it when the set of reports changed, and deleting the edited task empties it.
    QString current;
    QString defaultTask;
    QStringList defaultLog, designerArgs, removed;
    // What the designer callback returns: a value other than 0 counts as started, 0 brings the box
    // saying the designer was not found.
    qint64 designerId = 42;
};

} // namespace

// The list holds the task's own reports first (rows 0 and 1), then the folder's others (2 and 3),
// then the recent ones (4 and 5). 日报 belongs to both the task and the folder but is listed once.
TEST_F(TaskEditor, ListsTheTaskTheFolderAndTheRecentReportsWithTheirMarks)
{
    auto e = editor();
    const QString recent = outside->path();
    EXPECT_EQ(texts(e->List1), (QStringList {"日报 ✓", "（找不到）:缺", "（找不到）:孤", "月报",
                                             "（不可用）:" + recent + "/近", "（已损坏）:" + recent + "/旧"}));
    // reportNotes runs parallel to the list by row: the note at index 1 explains the mark on row
    // 1, and a usable report's note is empty.
    EXPECT_TRUE(e->reportNotes.at(1).contains(w.folder + QStringLiteral("/缺.xlsx)找不到！")));
    EXPECT_EQ(e->reportNotes.at(2), QStringLiteral("报表的Excel表格丢失"));
    EXPECT_EQ(e->reportNotes.at(5), QStringLiteral("\r\n报表执行脚本文件丢失\r\nExcle表格丢失"));
    EXPECT_EQ(e->Check0->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(e->Text2->text(), QStringLiteral("甲"));
    EXPECT_EQ(e->Text1->text(), QStringLiteral("2"));
    // Saving as a new task makes sense just under another name, so this box stays disabled until
    // the name is changed.
    EXPECT_FALSE(e->Check2->isEnabled());

    // A marked entry cannot be ticked; 全选 leaves the marked ones alone.
    common::scriptAnswers({{1, {}}});
    EXPECT_EQ(uitest::clickedEntry(e->List1, 1), "");
    QTest::keyClick(e->List1, Qt::Key_Space);
    EXPECT_EQ(e->List1->item(1)->checkState(), Qt::Unchecked);
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes().first().title, QStringLiteral("高级.报表选择"));
    EXPECT_EQ(uitest::clicked(e->Check0), "");   // from the half tick to 全选
    EXPECT_EQ(e->Check0->checkState(), Qt::Checked);
    EXPECT_EQ(texts(e->List1).filter(QStringLiteral("✓")), (QStringList {"日报 ✓", "月报 ✓"}));

    // Moving an entry past a marked one keeps each note with its entry.
    EXPECT_EQ(uitest::clickedEntry(e->List1, 3), "");
    EXPECT_EQ(uitest::clicked(e->Command1[5]), "");   // 上移
    // Two moves take 月报 from row 3 to row 1. 缺 slides from 1 to 2 and 孤 from 2 to 3, and their
    // notes must slide with them; notes left in place would explain the wrong entries.
    EXPECT_EQ(uitest::clicked(e->Command1[5]), "");
    EXPECT_EQ(e->List1->item(1)->text(), QStringLiteral("月报"));
    EXPECT_EQ(e->reportNotes.at(1), QString());
    EXPECT_TRUE(e->reportNotes.at(2).startsWith(QStringLiteral("该任务中的报表")));
    EXPECT_EQ(e->reportNotes.at(3), QStringLiteral("报表的Excel表格丢失"));
    EXPECT_EQ(uitest::clickedEntry(e->List1, 0), "");
    EXPECT_EQ(uitest::clicked(e->Command1[5]), "");
    // Moving the first entry up is a no-op: there is no row above it, and the selection stays on
    // it.
    EXPECT_EQ(e->List1->currentRow(), 0);
}

// Three saves build on one another: the file written by one is the starting point of the next.
// Each editor lives in its own block, so it is destroyed before the next one is built from the
// changed fixture.
TEST_F(TaskEditor, SaveRenameAndDefaultTask)
{
    // The same reports in the same order: no Chr(1).
    w.task.reports = {QStringLiteral("日报")};
    ASSERT_TRUE(reports::writePrintTask(w.folder, QStringLiteral("甲"), w.task));
    {
        auto e = editor();
        common::scriptAnswers({{1, {}}});
        ASSERT_EQ(uitest::clicked(e->Command1[1]), "");   // 保存
        EXPECT_EQ(current, QStringLiteral("甲"));
        EXPECT_EQ(common::shownBoxes().last().text, QStringLiteral("打印任务保存完毕。"));
    }
    // A rename with another report set: Chr(1), the old file gone after the new one stands.
    {
        auto e = editor();
        // The row is looked up by text because the task no longer names 缺, which moves the entries
        // behind it up.
        EXPECT_EQ(uitest::tickedTo(e->List1, e->List1->row(e->List1->findItems(QStringLiteral("月报"), Qt::MatchExactly).first()), Qt::Checked), "");
        EXPECT_TRUE(uitest::fillIn(e->Text2, QStringLiteral("乙")));
        EXPECT_TRUE(e->Check2->isEnabled());
        EXPECT_EQ(uitest::clicked(e->Check1[2]), "");
        EXPECT_TRUE(e->Check1[2]->isChecked());
        common::scriptAnswers({{1, {}}});
        ASSERT_EQ(uitest::clicked(e->Command1[1]), "");
        // The QChar(1) tells the caller that the reports changed; it is no part of the file name,
        // which is why the task is read back below as plain 乙.
        EXPECT_EQ(current, QStringLiteral("乙") + QChar(1));
        EXPECT_FALSE(taskExists(QStringLiteral("甲")));
        EXPECT_EQ(removed, QStringList {"甲"});
        EXPECT_EQ(defaultLog, QStringList {"乙"});
        reports::PrintTask read;
        reports::readPrintTask(w.folder, QStringLiteral("乙"), read);
        EXPECT_EQ(read.reports, (QStringList {"日报", "月报"}));
        EXPECT_TRUE(read.defaultTask);
    }
    // 另存为新任务 keeps the old file; unticking 默认任务 of the default task clears it.
    current = QStringLiteral("乙");
    // Set before editor() because the environment takes a copy. The log is emptied too, since it
    // still holds 乙 from the rename.
    defaultTask = QStringLiteral("乙");
    defaultLog.clear();
    {
        auto e = editor();
        EXPECT_TRUE(uitest::fillIn(e->Text2, QStringLiteral("丙")));
        EXPECT_EQ(uitest::clicked(e->Check2), "");   // 另存为新任务
        EXPECT_TRUE(e->Check2->isChecked());
        ASSERT_TRUE(e->Check1[2]->isChecked());
        EXPECT_EQ(uitest::clicked(e->Check1[2]), "");
        EXPECT_FALSE(e->Check1[2]->isChecked());
        common::scriptAnswers({{1, {}}});
        ASSERT_EQ(uitest::clicked(e->Command1[1]), "");
        EXPECT_TRUE(taskExists(QStringLiteral("乙")));
        EXPECT_TRUE(taskExists(QStringLiteral("丙")));
        EXPECT_TRUE(defaultLog.isEmpty());
    }
}

TEST_F(TaskEditor, NamesThatCannotBeTaskFilesAreRefusedBeforeAnyWrite)
{
    // The list covers an empty name, both path separators, the two directory names and a control
    // character. Each would give a file name that is unusable or points elsewhere.
    const QStringList refused {"", "a/b", "a\\b", ".", "..", QStringLiteral("a") + QChar(9) + "b"};
    for (const QString& name : refused) {
        auto e = editor();
        enterName(e->Text2, name);
        // Makes sure the box passed the name on unaltered; had it dropped the tab, the refusal
        // would be tested on a different name.
        EXPECT_EQ(e->Text2->text(), name);
        common::scriptAnswers({{1, {}}});
        ASSERT_EQ(uitest::clicked(e->Command1[1]), "");
        ASSERT_EQ(common::shownBoxes().size(), 1);
        EXPECT_EQ(common::shownBoxes().first().style, 16);
        EXPECT_EQ(common::shownBoxes().first().title, QStringLiteral("高级.保存"));
        EXPECT_EQ(current, QStringLiteral("甲"));
    }
    // After all six attempts the folder still holds the one task from SetUp, so no refused name
    // left a file behind. A dot or a space inside a name is accepted, as the next check shows.
    EXPECT_EQ(QDir(w.folder).entryList({QStringLiteral("*.plan")}, QDir::Files), QStringList {"甲.plan"});
    EXPECT_TRUE(taskNameRefusal(QStringLiteral("日常.任务 1")).isEmpty());
}

TEST_F(TaskEditor, AFailedWriteOrDeleteIsReportedAndARenameKeepsTheOldFile)
{
    // The new name's file cannot be written (a folder stands in its place).
    ASSERT_TRUE(QDir(w.folder).mkpath(QStringLiteral("丁.plan/x")));
    auto e = editor();
    EXPECT_TRUE(uitest::fillIn(e->Text2, QStringLiteral("丁")));
    common::scriptAnswers({{1, {}}});
    ASSERT_EQ(uitest::clicked(e->Command1[1]), "");
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes().first().style, 16);
    EXPECT_TRUE(common::shownBoxes().first().text.startsWith(QStringLiteral("打印任务未能保存")));
    // The old file may go only once the new one has been written. With the write failed, 甲 stays
    // on disk, current keeps its name and the removal callback is not called.
    EXPECT_TRUE(taskExists(QStringLiteral("甲")));
    EXPECT_EQ(current, QStringLiteral("甲"));
    EXPECT_TRUE(removed.isEmpty());

    // Deleting: 丁, listed as a task file, is a folder by the time of the
    // delete and cannot go; 甲 (the task edited) can; the box names the failure.
    e.reset();
    // The folder gives way to a real task file so that the next editor lists 丁 and it can be
    // ticked; after the ticks the two are swapped again. The x inside keeps the folder from being
    // empty, so it cannot be removed as an empty directory either.
    ASSERT_TRUE(QDir(w.folder + QStringLiteral("/丁.plan")).removeRecursively());
    ASSERT_TRUE(reports::writePrintTask(w.folder, QStringLiteral("丁"), w.task));
    common::clearScript();
    e = editor();
    EXPECT_EQ(uitest::shownTab(e->SSTab1, 1), "");
    for (const QString& t : {QStringLiteral("丁"), QStringLiteral("甲")}) {
        const auto listed = e->List3->findItems(t, Qt::MatchExactly);
        ASSERT_EQ(listed.size(), 1) << t.toStdString();
        EXPECT_EQ(uitest::tickedTo(e->List3, e->List3->row(listed.first()), Qt::Checked), "");
    }
    ASSERT_TRUE(QFile::remove(reports::taskFilePath(w.folder, QStringLiteral("丁"))));
    ASSERT_TRUE(QDir(w.folder).mkpath(QStringLiteral("丁.plan/x")));
    // Two answers, in order: one for the question before the delete, one for the box naming what
    // could not be deleted.
    common::scriptAnswers({{1, {}}, {1, {}}});
    EXPECT_EQ(uitest::clicked(e->Command1[7]), "");   // 删除
    ASSERT_EQ(common::shownBoxes().size(), 2);
    EXPECT_EQ(common::shownBoxes().at(0).text, QStringLiteral("删除勾选的打印任务?"));
    EXPECT_TRUE(common::shownBoxes().at(1).text.startsWith(QStringLiteral("以下打印任务未能删除：\n丁")));
    EXPECT_FALSE(taskExists(QStringLiteral("甲")));
    // One failure does not stop the rest: 甲 goes although 丁 stays. As 甲 was the task being edited,
    // the editor is left with no name and an empty report list, and the callback hears of 甲 alone.
    EXPECT_TRUE(current.isEmpty());
    EXPECT_EQ(e->List1->count(), 0);
    EXPECT_EQ(removed, QStringList {"甲"});
}

TEST_F(TaskEditor, DesignStartsTheDesignerWithTheReportsArguments)
{
    auto e = editor();
    EXPECT_EQ(uitest::clickedEntry(e->List1, 0), "");
    EXPECT_EQ(uitest::clicked(e->Command1[0]), "");   // 报表设计
    ASSERT_EQ(designerArgs.size(), 1);
    // The expected string comes from the same function the program offers, so this checks which
    // folder, report and document are passed, not how they are quoted. The apostrophe in the
    // document's path is there to be carried through.
    EXPECT_EQ(designerArgs.first(),
              reports::designerArgs(w.folder, QStringLiteral("日报"), QStringLiteral("/data/o'brien/一号.rcd")));
    EXPECT_EQ(uitest::clickedEntry(e->List1, 1), "");
    EXPECT_FALSE(e->Command1[0]->isEnabled());

    // Takes effect on the editor already open, because the callback reads the member at each call.
    designerId = 0;
    EXPECT_EQ(uitest::clickedEntry(e->List1, 0), "");
    common::scriptAnswers({{1, {}}});
    EXPECT_EQ(uitest::clicked(e->Command1[0]), "");
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_TRUE(common::shownBoxes().first().text.startsWith(QStringLiteral("没找到报表设计程序：")));
    EXPECT_EQ(common::shownBoxes().first().title, QStringLiteral("高级.报表设计"));
}

TEST(TaskEditorTips, ReportDescriptionsAndTaskTexts)
{
    QTemporaryDir dir;
    auto file = [&](const QString& name, const QString& text) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(text::writeGbkFile(path, text));
        return path;
    };
    // Script text and the description expected from it. Without a 说明 line the result is empty; of
    // two such lines the first counts, and blanks around it are dropped. <BR> becomes a line break
    // while the comma in that same text does not; the long text without <BR> is broken after each
    // comma and full stop, giving five lines.
    const struct {
        QString script;
        QString description;
    } reports[] = {
        {"a\r\nb\r\n", ""},
        {"x\r\n  【说明：日报】  \r\n【说明：第二行】\r\n", "【报表说明】：\r\n日报"},
        {"【说明：一，二<BR>三】\r\n", "【报表说明】：\r\n一，二\r\n三"},
        {"【说明：本报表每日一份，第一页为汇总。第二页起为罐明细,每罐一页】\r\n",
         "【报表说明】：\r\n本报表每日一份，\r\n第一页为汇总。\r\n第二页起为罐明细,\r\n每罐一页"},
    };
    // Numbers the files across both loops, 1 to 4 for scripts and 5 to 7 for tasks, so no name is
    // used twice and a failure message points at its case.
    int n = 0;
    for (const auto& c : reports)
        EXPECT_EQ(reportTipDescription(file(QString::number(++n) + ".rdsl", c.script)), c.description) << n;
    EXPECT_EQ(reportTipDescription(dir.filePath("none.rdsl")), QString());

    const QDateTime t(QDate(2024, 5, 6), QTime(7, 8, 9));
    // The modification time is set by the test and can be spelled out, without leading zeros in
    // month, day and hour. The creation time is whatever the file system gave, so it is read from
    // the file and put in for %1.
    const QString times = "\r\n\r\n【任务创建时间】：\r\n%1\r\n\r\n【任务修改时间】：\r\n2024-5-6 7:08:09";
    // Task fields are separated by QChar(4). The seventh is the description, in which QChar(23)
    // stands for a line break: 甲, QChar(23), 乙 shows as two lines. A record of two fields has no
    // description, and an empty file gets its own message; the times follow in each case.
    const struct {
        QString task;
        QString text;
    } tasks[] = {
        {"", "打印任务没有设置"},
        {QStringList {"True", "False"}.join(QChar(4)) + "\r\n", ""},
        {QStringList {"True", "False", "False", "False", "False", "1", "甲" + QString(QChar(23)) + "乙", "1", "0", ""}
                 .join(QChar(4)) + "\r\n",
         "【任务说明】：\r\n甲\r\n乙"},
    };
    for (const auto& c : tasks) {
        const QString path = file(QString::number(++n) + ".plan", c.task);
        QFile f(path);
        // setFileTime works on an open file only, hence the open without any reading or writing.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
        f.close();
        EXPECT_EQ(taskTipText(path), c.text + times.arg(text::generalDateText(fileCreationTime(path)))) << n;
    }
}

TEST_F(TaskEditor, BalloonTipsOverBothListsWithinTheirBands)
{
    const QDateTime t(QDate(2024, 5, 6), QTime(7, 8, 9));
    ASSERT_TRUE(text::writeGbkFile(w.folder + "/日报.rdsl", "【说明：日报】\r\n"));
    // The workbook is dated one day after the script, 5-7 against 5-6, so that swapped times would
    // show in the tip.
    for (const QString& f : {QStringLiteral("/日报.rdsl"), QStringLiteral("/日报.xlsx")}) {
        QFile file(w.folder + f);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(f.endsWith("xlsx") ? t.addDays(1) : t, QFileDevice::FileModificationTime));
    }
    auto e = editor();
    e->show();
    winui::BalloonTip* tip = e->balloonTip();
    // Calls the handler directly with the centre of the entry, so these checks depend neither on
    // the real pointer nor on the balloon's delay.
    auto hover = [&](int row) { e->List1_MouseMove(e->List1->visualItemRect(e->List1->item(row)).center()); };

    hover(0);
    EXPECT_EQ(tip->control(), e->List1);
    EXPECT_EQ(tip->Title, "1《日报》");
    EXPECT_EQ(tip->TipText, "【报表说明】：\r\n日报\r\n\r\n【脚本修改时间】：\r\n2024-5-6 7:08:09\r\n\r\n"
                            "【表格修改时间】：\r\n2024-5-7 7:08:09");
    EXPECT_EQ(tip->Icon, 2);
    EXPECT_EQ(tip->DelayTime, 500);
    // A marker value: if the second hover built the tip again, it would overwrite this title.
    tip->Title = "unchanged";
    hover(0);   // the same entry again builds nothing
    EXPECT_EQ(tip->Title, "unchanged");

    // Titles count from 1, so row 3 reads "4《月报》". Unusable entries carry icon 3 and a reason
    // instead of a name; 月报, whose script has no description, gets icon 1 where 日报 got 2.
    const struct {
        int row;
        QString title;
        QString text;
        int icon;
    } cases[] = {
        {1, "2 无法使用！", e->reportNotes.at(1), 3},
        {3, "4《月报》", "【报表说明】：\r\n没有说明......", 1},
        {4, "5 无法使用！", "该报表Excel表格及其执行脚本都不在工作路径中。", 3},
        {5, "6 无法使用！", "该报表不在工作路径中且不完整， \r\n报表执行脚本文件丢失\r\nExcle表格丢失", 3},
    };
    for (const auto& c : cases) {
        hover(c.row);
        EXPECT_EQ(tip->Title, c.title) << c.row;
        // Compares the beginning only, because 月报's text goes on with file times the test has not
        // fixed.
        EXPECT_TRUE(tip->TipText.startsWith(c.text)) << c.row << " " << tip->TipText.toStdString();
        EXPECT_EQ(tip->Icon, c.icon) << c.row;
        EXPECT_EQ(e->hoveredEntry(), c.row);
    }
    // Below the last entry, and over the scroll bars, the tip goes.
    e->List1_MouseMove({5, e->List1->viewport()->height() - 2});
    EXPECT_EQ(tip->control(), nullptr);
    EXPECT_EQ(e->hoveredEntry(), -1);
    hover(0);
    // The event is sent straight to the scroll bar, so the check needs no pointer movement. The
    // hover just before brought the tip back; without it there would be nothing to hide.
    QMouseEvent overBar(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(e->List1->verticalScrollBar(), &overBar);
    EXPECT_EQ(tip->control(), nullptr);

    // The delete list: the task's description and its file times.
    EXPECT_EQ(uitest::shownTab(e->SSTab1, 1), "");
    ASSERT_GE(e->List3->count(), 1);
    e->List3_MouseMove(e->List3->visualItemRect(e->List3->item(0)).center());
    EXPECT_EQ(tip->control(), e->List3);
    EXPECT_EQ(tip->Title, "1《甲》");
    EXPECT_EQ(tip->TipText, taskTipText(reports::taskFilePath(w.folder, "甲")));
    EXPECT_EQ(tip->Icon, 1);
    // A task file gone since the listing shows no tip.
    QFile::remove(reports::taskFilePath(w.folder, "甲"));
    // Needed because hovering the same entry again builds nothing: without leaving first, the next
    // move over entry 0 would count as a repeat, and the missing file would go unnoticed.
    QMouseEvent overFrame(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(e->SSTab1->widget(1), &overFrame);   // the frame outside the list forgets the entry
    EXPECT_EQ(e->hoveredEntry(), -1);
    e->List3_MouseMove(e->List3->visualItemRect(e->List3->item(0)).center());
    EXPECT_EQ(tip->control(), nullptr);

    // The real pointer brings the balloon up on the list's window as it
    // comes onto the entry from the page beside the list (a pointer left
    // there by an earlier test would make no move).
    EXPECT_EQ(uitest::shownTab(e->SSTab1, 0), "");
    QTest::mouseMove(e->SSTab1->widget(0), QPoint(1, 1));
    QTest::mouseMove(e->List1->viewport(), e->List1->visualItemRect(e->List1->item(0)).center());
    ASSERT_TRUE(QTest::qWaitFor([] { return testsupport::shownTooltip() != nullptr; }, 3000));
    // Saves a picture only when the variable names a folder; the test's result does not depend on
    // it.
    if (const QString dir = qEnvironmentVariable("VELK_GRAB_DIR"); !dir.isEmpty())
        testsupport::grabWithTooltip(e.get()).save(dir + "/formprinta-tip.png");
}

// The description box: two lines whole without the focus; with it, 1980
// twips high, and the options, copies and order below move down instead of
// being covered. Focus by a click into it, and away by a click on the name.
TEST_F(TaskEditor, DescriptionBoxGrowsWithTheFocusAndClickSetsTheExtent)
{
    auto e = editor();
    e->Text3->setPlainText(QStringLiteral("主线批次的油罐收发油单\n首次、末次检尺，收付量和批次合计"));
    e->show();
    // The growth hangs on keyboard focus, which a widget gets only in an active window, so the
    // window is activated and exposed before any click.
    QApplication::setActiveWindow(e.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e.get()));
    // Both rectangles are mapped to the form's coordinates first, since widgets with different
    // parents cannot be compared by their own positions.
    auto covers = [&](QWidget* below) {
        const QRect box(e->Text3->mapTo(e.get(), QPoint(0, 0)), e->Text3->size());
        const QRect other(below->mapTo(e.get(), QPoint(0, 0)), below->size());
        return box.intersects(other);
    };
    QApplication::processEvents();
    EXPECT_EQ(e->Text3->verticalScrollBar()->maximum(), 0) << "both lines whole";
    // Sizes are in twips at 15 to the pixel: 480 / 15 = 32 pixels at least without the focus, 1980
    // / 15 = 132 with it.
    EXPECT_GE(e->Text3->height(), 480 / 15);
    QTest::mouseClick(e->Text3->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return e->Text3->hasFocus(); }, 2000));
    // Height and layout follow the focus through the event loop, so each is waited for rather than
    // read at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return e->Text3->height() == 1980 / 15; }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !covers(e->Check1[2]); }, 2000));
    for (QWidget* below : {static_cast<QWidget*>(e->Check1[2]), static_cast<QWidget*>(e->Check1[0]),
                           static_cast<QWidget*>(e->Text1), static_cast<QWidget*>(e->Option1[0])}) {
        EXPECT_FALSE(covers(below)) << below->metaObject()->className();
        EXPECT_TRUE(below->isVisible());
    }
    if (const QString dir = qEnvironmentVariable("VELK_GRAB_DIR"); !dir.isEmpty())
        e->grab().save(dir + "/formprinta-description.png");
    QTest::mouseClick(e->Text2, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return e->Text2->hasFocus(); }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return e->Text3->height() < 1980 / 15; }, 2000));
    EXPECT_EQ(e->Text3->verticalScrollBar()->maximum(), 0);

    EXPECT_EQ(uitest::clickedEntry(e->List1, 1), "");
    const QFontMetrics m(e->List1->font());
    // The click is on entry 1, but the extent comes from entry 4, whose text holds the full path
    // of the outside folder: its width in the list's font plus 28 pixels, so 200 would give 228.
    EXPECT_EQ(e->horizontalExtent(), m.horizontalAdvance(e->List1->item(4)->text()) + 8 + 20);
}
