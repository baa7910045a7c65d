// Reading report scripts as the output reads them, and the filter language.
#include "reportworld.h"

#include "rptcraft/scripteditor/filtertosql.h"
#include "velk6/reports/parsedscript.h"

using namespace reports;
using reportscript::filterToSql;

namespace {

const QString kBatch = QStringLiteral("200701010000001");

struct Read {
    ScriptReadResult result;
    ParsedScript script;
};

// Every call overwrites r.rdsl and reads into a fresh ParsedScript, so no macro carries over
// between calls. The list 'a','b' plays the part of the selected record numbers.
Read readLines(ReportWorld& w, const QStringList& lines, const QString& publicMacros = {})
{
    w.writeScript(QStringLiteral("r"), lines);
    Read r;
    r.result = readReportScript({w.folder, QStringLiteral("r"), publicMacros, kBatch, QStringLiteral("'a','b'")}, r.script);
    return r;
}

Ins tankIns(const QString& filter, const QString& field = QStringLiteral("罐号"))
{
    Ins i;
    i.cell = QStringLiteral("A1");
    i.source = QStringLiteral("罐明细");
    i.field = field;
    i.range = QStringLiteral("*");
    i.filter = filter;
    return i;
}

} // namespace

TEST(FilterToSql, Replacements)
{
    // Operators are replaced as text, without a grammar check: a doubled 并且 becomes "and and", and
    // ≈ becomes like with no blank added. Runs of blanks shrink to one. The batch macros expand to
    // a quoted pattern, so ≈$当前汇总号$ gives like'200701010000001%', and $选定记录号$ gets its brackets
    // added. The sign ∈ and unknown macros such as $别的$ pass through unchanged.
    const struct {
        QString filter, sql;
    } cases[] = {
        {"罐号≠'1' 并且 品名≈'%油%'", "罐号<>'1' and 品名like'%油%'"},
        {"a   b", "a b"},
        {"明细号≈$当前汇总号$ 或者 明细号≈$输出批次$", "明细号like'200701010000001%' or 明细号like'200701010000001%'"},
        {"汇总号≈$主线批号$ 并且 非 x≥1", "汇总号like'200701010000001%' and not x>=1"},
        {"汇总号 非 in $选定记录号$", "汇总号 not in ('a','b')"},
        {"x≤2 排序：罐号，时间 降序", "x<=2 order by 罐号,时间 DESC"},
        {"罐号∈('1') 并且 $别的$", "罐号∈('1') and $别的$"},
        {"x 并且  并且 y", "x and and y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filterToSql(c.filter, kBatch, QStringLiteral("'a','b'")), c.sql) << c.filter.toStdString();
    // A batch with an apostrophe stays one SQL text; a batch that holds a macro ends.
    EXPECT_EQ(filterToSql(QStringLiteral("x≈$主线批次$"), QStringLiteral("a'b"), {}), QStringLiteral("xlike'a''b%'"));
    // Here the inserted batch contains the very macro being replaced. The point is that the call
    // returns at all, so the exact text is left open.
    EXPECT_FALSE(filterToSql(QStringLiteral("$主线批次$"), QStringLiteral("$主线批次$"), {}).isEmpty());
}

TEST(ScriptReading, TypesGroupsAndDirectives)
{
    ReportWorld w;
    const QString ins = tankIns({}).line();
    {
        // Directives and blank lines add no row, and a script without any target is not an error.
        const Read r = readLines(w, {reportscript::directiveLine(QStringLiteral("说明"), QStringLiteral("x")),
                                     reportscript::reportTypeLine(false, 0), QString(), QStringLiteral("   ")});
        EXPECT_EQ(r.result.rows, 0);
        EXPECT_FALSE(r.result.failed);
    }
    {
        const Read r = readLines(w, {reportscript::reportTypeLine(true, 3), ins});
        EXPECT_TRUE(r.script.isLedger);
        EXPECT_EQ(r.script.rowSpacing, 3);
    }
    {
        const Read r = readLines(w, {reportscript::reportTypeLine(false, 0), ins});
        EXPECT_FALSE(r.script.isLedger);
        EXPECT_EQ(r.script.rowSpacing, 0);
        // Without a report type line the script counts as an ordinary report, not a ledger.
        EXPECT_EQ(readLines(w, {ins}).script.isLedger, false);
    }
    {
        // A group end first: an empty first group; two in a row: an empty one between.
        const Read r = readLines(w, {reportscript::groupEndLine(), ins, reportscript::groupEndLine(),
                                     reportscript::groupEndLine(), ins});
        // The bounds are pairs of first and last row, counted from 1. The opening group end closes
        // 1,0, the first target forms 1,1, the second of the two ends closes 2,1 and the end of
        // the script closes 2,2. An empty group thus has a last row one below its first.
        EXPECT_EQ(r.script.groupBounds, (std::vector<int> {1, 0, 1, 1, 2, 1, 2, 2}));
    }
    {
        const Read r = readLines(w, {reportscript::pauseLine(), ins,
                                     reportscript::directiveLine(QStringLiteral("条件"), QStringLiteral("x≠1 】y")),
                                     reportscript::pauseLine(), reportscript::endLine(), ins, ins});
        // Four rows out of six possible, as the end line stops the reading before the last two
        // targets. ASSERT keeps the indexing below within the rows.
        ASSERT_EQ(r.result.rows, 4);
        const QString empty = QStringLiteral("{}") + QChar(7);
        // A leading pause takes up a row of its own: Chr(2) as the mark and an empty field, braces
        // and Chr(7) included, in each of the twelve columns.
        EXPECT_EQ(r.script.rows[1][0], QString(QChar(2)));
        for (int c = 1; c <= 12; ++c)
            EXPECT_EQ(r.script.rows[1][c], empty);
        EXPECT_EQ(r.script.rows[3][0], QString(QChar(1)));
        EXPECT_EQ(r.script.rows[3][3], QStringLiteral("(插入字)"));
        EXPECT_EQ(r.script.rows[3][4], QStringLiteral("(条件)"));
        // A condition keeps its ≠, as it is not turned into SQL, while the closing bracket 】 typed
        // inside it is gone.
        EXPECT_EQ(r.script.rows[3][8], QStringLiteral("x≠1 y"));
        EXPECT_EQ(r.script.rows[4][3], QStringLiteral("{(插入字)}") + QChar(7));
        // Index 0 is unused, so the true at index 2 belongs to the tank row; neither the pauses
        // nor the condition starts a query.
        EXPECT_EQ(r.script.newQuery, (std::vector<bool> {false, false, true, false, false}));
    }
}

TEST(ScriptReading, FiltersBecomeSql)
{
    ReportWorld w;
    Ins text;
    text.source = QStringLiteral("(插入字)");
    text.field = QStringLiteral("(文本)");
    text.filter = QStringLiteral("甲，乙  丙");
    Ins emptyText = text;
    emptyText.filter.clear();
    Ins function = emptyText;
    function.field = QStringLiteral("(函数)");
    const Read r = readLines(w, {tankIns(QStringLiteral("罐号≠'1' 并且 品名≈'%油%'")).line(), tankIns({}).line(),
                                 tankIns(QStringLiteral("select * from 汇总")).line(),
                                 tankIns(QStringLiteral("SELECT") + QChar(10) + QStringLiteral("x")).line(),
                                 text.line(), emptyText.line(), function.line(), tankIns({}).line()});
    ASSERT_EQ(r.result.rows, 8);
    // A bare condition is wrapped into a select on the row's own source, and an empty one becomes
    // 1 = 1 so that the where clause stays valid.
    EXPECT_EQ(r.script.rows[1][8], QStringLiteral("select * from 罐明细 where 罐号<>'1' and 品名like'%油%'"));
    EXPECT_EQ(r.script.rows[2][8], QStringLiteral("select * from 罐明细 where 1 = 1"));
    // A filter that is already a select statement is kept, even though it names another table than
    // the row's source.
    EXPECT_EQ(r.script.rows[3][8], QStringLiteral("select * from 汇总"));
    // SELECT in capitals followed by a line feed is not taken as a statement and gets wrapped like
    // a condition; the line feed survives.
    EXPECT_EQ(r.script.rows[4][8], QStringLiteral("select * from 罐明细 where SELECT") + QChar(10) + QStringLiteral("x"));
    // Inserted text is no query, yet the replacements still run over it: the full-width comma
    // becomes a plain one and two blanks become one.
    EXPECT_EQ(r.script.rows[5][8], QStringLiteral("甲,乙 丙"));
    EXPECT_EQ(r.script.rows[6][8], QString());
    // An empty filter on a function row turns into 1 = 1, whereas on the text row above it stays
    // empty.
    EXPECT_EQ(r.script.rows[7][8], QStringLiteral("1 = 1"));
    // The second plain row repeats row 2's text, but rows 3 to 4 came between.
    EXPECT_EQ(r.script.newQuery, (std::vector<bool> {false, true, true, true, true, false, false, false, true}));
    // The columns of a row differ from the order in the line. There the operation precedes the
    // offset; here the offset "0,0" is split at its comma, with a 0 in column 9, and the operation
    // stands in column 11.
    EXPECT_EQ(r.script.rows[1][9], QStringLiteral("0"));
    EXPECT_EQ(r.script.rows[1][11], QStringLiteral("无运算"));
}

TEST(ScriptReading, MacroNamesAndWarnings)
{
    ReportWorld w;
    auto marked = [](const QString& mark) {
        Ins i = tankIns({});
        i.mark = mark;
        return i.line();
    };
    // A and a are each defined twice, to show which repeats are reported.
    const QStringList lines {marked("A"), marked("a"), marked("中"), marked("1"), marked("A"), marked("a"), marked("x")};
    {
        Read r = readLines(w, lines);
        // Without a list from the task, the capital letter is the public macro and the other marks
        // are private. Only the repeated public A gives a warning; the repeated a gives none.
        EXPECT_EQ(r.script.publicMacroNames, QStringLiteral("A"));
        EXPECT_EQ(r.script.privateMacroNames, QStringLiteral("a中1x"));
        EXPECT_EQ(r.script.macroWarnings, QStringLiteral("\n提示：宏A被多次定义。"));
        // The value lists are one longer than the names, since index 0 is unused: four private
        // names give five values.
        EXPECT_EQ(r.script.privateMacroValues.size(), 5);
        EXPECT_EQ(r.script.publicMacroValues.size(), 2);
        // Read again in the same task: A is met again; its value survives.
        r.script.publicMacroValues[1] = QStringLiteral("v");
        w.writeScript(QStringLiteral("r"), {marked("A")});
        // Reading into the same ParsedScript models the next report of a task. Public names and
        // values stay, private ones are dropped, and the warnings start afresh, so the text holds
        // one line and not two.
        readReportScript({w.folder, QStringLiteral("r"), {}, kBatch, {}}, r.script);
        EXPECT_EQ(r.script.macroWarnings, QStringLiteral("\n提示：宏A被多次定义。"));
        EXPECT_EQ(r.script.publicMacroValues.value(1), QStringLiteral("v"));
        EXPECT_TRUE(r.script.privateMacroNames.isEmpty());
    }
    {
        const Read r = readLines(w, lines, QStringLiteral("xy"));
        // With a list from the task, only the marks in it are public. A becomes private and its
        // repeat goes unreported; y is listed but no row defines it, so it does not appear.
        EXPECT_EQ(r.script.publicMacroNames, QStringLiteral("x"));
        EXPECT_EQ(r.script.privateMacroNames, QStringLiteral("Aa中1"));
        EXPECT_TRUE(r.script.macroWarnings.isEmpty());
    }
}

TEST(ScriptReading, DesignErrorsNameTheRow)
{
    ReportWorld w;
    const QString ins = tankIns({}).line();
    Ins noComma = tankIns({});
    noComma.offset = QStringLiteral("3");
    const struct {
        // The number in the message counts targets, not lines: the faulty type line in the third
        // case is the script's second line but follows one target, so it is reported as 1.
        QStringList lines;
        QString tail;
    } cases[] = {
        {{ins, QStringLiteral(" {Sheet1}") + QChar(7) + QStringLiteral("{A1}")}, "第2个目标的设计发现错误：只有2个字段，至少应有11个。"},
        {{ins, ins, noComma.line()}, "第3个目标的设计发现错误：位移“3”中缺少逗号。"},
        {{ins, QStringLiteral(" 【设置：类型=流水账;行距=三;】")}, "第1个目标的设计发现错误：报表类型的行距“三”不是数字。"},
    };
    for (const auto& c : cases) {
        const Read r = readLines(w, c.lines);
        EXPECT_TRUE(r.result.failed);
        // A failure reports no rows at all, even if good targets came before the faulty one.
        EXPECT_EQ(r.result.rows, 0);
        EXPECT_EQ(r.result.message, QStringLiteral("无法打开以下报表：\n") + w.folder + QStringLiteral("/r.rdsl\n\n") + c.tail);
    }
    ParsedScript s;
    const ScriptReadResult missing = readReportScript({w.folder, QStringLiteral("无"), {}, kBatch, {}}, s);
    EXPECT_TRUE(missing.failed);
    // A script that cannot be opened fails before the first target, hence number 0. Only the start
    // of the message is compared.
    EXPECT_TRUE(missing.message.startsWith(QStringLiteral("无法打开以下报表：\n") + w.folder + QStringLiteral("/无.rdsl\n\n第0个目标的设计发现错误：")));
}
