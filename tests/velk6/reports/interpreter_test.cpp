// The report interpreter over a real document and real report pairs: the dry
// run's print range, output runs into workbooks, the Esc and no-source
// questions, 16-bit counts, macros and conditions.
#include "reportworld.h"

#include "platform/workbook/cellops.h"
#include "platform/workbook/cellref.h"
#include "tests/tools/workbook_dump/dump.h"

#include "platform/text/clock.h"

#include <QFile>
#include <QFileInfo>

using namespace reports;

namespace {

// The 15 characters serve twice: as the 汇总号 of the one summary row and as the batch part of the
// detail keys that key() builds for small numbers.
const QString kBatch = QStringLiteral("200701010000001");
// The values in SetUp are listed in this order, so a column added or moved here needs the same
// change there.
const QStringList kTankColumns {QStringLiteral("明细号"), QStringLiteral("罐号"), QStringLiteral("液位_m"),
                                QStringLiteral("备注")};

// 明细号: a batch of 15 characters, "-" and four digits (a new batch every 10,000).
QString key(int i)
{
    const QString batch = i < 10000 ? kBatch : QStringLiteral("2007010100000%1").arg(i / 10000, 2, 10, QLatin1Char('0'));
    // The remainder is padded to four digits, so key(3) is 200701010000001-0003 and, within one
    // batch, text order is also number order.
    return batch + QStringLiteral("-%1").arg(i % 10000, 4, 10, QLatin1Char('0'));
}

// Builds a script row that reads a database field. Filter, format, form, operation and offset keep
// the defaults of Ins, and a test sets them on the returned row before calling line(). With mark
// "1" the row's value becomes the label of a listed page; with " " it is written without a label.
// A letter such as "a" names a macro that later rows read as @a@.
Ins dbIns(const QString& mark, const QString& sheet, const QString& cell, const QString& source, const QString& field,
          const QString& range, const QString& noSource = QStringLiteral("清空_忽略继续"))
{
    Ins i;
    i.mark = mark;
    i.sheet = sheet;
    i.cell = cell;
    i.source = source;
    i.field = field;
    i.range = range;
    i.noSource = noSource;
    return i;
}

// Builds a row that needs no database table. The filter member holds the text to insert here, not
// a condition, and field says which kind of insertion it is, such as (文本), (页码) or (函数).
Ins insertIns(const QString& mark, const QString& sheet, const QString& cell, const QString& field, const QString& text)
{
    Ins i;
    i.mark = mark;
    i.sheet = sheet;
    i.cell = cell;
    i.source = QStringLiteral("(插入字)");
    i.field = field;
    i.filter = text;
    return i;
}

// Each test gets a new fixture and so its own ReportWorld, seeded with one 汇总 row and three 罐明细
// rows. Nothing is inserted into 管线明细, and the tests rely on that: a row reading 管线号 from it is
// their standard case of a target without a source.
class Interpreter : public ::testing::Test {
protected:
    void SetUp() override
    {
        w.makeDocument();
        w.insert(QStringLiteral("汇总"), {QStringLiteral("汇总号"), QStringLiteral("船名")}, {kBatch, QStringLiteral("长江1号")});
        // Only the first record carries gauge and temperature text, which the saved-workbook test
        // picks apart with the formats 下尺 and 第2点. The second note is empty and the third has no
        // such parts.
        const QStringList notes {QStringLiteral("(☆下尺1.234m ☆浸尺5.678m)(☆各点油温℃：20.5/21.0/21.4)"),
                                 QString(), QStringLiteral("x")};
        // Counting from 1 makes record number, tank name and level agree: record 2 is T2 with
        // level 2.2345. Many expected values below depend on this, and notes is indexed with i - 1
        // for the same reason.
        for (int i = 1; i <= 3; ++i)
            w.insert(QStringLiteral("罐明细"), kTankColumns,
                     {key(i), QStringLiteral("T%1").arg(i), QStringLiteral("%1.2345").arg(i), notes.at(i - 1)});
        w.connect();
    }

    QString cellText(const QString& sheet, const QString& ref)
    {
        workbook::Workbook* book = w.state.reportWorkbook.get();
        if (!book || !book->sheetByName(sheet))
            return QStringLiteral("<none>");
        return workbook::valueAsText(*book, *book->sheetByName(sheet), *workbook::parseCellName(ref));
    }

    ReportWorld w;
};

} // namespace

// Runs a 报告单 and a 流水账 through mode 0 and compares how they are listed. In the first, a "*" row
// gives a page for each of the three tanks. In the second, the same row gives one entry that
// counts three lines and shows the last tank, T3.
TEST_F(Interpreter, DryRunListsThePagesAndTouchesNoWorkbook)
{
    w.writeScript(QStringLiteral("日报"),
                  {dbIns("1", "日报表", "A1", "汇总", "船名", "#").line(),
                   insertIns("2", "日报表", "B1", "(文本)", "第二标题").line(),
                   reportscript::groupEndLine(),
                   dbIns("1", "附表", "A1", "罐明细", "罐号", "*").line()});
    // The row has the mark " " and would list nothing by itself. It still adds a line because its
    // table has no record and its code cancels the sheet.
    Ins cancelled = dbIns(" ", "取消表", "A1", "管线明细", "管线号", "#", "清空_取消工作表");
    w.writeScript(QStringLiteral("流水"), {reportscript::reportTypeLine(true, 1), cancelled.line(),
                                           dbIns("1", "流水表", "A1", "罐明细", "罐号", "*").line()});
    w.writeWorkbook(QStringLiteral("日报"), {QStringLiteral("日报表"), QStringLiteral("附表")});
    w.writeWorkbook(QStringLiteral("流水"), {QStringLiteral("流水表"), QStringLiteral("取消表")});
    // Taken before the run and compared at the end, so that a dry run which rewrote the report
    // file would be noticed.
    const QDateTime before = QFileInfo(w.workbookPath(QStringLiteral("日报"))).lastModified();
    w.task.reports = {QStringLiteral("日报"), QStringLiteral("流水")};

    EXPECT_EQ(w.run(0, 0), 0);
    EXPECT_EQ(w.lines(), (QStringList {
                             "长江1号【日报.日报表.船名】",
                             "第二标题【日报.日报表.(文本)】",
                             "T1【日报.附表.罐号】",
                             "T2【日报.附表.罐号】",
                             "T3【日报.附表.罐号】",
                             "？:【流水.取消表 因无管线号该工作表从此被取消】",
                             "流水账(3行)T3【流水.流水表.罐号】",
                         }));
    const PrintRange& r = w.state.printRange;
    ASSERT_EQ(r.entryCount(), 7);
    // The repeat column is the 复页 an entry stands for: 1, 2 and 3 for the separate pages of 附表,
    // but 3 for the single 流水表 entry, which stands for its last pass.
    const struct {
        int report;
        qint64 repeat;
        const char* sheet;
    } entries[] = {{0, 1, "日报表"}, {0, 1, "日报表"}, {0, 1, "附表"}, {0, 2, "附表"},
                   {0, 3, "附表"},   {1, 1, "取消表"}, {1, 3, "流水表"}};
    // PrintRange numbers its entries from 1 while the array starts at 0, hence e - 1.
    for (int e = 1; e <= 7; ++e) {
        EXPECT_EQ(r.entryReport(e), entries[e - 1].report) << e;
        EXPECT_EQ(r.entryRepeat(e), entries[e - 1].repeat) << e;
        EXPECT_EQ(r.entrySheet(e), QString::fromUtf8(entries[e - 1].sheet)) << e;
    }
    EXPECT_FALSE(w.state.reportWorkbook);
    EXPECT_EQ(QFileInfo(w.workbookPath(QStringLiteral("日报"))).lastModified(), before);
    EXPECT_TRUE(w.pages.isEmpty());
}

