/*
 * Builds the help texts of the entry bar and the messages that depend on the calculation scheme.
 * helpTexts fills a map from category to text in layers: general texts first, then those chosen by
 * method rows, functions and digits, where a later assignment replaces an earlier one, so the
 * order of its blocks decides the result. floatingRoofTip compares the level read by
 * roofLevelMillimetres with the two bounds of the uncertain range. The last two functions measure
 * the stored OPT and IO strings and word a message when they are short.
 */
#include "velk6/entrybar/helptexts.h"

#include "platform/text/vbconv.h"
#include "platform/text/vberror.h"
#include "platform/text/vbformat.h"

#include <cmath>

namespace velk6::entrybar {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Level, volume, water and extra texts of each table kind.
struct KindTexts {
    const char* level;
    const char* volume;
    const char* water;
    const char* extra;
};
// Indexed by the kind, which helpTexts first clamps to 0..4. level goes to category 0, water to 1,
// volume to 6 and extra to 14; kind 1 takes its category 14 from kRoofRows instead.
constexpr KindTexts kKindTexts[5] = {
    {"", "", "", ""},
    {"空高请用编辑框输入，在编辑框中用减号(-)连接下尺高和浸尺高(例如：10-0.128)。输入后会自动换算。", "液位对应的体积，",
     "悬浮分层请用编辑框输入,在编辑框中用减号连接每层的起止高度,用除号将各层分开,例如：0.1-0.15/0.2-0.25", ""},
    {"管线有效长度", "管线长度对应的体积", "", ""},
    {"结束计量后流量计的读数", "", "开始计量前流量计的读数", "压力表读数,单位kPa,体积压力系数的计算参数,默认“0”"},
    {"空高请用编辑框输入，在编辑框中用减号(-)连接下尺高和浸尺高(例如：10-0.128)", "液位对应的体积",
     "悬浮分层请用编辑框输入,在编辑框中用减号连接水层的起止高度,例如：0.1-0.15；多层明水用除号将各层分开,例如：0.1-0.15/0.2-0.25",
     "油轮吃水差 = 后吃水深 - 前吃水深"},
};

// The table lookups by method row: categories 8 and 10.
struct LookupTexts {
    int row;
    const char* density;
    const char* vcf;
};
// If several of these rows are set, the last one in the table wins, since helpTexts goes through
// it in order and overwrites.
constexpr LookupTexts kLookups[] = {
    {12, "查GB/T1885-1998 表59A、表59B时,相邻视密度间采用内插法,相邻视温度间采用靠近值",
     "查GB/T1885-1998 表60A、表60B时,相邻标准密度间采用内插法,相邻温度间采用靠近值"},
    {13, "查GB/T1885-1998 表59A、表59B时,相邻视密度间和相邻视温度间一律用内插法",
     "查GB/T1885-1998 表60A、表60B时,相邻标准密度间和相邻温度间一律用内插法"},
    {19, "查GB/T1885-1998 表59A、表59B时,相邻视密度间采用内插法,相邻视温度间用靠近值",
     "查GB/T1885-1998 表60A、表60B时,相邻标准密度间和相邻温度间一律用靠近值"},
};

// The floating-roof rows of tank tables: categories 14, 6 (after the volume text) and 11.
struct RoofTexts {
    int row;
    const char* roof;
    const char* volume;
    const char* standard;
};
// Used for kind 1 only. With none of these rows set, that kind gets no text for categories 6 and
// 14.
constexpr RoofTexts kRoofRows[] = {
    {10, "浮顶浸没于油中的体积(立方米)=浮顶重量/实际密度，浮顶体积将在总体积中扣除。", "扣除了浮顶浸没体积。",
     "油品20℃时的体积,不含浮顶浸没体积。"},
    {11, "浮顶重量(吨),将在毛油量中扣除", "含浮顶浸没体积。", "油品20℃时的体积,含浮顶浸没体积。"},
    {16, "浮顶浸没于油中的体积(立方米)=浮顶重量/标准密度,浮顶体积将在标准体积中扣除。", "含浮顶浸没体积。",
     "油品20℃时的体积,扣除了浮顶浸没体积。"},
};

// Indexed directly by the scheme digit 0..5; digit 6 stands for a function and is handled apart.
constexpr const char* kSteelCodes[6] = {"不修正", "轴向修正", "径向修正（1：1）", "轴径向修正（1：1）", "径向修正（7：1）",
                                        "轴径向修正（7：1）"};

// Fixed texts by category.
constexpr std::pair<int, const char*> kFixed[] = {
    {2, "计量温度。也可在编辑框中按由上至下的顺序输入各点温度，用斜杠分开(例：上部1℃中部0℃下部-0.4℃，写为 1/0/-0.4)。"},
    {3, "试验温度(℃)"},
    {4, "试验密度(t/m3)"},
    {5, "油品含水百分率。空白默认为“0” "},
    {7, "明水高对应容积。若确认无明水请将明水高清空后再计算"},
    {20, "自动标记的对象。可写入序号"},
    {21, "根据温度、压力、密度换算出的，用于修正标准体积的参数。"},
};

// A text that val rejects with a VbError counts as 0, so a half-typed level raises no error.
double leadingNumber(const QString& s)
{
    try {
        return text::val(s);
    } catch (const text::VbError&) {
        return 0;
    }
}

} // namespace

