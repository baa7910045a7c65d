// Layout strings, the batch line, the record-count warnings and the row
// lists of the command channel.
#include "velk6/tablewindow/viewtexts.h"

#include <gtest/gtest.h>

using namespace tablewindow;

TEST(Appearance, ReadsEveryFieldAndSkipsBadOnes)
{
    // The fields are read by position between double slashes, and the first colour is a signed
    // number, so its minus sign must survive the reading.
    const GridAppearance a = parseAppearance("-2147483640//16777215//10.5//宋体//True//False//True//False");
    EXPECT_EQ(a.foreColour, -2147483640);
    EXPECT_EQ(a.backColour, 16777215);
    EXPECT_EQ(a.fontSize, 10.5);
    EXPECT_EQ(a.fontName, QString("宋体"));
    EXPECT_EQ(a.bold, true);
    EXPECT_EQ(a.italic, false);
    EXPECT_EQ(a.underline, true);
    EXPECT_EQ(a.strikeOut, false);
    EXPECT_EQ(appearanceText(-2147483640, 16777215, 10.5, "宋体", true, false, true, false),
              "-2147483640//16777215//10.5//宋体//True//False//True//False");

    // Each field stands or falls alone: "red" and "x" are left unset while 255 between them still
    // lands in its place. The empty fourth field gives no font name, and the text ends before
    // bold.
    const GridAppearance bad = parseAppearance("red//255//x//");
    EXPECT_FALSE(bad.foreColour);
    EXPECT_EQ(bad.backColour, 255);
    EXPECT_FALSE(bad.fontSize);
    EXPECT_FALSE(bad.fontName);
    EXPECT_FALSE(bad.bold);
    const GridAppearance none = parseAppearance("");
    EXPECT_FALSE(none.foreColour || none.fontSize || none.fontName || none.bold);
}

TEST(Layout, EntriesPerSplit)
{
    // A bar separates the splits. Within one, size and left column come before the double slash,
    // and the widths follow it.
    const auto l = parseLayout("1/2//1200/1387.5/x|0.5/0//300");
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].size, 1.0);
    EXPECT_EQ(l[0].leftCol, 2);
    ASSERT_EQ(l[0].widths.size(), 3);
    EXPECT_EQ(l[0].widths[0], 1200.0);
    EXPECT_EQ(l[0].widths[1], 1387.5);
    // An unreadable width keeps its place as an unset entry, so the list still has three and
    // positions go on matching columns.
    EXPECT_FALSE(l[0].widths[2]);
    EXPECT_EQ(l[1].widths.size(), 1);
    EXPECT_TRUE(parseLayout("").isEmpty());
    EXPECT_EQ(parseLayout("abc").size(), 1);   // one entry without fields: nothing applies

    // one split of three columns: six fields, no "|"
    EXPECT_EQ(layoutText({{1, 0, {1200, 600, 1387.5}}}), "1/0//1200/600/1387.5");
    // A split without widths ends in one slash, not two.
    EXPECT_EQ(layoutText({{1, 0, {900}}, {2, 3, {}}}), "1/0//900|2/3/");
}

