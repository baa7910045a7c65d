// One instruction through the editor's model: a corpus of lines read and
// assembled back, the empty line, the checks of 确定, the field lists and
// format proposals on the template, and the cell and row boxes.
#include "rptcraft/instruction.h"
#include "rptcraft/scripteditor/reportscript.h"

#include "platform/db/recordset.h"
#include "platform/db/recordtables.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "qtprint.h"
#include "qtstream.h"

using namespace rptcraft;

namespace {

// Together with the braces this character forms the separator between two fields, }BEL{. A brace
// or a BEL alone is not what the tests below treat as a separator.
const QChar BEL(7);

// An empty field still yields its own pair of braces, so positions never shift: mark " " with
// fields "a", "", "b" gives " {a}", BEL, "{}", BEL, "{b}".
QString line(const QString& mark, const QStringList& f)
{
    return mark + "{" + f.join("}" + QString(BEL) + "{") + "}";
}

// The form does not carry the mark, so it is taken from the first character and handed to
// assembleInstruction separately. A text of two characters or fewer gets a space as its mark.
QString roundTrip(const QString& text)
{
    const QChar mark = text.size() > 2 ? text.at(0) : QChar(u' ');
    return assembleInstruction(mark, formFromFields(reportscript::editFields(text)));
}

} // namespace

TEST(InstructionLines, CorpusComesBackUnchanged)
{
    // Each line must already be in normal form, since the comparison is exact: a spelling that the
    // assembler rewrites belongs in ListedNormalisations instead.
    const QStringList corpus = {
        line(" ", {"Sheet1", "B12", "罐明细", "液位_m", "*", "无源处理：清空_忽略继续", "0.000",
                   "明细号 ≈ $主线批次$ 并且 ★ 非 ≈ '%作废%'", "无运算", "0,0", "", "批注：液位", "注释：罐的液位"}),
        line("a", {"报表", "C5", "汇总", "货主", "#", "无源处理：保留_重试沿用", "全部", "1 = 1", "目标+源", "2,-1",
                   "#-1_-1_红()_0", "批注：", "注释："}),
        line("1", {"第一页", "AA3", "管线明细", "管线名", "1,0,3-6,/2", "无源处理：待命_取消任务", "",
                   "管线名 = '@A@' 排序：时间 降序", "ROUND(源,3)", "0,1", "$yyyy-mm-dd", "批注：x", "注释：y"}),
        line(" ", {"S", "D4", "(插入字)", "(页码)", "", "_", "第0页", "", "无运算", "0,0", "@A1", "批注：", "注释："}),
        line(" ", {"S", "D4", "(插入字)", "(函数)", "", "_", "", "left(\"@a@\",3)", "无运算", "0,0", "$0,0", "批注：",
                   "注释：说明"}),
        line(" ", {"S", "E1", "车船明细", "船名", "#2++1", "无源处理：清空_询问用户", "", "船名 <> ''", "无运算", "0,0",
                   "#3_-2_蓝-_-1", "批注：", "注释："}),
    };
    for (const QString& l : corpus)
        EXPECT_EQ(roundTrip(l), l) << l;
}