// A category without a text is simply missing from the map, so a caller must allow for absent
// keys.
QMap<int, QString> helpTexts(int kind, const HelpScheme& scheme)
{
    QMap<int, QString> t;
    const int k = std::clamp(kind, 0, 4);
    const auto row = [&](int r) { return scheme.methodRows.contains(r); };
    const QStringList* F = scheme.functions ? &*scheme.functions : nullptr;
    // Gives an empty text when there are no functions or the list is too short. Index 0 is the V20
    // formula, 1 the hydrostatic correction, 2 the barrels per ton, and 3, 4 and 5 the steel
    // correction of kinds 1, 2 and 4.
    const auto fn = [&](int i) { return F && i < F->size() ? (*F)[i] : QString(); };
    const KindTexts& kt = kKindTexts[k];

    // Hydrostatic correction.
    if (F)
        t[9] = u("静压修正 = ") + fn(1);
    // From here the method rows replace the function's text; of rows 1, 2 and 18, the last one set
    // stays.
    if (row(1))
        t[9] = u("静压修正 = 表载静压力容积增大值 × (介质在计量温度时的密度/4℃纯水的密度)");
    if (row(2))
        t[9] = scheme.recordProduct.contains(u("原油"))
                   ? u("原油静压修正 = 表载静压力容积增大值 × (介质视密度/4℃纯水的密度)")
                   : u("成品静压修正 = 表载静压力容积增大值 × (介质标准密度/4℃纯水的密度)");
    if (row(18))
        t[9] = u("静压修正 = 表载静压力容积增大值 × (介质标准密度/4℃纯水的密度)");

    for (const LookupTexts& l : kLookups)
        if (row(l.row)) {
            t[8] = u(l.density);
            t[10] = u(l.vcf);
        }

    // Barrels.
    if (F) {
        t[17] = u(" = 桶/吨 × 毛油量 (公式中“桶/吨”= ") + fn(2) + u(")");
        t[18] = u(" = 桶/吨 × 净油量 (公式中“桶/吨”= ") + fn(2) + u(")");
        t[23] = u(" 桶/吨换算系数= ") + fn(2);
    }
    // Rows 14 and 15 replace the function texts above, and 15 wins over 14. Category 19 gets a
    // text from these two rows only.
    if (row(14)) {
        t[17] = u(" = 桶/吨 × 毛油量  (公式中桶/吨换算系数来自GB/T1885-1998表E3)");
        t[18] = u(" = 桶/吨 × 净油量  (公式中桶/吨换算系数来自GB/T1885-1998表E3)");
        t[23] = u(" 桶/吨换算系数查自GB/T1885-1998表E3");
        t[19] = u(" 油品在15℃时的密度");
    }
    if (row(15)) {
        t[17] = u(" = 毛油量 / (0.158984 * 15.6℃密度 * F)");
        t[18] = u(" = 净油量 / (0.158984 * 15.6℃密度 * F)");
        t[23] = u(" 吨/桶系数 = (0.158984 * 15.6℃密度 * F)吨 / 桶");
        t[19] = u(" 油品在15.6℃时的密度");
    }

    // Volumes and masses.
    if (k == 1) {
        for (const RoofTexts& r : kRoofRows)
            if (row(r.row)) {
                t[14] = u(r.roof);
                t[6] = u(kt.volume) + u(r.volume);
                t[11] = u(r.standard);
            }
        t[12] = u("扣除了浮顶的含水油量");
        t[13] = u("扣除了浮顶、扣除了含水的纯油量");
    } else {
        t[14] = u(kt.extra);
        t[6] = u(kt.volume);
        t[11] = u("油品20℃时的体积");
        t[12] = u("含水油量");
        t[13] = u("扣除了含水的纯油量");
    }

    t[16] = k == 3 ? u("用于修正标准体积，默认为“1” ")
                   : u("容器周围空气(水)的温度。空白默认等于油温，若油温为空则环境温度默认20℃");

    // Steel expansion by the kind's code.
    const int position = k == 1 ? 9 : k == 2 ? 13 : k == 4 ? 17 : 0;
    // A string too short to hold the digit leaves category 22 without a text, as does a 6 without
    // functions.
    if (position > 0 && position <= scheme.digits.size()) {
        const QChar d = scheme.digits[position - 1];
        if (d >= u'0' && d <= u'5')
            t[22] = u(kSteelCodes[d.digitValue()]);
        else if (d == u'6' && F)
            t[22] = u("=自设函数") + fn(k == 1 ? 3 : k == 2 ? 4 : 5);
    }

    // Has to follow the lookup and volume blocks, because it replaces their texts for categories
    // 10 and 11. Without functions, category 11 keeps what it had.
    if (!row(5) && !row(6)) {
        if (F)
            t[11] = u("V20 = ") + fn(0);
        t[10] = u("V20采用了自设函数,不需要查VCF");
    }

    t[0] = u(kt.level);
    t[1] = u(kt.water);
    for (const auto& [c, s] : kFixed)
        t[c] = u(s);

    if (k == 0)
        t[24] = u("运输工具名");
    if (k == 4) {
        t[15] = u("容积表名(通用表号、专用舱号等)。用“工具.数据维护.编辑”可建立或修改容积表。");
        t[24] = u("罐车号或船名。也是“表号／舱号”的记忆列表索引。");
    }
    t[25] = k == 0 ? u("汇总表的品名主要用于查询、报表等，是计算的备用参数，计算时以各明细表品名为首选参数。")
                   : u("计算参数。若不填，则以汇总表的品名为计算参数。");
    t[26] = u("用于修正钢体热膨胀量的参数。");
    t[27] = u("收发油前的计量为首次，收发油后为末次。计算收付量的参数。");
    t[28] = u("计量时间。");
    // Kinds 0 and 1 replace the general text set just above.
    if (k == 0)
        t[28] = u("可录入发货目的地或货源产地等辅助数据。");
    if (k == 1)
        t[28] = u("计量时间，将根据此参数自动选择合适的罐容积表。");
    // Row 6 has the last word on category 10, over a lookup text from rows 12, 13 or 19.
    if (row(6))
        t[10] = u("采用体积温度修正系数 f");
    return t;
}

