/*
 * Checks the texts that explain an entry bar's fields and the warnings that go with them. Help
 * texts are looked up by field category and depend on the table kind, the chosen scheme rows and
 * digits, the product and any functions of the user's own. The floating roof test turns a typed
 * level into millimetres and compares it with the roof's two heights. The last test counts how
 * many characters a stored scheme text lacks.
 */
#include "velk6/entrybar/helptexts.h"

#include <gtest/gtest.h>

using namespace velk6::entrybar;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// One row of the table below: the first members build the scheme, and the category picks the one
// text to compare.
struct HelpCase {
    const char* name;
    int kind;
    QList<int> rows;
    const char* digits;
    const char* product;
    bool withFunctions;
    int category;
    const char* expected;   // nullptr: no text for the category
};

TEST(HelpTexts, CasesByKindAndScheme)
{
    const char* tankDigits = "00000000300000000";   // position 9 = 3
    // Neighbouring cases often differ in one input only, so that a failure points at the rule.
    // Roof volume, for example, has rows 10 and no functions, while "own V20" has functions and
    // takes its text from the first of them.
    const HelpCase cases[] = {
        {"exact hydrostatic", 1, {1, 12, 14, 10}, tankDigits, "汽油", false, 9,
         "静压修正 = 表载静压力容积增大值 × (介质在计量温度时的密度/4℃纯水的密度)"},
        {"59A nearest", 1, {1, 12, 14, 10}, tankDigits, "汽油", false, 8,
         "查GB/T1885-1998 表59A、表59B时,相邻视密度间采用内插法,相邻视温度间采用靠近值"},
        {"60A nearest", 1, {1, 5, 12, 14, 10}, tankDigits, "汽油", false, 10,
         "查GB/T1885-1998 表60A、表60B时,相邻标准密度间采用内插法,相邻温度间采用靠近值"},
        {"E3 gross", 1, {14}, tankDigits, "", false, 17, " = 桶/吨 × 毛油量  (公式中桶/吨换算系数来自GB/T1885-1998表E3)"},
        {"E3 density", 1, {14}, tankDigits, "", false, 19, " 油品在15℃时的密度"},
        {"15.6 factor", 1, {15}, tankDigits, "", false, 23, " 吨/桶系数 = (0.158984 * 15.6℃密度 * F)吨 / 桶"},
        {"roof volume", 1, {10}, tankDigits, "", false, 6, "液位对应的体积，扣除了浮顶浸没体积。"},
        {"roof standard", 1, {10}, tankDigits, "", false, 11, "油品20℃时的体积,不含浮顶浸没体积。"},
        {"roof weight", 1, {11}, tankDigits, "", false, 14, "浮顶重量(吨),将在毛油量中扣除"},
        {"tank net", 1, {}, tankDigits, "", false, 13, "扣除了浮顶、扣除了含水的纯油量"},
        {"tank steel", 1, {}, tankDigits, "", false, 22, "轴径向修正（1：1）"},
        {"tank time", 1, {}, tankDigits, "", false, 28, "计量时间，将根据此参数自动选择合适的罐容积表。"},
        {"crude", 1, {2}, "", "原油", false, 9, "原油静压修正 = 表载静压力容积增大值 × (介质视密度/4℃纯水的密度)"},
        {"product", 1, {2}, "", "柴油", false, 9, "成品静压修正 = 表载静压力容积增大值 × (介质标准密度/4℃纯水的密度)"},
        {"own V20", 1, {}, "", "", true, 11, "V20 = V*K"},
        {"own V20 vcf", 1, {}, "", "", true, 10, "V20采用了自设函数,不需要查VCF"},
        {"own V20 without functions", 1, {11}, "", "", false, 11, "油品20℃时的体积,含浮顶浸没体积。"},
        {"f factor", 1, {6, 13}, "", "", false, 10, "采用体积温度修正系数 f"},
        {"function barrels", 2, {5}, "", "", true, 23, " 桶/吨换算系数= 6.3"},
        {"function hydrostatic", 2, {5}, "", "", true, 9, "静压修正 = P*2"},
        {"pipe steel function", 2, {5}, "0000000000006", "", true, 22, "=自设函数S2"},
        {"pipe steel without function", 2, {5}, "0000000000006", "", false, 22, nullptr},
        {"ship level", 4, {5}, "", "", false, 0, "空高请用编辑框输入，在编辑框中用减号(-)连接下尺高和浸尺高(例如：10-0.128)"},
        {"ship trim", 4, {5}, "", "", false, 14, "油轮吃水差 = 后吃水深 - 前吃水深"},
        {"ship name", 4, {5}, "", "", false, 24, "罐车号或船名。也是“表号／舱号”的记忆列表索引。"},
        {"meter first", 3, {5}, "", "", false, 1, "开始计量前流量计的读数"},
        {"meter pressure", 3, {5}, "", "", false, 14, "压力表读数,单位kPa,体积压力系数的计算参数,默认“0”"},
        {"meter factor", 3, {5}, "", "", false, 16, "用于修正标准体积，默认为“1” "},
        {"meter volume", 3, {5}, "", "", false, 6, ""},
        {"meter steel", 3, {5}, "00000000000000000", "", false, 22, nullptr},
        {"summary vessel", 0, {5}, "", "", false, 24, "运输工具名"},
        {"summary product", 0, {5}, "", "", false, 25,
         "汇总表的品名主要用于查询、报表等，是计算的备用参数，计算时以各明细表品名为首选参数。"},
        {"summary place", 0, {5}, "", "", false, 28, "可录入发货目的地或货源产地等辅助数据。"},
        {"summary no hydrostatic", 0, {5}, "", "", false, 9, nullptr},
        {"water", 0, {5}, "", "", false, 5, "油品含水百分率。空白默认为“0” "},
    };
    // The place in the list decides the use: the first is quoted for V20, the second for the
    // hydrostatic correction and the third for barrels per tonne. The S2 entry is quoted for pipe
    // steel when the digits end in 6.
    const QStringList functions{u("V*K"), u("P*2"), u("6.3"), u("S1"), u("S2"), u("S3")};
    for (const HelpCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Having no function list at all is a state of its own, so it starts as nullopt and is
        // filled only when the case asks for it.
        HelpScheme scheme{c.rows, u(c.digits), u(c.product), std::nullopt};
        if (c.withFunctions)
            scheme.functions = functions;
        const QMap<int, QString> texts = helpTexts(c.kind, scheme);
        // The fallback "(none)" tells a missing entry from an empty one: "meter volume" expects an
        // entry with empty text, while nullptr cases expect no entry.
        if (c.expected)
            EXPECT_EQ(texts.value(c.category, u("(none)")), u(c.expected));
        else
            EXPECT_FALSE(texts.contains(c.category)) << texts.value(c.category).toStdString();
    }
}

