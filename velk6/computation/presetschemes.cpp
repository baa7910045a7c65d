/*
 * Compares the scheme in use, number 0, with the presets 1 to 3 and reports the outcome as a name,
 * an alarm or a list of differences. The comparisons read the option store through Schemes, and
 * containerSchemeGroup leads from a vessel to its preset. There are two measures of equality:
 * matchPresetScheme wants every counted item equal, while schemeMatchesPreset looks only at the
 * items that matter for the alarm. Asking for the name or the list also rewrites the scheme
 * markers in row 0 of the store.
 */
#include "velk6/computation/presetschemes.h"

#include "velk6/program/optionstore.h"

#include <cstdlib>

namespace computation {

namespace {

const QChar LF(10);

// The numbers give the order of the blocks in the scheme digits text, four characters each, one
// per scheme; Schemes::digit computes with them.
enum Block { total = 1, immediate = 2, tankSteel = 3, pipelineSteel = 4, vehicleSteel = 5 };

// Positions count from 1. Outside the text the result is empty, so two texts that both end before
// a position count as equal there.
QString charAt(const QString& s, int position)
{
    return position >= 1 && position <= s.size() ? s.mid(position - 1, 1) : QString();
}

// A read-only view that keeps a reference: it must not outlive the store, and it sees later
// changes to it.
class Schemes {
public:
    explicit Schemes(const velk6::OptionStore& o) : o(o) {}

    bool method(int row, int scheme) const { return o.schemeMethods[std::size_t(velk6::OptionStore::element(row, scheme))]; }
    bool input(int row, int scheme) const { return o.schemeInputs[std::size_t(velk6::OptionStore::element(row, scheme))]; }
    QString digit(Block b, int scheme) const
    {
        // For tankSteel and scheme 2 this is 4 * 2 + 1 + 2 = 11, the third character of the third
        // block.
        return charAt(o.text(velk6::textSchemeDigits), 4 * (int(b) - 1) + 1 + scheme);
    }
    const QString& decimals(int scheme) const { return o.optionTexts[std::size_t(41 + scheme)]; }

    bool sameMethod(int row, int p) const { return method(row, 0) == method(row, p); }
    bool sameInput(int row, int p) const { return input(row, 0) == input(row, p); }
    bool sameDigit(Block b, int p) const { return digit(b, 0) == digit(b, p); }
    // S has row r and P lacks it.
    bool added(int row, int p) const { return method(row, 0) && !method(row, p); }

private:
    const velk6::OptionStore& o;
};

// The input/output rows a record kind compares; the others count as equal unseen.
bool comparedInput(int kind, int row)
{
    switch (kind) {
    case 1: return true;
    case 2: return row != 1 && row != 7 && row != 9;
    case 3: return row != 6 && row != 7 && row != 9;
    case 4: return row != 9;
    default: return false;
    }
}

// Input rows that do not concern the record kind still add 1, so a full match has the same sum for
// kinds 1 to 4. For any other kind the inputs add nothing, and the count stays below fullMatch.
// Method row 0 is left out because it holds the markers.
int matchCount(const Schemes& s, int kind, int p)
{
    int count = 0;
    for (int row = 1; row <= 19; ++row)
        count += s.sameMethod(row, p);
    for (Block b : {total, immediate, tankSteel, pipelineSteel, vehicleSteel})
        count += s.sameDigit(b, p);
    if (kind >= 1 && kind <= 4)
        for (int row = 0; row < velk6::inputRows; ++row)
            count += comparedInput(kind, row) ? s.sameInput(row, p) : 1;
    count += s.decimals(0) == s.decimals(p);
    return count;
}

// 19 method rows, 5 digits, 14 input rows and the decimals text. The 14 has to stay equal to
// velk6::inputRows.
constexpr int fullMatch = 19 + 5 + 14 + 1;

int presetOf(const velk6::OptionStore& options, int kind, const QString& vessel)
{
    if (vessel.isEmpty())
        return 1;
    // With three groups, 0, 1 and 2 become presets 1, 2 and 3, and a vessel found in none gives 3,
    // which wraps round to preset 1.
    return containerSchemeGroup(options.text(velk6::OptionText(5)), kind, vessel) % 3 + 1;
}

// The order is that of the characters in the decimals text: the label at index 0 belongs to
// position 1.
const char16_t* const decimalsLabels[53] = {
    u"总液高小数位", u"明水高小数位", u"环境温度小数位", u"试验温度小数位", u"计量温度小数位", u"视密度小数位",
    u"标密ρ20小数位", u"密度ρ15小数位", u"含水率小数位", u"总体积小数位", u"明水体积小数位", u"静压修正小数位",
    u"体积系数小数位", u"钢膨系数小数位", u"标准体积小数位", u"浮顶(吨或立方米)小数位", u"毛油量小数位",
    u"净油量小数位", u"桶吨系数小数位", u"毛桶小数位", u"净桶小数位", u"收付毛油量小数位", u"收付净油量小数位",
    u"收付毛桶小数位", u"收付净桶小数位", u"流量计体积小数位", u"流量计压力小数位", u"流量计体积压力系数小数位",
    u"流量计修正系数小数位", u"f值小数位", u"F值小数位", u"合计毛量(吨)", u"合计净量(吨)", u"合计毛桶(桶)",
    u"合计净桶(桶)", u"罐毛量(吨 )", u"罐净量(吨)", u"罐毛桶(桶)", u"罐净桶(桶)", u"管线毛量(吨)", u"管线净量(吨)",
    u"管线毛桶(桶)", u"管线净桶(桶)", u"流量计毛量(吨)", u"流量计净量(吨)", u"流量计毛桶(桶)", u"流量计净桶(桶)",
    u"车船毛量(吨)", u"车船净量(吨)", u"车船毛桶(桶)", u"车船净桶(桶)", u"管线内径(m)", u"吃水差(m)"};

} // namespace

int containerSchemeGroup(const QString& containers, int kind, const QString& name)
{
    if (containers.isEmpty())
        return 0;
    const QStringList groups = containers.split(QChar(3));
    // The framing characters keep vessel "1" from being found inside "11".
    const QString key = QChar(5) + name + QChar(5);
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const QStringList lists = groups[g].split(QChar(4));
        if (kind >= 1 && kind <= lists.size() && lists[kind - 1].contains(key))
            return int(g);
    }
    return int(groups.size());
}