// Tries the action codes of a target without a source in a dry run. Cancelling the task or the
// workbook ends the listing at once. Asking, ignoring and retrying all just note the ignored
// target and go on to the next row.
TEST_F(Interpreter, DryRunNoSourceCodes)
{
    const struct {
        const char* noSource;
        QStringList lines;
    } cases[] = {
        {"清空_取消任务", {"？:【甲.S 因无管线号.0.0该任务全部被取消】"}},
        {"保留_取消工作簿", {"？:【甲.S 因无管线号.0.0该工作簿从此被取消】"}},
        {"待命_询问用户", {"【甲.S.管线号目标单元格被忽略】"}},
        {"清空_忽略继续", {"【甲.S.管线号目标单元格被忽略】"}},
        {"清空_重试沿用", {"【甲.S.管线号目标单元格被忽略】"}},
    };
    for (const auto& c : cases) {
        Ins title = dbIns("1", "S", "A1", "管线明细", "管线号", "#", QString::fromUtf8(c.noSource));
        // The format is appended to the field name in the cancelling lines, which is why they read
        // 管线号.0.0, while the lines for an ignored target leave it out.
        title.format = QStringLiteral("0.0");
        w.writeScript(QStringLiteral("甲"), {title.line(), insertIns("2", "S", "A2", "(文本)", "后").line()});
        w.writeWorkbook(QStringLiteral("甲"), {QStringLiteral("S")});
        w.task.reports = {QStringLiteral("甲")};
        // The script is rewritten under the same report name in each round, so the parsed form of
        // the previous round has to be dropped before the run.
        w.state.parsedReport.clear();
        common::scriptAnswers({});
        EXPECT_EQ(w.run(0, 0), 0);
        QStringList expected = c.lines;
        // A line ending in 被取消】 means the run stopped there. Only the other codes reach the second
        // row and list its 后 as well.
        if (!expected.first().endsWith(QStringLiteral("被取消】")))
            expected << QStringLiteral("后【甲.S.(文本)】");
        EXPECT_EQ(w.lines(), expected) << c.noSource;
        // Holds for the asking code too: a dry run puts no question to the user about a missing
        // source.
        EXPECT_TRUE(common::shownBoxes().isEmpty()) << c.noSource;
    }
    // 取消任务 after pages were listed: every line is marked and one line is added.
    w.writeScript(QStringLiteral("甲"), {insertIns("1", "S", "A1", "(文本)", "页").line(),
                                         dbIns(" ", "S", "A2", "管线明细", "管线号", "#", "清空_取消任务").line()});
    w.state.parsedReport.clear();
    w.run(0, 0);
    EXPECT_EQ(w.lines(), (QStringList {"页【甲.S.(文本)】？:【因无管线号该任务全部被取消】", "？:【甲.S 因无管线号该任务全部被取消】"}));
    EXPECT_EQ(w.state.printRange.entryCount(), 2);
}

// The report 甲 stands both before and after the missing one. Its page being listed once, not
// twice, shows that the run ends at the missing script and keeps what was listed before it.
TEST_F(Interpreter, MissingScriptOfSecondReportStopsTheDryRun)
{
    w.writeScript(QStringLiteral("甲"), {insertIns("1", "S", "A1", "(文本)", "页").line()});
    w.writeWorkbook(QStringLiteral("甲"), {QStringLiteral("S")});
    // A valid row cut to its first 12 characters is malformed. It is stored now but used only in
    // the second half of the test.
    w.writeScript(QStringLiteral("坏"), {Ins().line().left(12)});
    w.task.reports = {QStringLiteral("甲"), QStringLiteral("缺"), QStringLiteral("甲")};
    common::scriptAnswers({});
    EXPECT_EQ(w.run(0, 0), 0);
    EXPECT_EQ(w.lines(), QStringList {"页【甲.S.(文本)】"});
    ASSERT_EQ(common::shownBoxes().size(), 1);
    const common::ShownBox& box = common::shownBoxes().first();
    EXPECT_EQ(box.title, QStringLiteral("打开报表"));
    EXPECT_EQ(box.style, 16);
    EXPECT_EQ(box.captions.value(0), QStringLiteral("知道了"));
    // No row was read from a missing script, so the message counts the target as 0. The malformed
    // script below fails on its first row and is reported as 1.
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("无法打开以下报表：\n") + w.folder + QStringLiteral("/缺.rdsl\n\n第0个目标的设计发现错误：")));

    // A malformed line names its row; the run returns 0.
    w.task.reports = {QStringLiteral("坏")};
    w.state.parsedReport.clear();
    common::scriptAnswers({});
    EXPECT_EQ(w.run(0, 0), 0);
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_TRUE(common::shownBoxes().first().text.contains(QStringLiteral("第1个目标的设计发现错误：")));
}

// 40000 is above 32767, the largest signed 16-bit value, so a record number or count held in such
// a type would go wrong here. The dry run and the output run are both checked, because each works
// out the records itself.
TEST_F(Interpreter, RecordFortyThousandPrints)
{
    // SetUp has already stored records 1 to 3, so the loop adds 39,997 more. One transaction
    // spares a commit for each of them.
    ASSERT_TRUE(w.writer.beginTransaction());
    for (int i = 4; i <= 40000; ++i)
        w.insert(QStringLiteral("罐明细"), {QStringLiteral("明细号"), QStringLiteral("罐号")}, {key(i), QStringLiteral("K%1").arg(i)});
    ASSERT_TRUE(w.writer.commit());
    // The four rows reach high numbers in different ways: /1 counts from the end and gives the
    // last record, 40000 names it directly, and the other two ask for the total and for a row
    // number.
    w.writeScript(QStringLiteral("大"), {dbIns("1", "S", "A1", "罐明细", "罐号", "/1").line(),
                                         dbIns(" ", "S", "A2", "罐明细", "罐号", "40000").line(),
                                         dbIns(" ", "S", "A3", "罐明细", "(源记录总数)", "#").line(),
                                         dbIns(" ", "S", "A4", "罐明细", "(源记录行号)", "39999").line()});
    w.writeWorkbook(QStringLiteral("大"), {QStringLiteral("S")});
    w.task.reports = {QStringLiteral("大")};
    ASSERT_EQ(w.run(0, 0), 0);
    EXPECT_EQ(w.lines(), QStringList {"K40000【大.S.罐号】"});
    // The second argument is the entry of the print range to output, which is why tests make a dry
    // run first to fill that list.
    ASSERT_EQ(w.run(1, 1), 0);
    EXPECT_EQ(cellText("S", "A1"), QStringLiteral("K40000"));
    EXPECT_EQ(cellText("S", "A2"), QStringLiteral("K40000"));
    EXPECT_EQ(cellText("S", "A3"), QStringLiteral("40000"));
    EXPECT_EQ(cellText("S", "A4"), QStringLiteral("39999"));
    EXPECT_EQ(w.pages.size(), 1);
}

