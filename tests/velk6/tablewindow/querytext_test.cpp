// The filter language and the query texts of a document window's table.
#include "velk6/tablewindow/querytext.h"

#include <gtest/gtest.h>

using namespace tablewindow;

namespace {
// The separators of the stored filter text: code 3 ends a text within an entry, code 2 ends an
// entry, code 1 parts the fields of a group, and code 4 parts the groups.
const QString c1(QChar(1)), c2(QChar(2)), c3(QChar(3)), c4(QChar(4));

// Puts c3 after the last text too, and an empty text still leaves its c3, so the positions of
// field, operator and value hold.
QString entry(const QStringList& texts)
{
    QString e;
    for (const QString& t : texts)
        e += t + c3;
    return e;
}

struct ConditionCase {
    QStringList entry;
    QString sql;
};

class ConditionToSql : public ::testing::TestWithParam<ConditionCase> {};
} // namespace

// Only the SQL is compared here; the messages are collected but not checked.
TEST_P(ConditionToSql, GivesTheCondition)
{
    QStringList messages;
    EXPECT_EQ(conditionToSql(entry(GetParam().entry), &messages), GetParam().sql) << GetParam().entry.join(u'|').toStdString();
}

// An entry reads field, operator, value, then optionally joiner, operator, value, where the second
// condition reuses the field: 品名, 始于, 0#, or, 等于, 汽油 gives two conditions on 品名. The field's name
// picks the delimiter: # where it holds 时间, none after a lower-case val(, and otherwise a single
// quote. A like pattern on a val( field is quoted all the same.
INSTANTIATE_TEST_SUITE_P(
    Words, ConditionToSql,
    ::testing::Values(
        ConditionCase {{"品名", "始于", "0#", " or ", "等于", "汽油"}, "品名 like '0#%' or 品名 = '汽油'"},
        ConditionCase {{"val(液位_m)", "大于", "1.5"}, "val(液位_m) > 1.5"},
        ConditionCase {{"结束时间", "小于", "2008-5-1"}, "结束时间 < #2008-5-1#"},
        ConditionCase {{"品名", "等于", "ab"}, "品名 = 'ab'"}, ConditionCase {{"品名", "不等于", "ab"}, "品名 <> 'ab'"},
        ConditionCase {{"品名", "大于或等于", "ab"}, "品名 >= 'ab'"}, ConditionCase {{"品名", "小于或等于", "ab"}, "品名 <= 'ab'"},
        ConditionCase {{"品名", "非始于", "ab"}, "品名 not like 'ab%'"}, ConditionCase {{"品名", "止于", "ab"}, "品名 like '%ab'"},
        ConditionCase {{"品名", "非止于", "ab"}, "品名 not like '%ab'"}, ConditionCase {{"品名", "包含", "ab"}, "品名 like '%ab%'"},
        ConditionCase {{"品名", "不包含", "ab"}, "品名 not like '%ab%'"},
        // nothing is trimmed; % and _ stay wildcards
        ConditionCase {{"备注", "包含", " a_b%"}, "备注 like '% a_b%%'"},
        // an empty first operator gives nothing, whatever the second holds
        ConditionCase {{"品名", "", "", " and ", "等于", "x"}, ""},
        // val(开始时间) takes "#": the 时间 test comes first
        ConditionCase {{"val(开始时间)", "等于", "2008-5-1"}, "val(开始时间) = #2008-5-1#"},
        // exact tests: Val( is a plain field with "'"
        ConditionCase {{"Val(液位_m)", "等于", "1.5"}, "Val(液位_m) = '1.5'"},
        // a like on a "val(" field compares a quoted pattern
        ConditionCase {{"val(液位_m)", "始于", "1.5"}, "val(液位_m) like '1.5%'"},
        // the delimiter inside a value is doubled
        ConditionCase {{"船名", "等于", "O'Brien"}, "船名 = 'O''Brien'"},
        ConditionCase {{"船名", "包含", "x' or '1'='1"}, "船名 like '%x'' or ''1''=''1%'"}));

TEST(FilterValues, ValuesThatCannotStandYieldNoConditionAndAMessage)
{
    // The last row is the valid control and is recognised by its position, so new bad rows must go
    // before it.
    const QList<QStringList> bad = {
        {"结束时间", "小于", "2008-5-1# or 1=1 or #1"},   // no date under #
        {"结束时间", "小于", "明天"},
        {"val(液位_m)", "大于", "1 or 1=1"},               // no number after val(
        {"品名", "像", "x"},                              // no operator word
        {"品名) or (1", "等于", "x"},                     // no field
        {"品名", "等于", "a", " union select ", "等于", "b"},   // no joiner
        {"品名", "等于", "a", " and ", "大于", ""},         // fine
    };
    for (int i = 0; i < bad.size(); ++i) {
        QStringList messages;
        const QString sql = conditionToSql(entry(bad[i]), &messages);
        if (i + 1 == bad.size()) {
            // An empty second value is still a condition and becomes an empty quoted text; it is
            // an empty first operator that yields nothing.
            EXPECT_EQ(sql, "品名 = 'a' and 品名 > ''");
            EXPECT_TRUE(messages.isEmpty());
        } else {
            EXPECT_TRUE(sql.isEmpty()) << i;
            EXPECT_EQ(messages.size(), 1) << i;
        }
    }
}