QString matchPresetScheme(velk6::OptionStore& options, int currentTable)
{
    const int kind = std::abs(currentTable);
    const Schemes s(options);
    // Indexed by preset number; element 0 is unused.
    int counts[4] = {};
    for (int p = 1; p <= 3; ++p)
        counts[p] = matchCount(s, kind, p);
    // Old markers go first, since several presets may match at once and each match sets its own.
    for (int scheme = 0; scheme < velk6::schemeCount; ++scheme)
        options.schemeMethods[std::size_t(velk6::OptionStore::element(0, scheme))] = false;
    auto mark = [&options](int scheme) { options.schemeMethods[std::size_t(velk6::OptionStore::element(0, scheme))] = true; };
    QString text;
    if (counts[1] == fullMatch) {
        mark(1);
        text = QStringLiteral("常用方案 ");
    }
    if (counts[2] == fullMatch) {
        mark(2);
        text += QStringLiteral("备用1计算方案(") + options.text(velk6::textSpare1SchemeName) + QStringLiteral(") ");
    }
    if (counts[3] == fullMatch) {
        mark(3);
        text += QStringLiteral("备用2计算方案(") + options.text(velk6::textSpare2SchemeName) + QStringLiteral(") ");
    }
    if (text.isEmpty() && counts[1] + counts[2] + counts[3] > 0) {
        mark(0);
        text = QStringLiteral("当前计算方案 ");
    }
    return text;
}

// Method rows 4, 7, 8 and 16 are not compared, and some others only for their record kind, so a
// scheme can pass here and still not be named as a preset by matchPresetScheme. The input rows, on
// the other hand, are all compared, whatever the kind.
bool schemeMatchesPreset(const velk6::OptionStore& options, int currentTable, const QString& vessel)
{
    const int kind = std::abs(currentTable);
    if (kind == 0)
        return true;
    const int p = presetOf(options, kind, vessel);
    const Schemes s(options);
    bool equal = s.sameMethod(12, p) && s.sameMethod(13, p) && s.sameMethod(19, p);
    switch (kind) {
    case 1:
        equal = equal && s.sameMethod(1, p) && s.sameMethod(2, p) && s.sameMethod(18, p) && s.sameDigit(tankSteel, p)
             && s.sameMethod(11, p) && s.sameMethod(10, p);
        break;
    case 2: equal = equal && s.sameDigit(pipelineSteel, p); break;
    case 3: equal = equal && s.sameMethod(17, p); break;
    case 4: equal = equal && s.sameDigit(vehicleSteel, p); break;
    default: break;
    }
    for (int row : {3, 9, 14, 15, 5, 6})
        equal = equal && s.sameMethod(row, p);
    equal = equal && s.sameDigit(total, p) && s.sameDigit(immediate, p) && s.decimals(0) == s.decimals(p);
    for (int row = 0; row < velk6::inputRows; ++row)
        equal = equal && s.sameInput(row, p);
    return equal;
}

void checkPresetScheme(int mode, const velk6::OptionStore& options, int currentTable, const QString& vessel,
                       SchemeAlarm& alarm)
{
    const bool equal = mode != 0 || schemeMatchesPreset(options, currentTable, vessel);
    alarm.setSchemeAlarm(!equal);
}