TEST(FloatingRoof, ZoneAndUllage)
{
    struct Case {
        const char* level;
        RoofTip::Cell cell;
        const char* title;
    } cases[] = {
        {"1.7", RoofTip::Cell::Yellow, "浮顶落底！"},
        {"1.8", RoofTip::Cell::Red, "浮顶未完全浮起！"},
        {"2.6", RoofTip::Cell::Red, "浮顶未完全浮起！"},
        {"2.601", RoofTip::Cell::Face, ""},
        {"-1", RoofTip::Cell::Unchanged, ""},
        {"12-", RoofTip::Cell::Unchanged, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const RoofTip t = floatingRoofTip(1, true, u("T1"), u(c.level), 15000, 2600, 1800);
        EXPECT_EQ(t.cell, c.cell);
        EXPECT_EQ(t.title, u(c.title));
        // A balloon is due exactly when there is a title.
        EXPECT_EQ(t.balloon, *c.title != 0);
    }
    EXPECT_EQ(floatingRoofTip(1, true, u("T1"), u("1.7"), 15000, 2600, 1800).text,
              u("T1浮顶启浮高度：1.800米\n当前油高：1.700米，浮顶落底！计算将不再扣除浮顶！"));
    EXPECT_EQ(floatingRoofTip(1, true, u("T1"), u("2.2"), 15000, 2600, 1800).text,
              u("T1禁用区间：1.800米——2.600米\n当前油高：2.200米，浮顶量线性估算，不得作为交接计量使用！"));
    // With a minus sign the answer is an ullage and a dip: 15000 - 12000 + 500 = 3500. The next
    // line gives 12000 - 10000 + 128 = 2128.
    EXPECT_EQ(roofLevelMillimetres(u("12-0.5"), 15000), 3500);
    EXPECT_EQ(roofLevelMillimetres(u("10-0.128"), 12000), 2128);
    // A plain level is only converted from metres, so the total height of 0 plays no part.
    EXPECT_EQ(roofLevelMillimetres(u("40"), 0), 40000);   // beyond 16 bits
    // Another kind, or false for the second argument, leaves the cell untouched; with both roof
    // heights 0 there is no zone, and the cell gets its normal face.
    EXPECT_EQ(floatingRoofTip(2, true, u("P1"), u("1.7"), 15000, 2600, 1800).cell, RoofTip::Cell::Unchanged);
    EXPECT_EQ(floatingRoofTip(1, false, u("T1"), u("1.7"), 15000, 2600, 1800).cell, RoofTip::Cell::Unchanged);
    EXPECT_EQ(floatingRoofTip(1, true, u("T1"), u("1.7"), 15000, 0, 0).cell, RoofTip::Cell::Face);
}

TEST(SchemeCopy, ShortageMessages)
{
    QString padded;
    // With 5 the full length is 50, so 30 characters lack 20, and padded receives the text filled
    // up with zeros. With 2 an empty text lacks 24.
    EXPECT_EQ(optShortageMessage(QString(30, u'1'), 5, &padded), u("计算方案(OPT)缺少20项，缺少部分将默认为“0”。"));
    EXPECT_EQ(padded, QString(30, u'1') + QString(20, u'0'));
    EXPECT_EQ(optShortageMessage(QString(), 2), u("计算方案(OPT)缺少24项，缺少部分将默认为“0”。"));
    EXPECT_TRUE(optShortageMessage(QString(50, u'0'), 5).isEmpty());
    // The full length here is 65, so 62 characters lack 3. An empty IO text gives no message,
    // unlike an empty scheme text above.
    EXPECT_EQ(ioShortageMessage(QString(62, u'1')), u("IO记载缺少3项，缺少部分将默认为“0”。"));
    EXPECT_TRUE(ioShortageMessage(QString(65, u'1')).isEmpty());
    EXPECT_TRUE(ioShortageMessage(QString()).isEmpty());
}

} // namespace