TEST(InstructionLines, ListedNormalisations)
{
    // Builds a valid thirteen-field line and then overwrites field i, counted from 0, so each case
    // differs from a good line in one place. The overwrite comes last and therefore wins over the
    // table and filter arguments when i is 2 or 7.
    auto with = [](int i, const QString& v, const QString& table = "罐明细", const QString& filter = "a = 1") {
        QStringList f = {"S", "A1", table, "罐号", "*", "无源处理：清空_忽略继续", "", filter, "无运算", "0,0", "",
                         "批注：", "注释："};
        f[i] = v;
        return line(" ", f);
    };
    struct Case { QString in, out; };
    // The input need not survive, but its normal form is fixed: a third offset is dropped ("1,2,3"
    // gives "1,2"), runs of spaces shrink to one, and cell letters become capitals.
    const Case cases[] = {
        {with(4, "+"), with(4, "#")}, {with(4, "1++"), with(4, "#")}, {with(4, "1++0"), with(4, "#")},
        {with(4, "!"), with(4, "#")},
        {with(9, "1,2,3"), with(9, "1,2")},
        {with(7, "a  =  1"), with(7, "a = 1")},
        {with(0, "S  x"), with(0, "S x")},
        {with(7, ""), with(7, defaultInstructionFilter())},
        {with(1, "b12"), with(1, "B12")},
        // Unknown handling words leave the design state: 清空, 忽略继续.
        {with(5, "无源处理：什么_终止打印"), with(5, "无源处理：清空_忽略继续")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundTrip(c.in), c.out) << c.in;
}

TEST(InstructionLines, EmptyLineGivesTheDefaultInstruction)
{
    const InstructionForm form = formFromFields(reportscript::editFields(""));
    EXPECT_EQ(form.filter, defaultInstructionFilter());
    EXPECT_EQ(form.operation, "无运算");
    EXPECT_EQ(form.colOffset, "0");
    EXPECT_FALSE(fieldNeedsConfirmation(form, {}));
    EXPECT_FALSE(filterNeedsConfirmation(form));
    // The form holds the default filter, yet the assembled line leaves that field empty. This
    // differs from the case with(7, "") above, where a table and field are named and the default
    // is written out.
    EXPECT_EQ(assembleInstruction(u' ', form),
              line(" ", {"", "", "", "", "*", "无源处理：清空_忽略继续", "", "", "无运算", "0,0", "", "批注：", "注释："}));
}

// One form is changed step by step, so each check depends on the values left by the earlier ones
// and the order of the blocks matters.
TEST(InstructionLines, ChecksOfConfirm)
{
    InstructionForm f;
    f.table = "罐明细";
    f.field = "液位";
    f.filter = "1 = 1";
    EXPECT_TRUE(fieldNeedsConfirmation(f, {"液位_m"}));
    f.filter = "液位 > 1";
    EXPECT_FALSE(fieldNeedsConfirmation(f, {"液位_m"}));
    for (const QString filter : {"", " 1 = 1 ", "1=1"}) {
        f.filter = filter;
        EXPECT_TRUE(filterNeedsConfirmation(f)) << filter;
    }
    // The loop above leaves the filter at "1=1". With that same filter (函数) needs confirmation and
    // (页码) does not.
    f.field = "(函数)";
    EXPECT_TRUE(filterNeedsConfirmation(f));
    f.field = "(页码)";
    EXPECT_FALSE(filterNeedsConfirmation(f));

    f.field = "a}" + QString(BEL) + "{b";
    EXPECT_TRUE(holdsFieldSeparator(f));
    // The field is reset first so that only the comment can trigger the second separator check.
    f.field = "ab";
    f.comment = "x}" + QString(BEL) + "{y";
    EXPECT_TRUE(holdsFieldSeparator(f));

    const QString c = QString(BEL) + "{批注：液位}";
    const QStringList lines = {" {a}" + c, "'{v}" + c, " {b}" + c, reportscript::endLine(), " {c}" + c};
    // The index passed in counts from 0 and names the line left out of the search, while the
    // results count from 1. Excluding index 0 leaves index 2, reported as 3; the line marked ' and
    // the one after endLine() do not count.
    EXPECT_EQ(duplicateNoteLines(lines, 0, "液位"), (QList<int>{3}));
    EXPECT_EQ(duplicateNoteLines(lines, 1, "液位"), (QList<int>{1, 3}));
    EXPECT_TRUE(duplicateNoteLines(lines, 0, "").isEmpty());

    const QStringList marks = {"A{x}", " {y}", " {z}"};
    // A macro counts as defined when a line bears its letter as mark: A is found on the first
    // line, whereas B is on none and comes back as the result.
    EXPECT_FALSE(undefinedMacro(marks, 2, "a = '@A@'").has_value());
    EXPECT_EQ(undefinedMacro(marks, 2, "a = '@B@'"), QChar(u'B'));
    EXPECT_FALSE(undefinedMacro(marks, 2, "a = 1").has_value());
}

TEST(InstructionSources, FieldListsOnTheTemplate)
{
    // Declared before the connection, so it is destroyed after it and the database is closed
    // before its folder is removed.
    QTemporaryDir dir;
    db::Connection templ;
    ASSERT_TRUE(templ.open(dir.filePath("t.db"), db::Connection::Mode::Create));
    ASSERT_TRUE(db::createRecordTables(templ));
    // The condition 1=2 returns no rows but still gives the column names. EXPECT is used because
    // ASSERT cannot stand in a lambda that returns a value.
    auto columns = [&](const QString& t) {
        db::Recordset rs;
        EXPECT_TRUE(rs.open(templ, "select * from " + t + " where 1=2"));
        return rs.fieldNames();
    };
    const QStringList tail = {"(源记录总数)", "(源记录行号)"};
    EXPECT_EQ(fieldList("汇总", "", templ), columns("汇总") + tail);
    for (const char* name : {"罐明细", "管线明细", "流量计明细", "车船明细"}) {
        const QString t = QString::fromUtf8(name);
        const QStringList cols = columns(t);
        // Guards the cut in the next expectation, which drops the last two columns by position and
        // not by name.
        EXPECT_EQ(cols.mid(cols.size() - 2), (QStringList{"io", "opt"}));
        EXPECT_EQ(fieldList(t, "a = 1", templ), cols.mid(0, cols.size() - 2) + tail) << t;
    }
    EXPECT_EQ(fieldList("(插入字)", "", templ), pseudoFields());
    // An unknown table still gives eight entries: the two record pseudo-fields and six empty
    // strings as padding.
    EXPECT_EQ(fieldList("没有", "", templ), tail + QStringList(6, QString()));

    struct Case { QString filter; QStringList names; };
    // A filter that is itself a select supplies the names from its own result columns, in place of
    // the table's. io and opt are left out here too, so selecting only opt leaves no names.
    const Case cases[] = {
        {"select 罐号, 液位_m as 高 from 罐明细", {"罐号", "高"}},
        {"SELECT 罐号, 液位_m AS 高 from 罐明细 where 明细号 like $主线批次$", {"Expr1000", "高"}},
        {"select 罐号, io, opt from 罐明细", {"罐号"}},
        {"select opt from 罐明细", {}},
        {"select * into x from 罐明细", {"Expr1000"}},   // refused on the read-only copy
    };
    for (const Case& c : cases) {
        QStringList want = c.names + tail;
        // Short lists are padded to eight: two names plus the two of the tail are followed by four
        // empty strings.
        while (want.size() < 8)
            want << QString();
        EXPECT_EQ(fieldList("罐明细", c.filter, templ), want) << c.filter;
    }
    // The select into case must leave the template itself untouched, so no table x may exist
    // afterwards.
    EXPECT_FALSE(templ.table("x").has_value());
}

TEST(InstructionSources, FormatProposals)
{
    struct Case { QString field; QStringList proposals; };
    const Case cases[] = {
        {"油温_℃", {"0", "0.000", "0,0", "0,0.000", "平均", "第1点", "第2点", "第3点", "第4点", "第5点", "全部"}},
        {"液位_m", {"0", "0.000", "0,0", "0,0.000", "实高", "下尺", "浸尺", "全部"}},
        {"明水高_m", {"0", "0.000", "0,0", "0,0.000", "第1层", "第2层", "第3层", "全部"}},
        {"明细号", {"批次", "记录号", "全部"}},
        {"首次时间", {"年", "月", "日", "时", "分", "星期", "季度", "全部"}},
        {"(打印时间)", {"yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss"}},
        {"(页码)", {"第0页", "0"}},
        {"(总页数)", {"共0页", "0"}},
        {"(序号)", {}}, {"(源记录行号)", {}},
        {"备注", {"全部"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatProposals(c.field), c.proposals) << c.field;
    // A format with a description shows itself, two spaces and the description; one without shows
    // just its own text.
    EXPECT_EQ(formatTooltip("0,0"), "0,0  使用千位分隔符、保留整数");
    EXPECT_EQ(formatTooltip("全部"), "全部");
}

TEST(InstructionBoxes, CellAndRowNumbers)
{
    struct Case { QString in, out; };
    // Input is row, then column, and the column turns into letters: in "12,28", 28 = 26 + 2 gives
    // AB, hence AB12. The last column converted is 702 = 26 * 26 + 26, ZZ. Column 0, 703 and
    // above, a number too large for a double, and text without a comma come back unchanged.
    const Case cells[] = {{"5,3", "C5"}, {"12,28", "AB12"}, {"1,1", "A1"}, {"1,26", "Z1"}, {"1,27", "AA1"},
                          {"1,52", "AZ1"}, {"1,53", "BA1"}, {"1,256", "IV1"}, {"1,702", "ZZ1"}, {"1,2.5", "B1"},
                          {"C5", "C5"}, {"5", "5"}, {"1,703", "1,703"}, {"1,0", "1,0"}, {"1,99999", "1,99999"},
                          {"1,1E999", "1,1E999"}};
    for (const Case& c : cells)
        EXPECT_EQ(normaliseCellBox(c.in), c.out) << c.in;
    // The full-width comma becomes a plain one and the spaces go, also those around the hyphen of
    // a range.
    EXPECT_EQ(normaliseRowNumbers("1, 2，3 - 6"), "1,2,3-6");
}