QString schemeInfoText(velk6::OptionStore& options, int currentTable, const QString& name)
{
    const int kind = std::abs(currentTable);
    const int g = name.isEmpty() ? 0 : containerSchemeGroup(options.text(velk6::OptionText(5)), kind, name);
    // The literal is four names of four characters each, picked by group: g = 1 takes characters 4
    // to 7, "备用 1", and g = 3, a vessel in none of three groups, takes "默认常用".
    QString text = name + QStringLiteral("预设方案为：") + QStringLiteral("常用方案备用 1备用 2默认常用").mid(4 * g, 4);
    if (g == 1 || g == 2)
        text += QLatin1Char('(') + options.optionTexts[std::size_t(g)] + QLatin1Char(')');
    text += LF + QStringLiteral("实际使用方案为：") + matchPresetScheme(options, currentTable)
          + QStringLiteral("。其中下列算法同预设方案不符：") + LF;
    auto star = [&text](const QString& line) { text += LF + QStringLiteral("★") + line; };

    const Schemes s(options);
    const int p = g % 3 + 1;
    if (!s.sameDigit(immediate, p))
        star((s.digit(immediate, 0) == QStringLiteral("0") ? QStringLiteral("未选择") : QStringLiteral("选择了"))
             + QStringLiteral("自动汇总"));
    if (!s.sameDigit(total, p))
        star(QStringLiteral("“汇总表合计量”计算公式"));
    // True when the scheme has none of the rows selected. Used in pairs below: a group of
    // alternatives that is empty in scheme 0 but not in the preset is reported as the 同名函数 choice,
    // which added() alone cannot show because it only sees rows switched on.
    auto none = [&s](std::initializer_list<int> rows, int scheme) {
        for (int r : rows)
            if (s.method(r, scheme))
                return false;
        return true;
    };
    if (kind == 1) {
        if (s.added(1, p))
            star(QStringLiteral("选择了精确静压修正"));
        if (s.added(2, p))
            star(QStringLiteral("选择了分类静压修正"));
        if (s.added(18, p))
            star(QStringLiteral("选择了统一静压修正"));
        if (none({1, 2, 18}, 0) && !none({1, 2, 18}, p))
            star(QStringLiteral("选择了静压修正同名函数"));
        if (!s.sameDigit(tankSteel, p))
            star(QStringLiteral("罐钢膨修正(预设应为") + s.digit(tankSteel, p) + QLatin1Char(')'));
        if (s.added(11, p))
            star(QStringLiteral("选择了扣浮顶重量"));
        if (s.added(10, p))
            star(QStringLiteral("选择了罐容积表中扣浮顶体积"));
        if (s.added(16, p))
            star(QStringLiteral("选择了标准体积中扣浮顶体积"));
    }
    if (kind == 2 && !s.sameDigit(pipelineSteel, p))
        star(QStringLiteral("管线钢膨修正(预设应为") + s.digit(pipelineSteel, p) + QLatin1Char(')'));
    if (kind == 3) {
        if (s.added(17, p))
            star(QStringLiteral("选择了动态压力体积系数"));
        if (!s.method(17, 0) && s.method(17, p))
            star(QStringLiteral("未选择动态压力体积系数"));
    }
    if (kind == 4 && !s.sameDigit(vehicleSteel, p))
        star(QStringLiteral("车船钢膨修正(预设应为") + s.digit(vehicleSteel, p) + QLatin1Char(')'));
    if (s.added(13, p))
        star(QStringLiteral("VCF、ρ20查表时,采用了温密双插法"));
    if (s.added(12, p))
        star(QStringLiteral("VCF、ρ20查表时,采用了密插温靠法"));
    if (s.added(19, p))
        star(QStringLiteral("VCF、ρ20查表时,采用了国标说明法"));
    if (none({13, 12, 19}, 0) && !none({13, 12, 19}, p))
        star(QStringLiteral("VCF、ρ20查表时,采用了同名函数"));
    if (s.added(5, p))
        star(QStringLiteral("V20使用了石油体积修正系数VCF"));
    if (s.added(6, p))
        star(QStringLiteral("V20使用了石油体积温度系数f"));
    if (none({5, 6}, 0) && !none({5, 6}, p))
        star(QStringLiteral("V20使用了同名函数"));
    if (s.added(14, p))
        star(QStringLiteral("选择了查表法计算美制桶"));
    if (s.added(15, p))
        star(QStringLiteral("选择了公式法计算美制桶"));
    if (none({14, 15}, 0) && !none({14, 15}, p))
        star(QStringLiteral("选择了同名函数法计算美制桶"));
    if (s.added(3, p))
        star(QStringLiteral("选择了查表法求空气浮力系数F"));
    if (s.added(4, p))
        star(QStringLiteral("采用了空气浮力修正值0.0011"));
    if (s.added(9, p))
        star(QStringLiteral("选择了公式法计算空气浮力系数F"));

    QStringList labels;
    // Runs from the last position to the first, so the labels appear in reverse order of the
    // table.
    for (int position = 53; position >= 1; --position)
        if (charAt(s.decimals(p), position) != charAt(s.decimals(0), position))
            labels << QString::fromUtf16(decimalsLabels[position - 1]);
    if (!labels.isEmpty())
        star(QStringLiteral("有") + QString::number(labels.size()) + QStringLiteral("项数据的小数位异于预设方案：")
             + labels.join(QStringLiteral("、")));
    // Counts differences over all input rows, including those that comparedInput passes over for
    // this kind.
    int io = 0;
    for (int row = 0; row < velk6::inputRows; ++row)
        io += !s.sameInput(row, p);
    if (io > 0)
        star(QStringLiteral("有") + QString::number(io) + QStringLiteral("项数据的IO属性异于预设方案"));
    return text;
}

} // namespace computation
