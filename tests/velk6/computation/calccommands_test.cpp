// The commands of the 计算 menu over a plain host: which scheme reaches the
// computation, the refusals and questions, the non-automatic scheme files,
// and the checks around the batch summary on a document made from the template.
#include "tests/velk6/computation/calcfixture.h"

#include "velk6/computation/calccommands.h"
#include "velk6/program/optionstore.h"

#include "platform/db/connection.h"
#include "platform/db/container.h"

#include <map>

using namespace computation;
using common::ScriptedAnswer;
using velk6::OptionStore;

namespace {

// Comparisons go through UTF-8 std::string, which gtest can print as text when an expectation
// fails.
std::string s(const QString& t) { return t.toStdString(); }

// Questions of the commands are answered from public fields that a test sets beforehand, and most
// actions append a line to log. One joined string therefore checks both which actions ran and in
// what order. setUnsummarisedBatches leaves no line, so a test has to look at the field itself.
class PlainCalcHost : public CalcHost {
public:
    OptionStore store;
    bool locked = false;
    int origin = 1;
    int selected = -1;
    int table = 1;
    QString name = QStringLiteral("罐明细");
    QString work;
    QString batch = QStringLiteral("200801010800001");
    QString status;
    // The default range ends before it begins, the state in which the tests that reach the summary
    // run. SelectionChecks sets real row numbers.
    int firstRow = 0, lastRow = -1;
    QString unsummarised;
    std::map<QString, QVariant> record;   // absent: cannot be read
    QStringList log;
    // The index is the number handed to detailCalc: 1 is the common scheme, 2 and 3 the spare
    // ones, 5 a scheme file. The captions keep their access keys and brackets so that the tests
    // show how a plain name is cut out of them.
    QStringList captions = {QStringLiteral("当前方案(&R)"), QStringLiteral("常用方案(&U)"), QStringLiteral("夏季(&1)"),
                            QStringLiteral("冬(季)(&2)"), QString(), QStringLiteral("&1：轻油")};