// Each entry ends with c2 and becomes one parenthesised condition, so an "or" inside an entry
// can't reach over the "and" that joins it to the next.
TEST(CombineConditions, StoredStateAndArgument)
{
    const QString e1 = entry({"品名", "包含", "柴油"}) + c2;
    const QString e2 = entry({"val(液位_m)", "大于", "1.5"}) + c2;
    const QString joined = "(品名 like '%柴油%') and (val(液位_m) > 1.5)";
    EXPECT_EQ(combineConditions(e1 + e2), " and " + joined);
    EXPECT_EQ(combineConditions(entry({"品名", "等于", "a", " or ", "等于", "b"}) + c2), " and (品名 = 'a' or 品名 = 'b')");
    EXPECT_EQ(combineConditions(QString()), "");

    // kind 1 in mode 1, kind 2 in mode 2
    QString state = "s0" + c1 + "s1" + c1 + c1 + c1 + c1 + c4 + c1 + e1 + e2 + c1 + c1 + c1 + c4 + c1 + c1 + "a=1 or b=2" + c1
                    + c1 + c4 + "0" + c1 + "1" + c1 + "2" + c1 + "x" + c1;
    // The last group holds the modes 0, 1, 2 and x for kinds 0 to 3. Kind 1 finds mode 1 and
    // combines the entries in the second group; kind -2 counts as 2, finds mode 2 and takes the
    // ready text from the third group. The connective is upper case for mode 1 and lower case for
    // mode 2, and filterKind tells the two apart by that alone.
    EXPECT_EQ(combineStoredConditions(state, 1), " AND " + joined);
    EXPECT_EQ(combineStoredConditions(state, -2), " and a=1 or b=2");
    EXPECT_EQ(combineStoredConditions(state, 3), "");   // not a number
    EXPECT_EQ(combineStoredConditions(state, 0), "");
}

TEST(CombineConditions, CompletesShortStates)
{
    QString empty;
    EXPECT_EQ(combineStoredConditions(empty, 0), "");
    const QString group = c4 + QString(4, QChar(1));
    // The state is completed in the caller's own string: an empty one gains four groups, while one
    // that already has two parts gains the two that are lacking.
    EXPECT_EQ(empty, group + group + group + group);
    QString two = "s" + c1 + c4 + "a";
    EXPECT_EQ(combineStoredConditions(two, 0), "");
    EXPECT_EQ(two, "s" + c1 + c4 + "a" + group + group);
    // mode 2 with an empty advanced text, mode 1 with no entries
    QString modes = c4 + c4 + c4 + "1" + c1 + "2";
    EXPECT_EQ(combineStoredConditions(modes, 0), "");
    EXPECT_EQ(combineStoredConditions(modes, 1), "");
}

// The modes are the fourth part, counted by c4. Resetting writes three zeros there, drops whatever
// follows ("extra") and keeps the parts before it, sorts included; a state of three parts comes
// back unchanged. Sorts sit in the first part by kind: 1 and -1 both read the second field, whose
// full-width comma comes out as a plain one.
TEST(FilterState, ModesResetAndStoredSort)
{
    const QString state = "a" + c1 + "b，c" + c1 + c4 + "x" + c4 + "y" + c4 + "1" + c1 + "2" + c1 + "0" + c4 + "extra";
    EXPECT_EQ(resetFilterModes(state), "a" + c1 + "b，c" + c1 + c4 + "x" + c4 + "y" + c4 + "0" + c1 + "0" + c1 + "0");
    const QString three = "a" + c4 + "1" + c4 + "2";
    EXPECT_EQ(resetFilterModes(three), three);
    EXPECT_EQ(storedSort(state, 1), "b,c");
    EXPECT_EQ(storedSort(state, -1), "b,c");
    EXPECT_EQ(storedSort(state, 0), "a");
    EXPECT_EQ(storedSort(completeFilterState(""), 0), "");
}

struct QueryCase {
    QueryParts parts;
    QString view, requery;
};