// The 流水账 has three passes that all write to one page, so an Esc before pass 2 falls in the middle
// of a page. Both answers are tried: going on completes the three rows and prints once, stopping
// returns -1 and prints nothing.
TEST_F(Interpreter, EscQuestion)
{
    w.writeScript(QStringLiteral("流"), {reportscript::reportTypeLine(true, 1),
                                         dbIns("1", "S", "A1", "罐明细", "罐号", "*").line()});
    w.writeWorkbook(QStringLiteral("流"), {QStringLiteral("S")});
    w.task.reports = {QStringLiteral("流")};
    ASSERT_EQ(w.run(0, 0), 0);
    ASSERT_EQ(w.lines(), QStringList {"流水账(3行)T3【流.S.罐号】"});

    // Esc before the second pass; 继续 goes on where it stopped.
    w.passes.clear();
    // The hook is told the number of the pass about to start. It stays installed for the second
    // half of the test, so the same Esc comes again there.
    w.onPass = [this](int pass) {
        if (pass == 2)
            w.pressEsc();
    };
    // An answer is the number of the button, and captions are indexed from 0, so answer 7 is
    // caption 6, 继续, and answer 6 is caption 5, 终止任务.
    common::scriptAnswers({{7, {}}});
    EXPECT_EQ(w.run(1, 1), 0);
    ASSERT_EQ(common::shownBoxes().size(), 1);
    const common::ShownBox& box = common::shownBoxes().first();
    EXPECT_EQ(box.text, QStringLiteral("您按了Esc键，是否要终止这个打印任务？"));
    EXPECT_EQ(box.title, QStringLiteral("退出"));
    EXPECT_EQ(box.style, 68);
    EXPECT_EQ(box.captions.value(5), QStringLiteral("终止任务 &Y"));
    EXPECT_EQ(box.captions.value(6), QStringLiteral("继续 &N"));
    EXPECT_EQ(cellText("S", "A3"), QStringLiteral("T3"));
    EXPECT_EQ(w.pages.size(), 1);

    // 终止任务: -1, nothing of the second pass is written, nothing is printed.
    w.state.closeReportWorkbook(false);
    w.pages.clear();
    w.passes.clear();
    common::scriptAnswers({{6, {}}});
    EXPECT_EQ(w.run(1, 1), -1);
    // Stopping does not undo the first pass: its row stays in the open workbook, although no page
    // goes out.
    EXPECT_EQ(cellText("S", "A1"), QStringLiteral("T1"));
    EXPECT_EQ(cellText("S", "A2"), QString());
    EXPECT_TRUE(w.pages.isEmpty());
}

// The row after the asking one writes 后 to A3, so A3 tells whether the run went on past the
// question. The page count tells whether the page was still output.
TEST_F(Interpreter, NoSourceQuestionAnswers)
{
    // Page 1 of a report whose second target has no record and asks.
    w.writeScript(QStringLiteral("问"), {insertIns("1", "S", "A1", "(文本)", "页").line(),
                                         dbIns(" ", "S", "A2", "管线明细", "管线号", "#", "清空_询问用户").line(),
                                         insertIns(" ", "S", "A3", "(文本)", "后").line()});
    w.writeWorkbook(QStringLiteral("问"), {QStringLiteral("S")});
    w.task.reports = {QStringLiteral("问")};
    common::scriptAnswers({});
    ASSERT_EQ(w.run(0, 0), 0);
    EXPECT_TRUE(common::shownBoxes().isEmpty());

    // Answers 3, 4 and 5 to the first question are stop, retry and ignore. In mode 1 a stop brings
    // a second question, where 1 ends the whole task with -1 and 2 gives up only this workbook and
    // returns 0. In the test mode, -1, a stop asks nothing more and the page is still shown.
    const struct {
        const char* name;
        int mode;
        QList<common::ScriptedAnswer> answers;
        int result;
        int boxes;
        const char* a3;
        int pages;
    } cases[] = {
        {"ignore", 1, {{5, {}}}, 0, 1, "后", 1},
        {"stop all", 1, {{3, {}}, {1, {}}}, -1, 2, "", 0},
        {"workbook only", 1, {{3, {}}, {2, {}}}, 0, 2, "", 0},
        {"retry on the first 复页", 1, {{4, {}}}, 0, 1, "后", 1},
        {"test: stop", -1, {{3, {}}}, 0, 1, "", 1},
    };
    for (const auto& c : cases) {
        // Without this, the 后 of an earlier case would still be in A3 when a case that stops
        // expects it empty.
        w.state.closeReportWorkbook(false);
        w.pages.clear();
        common::scriptAnswers(c.answers);
        EXPECT_EQ(w.run(c.mode, 1), c.result) << c.name;
        EXPECT_EQ(common::shownBoxes().size(), c.boxes) << c.name;
        EXPECT_EQ(cellText("S", "A3"), QString::fromUtf8(c.a3)) << c.name;
        EXPECT_EQ(w.pages.size(), c.pages) << c.name;
    }
    // The first question as it stands, and the note of a retry that cannot reuse.
    w.state.closeReportWorkbook(false);
    // A retry takes the source of the previous 复页 of the sheet. On the first 复页 there is none, so
    // the target is ignored and a note says so.
    common::scriptAnswers({{4, {}}});
    w.run(1, 1);
    const common::ShownBox& ask = common::shownBoxes().first();
    EXPECT_EQ(ask.title, QStringLiteral("传送报表数据"));
    EXPECT_EQ(ask.style, 34);
    // The three buttons are captions 2 to 4, counted from 0, which match answers 3 to 5.
    EXPECT_EQ(ask.captions.mid(2, 3), (QStringList {"终止输出", "沿用重试", "忽略该目标"}));
    EXPECT_EQ(ask.text, QStringLiteral("询问：\n打印范围第1页(问.S.第1复页)中发现一个源无效：\n发送目标 = “S”工作表中第“A2”单元格\n"
                                       "数据来源 = 管线明细.管线号 \n\n源无效,如何处理？\n\n<终止> = 停止输出\n"
                                       "<重试> = 沿用本工作表上个复页的源\n<忽略> = 跳过该目标单元格继续执行"));
    EXPECT_EQ(w.state.printRange.label2Notes,
              QStringList {"\n“管线明细字段管线号” 数据不足无法沿用,\n工作簿《问》中工作表[S]的字段(管线号 )被忽略 \n"});
}