TEST(BatchLine, SummaryAndDetailForms)
{
    QMap<QString, QString> r {{"动向", "收"},   {"开始时间", "2008-5-1 8:00:00"}, {"结束时间", "2008-5-2 9:00:00"},
                              {"船名", "长江1"}, {"品名", "柴油"},             {"货主", ""},
                              {"地点", "一库"},  {"合计净量_t", "12.5"}};
    // The empty 货主 gets no line at all. The last argument only drops the colon after 开始 and 结束, as
    // the next check shows.
    EXPECT_EQ(batchSummaryLine(" 主线 ", r, false), " 主线 \n 动向:收\n 开始:2008-5-1 8:00:00\n 结束:2008-5-2 9:00:00\n 船名:长江1\n"
                                                   " 品名:柴油\n 地点:一库\n 合计:12.5t");
    EXPECT_EQ(batchSummaryLine(" 非主线 ", r, true), " 非主线 \n 动向:收\n 开始2008-5-1 8:00:00\n 结束2008-5-2 9:00:00\n 船名:长江1\n"
                                                     " 品名:柴油\n 地点:一库\n 合计:12.5t");
    EXPECT_EQ(batchSummaryLine(" 主线 ", std::nullopt, true), " 主线 \n无汇总记录！");
    EXPECT_EQ(shipNameOf(batchSummaryLine(" 主线 ", r, true)), "长江1");
    // A line break inside the name does not end it: the break is removed, the blank before 星
    // stays, the outer blanks go, and the name stops before 品名.
    EXPECT_EQ(shipNameOf(" 主线 \n 船名: 海\r\n 星 \n 品名:x"), "海 星");
    EXPECT_EQ(shipNameOf("none"), "");
}

TEST(RecordCountWarning, EachThresholdOnBothSides)
{
    const QString tail = "如果文档大小超过50M会影响速度，建议不要再增加。单表最大容量为32766个记录。";
    const struct {
        qint64 records;
        QString text;
    } cases[] = {
        {4998, ""},
        {4999, "罐明细记录数量超过5千个，" + tail},
        {9998, "罐明细记录数量超过5千个，" + tail},
        {9999, "罐明细记录数量超过1万个，" + tail},
        {19998, "罐明细记录数量超过1万个，" + tail},
        {19999, "警告！当前表记录数量超过2万个，强烈建议不要再增加。若超过3万个，有可能出错！！！"},
        {29998, "警告！当前表记录数量超过2万个，强烈建议不要再增加。若超过3万个，有可能出错！！！"},
        {29999, "严重警告！！！当前表记录数量超过3万个，有可能出错！！！"},
        {32767, "严重警告！！！当前表记录数量超过3万个，有可能出错！！！"},
        {100000, "严重警告！！！当前表记录数量超过3万个，有可能出错！！！"},
    };
    // Each level starts one record below its round number: 4998 is silent, while 4999, where one
    // more makes 5000, already warns.
    for (const auto& c : cases)
        EXPECT_EQ(recordCountWarning(c.records, "罐明细"), c.text) << c.records;
}

TEST(RowList, ExpandsRangesUpToTheRecordCount)
{
    using L = QList<qint64>;
    EXPECT_EQ(expandRowList("2-4，9", 10), L({2, 3, 4, 9}));
    EXPECT_EQ(expandRowList("1,3-5", 10), L({1, 3, 4, 5}));
    // A range running backwards yields just its first number.
    EXPECT_EQ(expandRowList("5-3", 10), L({5}));
    EXPECT_EQ(expandRowList("7-7", 10), L({7}));
    EXPECT_EQ(expandRowList(" 1 - 3 ", 10), L({1, 2, 3}));
    EXPECT_EQ(expandRowList("1-999999999", 4), L({1, 2, 3, 4}));
    // Only the end is cut to the record count: 12-99 becomes 12-4, a backward range, so 12 comes
    // out although there are 4 records. Callers cannot take the count as an upper bound.
    EXPECT_EQ(expandRowList("12-99", 4), L({12}));
    EXPECT_FALSE(expandRowList("a", 10));
    // One empty or unreadable entry rejects the whole list, even with good numbers around it.
    EXPECT_FALSE(expandRowList("1,,2", 10));
}

TEST(CellText, ControlCharactersForTheEditBox)
{
    // Two pairs of control characters are mapped: 28 and 4 become a line break, 29 and 3 a tab.
    EXPECT_EQ(cellTextForEditBox(QString("a") + QChar(28) + "b" + QChar(29) + "c"), "a\r\nb\tc");
    EXPECT_EQ(cellTextForEditBox(QString("a") + QChar(4) + "b" + QChar(3)), "a\r\nb\t");
    EXPECT_EQ(cellTextForEditBox("plain"), "plain");
}