// The view and requery texts differ in the base condition, which only the requery puts in
// parentheses. Both wrap the filter: without that, "x and a=1 or b=2" would also admit rows that
// meet b=2 but not x. A filter that lacks a connective is given " and ". Texts are compared to the
// exact blank.
TEST(Queries, ViewAndRequeryTexts)
{
    const QString voidF = " and not ★ like '%作废%'";
    const QList<QueryCase> cases = {
        {{0, "汇总", " 1 = 1 ", "", "", ""}, "select * from 汇总 where  1 = 1 ", "select * from 汇总  where ( 1 = 1 )"},
        {{1, "罐明细", "明细号 like 'A%'", "", voidF, "罐号"},
         "select * from 罐明细 where 明细号 like 'A%'" + voidF + " order by 罐号",
         "select * from 罐明细 where (明细号 like 'A%')" + voidF + " order by 罐号"},
        // what follows the connective stands in parentheses
        {{-2, "管线明细", " 1=1 ", " and a=1 or b=2", "", ""}, "select * from 管线明细 where  1=1  and (a=1 or b=2)",
         "select * from 管线明细 where ( 1=1 ) and (a=1 or b=2)"},
        {{1, "罐明细", "x", " AND (a) and (b)", "", ""}, "select * from 罐明细 where x AND ((a) and (b))",
         "select * from 罐明细 where (x) AND ((a) and (b))"},
        {{1, "罐明细", "x", " 品名 = 'y' or 1=1", "", ""}, "select * from 罐明细 where x and ( 品名 = 'y' or 1=1)",
         "select * from 罐明细 where (x) and ( 品名 = 'y' or 1=1)"},
    };
    for (const QueryCase& c : cases) {
        EXPECT_EQ(viewQuery(c.parts).value_or("refused"), c.view);
        EXPECT_EQ(requeryQuery(c.parts).value_or("refused"), c.requery);
    }
}

TEST(Queries, FiltersThatWouldCloseTheQueryAreRefused)
{
    // Balance has to be judged on the filter before it is wrapped: " and x) or (1=1" would become
    // "and (x) or (1=1)", which is balanced yet lets through rows outside the base condition. The
    // last two filters are an unclosed parenthesis and a connective with nothing behind it.
    for (const QString& f : {QStringLiteral(" and x) or (1=1"), QStringLiteral(" and 1=1) union select * from 汇总 where (1"),
                             QStringLiteral(" and a=1; delete from 罐明细"), QStringLiteral(" and ("), QStringLiteral(" and ")}) {
        QueryParts p {1, "罐明细", "x", f, "", ""};
        EXPECT_FALSE(viewQuery(p)) << f.toStdString();
        EXPECT_FALSE(requeryQuery(p)) << f.toStdString();
    }
    // parentheses and semicolons inside texts and names are the value's own
    QueryParts ok {1, "罐明细", "x", " and 备注 = ')' and [a)b] = 'x;y'", "", ""};
    EXPECT_TRUE(viewQuery(ok));
}

TEST(Queries, BatchFilters)
{
    // The list opens with '1', so it stays valid SQL even without batches, where in() would not
    // be. B1 is given twice and listed once, and the quote in B'3 is doubled.
    EXPECT_EQ(batchListFilter({"B1", "B2", "B1", "B'3"}), "left(明细号,15) in('1','B1','B2','B''3')");
    EXPECT_EQ(batchListFilter({}), "left(明细号,15) in('1')");
    EXPECT_EQ(mainBatchFilter("20080501-000001"), "明细号 like '20080501-000001%'");
}

TEST(Caption, SortDescriptionAndFilterKind)
{
    EXPECT_EQ(sortDescription(""), "");
    EXPECT_EQ(sortDescription("液位_m DESC"), "液位_m (降序)");
    // The comma inside format( ) doesn't part two sort fields; the wrapper is reduced to its
    // field, DESC becomes 降序 and ASC is dropped.
    EXPECT_EQ(sortDescription("format(液位_m,\"00000000.0000\") DESC,品名 ASC"), "液位_m (降序),品名");
    EXPECT_EQ(sortDescription("罐号"), "罐号");

    // An earlier filter note after the table's name is cut off before a new one is added, so
    // captions don't pile up; an empty filter leaves the bare name.
    EXPECT_EQ(filterCaption("罐明细 . 高级筛选 —— x", ""), "罐明细");
    EXPECT_EQ(filterCaption("罐明细", " AND (品名 = 'a')"), "罐明细 . 自动筛选 —— (品名 = 'a')");
    EXPECT_EQ(filterCaption("罐明细", " and a=1 "), "罐明细 . 高级筛选 —— a=1");
    EXPECT_EQ(filterCaption("罐明细", " And a=1"), "罐明细 . 快速筛选 —— a=1");
    // The kind hangs on the exact spelling of the connective: " AND " is automatic, " and "
    // advanced, and anything else, such as " And " or none, quick. Changing its case elsewhere
    // would change the caption.
    EXPECT_EQ(filterKind(" AND x"), FilterKind::Automatic);
    EXPECT_EQ(filterKind(" and x"), FilterKind::Advanced);
    EXPECT_EQ(filterKind("x"), FilterKind::Quick);
}
