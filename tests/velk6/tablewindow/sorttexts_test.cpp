// The stored sort and filter writers and the selection statistics texts.
#include "velk6/tablewindow/selectionstats.h"
#include "velk6/tablewindow/sorttexts.h"

#include <gtest/gtest.h>

using namespace tablewindow;

namespace {
const QString c1(QChar(1)), c4(QChar(4));
const QString kNum = QStringLiteral("format(液位_m,\"00000000.0000\")");
} // namespace

TEST(SortTexts, ClausesFromRowsAndBack)
{
    // numeric descending and ascending, an empty row between them skipped
    const QList<SortKey> rows {{"液位_m", false, true}, {"", true, false}, {"品名", true, false}};
    const QString clause = sortClauseOf(rows);
    EXPECT_EQ(clause, kNum + " DESC,品名 ASC");
    EXPECT_EQ(sortClauseOf({}), "");

    const QStringList offered {"液位_m", "品名", "时间"};
    const ReadSort read = readSortClause(clause, offered);
    ASSERT_EQ(read.rows.size(), 2);
    EXPECT_EQ(read.rows[0].column, "液位_m");
    EXPECT_FALSE(read.rows[0].ascending);
    EXPECT_TRUE(read.rows[0].numeric);
    EXPECT_EQ(read.rows[1].column, "品名");
    EXPECT_TRUE(read.rows[1].ascending);
    EXPECT_FALSE(read.rows[1].numeric);
    EXPECT_FALSE(read.missingColumn);

    // a header-click sort is a bare name: ascending in row 0
    const ReadSort bare = readSortClause("时间", offered);
    ASSERT_EQ(bare.rows.size(), 1);
    EXPECT_EQ(bare.rows[0].column, "时间");
    EXPECT_TRUE(bare.rows[0].ascending);

    // a key on a column the dialog does not offer cannot be loaded; a bare
    // name that is not offered is passed over
    EXPECT_EQ(readSortClause("罐号 ASC,品名 DESC", offered).missingColumn, "罐号");
    const ReadSort stray = readSortClause("罐号", offered);
    EXPECT_FALSE(stray.missingColumn);
    EXPECT_TRUE(stray.rows.isEmpty());
}

struct StoreCase {
    QString state;
    int kind;
    QString expected;
};

class StoreSort : public ::testing::TestWithParam<StoreCase> {};

TEST_P(StoreSort, ReplacesOnlyItsKindsElement)
{
    EXPECT_EQ(storeSortSetting(GetParam().state, GetParam().kind, "品名 ASC"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreSort,
    ::testing::Values(
        // empty: five elements and an empty rest
        StoreCase {"", 1, c1 + "品名 ASC" + c1 + c1 + c1 + c1 + c4},
        // a sort part of two elements comes back with five; the filters stay
        StoreCase {"a" + c1 + "b" + c4 + "F1" + c4 + "F2" + c4 + "0" + c1 + "1", 0,
                   "品名 ASC" + c1 + "b" + c1 + c1 + c1 + c1 + c4 + "F1" + c4 + "F2" + c4 + "0" + c1 + "1"},
        // kind 4, no Chr(4) at all
        StoreCase {"a" + c1 + "b" + c1 + "c" + c1 + "d" + c1 + "e" + c1, 4,
                   "a" + c1 + "b" + c1 + "c" + c1 + "d" + c1 + "品名 ASC" + c1 + c4}));

TEST(FilterState, AnElementOfOnePartChangesAlone)
{
    const QString state = "s0" + c1 + "s1" + c1 + c1 + c1 + c1 + c4 + "a0" + c1 + "a1" + c4 + "v0" + c4 + "0" + c1 + "2";
    const QString next = withFilterElement(state, 3, 1, "1");
    // the other parts stand as they were; the written one has five elements
    EXPECT_EQ(next, "s0" + c1 + "s1" + c1 + c1 + c1 + c1 + c4 + "a0" + c1 + "a1" + c4 + "v0" + c4 + "0" + c1 + "1" + c1
                        + c1 + c1);
    // an empty state is completed first and keeps four parts
    EXPECT_EQ(withFilterElement("", 2, 0, "x").count(c4), 3);
}

TEST(SelectionStats, RangeStatisticsAsThePanelShowsThem)
{
    struct Case {
        QStringList cells;
        QString text;
    };
    const QList<Case> cases {
        {{"1.5", "2", "abc", "", "", ""}, "3个数据中有2个数值\n 求和=3.5\n 平均=1.75\n 最大=2\n 最小=1.5"},
        {{"abc", ""}, "1个数据中有0个数值\n 求和=0\n 最大=-99999\n 最小=99999"},
        // the first number sets both extremes
        {{"150000", "200000"}, "2个数据中有2个数值\n 求和=350000\n 平均=175000\n 最大=200000\n 最小=150000"},
        {{"-150000", "-200000"}, "2个数据中有2个数值\n 求和=-350000\n 平均=-175000\n 最大=-150000\n 最小=-200000"},
        // the whole text must be a number; blanks and separators are allowed
        {{"12abc", " 1,000 ", "1E2"}, "3个数据中有2个数值\n 求和=1100\n 平均=550\n 最大=1000\n 最小=100"},
    };
    for (const Case& c : cases) {
        CellStats s;
        for (const QString& t : c.cells)
            addRangeCell(s, t);
        EXPECT_EQ(statsText(s), c.text) << c.cells.join(u'|').toStdString();
    }
}

TEST(SelectionStats, CountsPastSixteenBits)
{
    CellStats s;
    for (int i = 0; i < 40000; ++i)
        addRangeCell(s, QStringLiteral("1"));
    EXPECT_EQ(s.numeric, 40000);
    EXPECT_TRUE(statsText(s).startsWith("40000个数据中有40000个数值\n")) << statsText(s).toStdString();
    EXPECT_EQ(rangeSelectionText(40000), "选择40000个单元格 ");
    EXPECT_EQ(rowsSelectionText({5, 7, 9}), "3条记录（5-9）");
    EXPECT_EQ(rowsSelectionText({12}), "1条记录（12-12）");
}