    QWidget* mainWindow() const override { return nullptr; }
    QWidget* documentWindow() const override { return nullptr; }
    OptionStore& options() override { return store; }
    bool entryBarLocked() const override { return locked; }
    int editOrigin() const override { return origin; }
    int selectedUpper() const override { return selected; }
    int currentTable() const override { return table; }
    QString tableName() const override { return name; }
    QString workPath() const override { return work; }
    QString mainBatch() const override { return batch; }
    QString batchSummaryText() const override { return status; }
    void clearBatchSummary() override { log << QStringLiteral("clearBatchSummary"); }
    int rangeFirstRow() const override { return firstRow; }
    int rangeLastRow() const override { return lastRow; }
    QString unsummarisedBatches() const override { return unsummarised; }
    void setUnsummarisedBatches(const QString& b) override { unsummarised = b; }
    // Two kinds of nothing are kept apart: nullopt for a field that cannot be read, and an
    // optional holding a Null QVariant for a field that is there without a value. VesselCheck
    // depends on the difference: a missing 罐号 is refused, a Null 车船号 goes on.
    std::optional<QVariant> currentField(const QString& n) const override
    {
        const auto it = record.find(n);
        return it == record.end() ? std::nullopt : std::optional<QVariant>(it->second);
    }
    bool showSummaryTableAndWait() override
    {
        log << QStringLiteral("showSummaryTable");
        return true;
    }
    void setPanelText(int p, const QString& t) override { log << QStringLiteral("panel%1=%2").arg(p).arg(t); }
    void markEdited() override { log << QStringLiteral("markEdited"); }
    void requeryTable() override { log << QStringLiteral("requery"); }
    void refreshListing() override { log << QStringLiteral("refreshListing"); }
    void waitingForRsUpdate(const QString& t) override { log << QStringLiteral("wait=") + t; }
    void setAutoCalcEnabled(bool e) override { log << QStringLiteral("autoCalc=%1").arg(e); }
    QString schemeItemCaption(int i) const override { return captions.value(i); }
    // There is no open connection to hand out, so the summary tests can describe their document
    // through workPath alone.
    db::Connection* documentConnection() const override { return nullptr; }
    bool tellBusy(const QString&, int, const QString&) override { return false; }
};

// The marks of all schemes lie in one flat array, and OptionStore::element turns row and scheme
// into its index. Going through it keeps the tests free of the array's layout.
bool methodAt(const OptionStore& o, int row, int scheme) { return o.schemeMethods[std::size_t(OptionStore::element(row, scheme))]; }
bool inputAt(const OptionStore& o, int row, int scheme) { return o.schemeInputs[std::size_t(OptionStore::element(row, scheme))]; }

// The four schemes are filled with values that differ from each other, so after a command the
// content of scheme 0 tells which scheme was copied into it.
class Commands : public calctest::ProgramFolderTest {
protected:
    void SetUp() override
    {
        // The base comes first: it checks the temporary folder, makes it the program folder and
        // empties the script of answers.
        ProgramFolderTest::SetUp();
        OptionStore& o = host.store;
        o.optionTexts[1] = QStringLiteral("夏季");
        o.optionTexts[2] = QStringLiteral("冬(季)");
        // T2 is listed for 备用1, T3 for 备用2, T1 for 常用.
        const QChar G(3), L(4), V(5);
        // Character 3 parts the vessel groups, in the order common, spare 1, spare 2, and
        // character 5 encloses a vessel name on both sides. T2 stands in the second group and so
        // leads to scheme 2, 夏季.
        o.optionTexts[5] = V + QStringLiteral("T1") + V + L + L + L + G + V + QStringLiteral("T2") + V + L + L + L + G + V
                         + QStringLiteral("T3") + V + L + L + L;
        o.optionTexts[21] = QStringLiteral("f0") + QChar(3) + QStringLiteral("f1") + QChar(3) + QStringLiteral("f2") + QChar(3)
                          + QStringLiteral("f3");
        // Five groups of four digits, 0123 1234 2345 3456 4567; within a group the digit at place
        // k belongs to scheme k. Copying scheme 2 into scheme 0 thus changes the first digit of
        // each group to its third.
        o.optionTexts[32] = QStringLiteral("01231234234534564567");
        for (int scheme = 0; scheme < 4; ++scheme) {
            o.optionTexts[std::size_t(41 + scheme)] = QString(53, QChar(u'0' + scheme));
            o.schemeMethods[std::size_t(OptionStore::element(scheme + 1, scheme))] = true;   // row k+1 marks scheme k
            o.schemeInputs[std::size_t(OptionStore::element(scheme, scheme))] = true;
        }
        // T2 gives the automatic choice a preset to find, and a non-empty opt lets the current
        // scheme be used. Tests of the other paths overwrite one of the two.
        host.record[QStringLiteral("罐号")] = QStringLiteral("T2");
        host.record[QStringLiteral("opt")] = QStringLiteral("0101");
    }

    // Every call builds a new object, so whatever has to last from one command to the next lies in
    // host. The seams replace the computation and the file reading by recorders that point back to
    // this fixture.
    CalcCommands commands()
    {
        CalcSeams seams;
        // Name and scheme number are noted as "name,number" and 0 is returned, so no record is
        // computed and the tests see just the choice that was made.
        seams.computeRecord = [this](const QString& n, int i) {
            computed << QStringLiteral("%1,%2").arg(n).arg(i);
            return 0;
        };
        // The path is noted and the prepared content returned; no .cp file has to exist on disk.
        seams.readSchemeFile = [this](const QString& path) {
            readPaths << path;
            return schemeFile;
        };
        return CalcCommands(host, seams);
    }

    QStringList titles() const
    {
        QStringList out;
        for (const common::ShownBox& b : common::shownBoxes())
            out << b.title;
        return out;
    }