// Checks the codes that need no question. The first part covers reuse and a cancelled sheet over
// several passes, the second what happens to the old content of an ignored target.
TEST_F(Interpreter, NoSourceHandlingInOutput)
{
    // 流水账 of three 复页: a list that finds record 2 on 复页 2 and none on 3.
    w.writeScript(QStringLiteral("流"),
                  {reportscript::reportTypeLine(true, 1), dbIns("1", "S", "A1", "罐明细", "罐号", "*").line(),
                   dbIns(" ", "S", "B1", "罐明细", "罐号", "1,2,9", "保留_重试沿用").line(),
                   dbIns(" ", "T", "A1", "管线明细", "管线号", "#", "清空_取消工作表").line(),
                   insertIns(" ", "T", "B1", "(文本)", "跳过").line(),
                   insertIns(" ", "S", "C1", "(文本)", "写").line()});
    w.writeWorkbook(QStringLiteral("流"), {QStringLiteral("S"), QStringLiteral("T")});
    w.task.reports = {QStringLiteral("流")};
    ASSERT_EQ(w.run(0, 0), 0);
    // On 复页 3 the list 1,2,9 asks for record 9 of three, so B3 falls back on T2. Only sheet T is
    // cancelled by its own row; the later row for S still writes C1 to C3.
    ASSERT_EQ(w.run(1, 1), 0);
    EXPECT_EQ(cellText("S", "B3"), QStringLiteral("T2"));   // 复页 3 reuses the record of 复页 2
    EXPECT_EQ(cellText("T", "B1"), QString());             // the rest of the cancelled sheet is skipped
    EXPECT_EQ(cellText("S", "C3"), QStringLiteral("写"));   // and filled again on every 复页

    // Ignored targets: 清空 clears, 保留 keeps, 待命 clears only when the task says so.
    for (bool clearStandby : {false, true}) {
        w.writeScript(QStringLiteral("空"), {insertIns("1", "S", "A9", "(文本)", "页").line(),
                                             dbIns(" ", "S", "A1", "管线明细", "管线号", "#", "清空_忽略继续").line(),
                                             dbIns(" ", "S", "A2", "管线明细", "管线号", "#", "保留_忽略继续").line(),
                                             dbIns(" ", "S", "A3", "管线明细", "管线号", "#", "待命_忽略继续").line()});
        // The workbook is built by hand because the target cells need old text; on an empty sheet
        // clearing and keeping would look the same. Positions are row and column from 0, so {r, 0}
        // covers A1 to A3.
        workbook::Workbook book;
        book.renameSheet(0, QStringLiteral("S"));
        for (int r = 0; r < 3; ++r)
            workbook::enterText(book, book.sheet(0), {r, 0}, QStringLiteral("旧"));
        ASSERT_TRUE(workbook::saveWorkbook(book, w.workbookPath(QStringLiteral("空"))));
        w.task.reports = {QStringLiteral("空")};
        w.task.clearStandbyTargets = clearStandby;
        w.state.parsedReport.clear();
        w.run(0, 0);
        w.run(1, 1);
        EXPECT_EQ(cellText("S", "A1"), QString());
        EXPECT_EQ(cellText("S", "A2"), QStringLiteral("旧"));
        EXPECT_EQ(cellText("S", "A3"), clearStandby ? QString() : QStringLiteral("旧"));
    }
}

// Follows one macro through three passes in which row B sets it to the tank and row E sets it to
// T3 again. The order of the rows in the script decides which value each target sees.
TEST_F(Interpreter, MacrosAndSharedQueries)
{
    // a holds the tank of each 复页; rows before its definition see the last value
    // it was given (on the first 复页 of the output run: the dry run's last).
    Ins before = insertIns(" ", "S", "A1", "(文本)", "@a@");
    Ins defining = dbIns("a", "S", "B1", "罐明细", "罐号", "*");
    Ins after = insertIns(" ", "S", "C1", "(文本)", "@a@");
    // Same SQL text as written: the second row does not query again although a changed.
    Ins filtered = dbIns(" ", "S", "D1", "罐明细", "罐号", "#");
    // The macro stays as @a@ in the stored filter. filteredAgain is copied after this line, so
    // both rows carry exactly the same filter text and differ only in their cell.
    filtered.filter = QStringLiteral("罐号='@a@'");
    Ins redefine = insertIns("a", "S", "E1", "(文本)", "T3");
    Ins filteredAgain = filtered;
    filteredAgain.cell = QStringLiteral("F1");
    w.writeScript(QStringLiteral("宏"), {reportscript::reportTypeLine(true, 1), before.line(), defining.line(),
                                         after.line(), filtered.line(), redefine.line(), filteredAgain.line()});
    w.writeWorkbook(QStringLiteral("宏"), {QStringLiteral("S")});
    w.task.reports = {QStringLiteral("宏")};
    ASSERT_EQ(w.run(0, 0), 0);
    ASSERT_EQ(w.run(1, 1), 0);
    // Columns are A to F and each line is a pass. In pass 2, A still sees the T3 that E left in
    // pass 1, B sets T2, C and D use it, and E sets T3. F shares the query of D and shows T2, not
    // T3.
    const QStringList expected[] = {
        {"T3", "T1", "T1", "T1", "T3", "T1"},
        {"T3", "T2", "T2", "T2", "T3", "T2"},
        {"T3", "T3", "T3", "T3", "T3", "T3"},
    };
    // The type line gives a step of one row, so pass f has written its targets in row f.
    for (int f = 1; f <= 3; ++f) {
        QStringList got;
        for (const char* col : {"A", "B", "C", "D", "E", "F"})
            got << cellText("S", QString::fromLatin1(col) + QString::number(f));
        EXPECT_EQ(got, expected[f - 1]) << f;
    }
}

// In pass 1 a is T1, the condition holds and B1 is written. In pass 2 row A writes T2 first and
// then the condition fails, leaving B2 empty. In pass 3 the failure still stands when row A is
// reached, so A3 stays empty, and so does B3.
TEST_F(Interpreter, ConditionCarriesAcrossPasses)
{
    w.writeScript(QStringLiteral("条"),
                  {reportscript::reportTypeLine(true, 1), dbIns("a", "S", "A1", "罐明细", "罐号", "*").line(),
                   reportscript::directiveLine(QStringLiteral("条件"), QStringLiteral("\"@a@\"<>\"T2\"")),
                   insertIns(" ", "S", "B1", "(文本)", "门").line()});
    w.writeWorkbook(QStringLiteral("条"), {QStringLiteral("S")});
    w.task.reports = {QStringLiteral("条")};
    ASSERT_EQ(w.run(0, 0), 0);
    ASSERT_EQ(w.run(1, 1), 0);
    // 复页 2 turns the condition False; on 复页 3 the rows before it stay gated.
    EXPECT_EQ((QStringList {cellText("S", "A1"), cellText("S", "A2"), cellText("S", "A3")}),
              (QStringList {"T1", "T2", ""}));
    EXPECT_EQ((QStringList {cellText("S", "B1"), cellText("S", "B2"), cellText("S", "B3")}),
              (QStringList {"门", "", ""}));
}

