/*
 * Describes the work values of a detail record in one constant table and holds rules applied to
 * them. A row ties a WorkIndex to its column in each record kind, a load rule and two sets of
 * numbers per kind; workValueInfo and workColumn reach it directly by index. WorkValues keeps its
 * values as text, and number() converts at the call. applyKindInputFlags and applyLoadDefaults
 * change the caller's flags and values in place according to the record kind.
 */
#include "velk6/computation/workvalues.h"

#include "platform/text/vbconv.h"

namespace computation {
namespace {

// The mark for no category is -1 because 0 is in use, by level. Positions in the decimals text
// count from 1, which leaves 0 free for values that are not rounded.
constexpr std::array<int, 4> noCategory{-1, -1, -1, -1};
constexpr std::array<int, 4> notRounded{0, 0, 0, 0};
constexpr std::array<int, 4> same(int v) { return {v, v, v, v}; }
constexpr std::array<const char16_t*, 4> all(const char16_t* column) { return {column, column, column, column}; }

// Per kind: 罐明细, 管线明细, 流量计明细, 车船明细.
constexpr WorkValueInfo infos[workValueCount] = {
    {WorkIndex::level, "level", {u"液位_m", u"管线长度_m", u"末次读数_m3", u"液位_m"}, LoadRule::inputFlag, same(1), same(0)},
    {WorkIndex::waterLevel, "waterLevel", {u"明水高_m", nullptr, u"首次读数_m3", u"明水高_m"}, LoadRule::inputFlag, same(2), same(1)},
    {WorkIndex::oilTemp, "oilTemp", all(u"油温_℃"), LoadRule::inputFlag, same(5), same(2)},
    {WorkIndex::testTemp, "testTemp", all(u"视温度_℃"), LoadRule::inputFlag, same(4), same(3)},
    {WorkIndex::testDensity, "testDensity", all(u"视密度_g／cm3"), LoadRule::inputFlag, same(6), same(4)},
    {WorkIndex::waterPercent, "waterPercent", all(u"含水率％"), LoadRule::inputFlag, same(9), same(5)},
    {WorkIndex::tableVolume, "tableVolume", {u"表载体积_m3", u"管线容积_m3", nullptr, u"表载体积_m3"}, LoadRule::inputFlag, same(10), same(6)},
    {WorkIndex::waterVolume, "waterVolume", all(u"明水体积_m3"), LoadRule::inputFlag, same(11), same(7)},
    {WorkIndex::density20, "density20", all(u"标准密度_g／cm3"), LoadRule::inputFlag, same(7), same(8)},
    {WorkIndex::pressureVolume, "pressureVolume", all(u"静压力修正值_m3"), LoadRule::inputFlag, same(12), same(9)},
    {WorkIndex::vcf, "vcf", all(u"VCF"), LoadRule::inputFlag, same(13), same(10)},
    {WorkIndex::volume20, "volume20", all(u"标准体积_m3"), LoadRule::inputFlag, same(15), same(11)},
    {WorkIndex::grossMass, "grossMass", all(u"毛油量_t"), LoadRule::inputFlag, same(17), same(12)},
    {WorkIndex::netMass, "netMass", all(u"净油量_t"), LoadRule::inputFlag, same(18), same(13)},
    {WorkIndex::grossBarrels, "grossBarrels", all(u"毛桶"), LoadRule::never, notRounded, noCategory},
    {WorkIndex::netBarrels, "netBarrels", all(u"净桶"), LoadRule::never, notRounded, noCategory},
    {WorkIndex::ambientTemp, "ambientTemp", all(u"环境温度_℃"), LoadRule::always, notRounded, same(16)},
    {WorkIndex::correctionFactor, "correctionFactor", {nullptr, u"管线内径_m", u"修正系数", nullptr}, LoadRule::always, {0, 52, 0, 0}, {-1, 14, 16, -1}},
    {WorkIndex::roofVolume, "roofVolume", all(u"浮顶"), LoadRule::never, notRounded, noCategory},
    {WorkIndex::density15, "density15", all(u"15℃密度_g／cm3"), LoadRule::never, notRounded, noCategory},
    {WorkIndex::barrelsPerTonne, "barrelsPerTonne", all(u"桶／吨系数"), LoadRule::never, notRounded, noCategory},
    {WorkIndex::steelFactor, "steelFactor", all(u"钢膨系数"), LoadRule::never, notRounded, noCategory},
    {WorkIndex::buoyancyFactor, "buoyancyFactor", all(u"F值"), LoadRule::never, notRounded, noCategory},
    {WorkIndex::tempCoefficient, "tempCoefficient", all(u"f值"), LoadRule::never, notRounded, noCategory},
    {WorkIndex::pressureFactor, "pressureFactor", {nullptr, nullptr, u"体积压力系数", nullptr}, LoadRule::never, notRounded, noCategory},
    {WorkIndex::pressure, "pressure", {nullptr, nullptr, u"压力_kPa", nullptr}, LoadRule::always, notRounded, {-1, -1, 14, -1}},
    {WorkIndex::trim, "trim", {nullptr, nullptr, nullptr, u"吃水差_m"}, LoadRule::always, {0, 0, 0, 53}, {-1, -1, -1, 14}},
    {WorkIndex::receiptGross, "receiptGross", all(u"收付毛量_t"), LoadRule::never, notRounded, noCategory},
    {WorkIndex::receiptNet, "receiptNet", all(u"收付净量_t"), LoadRule::never, notRounded, noCategory},
    {WorkIndex::receiptGrossBarrels, "receiptGrossBarrels", all(u"收付毛桶"), LoadRule::never, notRounded, noCategory},
    {WorkIndex::receiptNetBarrels, "receiptNetBarrels", all(u"收付净桶"), LoadRule::never, notRounded, noCategory},
};

// The look-ups use the enum value as the array index, so a row out of place would hand out another
// value's columns. A row left out stops the build too: the last entry is then zero-filled and its
// index 0 does not match.
constexpr bool indexesInOrder()
{
    for (int i = 0; i < workValueCount; ++i)
        if (int(infos[i].index) != i)
            return false;
    return true;
}
static_assert(indexesInOrder());

} // namespace

double WorkValues::number(WorkIndex i) const
{
    return text::val((*this)[i]);
}

// Texts and unentered marks are reset together, so that no mark outlives the value it belonged to.
void WorkValues::clear()
{
    for (auto& v : m_values)
        v.clear();
    m_unentered.fill(false);
}

const WorkValueInfo& workValueInfo(WorkIndex i)
{
    return infos[int(i)];
}

QString workColumn(WorkIndex i, RecordKind kind)
{
    // The kinds are numbered from 1, hence the minus 1. A nullptr means that the kind has no such
    // column and gives an empty string, as for tableVolume in 流量计明细.
    const char16_t* column = infos[int(i)].columns[std::size_t(kind) - 1];
    return column ? QString::fromUtf16(column) : QString();
}

int decimalsDigit(QStringView decimals, int position)
{
    // In "0230" position 3 gives 3, while positions 0 and 5 give 0. A character outside ASCII 0 to
    // 9 also gives 0, so callers always get a digit from 0 to 9.
    if (position < 1 || position > decimals.size())
        return 0;
    const QChar c = decimals[position - 1];
    return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : 0;
}

// The numbers are those in the last column of the table above: 1 is waterLevel, 6 tableVolume, 7
// waterVolume and 9 pressureVolume. Flags not named for a kind keep what the caller put there, and
// a tank changes none.
void applyKindInputFlags(RecordKind kind, std::array<bool, inputFlagCount>& inputs)
{
    switch (kind) {
    case RecordKind::pipeline:
        inputs[1] = true;
        inputs[7] = inputs[9] = false;
        break;
    case RecordKind::flowMeter:
        inputs[6] = inputs[7] = inputs[9] = false;
        break;
    case RecordKind::vehicle:
        inputs[9] = false;
        break;
    case RecordKind::tank:
        break;
    }
}

void applyLoadDefaults(WorkValues& values, RecordKind kind)
{
    // A reference into values, so the assignment below fills the stored text. A known oil
    // temperature stands in for an empty ambient one, and 20 is used when that is not known
    // either.
    QString& ambient = values[WorkIndex::ambientTemp];
    if (ambient.isEmpty())
        ambient = values.known(WorkIndex::oilTemp) ? values[WorkIndex::oilTemp] : QStringLiteral("20");
    // For a pipeline this slot holds 管线内径_m, a diameter, for which a neutral factor of 1 would be
    // a false measurement.
    if (kind != RecordKind::pipeline && !values.known(WorkIndex::correctionFactor))
        values[WorkIndex::correctionFactor] = QStringLiteral("1");
    // Both get 0 for every kind, including those whose table has no column for them.
    for (WorkIndex i : {WorkIndex::pressure, WorkIndex::trim})
        if (!values.known(i))
            values[i] = QStringLiteral("0");
}

} // namespace computation
