// Barrels: the barrels per tonne by GB/T 1885-1998 Table E3, by formula or
// by the scheme's function, and the gross and net barrels.
#include "velk6/computation/rulegroups.h"

#include "velk6/computation/densityrules.h"
#include "platform/text/vbconv.h"

namespace computation {
namespace {

using W = WorkIndex;

constexpr int barrelsFactorDecimals = 19;   // 桶吨系数小数位
constexpr int grossBarrelsDecimals = 20;    // 毛桶小数位
constexpr int netBarrelsDecimals = 21;      // 净桶小数位

// The density at the barrel temperature from rho20, or 0.
double densityAt(EngineContext& c, const QString& temperature)
{
    WorkValues& v = c.values;
    if (!v.known(W::density20))
        return 0;
    // densityRules() works on the shared work values, so the record's own temperature and density
    // are set aside and put back once the result is read.
    const QString keptTemp = v[W::testTemp];
    const QString keptDensity = v[W::testDensity];
    v[W::testTemp] = temperature;
    // Cleared so that the record's own density cannot pass for a result the rules did not reach.
    v[W::testDensity].clear();
    densityRules(c);
    const double rho = v.number(W::testDensity);
    v[W::testTemp] = keptTemp;
    v[W::testDensity] = keptDensity;
    return rho;
}

// Barrels per tonne from Table E3 at D (0.0001 g/cm³); nullopt outside the range.
std::optional<double> tableFactor(EngineContext& c, double d)
{
    const GbTable& table = c.tables().barrelsTable(c.crude());
    const GbGrid& g = table.grid();
    // Past this check the search below always finds a column whose density is at or above d.
    if (d < g.firstDensity || d > g.lastDensity)
        return std::nullopt;
    int i = 0;
    while (i < g.columns() - 1 && g.columnDensity(i) < d)
        ++i;
    // An exact hit needs no neighbour. It also covers the first column, where i - 1 would lie
    // before the table.
    if (d == g.columnDensity(i))
        return table.cell(0, i) / 1000.0;
    const double lo = table.cell(0, i - 1);
    const double hi = table.cell(0, i);
    // Linear between columns 10 units apart, with cells in thousandths: with lo 7400, hi 7390 and
    // d 4 units above the lower column, 7400 - 4 = 7396 gives 7.396.
    return (lo + (hi - lo) / 10 * (d - g.columnDensity(i - 1))) / 1000;
}

} // namespace

// Three routes set c.barrelsFactor: the scheme's function when neither method is chosen, the
// formula, or the table. If both methods are chosen the formula wins. Every exit runs barrels(),
// which multiplies the masses by the factor as it stands at that moment.
void barrelStep(EngineContext& c)
{
    WorkValues& v = c.values;
    const bool table = c.scheme.method(14);
    const bool formula = c.scheme.method(15);
    auto barrels = [&] {
        v[W::grossBarrels] = c.rounded(c.barrelsFactor * v.number(W::grossMass), grossBarrelsDecimals);
        v[W::netBarrels] = c.rounded(c.barrelsFactor * v.number(W::netMass), netBarrelsDecimals);
    };

    if (!table && !formula) {
        // The function route; without a custom function to answer, no factor.
        if (const auto value = c.functionValue(c.functionTexts[2])) {
            c.barrelsFactor = *value;
        } else {
            c.barrelsFactor = 0;
            c.note(QStringLiteral("★桶吨系数函数没有结果，"), QStringLiteral("桶数按0计"));
        }
        barrels();
        return;
    }
    // With no mass there is nothing to convert, so the user is not asked for a density.
    if (!(v.number(W::netMass) + v.number(W::grossMass) > 0)) {
        barrels();
        return;
    }
    c.barrelDensity = 0;
    const QString temperature = formula ? QStringLiteral("15.6") : QStringLiteral("15");
    // The goal is set just for the density run inside densityAt() and cleared straight after, so
    // later density runs do not see it.
    c.densityGoal = formula ? goalDensity15_6 : goalDensity15;
    c.barrelDensity = densityAt(c, temperature);
    c.densityGoal.clear();
    if (!(c.barrelDensity > 0)) {
        // Reached when the rules give no density. Cancelling, or an answer that is not above 0,
        // leaves by the next check.
        const auto answer = c.host.inputBox(
            QStringLiteral("计算油品桶数时超出密度范围，无法输出所需的油品") + temperature
                + QStringLiteral("℃密度，请人工输入。\n若输入空值或取消则放弃美制桶计算\n\n请输入") + temperature
                + QStringLiteral("℃密度g/cm^3： "),
            c.messageTitle, QStringLiteral("1"));
        // Single precision, taken as the decimal it shows (0.778, not 0.77799999713…).
        c.barrelDensity = answer ? text::val(text::singleText(single(text::val(*answer)))) : 0;
    }
    if (!(c.barrelDensity > 0)) {
        barrels();
        return;
    }
    const double rho = c.barrelDensity;
    if (formula) {
        // rho is in g/cm³: for 0.85, f is about 0.99874 and the factor 1 / (0.158984 * 0.85 * f),
        // about 7.409. It is used unrounded.
        const double f = (1 - 0.0012 / rho) / (1 - 0.0012 / 8.143);
        c.barrelsFactor = divide(1, 0.158984 * rho * f);
        // Both routes leave barrelDensity in units of 0.0001 g/cm³, here 0.85 as 8500;
        // tableFactor() expects that unit.
        c.barrelDensity = rho * 10000;
        barrels();
        return;
    }
    c.barrelDensity = densityUnits(rho);
    const auto factor = tableFactor(c, c.barrelDensity);
    if (!factor) {
        c.host.msgBox(BoxOwner::mainWindow,
                      c.crude() ? QStringLiteral("15℃密度超出范围(限0.7780-1.0000间)无法用查表法查询换算系数 桶/吨 ,请用公式法。")
                                : QStringLiteral("15℃密度超出范围(限0.6910-0.9130间)无法用查表法查询换算系数 桶/吨 ,请用公式法。"),
                      c.messageTitle, 16, QStringLiteral("知道了"));
        barrels();
        return;
    }
    // rounded() gives text, and the number is read back from it so that the barrels are computed
    // with the same rounded factor that is stored and noted.
    c.barrelsFactor = text::val(c.rounded(*factor, barrelsFactorDecimals));
    v[W::barrelsPerTonne] = text::numberText(c.barrelsFactor);
    c.note(QStringLiteral("★桶吨换算关系") + v[W::barrelsPerTonne], QStringLiteral("桶/吨"));
    barrels();
}

} // namespace computation