// An output run with 保存Excel over a 报告单 and a 流水账: the saved workbooks
// are compared with a reviewed dump (values, formats, colours, copied
// formats, stacked rows, cleared targets).
TEST_F(Interpreter, OutputRunSavesTheReviewedWorkbooks)
{
    // The (打印时间) row writes the current time, which would make the dump differ on each run. The
    // fixed clock is released once both pages are out.
    text::clock::setFixed(QDateTime(QDate(2007, 1, 2), QTime(3, 4, 5)));
    // Fixes the mark and the sheet, since most rows of this report are unmarked targets on 单据.
    auto ins = [](const char* cell, const char* source, const char* field, const char* range) {
        return dbIns(" ", "单据", cell, source, field, range);
    };
    Ins title = dbIns("1", "单据", "A2", "汇总", "船名", "#");
    title.filter = QStringLiteral("汇总号≈$当前汇总号$");
    Ins level = ins("B2", "罐明细", "液位_m", "1");
    level.format = QStringLiteral("0.000");
    Ins red = ins("B3", "罐明细", "液位_m", "2");
    red.form = QStringLiteral("#2_-1_红()_-1");
    Ins copied = insertIns(" ", "单据", "B4", "(文本)", "甲乙");
    copied.form = QStringLiteral("@A1");
    Ins gauge = ins("B5", "罐明细", "备注", "1");
    gauge.format = QStringLiteral("下尺");
    Ins point = ins("B6", "罐明细", "备注", "1");
    point.format = QStringLiteral("第2点");
    Ins moved = ins("Y2", "罐明细", "罐号", "#");
    // The offset is given as columns, then rows. Three columns right of Y is AB, so this target
    // also passes from one-letter to two-letter columns.
    moved.offset = QStringLiteral("3,0");
    Ins doubled = ins("B7", "罐明细", "液位_m", "1");
    // 源 stands for the value read from the record, so record 1 gives 1.2345 * 2 = 2.469.
    doubled.operation = QStringLiteral("源*2");
    // There are only three records, so record 9 has no source. This row and the next differ only
    // in their code: one clears its cell, the other keeps it.
    Ins cleared = ins("B8", "罐明细", "罐号", "9");
    Ins kept = dbIns(" ", "单据", "B9", "罐明细", "罐号", "9", "保留_忽略继续");
    Ins printed = insertIns(" ", "单据", "B10", "(打印时间)", "");
    printed.format = QStringLiteral("yyyy-mm-dd hh:nn");
    Ins count = ins("B11", "罐明细", "(源记录总数)", "#");
    count.form = QStringLiteral("$0.00");
    Ins batch = ins("B12", "罐明细", "明细号", "3");
    batch.format = QStringLiteral("批次");
    w.writeScript(QStringLiteral("单据"), {title.line(), level.line(), red.line(), copied.line(), gauge.line(),
                                          point.line(), moved.line(), doubled.line(), cleared.line(), kept.line(),
                                          printed.line(), count.line(), batch.line()});
    {
        workbook::Workbook book;
        book.renameSheet(0, QStringLiteral("单据"));
        workbook::Worksheet& s = book.sheet(0);
        // A1 is given a look that no other cell has, because the row with the form @A1 takes its
        // format from there for B4.
        workbook::updateStyle(book, s, {0, 0}, [](workbook::CellStyle& st) {
            st.font.bold = true;
            st.fill.pattern = QStringLiteral("solid");
            st.fill.fg = workbook::Color::indexed(13);
            st.numberFormat = QStringLiteral("@");
        });
        workbook::enterText(book, s, {0, 0}, QStringLiteral("格式源"));
        // Row 7, column 1, counted from 0, is B8, the target to be cleared; the next line fills
        // B9, the one to be kept.
        workbook::enterText(book, s, {7, 1}, QStringLiteral("旧"));
        workbook::enterText(book, s, {8, 1}, QStringLiteral("留"));
        ASSERT_TRUE(workbook::saveWorkbook(book, w.workbookPath(QStringLiteral("单据"))));
    }
    w.writeScript(QStringLiteral("流水"), {reportscript::reportTypeLine(true, 2),
                                          insertIns("1", "流水", "A1", "(文本)", "流水页").line(),
                                          dbIns(" ", "流水", "B3", "罐明细", "罐号", "*").line()});
    w.writeWorkbook(QStringLiteral("流水"), {QStringLiteral("流水")});
    w.task.reports = {QStringLiteral("单据"), QStringLiteral("流水")};
    w.task.saveExcel = true;
    w.task.textColour = 3;

    ASSERT_EQ(w.run(0, 0), 0);
    EXPECT_EQ(w.lines(), (QStringList {"长江1号【单据.单据.船名】", "流水账(3行)流水页【流水.流水.(文本)】"}));
    // The two entries belong to different reports, so the second run moves on to another workbook.
    // The last one is still open afterwards and is saved by the close below; its empty result
    // means that no error came back.
    EXPECT_EQ(w.run(1, 1), 0);
    EXPECT_EQ(w.run(1, 2), 0);
    EXPECT_TRUE(w.state.closeReportWorkbook(true).isEmpty());
    text::clock::clearFixed();

    QString dump;
    for (const char* name : {"单据", "流水"}) {
        // The files are opened again from disk, so the comparison covers saving and reading as
        // well as what the interpreter wrote.
        const workbook::Opened saved = workbook::openWorkbook(w.workbookPath(QString::fromUtf8(name)));
        ASSERT_TRUE(saved) << saved.error.toStdString();
        workbook_dump::Options options;
        options.layout = false;
        dump += QStringLiteral("== %1\n").arg(QString::fromUtf8(name)) + workbook_dump::dumpWorkbook(*saved.book, options);
    }
    const QString referencePath = QStringLiteral(VELK_REPORTS_DATA "/output.dump");
    QFile reference(referencePath);
    // With no reference present the test writes one and fails on purpose, so that a new dump is
    // not accepted unread. To renew it after an intended change, delete the file, run the test and
    // read the result.
    if (!reference.exists()) {
        ASSERT_TRUE(reference.open(QIODevice::WriteOnly));
        reference.write(dump.toUtf8());
        FAIL() << "wrote " << referencePath.toStdString() << ": review it";
    }
    ASSERT_TRUE(reference.open(QIODevice::ReadOnly));
    EXPECT_EQ(dump, QString::fromUtf8(reference.readAll()));
}