// Reads a level in metres, either direct or as two readings joined by a minus sign. With a
// reference height of 12000, "10-0.128" gives 12000 - 10000 + 128 = 2128; "2.5" gives 2500.
std::optional<qint32> roofLevelMillimetres(const QString& levelText, int referenceHeight)
{
    double mm = 0;
    const qsizetype dash = levelText.indexOf(u'-');
    if (dash >= 0) {
        // A dash at either end means that one reading is not there yet, so there is no level to
        // judge.
        if (dash == 0 || dash == levelText.size() - 1)
            return std::nullopt;
        mm = double(referenceHeight) - 1000.0 * leadingNumber(levelText.left(dash)) +
             1000.0 * leadingNumber(levelText.mid(dash + 1));
    } else {
        mm = 1000.0 * leadingNumber(levelText);
    }
    // Clamped to the 32-bit range first, since converting a double outside it to qint32 is
    // undefined.
    mm = text::roundEven(std::clamp(mm, -2147483648.0, 2147483647.0));
    return qint32(mm);
}

// With bounds 1500 and 1800, a level of 1400 gives Yellow, 1500 to 1800 inclusive Red, and 1801
// stays Face without a balloon. A kind of -1 is treated like 1; an unreadable level returns the
// default tip.
RoofTip floatingRoofTip(int kind, bool roofOnBar, const QString& tankNumberText, const QString& levelText,
                        int referenceHeight, int uncertainTop, int uncertainBottom)
{
    RoofTip tip;
    if (std::abs(kind) != 1 || !roofOnBar)
        return tip;
    const auto level = roofLevelMillimetres(levelText, referenceHeight);
    if (!level)
        return tip;
    tip.cell = RoofTip::Cell::Face;
    // Without a positive upper bound there is no range to compare with, so the cell stays Face.
    if (uncertainTop <= 0)
        return tip;
    const auto metres = [](double mm) { return text::formatNumber(mm / 1000.0, u"0.000"); };
    const QString B = metres(uncertainBottom);
    const QString T = metres(uncertainTop);
    const QString H = metres(*level);
    if (*level < uncertainBottom) {
        tip.cell = RoofTip::Cell::Yellow;
        tip.balloon = true;
        tip.text = tankNumberText + u("浮顶启浮高度：") + B + u("米\n当前油高：") + H + u("米，浮顶落底！计算将不再扣除浮顶！");
        tip.icon = 2;
        tip.foreColor = 0x0000FF;
        tip.title = u("浮顶落底！");
    } else if (*level <= uncertainTop) {
        tip.cell = RoofTip::Cell::Red;
        tip.balloon = true;
        tip.text = tankNumberText + u("禁用区间：") + B + u("米——") + T + u("米\n当前油高：") + H +
                   u("米，浮顶量线性估算，不得作为交接计量使用！");
        tip.icon = 3;
        tip.foreColor = 0xFF0000;
        tip.title = u("浮顶未完全浮起！");
    }
    return tip;
}

// Up to format version 2 the scheme needs 24 characters, later 50. With version 2 and 20
// characters, the message names 4 missing and padded gets four zeros at the end.
QString optShortageMessage(const QString& opt, int formatVersion, QString* padded)
{
    const int expected = formatVersion <= 2 ? 24 : 50;
    // Set before the length test, so that the caller also gets a usable string when nothing is
    // missing.
    if (padded)
        *padded = opt;
    if (opt.size() >= expected)
        return {};
    if (padded)
        *padded = opt + QString(expected - opt.size(), u'0');
    return u("计算方案(OPT)缺少") + QString::number(expected - opt.size()) + u("项，缺少部分将默认为“0”。");
}

QString ioShortageMessage(const QString& io)
{
    // An empty string counts as no record and gives no message; 60 characters are reported as 5
    // short.
    if (io.isEmpty() || io.size() >= 65)
        return {};
    return u("IO记载缺少") + QString::number(65 - io.size()) + u("项，缺少部分将默认为“0”。");
}

} // namespace velk6::entrybar