    PlainCalcHost host;
    QStringList computed;
    QStringList readPaths;
    SchemeFileRead schemeFile;
};

// T2 is looked up in the vessel groups, scheme 2 is found and computed, and its settings become
// those of scheme 0.
TEST_F(Commands, AutomaticTakesThePresetOfTheVesselsGroup)
{
    commands().autoCalc();
    EXPECT_EQ(s(computed.join(u';')), "夏季,2");
    const OptionStore& o = host.store;
    // Method row 3 is the mark of scheme 2 and row 1 that of scheme 0. The second has to be gone,
    // which shows that the copy replaces the old marks instead of adding to them.
    EXPECT_TRUE(methodAt(o, 3, 0));     // scheme 2's rows
    EXPECT_FALSE(methodAt(o, 1, 0));
    EXPECT_TRUE(inputAt(o, 2, 0));
    EXPECT_FALSE(inputAt(o, 0, 0));
    EXPECT_EQ(s(o.optionTexts[21].split(QChar(3)).join(u',')), "f2,f1,f2,f3");
    // 0123 becomes 2123, 1234 becomes 3234, and so on through the five groups; the digits of
    // schemes 1 to 3 stay.
    EXPECT_EQ(s(o.optionTexts[32]), "21233234434554566567");
    EXPECT_EQ(s(o.optionTexts[41]), s(QString(53, u'2')));
    // SetUp touches no mark in row 0; the one expected here belongs to the scheme just chosen.
    EXPECT_TRUE(methodAt(o, 0, 2));
    EXPECT_EQ(s(host.log.join(u',')), "autoCalc=0");
    EXPECT_TRUE(common::shownBoxes().isEmpty());
}

TEST_F(Commands, VesselListedNowhereAsksForTheCommonScheme)
{
    host.record[QStringLiteral("罐号")] = QStringLiteral("T9");
    // Answer 2 gives up and answer 1 accepts, so the first command computes nothing and the second
    // runs the common scheme as number 1.
    common::scriptAnswers({ScriptedAnswer{2, {}}, ScriptedAnswer{1, {}}});
    commands().detailCalc(-1);
    EXPECT_TRUE(computed.isEmpty());
    commands().detailCalc(-1);
    EXPECT_EQ(s(computed.join(u';')), "常用方案,1");
    ASSERT_EQ(common::shownBoxes().size(), 2);
    const common::ShownBox& box = common::shownBoxes()[0];
    EXPECT_EQ(s(box.text), "没找到设备“T9”的预设计算方案。\n确定使用“常用”计算方案吗？");
    EXPECT_EQ(s(box.title), "自动计算");
    EXPECT_EQ(box.style, 65);
    EXPECT_EQ(s(box.captions.value(0)), "常用方案");
}

// A tank record needs a readable 罐号 even when the scheme is named outright, while a vehicle record
// passes with a Null 车船号.
TEST_F(Commands, VesselCheck)
{
    host.record.erase(QStringLiteral("罐号"));
    commands().detailCalc(1);
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(s(common::shownBoxes()[0].text), "无法获取计量容器（设备）！请输入罐号。");
    EXPECT_EQ(common::shownBoxes()[0].style, 16);
    // A vehicle record may have no 车船号.
    host.table = -4;
    host.name = QStringLiteral("车船明细");
    host.record[QStringLiteral("车船号")] = QVariant();
    commands().detailCalc(1);
    EXPECT_EQ(s(computed.join(u';')), "常用方案,1");
}

// An empty opt stops the current scheme with a hint. Null and empty text both turn into an empty
// string, so the command has to tell them apart before converting.
TEST_F(Commands, CurrentSchemeNeedsAStoredOne)
{
    host.record[QStringLiteral("opt")] = QString();
    commands().detailCalc(0);
    EXPECT_TRUE(computed.isEmpty());
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(s(common::shownBoxes()[0].text), "当前计算方案为空。\n对于新建记录，建议使用“自动计算”，或尝试其它计算方案。");
    EXPECT_EQ(s(common::shownBoxes()[0].title), "当前方案");
    host.record[QStringLiteral("opt")] = QVariant();   // Null goes on
    commands().detailCalc(0);
    commands().detailCalc(1);
    // A spare scheme's name is cut at its "(".
    commands().detailCalc(3);
    // Scheme 3 carries the caption 冬(季)(&2). The cut is made at the first bracket, which leaves 冬
    // and not 冬(季), the name stored in the options.
    EXPECT_EQ(s(computed.join(u';')), "当前方案,0;常用方案,1;冬,3");
}

// The mark in method row 21 of scheme 0 locks that scheme. Common, spare and file schemes are then
// refused with a message, and the automatic choice turns into a question whether to use the
// current scheme.
TEST_F(Commands, LockedSchemeRefusesOthersAndOffersItself)
{
    host.store.schemeMethods[std::size_t(OptionStore::element(21, 0))] = true;
    // A file of 41 lines is long enough to be accepted, so the refusal below can come from the
    // lock alone; readPaths shows that it even comes before the file is read.
    schemeFile.lines = QStringList(41, QStringLiteral("1"));
    commands().detailCalc(1);
    commands().detailCalc(2);
    commands().detailCalc(5);
    EXPECT_TRUE(computed.isEmpty());
    EXPECT_TRUE(readPaths.isEmpty());
    EXPECT_EQ(s(titles().join(u',')), "计算,计算,计算");
    common::scriptAnswers({ScriptedAnswer{1, {}}});
    commands().detailCalc(-1);
    EXPECT_EQ(s(computed.join(u';')), "当前方案,0");
    // Three refusals were shown before, so the question is the last box.
    const common::ShownBox& box = common::shownBoxes().last();
    EXPECT_EQ(box.style, 49);
    EXPECT_EQ(s(box.captions.value(0)), "当前方案");
}

// The refusal needs both conditions, a locked entry bar and the focus in it, which is origin -2.
// No document is prepared in this fixture, so summaryCalc must also stop before it opens one.
TEST_F(Commands, EntryBarLockWithItsFocus)
{
    host.locked = true;
    host.origin = -2;
    commands().detailCalc(1);
    EXPECT_EQ(commands().summaryCalc(0, 0), Flow::stop);
    EXPECT_TRUE(computed.isEmpty());
    ASSERT_EQ(common::shownBoxes().size(), 2);
    EXPECT_EQ(s(common::shownBoxes()[0].text), "录入栏被锁定且录入栏有焦点时不能使用计算！\n请让文档成为焦点再使用计算");
    EXPECT_EQ(s(common::shownBoxes()[1].text), "录入栏被锁定且录入栏有焦点时不能使用计算！\n请先选择一条记录再使用计算");
    host.origin = 1;   // typing goes to the grid: allowed
    commands().detailCalc(1);
    EXPECT_EQ(computed.size(), 1);
}

// The lines of a scheme file: 1, 2 unused; 3-24 method rows 1-22; 25-38 input
// rows 0-13; 39 the functions; 40 the five digits; 41 the decimals.
TEST_F(Commands, SchemeFileBecomesSchemeZero)
{
    // These lines and the loops below add up to 2 + 22 + 14 + 3 = 41, the shortest file that is
    // accepted.
    QStringList lines = {QStringLiteral("备注"), QStringLiteral("")};
    // Odd rows say True, even rows 0, and row 22 is empty, which covers both ways of writing a
    // mark and the missing one.
    for (int row = 1; row <= 22; ++row)
        lines << (row == 22 ? QString() : row % 2 ? QStringLiteral("True") : QStringLiteral("0"));
    // Row 5 uses the form with number signs, which has to be read as true as well.
    for (int row = 0; row <= 13; ++row)
        lines << (row == 5 ? QStringLiteral("#TRUE#") : QStringLiteral("False"));
    lines << QStringLiteral("fx") << QStringLiteral("98765") << QString(53, u'7');
    // Set beforehand so that the empty line can be seen to leave it; reading empty text as False
    // would clear the mark.
    host.store.schemeMethods[std::size_t(OptionStore::element(22, 0))] = true;
    schemeFile.lines = lines;
    commands().detailCalc(5);
    // The name is the part of the caption after the full-width colon. The number is 0 because the
    // file's settings were loaded into scheme 0 before the computation.
    EXPECT_EQ(s(computed.join(u';')), "轻油,0");
    EXPECT_EQ(s(readPaths.join(u';')), s(dir.filePath(QStringLiteral("轻油.cp"))));
    const OptionStore& o = host.store;
    EXPECT_TRUE(methodAt(o, 1, 0));
    EXPECT_FALSE(methodAt(o, 2, 0));
    EXPECT_TRUE(methodAt(o, 21, 0));
    EXPECT_TRUE(methodAt(o, 22, 0));   // the empty line 24 leaves row 22
    EXPECT_TRUE(inputAt(o, 5, 0));
    EXPECT_FALSE(inputAt(o, 0, 0));
    EXPECT_EQ(s(o.optionTexts[21].split(QChar(3)).join(u',')), "fx,f1,f2,f3");
    // The five digits 98765 go to the first place of the five groups: 0123 becomes 9123, 1234
    // becomes 8234, and the last, 4567, becomes 5567.
    EXPECT_EQ(s(o.optionTexts[32]), "91238234734564565567");
    EXPECT_EQ(s(o.optionTexts[41]), s(QString(53, u'7')));
}

// Forty lines are one too few. Both failures must be noticed before anything is written, since a
// half-filled scheme 0 would be used by the next computation.
TEST_F(Commands, ShortOrUnreadableSchemeFileLeavesSchemeZero)
{
    const OptionStore before = host.store;
    schemeFile.lines = QStringList(40, QStringLiteral("1"));
    commands().detailCalc(5);
    // No lines but a fault text: the message box repeats that text as it is.
    schemeFile = {{}, QStringLiteral("无法打开")};
    commands().detailCalc(5);
    EXPECT_TRUE(computed.isEmpty());
    EXPECT_EQ(host.store.schemeMethods, before.schemeMethods);
    EXPECT_EQ(host.store.optionTexts, before.optionTexts);
    ASSERT_EQ(common::shownBoxes().size(), 2);
    EXPECT_TRUE(common::shownBoxes()[0].text.contains(QStringLiteral("轻油.cp")));
    EXPECT_EQ(s(common::shownBoxes()[1].text), "无法打开");
}

// ---- the summary around sumBatch -------------------------------------------------

class SummaryCommand : public Commands {
protected:
    // The template is unpacked to the work path first, then opened and given one batch with one
    // tank record. The test's own connection writes the input and later reads what the command
    // left in the same file.
    void SetUp() override
    {
        Commands::SetUp();
        host.work = dir.filePath(QStringLiteral("1.tmp"));
        ASSERT_TRUE(db::extractContainer(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/rcdf.modl"), host.work));
        ASSERT_TRUE(conn.open(host.work));
        ASSERT_TRUE(conn.execute(QStringLiteral("insert into 汇总 (汇总号, ★) values (?, '新')"), {host.batch}));
        ASSERT_TRUE(conn.execute(QStringLiteral("insert into 罐明细 (明细号, 罐号, 首／末, 毛油量_t, 净油量_t, 毛桶, 净桶) "
                                                "values (?, 'T1', '盘点', '2', '1', '14', '7')"),
                                 {host.batch + QStringLiteral("-0001")}));
        // Table 0 is the summary table, and the record under the cursor carries the main batch
        // number, so the summary starts without switching batches.
        host.table = 0;
        host.name = QStringLiteral("汇总");
        host.record = {{QStringLiteral("汇总号"), host.batch}};
        host.store.optionTexts[16] = QStringLiteral("00");
        // Batch numbers are each followed by a blank, the last one too; taking the middle one out
        // leaves "B1 B2 ".
        host.unsummarised = QStringLiteral("B1 ") + host.batch + QStringLiteral(" B2 ");
    }
    QVariant summaryValue(const QString& column)
    {
        // The column name is built into the statement because a bound parameter can stand for a
        // value only; the batch number is bound.
        return *conn.scalar(QStringLiteral("select ") + column + QStringLiteral(" from 汇总 where 汇总号 = ?"), {host.batch});
    }
    db::Connection conn;
};

// With "00" in option text 16 no total is written, so ★ and 罐个数 keep their values. The steps
// around the summary still run: marking, requerying, reporting and removing the batch from the
// unsummarised list.
TEST_F(SummaryCommand, F5WithNoChoiceStillReportsTheBatchSummarised)
{
    commands().autoCalc();
    EXPECT_EQ(s(summaryValue(QStringLiteral("★")).toString()), "新");
    EXPECT_TRUE(summaryValue(QStringLiteral("罐个数")).isNull());
    EXPECT_EQ(s(host.log.join(u',')), "autoCalc=0,panel1=,wait=汇总计算完毕，记录集更新...,markEdited,requery,"
                                      "panel4=罐、管线、流量计、车船汇总计算完毕。,refreshListing");
    EXPECT_EQ(s(host.unsummarised), "B1 B2 ");
    ASSERT_EQ(common::shownBoxes().size(), 1);
    // The second line is kept for the hint and stays empty here, hence the line break at the end.
    EXPECT_EQ(s(common::shownBoxes()[0].text), "200801010800001 汇总完毕。\n");
    EXPECT_EQ(s(common::shownBoxes()[0].title), "汇总求和");
    EXPECT_EQ(common::shownBoxes()[0].style, 64);
}

TEST_F(SummaryCommand, StockBatchHintOnTheSecondLine)
{
    // 动向:存 in the status text brings the hint and lets the 盘点 record count: one tank with 2 tonnes
    // gross.
    host.status = QStringLiteral(" 主线 动向:存 品名:柴油");
    host.store.optionTexts[16] = QStringLiteral("21");
    // With one decimal set throughout, the sum of 2 is stored as 2.0.
    host.store.optionTexts[41] = QString(53, u'1');
    commands().autoCalc();
    EXPECT_EQ(s(summaryValue(QStringLiteral("罐个数")).toString()), "1");
    EXPECT_EQ(s(summaryValue(QStringLiteral("合计毛量_t")).toString()), "2.0");
    EXPECT_EQ(s(common::shownBoxes().value(0).text),
              "200801010800001 汇总完毕。\n算法提示：因为动向=存，所以汇总时将对各设备的“盘点”量求和。");
}

TEST_F(SummaryCommand, SelectionChecks)
{
    host.selected = 1;
    EXPECT_EQ(commands().summaryCalc(0, 0), Flow::stop);
    // The selection is taken back, otherwise it could stop the command again and the range would
    // not be tested.
    host.selected = -1;
    host.firstRow = 3;
    host.lastRow = 3;   // a range in one row: no message
    EXPECT_EQ(commands().summaryCalc(0, 0), Flow::stop);
    host.lastRow = 5;
    EXPECT_EQ(commands().summaryCalc(0, 0), Flow::stop);
    // Three stops but two boxes, because the one-row range ends silently.
    EXPECT_EQ(s(titles().join(u',')), "汇总求和,汇总求和");
    EXPECT_EQ(s(common::shownBoxes()[0].text), "每次只能计算一条记录！");
    EXPECT_TRUE(summaryValue(QStringLiteral("罐个数")).isNull());
    EXPECT_FALSE(host.log.contains(QStringLiteral("markEdited")));
}

TEST_F(SummaryCommand, AnotherRecordUnderTheCursorBecomesTheBatchFirst)
{
    host.record[QStringLiteral("汇总号")] = QStringLiteral("200801010800009");
    (void)commands().summaryCalc(-1, -1);   // only the order of the steps matters here
    // The host reports the table as shown but does not change its batch, so just the first three
    // steps are compared.
    EXPECT_EQ(s(host.log.mid(0, 3).join(u',')), "panel1=,clearBatchSummary,showSummaryTable");
}

// Called from the computation of a detail record, the summary writes and marks but shows no box,
// does not requery and leaves the unsummarised list alone. goOn tells the caller to continue.
TEST_F(SummaryCommand, OnADetailTableTheComputationReports)
{
    host.table = 1;
    host.name = QStringLiteral("罐明细");
    EXPECT_EQ(commands().summaryCalc(1, -1), Flow::goOn);
    EXPECT_EQ(s(host.log.join(u',')), "panel1=,wait=汇总计算完毕，记录集更新...,markEdited");
    EXPECT_TRUE(common::shownBoxes().isEmpty());
    EXPECT_EQ(s(host.unsummarised), s(QStringLiteral("B1 ") + host.batch + QStringLiteral(" B2 ")));
}

TEST_F(SummaryCommand, FaultIsReportedAndNothingMarked)
{
    // Host and record agree on a batch that was not inserted, so the command gets past the batch
    // comparison and fails on the missing detail records.
    host.batch = QStringLiteral("209901010000009");
    host.record = {{QStringLiteral("汇总号"), host.batch}};
    EXPECT_EQ(commands().summaryCalc(0, 0), Flow::stop);
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_TRUE(common::shownBoxes()[0].text.startsWith(QStringLiteral("209901010000009明细记录不全，请将各明细表查看一遍。")));
    EXPECT_EQ(common::shownBoxes()[0].style, 64);
    EXPECT_EQ(s(common::shownBoxes()[0].captions.value(0)), "知道了");
    EXPECT_FALSE(host.log.contains(QStringLiteral("markEdited")));
}

} // namespace