// Mode -1 outputs the page after the first group and ends there. A3 is empty because its sheet was
// cancelled by the row before it, A4 because the second group was not reached.
TEST_F(Interpreter, SinglePageTestShowsItsNotesAfterTheFirstGroup)
{
    w.writeScript(QStringLiteral("测"), {insertIns("1", "S", "A1", "(文本)", "页").line(),
                                         dbIns(" ", "S", "A2", "管线明细", "管线号", "#", "清空_取消工作表").line(),
                                         insertIns(" ", "S", "A3", "(文本)", "跳过").line(),
                                         reportscript::groupEndLine(),
                                         insertIns(" ", "S", "A4", "(文本)", "第二组").line()});
    w.writeWorkbook(QStringLiteral("测"), {QStringLiteral("S")});
    w.task.reports = {QStringLiteral("测")};
    ASSERT_EQ(w.run(0, 0), 0);
    ASSERT_EQ(w.lines(), QStringList {"页【测.S.(文本)】？:【因无管线号该工作表从此被取消】"});
    EXPECT_EQ(w.run(-1, 1), 0);
    EXPECT_EQ(w.testEnds, 1);
    EXPECT_EQ(w.testNotes, QStringLiteral("\n<S>已被取消！\n原因是： 工作簿<测>.工作表<S>中字段管线号  数据不足，\n"
                                          "或许根本没有符合筛选条件的记录；或许记录中的指定字段为空；或许该记录被作废......"));
    EXPECT_EQ(cellText("S", "A1"), QStringLiteral("页"));
    EXPECT_EQ(cellText("S", "A3"), QString());
    EXPECT_EQ(cellText("S", "A4"), QString());
    ASSERT_EQ(w.pages.size(), 1);
    EXPECT_EQ(w.pages.first().sheet, QStringLiteral("S"));

    // An output run of the same 报告单 prints its page once after each group.
    w.pages.clear();
    // A normal run goes through both groups and outputs the page after each. A4 is filled although
    // the first group cancelled the sheet, so a cancellation does not reach into the next group.
    // The mode is handed on with each page.
    EXPECT_EQ(w.run(2, 1), 0);
    ASSERT_EQ(w.pages.size(), 2);
    EXPECT_EQ(w.pages.at(1).mode, 2);
    EXPECT_EQ(cellText("S", "A4"), QStringLiteral("第二组"));
}

// A report whose workbook is missing or cannot be read (a legacy .xls under
// the new name) offers no page: the dry run lists one entry that cannot be
// ticked, the next report runs on, and the note names the workbook once with
// the reason the layer gives.
TEST_F(Interpreter, AWorkbookThatCannotOpenOffersNoPage)
{
    const QByteArray legacy = QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0');
    w.writeScript(QStringLiteral("甲"), {insertIns("1", "S", "A1", "(文本)", "页").line()});
    w.writeWorkbook(QStringLiteral("甲"), {QStringLiteral("S")});
    // The empty array stands for the missing workbook: the file is removed and nothing is written
    // in its place. The second round stores bytes that exist but cannot be read.
    for (const QByteArray& bytes : {QByteArray(), legacy}) {
        w.writeScript(QStringLiteral("缺"), {reportscript::reportTypeLine(true, 1),
                                             dbIns("1", "S", "A1", "罐明细", "罐号", "*").line()});
        QFile::remove(w.workbookPath(QStringLiteral("缺")));
        if (!bytes.isEmpty()) {
            QFile f(w.workbookPath(QStringLiteral("缺")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        w.task.reports = {QStringLiteral("缺"), QStringLiteral("甲")};
        w.state.parsedReport.clear();
        ASSERT_EQ(w.run(0, 0), 0);
        // The three tanks would otherwise have given this 流水账 a page. Only the cancelled entry is
        // listed, and the page of 甲 after it shows that the run went on.
        EXPECT_EQ(w.lines(), (QStringList {"？:【缺 工作簿无法打开，该工作簿被取消】", "页【甲.S.(文本)】"}));
        const QString notes = w.state.printRange.label2Notes.join(QString());
        EXPECT_TRUE(notes.contains(QStringLiteral("工作簿《缺》无法打开，其报表不能打印："))) << notes.toStdString();
        EXPECT_EQ(notes.count(w.workbookPath(QStringLiteral("缺"))), 1) << notes.toStdString();
        // Opening the same file directly gives the expected reason, so the test does not have to
        // repeat its wording.
        const workbook::Opened why = workbook::openWorkbook(w.workbookPath(QStringLiteral("缺")));
        EXPECT_TRUE(notes.contains(why.error)) << notes.toStdString();
    }
}

TEST_F(Interpreter, ReopeningEveryPassStartsFromTheStoredWorkbook)
{
    w.writeScript(QStringLiteral("重"), {insertIns("1", "S", "A1", "(文本)", "一").line(), reportscript::groupEndLine(),
                                         insertIns(" ", "S", "A2", "(文本)", "二").line()});
    w.writeWorkbook(QStringLiteral("重"), {QStringLiteral("S")});
    w.task.reports = {QStringLiteral("重")};
    QStringList seen;
    // Replaces the page output of the fixture. The cells must be read inside the callback, because
    // the same workbook goes on changing after the page is out. The two parts are A1 and A2.
    w.host.pageOutput = [&](const PageOutput& p) {
        workbook::Worksheet* s = p.book->sheetByName(QStringLiteral("S"));
        seen << workbook::valueAsText(*p.book, *s, {0, 0}) + QLatin1Char('/') + workbook::valueAsText(*p.book, *s, {1, 0});
    };
    ASSERT_EQ(w.run(0, 0), 0);
    for (bool reopen : {false, true}) {
        w.task.reopenExcel = reopen;
        w.state.closeReportWorkbook(false);
        seen.clear();
        EXPECT_EQ(w.run(1, 1), 0);
        // The first page shows only 一 in both cases. Kept open, the workbook still has it when the
        // second group adds 二; reopened, the second group starts from the stored empty sheet and
        // the page shows 二 alone.
        EXPECT_EQ(seen, (reopen ? QStringList {"一/", "/二"} : QStringList {"一/", "一/二"}));
    }
    // Nothing was saved: the stored workbook is still empty.
    const workbook::Opened stored = workbook::openWorkbook(w.workbookPath(QStringLiteral("重")));
    EXPECT_EQ(workbook::valueAsText(*stored.book, stored.book->sheet(0), {0, 0}), QString());
}

// Each command opens the report workbook as its file stands, with 重新打开Excel
// off and on: the file read once serves later commands only while it is
// unchanged (in size and in time, each alone, and in neither when its time
// was put back), and what a command wrote without saving is gone from the
// next one.
TEST_F(Interpreter, EachCommandOpensTheWorkbookAsItsFileStands)
{
    w.writeScript(QStringLiteral("存"), {insertIns("1", "S", "A1", "(文本)", "一").line()});
    w.task.reports = {QStringLiteral("存")};
    const QString path = w.workbookPath(QStringLiteral("存"));
    // Writes the whole file anew with the given text in B1. A1 belongs to the report and C1 stays
    // empty, so command() can tell output, stored text and unsaved leftovers apart by position.
    auto store = [&](const QString& b1) {
        workbook::Workbook book;
        book.renameSheet(0, QStringLiteral("S"));
        workbook::enterText(book, book.sheet(0), {0, 1}, b1);
        ASSERT_TRUE(workbook::saveWorkbook(book, path));
    };
    auto setTime = [&](const QDateTime& when) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    };
    // Closes without saving, runs the page and returns A1, B1 and C1 joined by slashes. It checks
    // with EXPECT because the ASSERT macros can only be used in functions that return nothing.
    auto command = [&] {
        w.state.closeReportWorkbook(false);
        EXPECT_EQ(w.run(1, 1), 0);
        return cellText(QStringLiteral("S"), QStringLiteral("A1")) + QLatin1Char('/')
               + cellText(QStringLiteral("S"), QStringLiteral("B1")) + QLatin1Char('/')
               + cellText(QStringLiteral("S"), QStringLiteral("C1"));
    };
    for (bool reopen : {false, true}) {
        SCOPED_TRACE(reopen ? "重新打开Excel" : "kept open");
        w.task.reopenExcel = reopen;
        store(QStringLiteral("旧"));
        ASSERT_EQ(w.run(0, 0), 0);
        EXPECT_EQ(command(), QStringLiteral("一/旧/"));
        // Puts a text into C1 of the open workbook only. If the next command used this copy again,
        // the third part of its result would not be empty.
        w.state.reportWorkbook->sheet(0).cellAt(0, 2).value = QStringLiteral("未存");
        EXPECT_EQ(command(), QStringLiteral("一/旧/"));

        // Changed in size and time, in its size only (the same time), and in
        // its time only (the same size).
        store(QStringLiteral("新的值"));
        EXPECT_EQ(command(), QStringLiteral("一/新的值/"));
        const QDateTime before = QFileInfo(path).lastModified();
        store(QStringLiteral("新的值二"));
        setTime(before);
        // Makes sure the time really was put back exactly; otherwise the case would no longer show
        // that a change of size alone is noticed.
        ASSERT_EQ(QFileInfo(path).lastModified(), before);
        EXPECT_EQ(command(), QStringLiteral("一/新的值二/"));
        const qint64 size = QFileInfo(path).size();
        store(QStringLiteral("另的值二"));
        // The two texts have the same number of characters, but the size of the saved file is what
        // counts, so it is checked before the time is moved on by five seconds.
        ASSERT_EQ(QFileInfo(path).size(), size);
        setTime(before.addSecs(5));
        EXPECT_EQ(command(), QStringLiteral("一/另的值二/"));
        // The earlier text written back (the same size) with the time put
        // back, as cp -p or a restored backup leaves a file: neither size nor
        // time tells.
        const QDateTime kept = QFileInfo(path).lastModified();
        store(QStringLiteral("新的值二"));
        ASSERT_EQ(QFileInfo(path).size(), size);
        setTime(kept);
        ASSERT_EQ(QFileInfo(path).lastModified(), kept);
        EXPECT_EQ(command(), QStringLiteral("一/新的值二/"));
    }
}

TEST_F(Interpreter, PausesInputsAndPageNumbers)
{
    // The inserted text holds the whole question. The two control characters become the line break
    // of the prompt, and what follows || is the default answer, here 长江.
    Ins input = insertIns("1", "S", "A1", "(用户输入)", QStringLiteral("船名") + QChar(3) + QChar(4) + QStringLiteral("请输入||长江"));
    w.writeScript(QStringLiteral("停"), {input.line(), reportscript::pauseLine(),
                                         insertIns(" ", "S", "A2", "(页码)", "").line(),
                                         insertIns(" ", "S", "A3", "(总页数)", "").line(),
                                         insertIns(" ", "S", "A4", "(序号)", "").line(),
                                         insertIns(" ", "S", "A5", "(序号)", "").line()});
    w.writeWorkbook(QStringLiteral("停"), {QStringLiteral("S")});
    w.task.reports = {QStringLiteral("停")};
    // The dry run asks too, and passes over the pause; Cancel gives the default.
    common::scriptAnswers({{2, std::nullopt}});
    ASSERT_EQ(w.run(0, 0), 0);
    EXPECT_EQ(w.lines(), QStringList {"长江【停.S.(用户输入)】"});
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_TRUE(common::shownBoxes().first().isInput);
    EXPECT_EQ(common::shownBoxes().first().title, QStringLiteral("用户输入"));
    EXPECT_EQ(common::shownBoxes().first().text, QStringLiteral("船名\n请输入"));
    EXPECT_EQ(common::shownBoxes().first().defaultInput, QStringLiteral("长江"));

    // Set by hand to values the run would not arrive at by itself, so that A2 and A3 must have
    // been taken from the print range.
    w.state.printRange.pageNumbers = {7};
    w.state.printRange.pageTotal = 9;
    // The pause is shown only with print mode 4, so the second scripted answer is used only then.
    // Mode 4 has to come last, because the checks after the loop read its second box.
    for (int printMode : {1, 4}) {
        w.doc.printMode = printMode;
        common::scriptAnswers({{1, QStringLiteral("黄河")}, {1, {}}});
        ASSERT_EQ(w.run(1, 1), 0);
        EXPECT_EQ(common::shownBoxes().size(), printMode == 4 ? 2 : 1);
        EXPECT_EQ(cellText("S", "A1"), QStringLiteral("黄河"));
    }
    const common::ShownBox& pause = common::shownBoxes().at(1);
    EXPECT_EQ(pause.title, QStringLiteral("暂停"));
    EXPECT_EQ(pause.style, 64);
    EXPECT_EQ(pause.captions.value(0), QStringLiteral("继续"));
    EXPECT_TRUE(pause.text.startsWith(QStringLiteral("预览到第1句暂停。该句为：\n{S}") + QChar(7) + QStringLiteral("{A1}")));
    // (序号) goes up by one for each target that uses it. It starts again with each run: after a dry
    // run and two output runs the cells still hold 1 and 2.
    EXPECT_EQ((QStringList {cellText("S", "A2"), cellText("S", "A3"), cellText("S", "A4"), cellText("S", "A5")}),
              (QStringList {"7", "9", "1", "2"}));
}

TEST_F(Interpreter, PassesOfAGroupAreBounded)
{
    // A step of 0 finds a record for every next 复页.
    w.writeScript(QStringLiteral("环"), {reportscript::reportTypeLine(true, 1),
                                         dbIns("1", "S", "A1", "罐明细", "罐号", "#1++0").line()});
    w.writeWorkbook(QStringLiteral("环"), {QStringLiteral("S")});
    w.task.reports = {QStringLiteral("环")};
    // The limit has to be set before the dry run, since the endless passes already arise there.
    // Record 1 plus a step of 0 is record 1 again, so the group would not run out by itself.
    w.state.maxPassesPerGroup = 5;
    EXPECT_EQ(w.run(0, 0), 0);
    EXPECT_EQ(w.lines(), QStringList {"流水账(5行)T1【环.S.罐号】"});
    EXPECT_EQ(w.state.printRange.label2Notes, QStringList {"\n工作簿《环》第1组已连续输出5个复页，不再继续。\n"});
    // The page of a bounded 流水账 is still output, once.
    EXPECT_EQ(w.run(1, 1), 0);
    EXPECT_EQ(w.pages.size(), 1);
    // All five passes wrote the same tank, one row lower each time, so A5 is the row of the last
    // pass allowed.
    EXPECT_EQ(cellText("S", "A5"), QStringLiteral("T1"));
}

TEST_F(Interpreter, FunctionsReadTheCurrentSourceRecord)
{
    // A field name in single quotes is read from the source record of the row before, which is
    // record 2 here: 2.2345 * 2 = 4.469, or 4.5 with the format 0.0.
    Ins doubled = insertIns(" ", "S", "B1", "(函数)", "'液位_m'*2");
    Ins formatted = doubled;
    formatted.cell = QStringLiteral("B2");
    formatted.format = QStringLiteral("0.0");
    Ins failing = insertIns(" ", "S", "B3", "(函数)", "1/0");
    Ins operation = dbIns(" ", "S", "B4", "罐明细", "液位_m", "2");
    operation.operation = QStringLiteral("源+");   // does not evaluate: the value stays
    w.writeScript(QStringLiteral("函"), {dbIns("1", "S", "A1", "罐明细", "液位_m", "2").line(), doubled.line(),
                                         formatted.line(), failing.line(), operation.line()});
    w.writeWorkbook(QStringLiteral("函"), {QStringLiteral("S")});
    w.task.reports = {QStringLiteral("函")};
    ASSERT_EQ(w.run(0, 0), 0);
    ASSERT_EQ(w.run(1, 1), 0);
    // The two failures end differently. A function that cannot be worked out, 1/0, leaves its cell
    // empty, while a failed operation on a database value leaves that value, 2.2345.
    EXPECT_EQ((QStringList {cellText("S", "B1"), cellText("S", "B2"), cellText("S", "B3"), cellText("S", "B4")}),
              (QStringList {"4.469", "4.5", "", "2.2345"}));
}

// BH tests the table the document shows (罐明细 here) and CASE picks the value
// of the first holding condition, in a (函数) target's value and in a 条件
// that gates the target after it.
TEST_F(Interpreter, TableTestsAndCaseBlocksInFunctionsAndConditions)
{
    // The level is 2.2345 throughout. In the second case BH(2) and BH(-1) fail, so True picks
    // 2.2345 + 1 = 3.2345. In the seventh BH(1) holds and its value, 2.2345 > 3, is False; the
    // True pair after it is not tried, so the target is not written.
    const struct {
        bool condition;
        const char* expression;
        const char* expected;   // B1 of the one 复页
    } cases[] = {
        {false, "CASE(BH(1)|'液位_m'*2|True|0)CEND", "4.469"},
        {false, "CASE(BH(2)|1|BH(-1)|2|True|'液位_m'+1)CEND", "3.2345"},
        {false, "CASE(BH(0)|\"汇总\"|BH(1)|\"罐\")CEND", "罐"},
        {false, "BH()*10", "10"},
        {true, "BH(1)", "门"},
        {true, "BH(2)", ""},
        {true, "CASE(BH(1)|'液位_m'>3|True|True)CEND", ""},
        {true, "CASE(BH(1) and '液位_m'>2|True|True|False)CEND", "门"},
    };
    // Gives table number 1 to all the cases: BH(1) holds, BH(0), BH(2) and BH(-1) do not, and BH()
    // without a number returns 1, hence 10 for BH()*10.
    w.doc.currentTable = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        const QString expression = QString::fromUtf8(c.expression);
        QStringList lines{dbIns("1", "S", "A1", "罐明细", "液位_m", "2").line()};
        // A condition shows its result through the target after it, which writes 门 or nothing. A
        // function writes its own result to the same cell, so both kinds are read from B1.
        if (c.condition)
            lines << reportscript::directiveLine(QStringLiteral("条件"), expression)
                  << insertIns(" ", "S", "B1", "(文本)", "门").line();
        else
            lines << insertIns(" ", "S", "B1", "(函数)", expression).line();
        // A report of its own for each case: the open workbook is not reused.
        const QString report = QStringLiteral("表") + QString::number(&c - cases);
        w.writeScript(report, lines);
        w.writeWorkbook(report, {QStringLiteral("S")});
        w.task.reports = {report};
        w.state.parsedReport.clear();
        ASSERT_EQ(w.run(0, 0), 0);
        ASSERT_EQ(w.run(1, 1), 0);
        EXPECT_EQ(cellText("S", "B1"), QString::fromUtf8(c.expected));
    }
}

// A target on a sheet the workbook lacks, one whose cell falls off the sheet
// and one whose filter the database refuses write nothing: every run names
// each once in the hint, and the dry run lists them after its pages, as
// entries that cannot be ticked.
TEST_F(Interpreter, TargetsThatCannotBeWrittenAreNamedOnceARun)
{
    Ins past = insertIns(" ", "S", "C1", "(文本)", "越界");
    // No columns and one row up: C1 is already in the first row, so the target falls off the
    // sheet.
    past.offset = QStringLiteral("0,-1");
    Ins refused = dbIns(" ", "S", "B1", "罐明细", "罐号", "*");
    refused.filter = QStringLiteral("无此列 = 1");
    w.writeScript(QStringLiteral("坏"), {dbIns("1", "S", "A1", "罐明细", "罐号", "*").line(),
                                         insertIns(" ", "X", "A1", "(文本)", "无表").line(), past.line(), refused.line()});
    w.writeWorkbook(QStringLiteral("坏"), {QStringLiteral("S")});
    w.task.reports = {QStringLiteral("坏")};
    // The broken targets come in the order of their script rows, and the notes checked below have
    // the same order.
    const QStringList broken {"？:【坏.X.A1 工作表不存在，该目标被取消】", "？:【坏.S.C1 单元格超出工作表，该目标被取消】",
                              "？:【坏.S.B1 筛选条件出错，该目标被取消】"};
    // Runs after each of the three runs. A size of exactly 3 shows both that the three pages do
    // not repeat a note and that the notes of the run before are gone. The size is asserted first
    // because the lines after it index the list.
    auto notesAre = [&](const char* when) {
        const QStringList& notes = w.state.printRange.label2Notes;
        ASSERT_EQ(notes.size(), 3) << when << notes.join(u'|').toStdString();
        EXPECT_EQ(notes.at(0), QStringLiteral("\n工作簿《坏》工作表[X]的目标(A1)未输出：工作簿中没有这个工作表\n")) << when;
        EXPECT_EQ(notes.at(1), QStringLiteral("\n工作簿《坏》工作表[S]的目标(C1)未输出：单元格超出工作表的边界\n"))
            << when;
        EXPECT_TRUE(notes.at(2).startsWith(QStringLiteral("\n工作簿《坏》工作表[S]的目标(B1)未取得数据：筛选条件无法执行，")))
            << when;
        // The rest of the note comes from the database, so only the name of the refused column is
        // looked for.
        EXPECT_TRUE(notes.at(2).contains(QStringLiteral("无此列"))) << when << notes.at(2).toStdString();
    };
    for (const char* when : {"first dry run", "second dry run"}) {
        EXPECT_EQ(w.run(0, 0), 0);
        EXPECT_EQ(w.lines(), QStringList({"T1【坏.S.罐号】", "T2【坏.S.罐号】", "T3【坏.S.罐号】"}) + broken) << when;
        // Three pages, one for each tank, and the three broken targets make six entries.
        EXPECT_EQ(w.state.printRange.entryCount(), 6) << when;
        notesAre(when);
    }
    EXPECT_EQ(w.run(1, 2), 0);
    notesAre("output run");
    ASSERT_EQ(w.pages.size(), 1);
    workbook::Workbook* book = w.state.reportWorkbook.get();
    ASSERT_TRUE(book);
    // The missing sheet X is not created for its target: the workbook still has its one sheet.
    EXPECT_EQ(book->sheetCount(), 1);
    EXPECT_EQ(cellText("S", "A1"), QStringLiteral("T2"));
    EXPECT_EQ(cellText("S", "C1"), QString());
}
