#include "velk6/computation/densityrules.h"

#include "velk6/computation/coefficients.h"
#include "platform/text/vbconv.h"
#include "platform/text/vberror.h"

#include <cfloat>
#include <cmath>
#include <optional>

namespace computation {
namespace {

using W = WorkIndex;

// Positions in the decimals string of the scheme.
constexpr int testDensityDecimals = 6;   // 视密度小数位
constexpr int density20Decimals = 7;     // 标密ρ20小数位
constexpr int vcfDecimals = 13;          // 体积系数小数位
constexpr int fDecimals = 30;            // f值小数位

bool nearestRow(const ComputeContext& ctx)
{
    return (ctx.scheme.method(12) || ctx.scheme.method(19)) && !ctx.forceTwoWayInterpolation;
}

// A temperature as the rules hold it: single precision (overflow as CSng raises it).
float single(double v)
{
    if (std::fabs(v) > FLT_MAX)
        throw text::VbError(6);
    return static_cast<float>(v);
}

double divide(double a, double b)
{
    if (b == 0)
        throw text::VbError(11);
    return a / b;
}

double frac(double v)
{
    return v - std::floor(v);
}

// The first temperature of a backward search: 20 °C moved by the given
// difference at 0.0007 per °C, to hundredths, then down to the quarter degree.
float startTemperature(double difference)
{
    return single(std::floor(std::floor((20 - difference / 0.0007) * 100 + 0.5) / 100 / 0.25) * 0.25);
}

void warnDensityUnit(ComputeContext& ctx, const QString& value)
{
    ctx.unitWarnings += QLatin1Char('\n') + value + QStringLiteral("的单位应为“克/立方厘米”(或“吨/立方米”)");
}

// The inverse searches read both tables two-way.
class TwoWayReading {
public:
    explicit TwoWayReading(ComputeContext& ctx) : m_ctx(ctx) { m_ctx.forceTwoWayInterpolation = true; }
    ~TwoWayReading() { m_ctx.forceTwoWayInterpolation = false; }
    TwoWayReading(const TwoWayReading&) = delete;
    TwoWayReading& operator=(const TwoWayReading&) = delete;

private:
    ComputeContext& m_ctx;
};

// The inverse search of the three backward rules. The table value v(x) is
// read at x, x ± step, … until the target lies between the last two values,
// then x is interpolated between them. rising: v grows with x. A search that
// leaves the table (a value of -99 or none at the start) has no result: the
// last point inside the table is not an answer.
template <class X, class Lookup>
std::optional<X> search(double target, X x, X step, bool rising, Lookup lookup)
{
    double v = lookup(x);
    if (v <= 0)
        return std::nullopt;
    const X down = rising ? X(-step) : step;   // the way to smaller values
    double lo = 0;
    double hi = 0;
    if (target < v) {
        do {
            hi = v;
            x = X(x + down);
            v = lookup(x);
        } while (target < v && v > 0);
        lo = v;
        if (lo <= 0)
            return std::nullopt;
        return X(x - down * divide(target - lo, hi - lo));
    }
    while (target > v && v > 0) {
        lo = v;
        x = X(x - down);
        v = lookup(x);
    }
    hi = v;
    if (hi <= 0)
        return std::nullopt;
    return X(x + down * divide(hi - target, hi - lo));
}

// Standard density rho20 from the test density at the test temperature.
void standardDensityRule(ComputeContext& ctx)
{
    WorkValues& v = ctx.values;
    if (v.known(W::density20) || ctx.inputFlag(W::density20) || !v.known(W::testTemp) || !v.known(W::testDensity))
        return;
    const float t = single(v.number(W::testTemp));
    const double density = v.number(W::testDensity);
    if (density > 0.99)
        warnDensityUnit(ctx, v[W::testDensity]);
    const double r = standardDensityByTable(ctx, density, t);
    if (r > 0)
        v[W::density20] = ctx.rounded(r, density20Decimals);
}

// "★标密视温反推视密": the test density that gives rho20 at the test temperature.
void testDensityRule(ComputeContext& ctx)
{
    WorkValues& v = ctx.values;
    const QString& goal = ctx.densityGoal;
    const bool goalSet = goal == goalDensity15 || goal == goalDensity15_6 || goal == goalPressureDensity;
    if (!goalSet
        && (v.known(W::testDensity) || ctx.inputFlag(W::testDensity) || !v.known(W::testTemp) || !v.known(W::density20)))
        return;

    TwoWayReading twoWay(ctx);
    float t = single(v.number(W::testTemp));
    if (goal.isEmpty() && !ctx.scheme.method(13)) {
        // onto the grid: the nearest quarter degree
        const double s = double(t) + 0.125;
        t = single(std::floor(s) + 0.25 * double(std::lround(std::nearbyint(frac(s) * 1000)) / 250));
    }
    const double target = v.number(W::density20);
    const double testTemp = v.number(W::testTemp);
    const double start = std::floor(std::floor((target + (20 - testTemp) * 0.0007) * 10000 + 0.5) / 20) * 20 / 10000;
    // The unit is doubted in the record's standard density, not in the start
    // of the search, nor in a density goal's search for another temperature:
    // a heavy crude's estimate passes 0.99 long before its density does.
    if (ctx.densityGoal.isEmpty() && target > 0.99)
        warnDensityUnit(ctx, v[W::density20]);

    const auto found = search<double>(target, start, 0.002, true,
                                      [&](double density) { return standardDensityByTable(ctx, density, t); });
    QString result;
    if (found) {
        if (goal == goalDensity15_6)
            result = ctx.rounded(*found - (15.6 - 20) * 0.000023, testDensityDecimals);
        else if (goalSet)
            result = ctx.rounded(*found - 0.000023 * -5, testDensityDecimals);
        else
            result = text::numberText(*found);
    }
    v[W::testDensity] = result;
    ctx.note(QStringLiteral("★标密视温反推视密") + goal, result + QStringLiteral("g/cm^3"));
}

// "★标密视密反推视温": the test temperature at which the test density gives rho20.
void testTempRule(ComputeContext& ctx)
{
    WorkValues& v = ctx.values;
    if (v.known(W::testTemp) || ctx.inputFlag(W::testTemp) || !v.known(W::testDensity) || !v.known(W::density20))
        return;

    TwoWayReading twoWay(ctx);
    const double density = v.number(W::testDensity);
    if (density > 0.99)
        warnDensityUnit(ctx, v[W::testDensity]);
    const double target = v.number(W::density20);
    const float start = startTemperature(density - target);

    const auto found = search<float>(target, start, 0.25f, true,
                                     [&](float t) { return standardDensityByTable(ctx, density, t); });
    v[W::testTemp] = found ? text::singleText(*found) : QString();
    ctx.note(QStringLiteral("★标密视密反推视温"), v[W::testTemp] + QStringLiteral("℃"));
}

// The K value from rho20 at the oil temperature.
void vcfRule(ComputeContext& ctx)
{
    WorkValues& v = ctx.values;
    if (v.known(W::vcf) || ctx.inputFlag(W::vcf) || !v.known(W::density20) || !v.known(W::oilTemp))
        return;
    const double k = vcfByTable(ctx, v.number(W::density20), single(v.number(W::oilTemp)));
    if (k > 0)
        v[W::vcf] = ctx.rounded(k, vcfDecimals);
}

// "★K值反推油温": the oil temperature at which rho20 has the K value.
void oilTempRule(ComputeContext& ctx)
{
    WorkValues& v = ctx.values;
    if (v.known(W::oilTemp) || ctx.inputFlag(W::oilTemp) || !v.known(W::vcf) || !v.known(W::density20))
        return;

    TwoWayReading twoWay(ctx);
    const double target = v.number(W::vcf);
    const double density20 = v.number(W::density20);
    const float start = startTemperature(target - 1);

    // The K value falls as the temperature rises.
    const auto found = search<float>(target, start, 0.25f, false,
                                     [&](float t) { return vcfByTable(ctx, density20, t); });
    v[W::oilTemp] = found ? text::singleText(*found) : QString();
    ctx.note(QStringLiteral("★K值反推油温"), v[W::oilTemp] + QStringLiteral("℃"));
}

// "★f值": the volume temperature coefficient of rho20, on every entry.
void fRule(ComputeContext& ctx)
{
    const double f = tempCoefByDensity(ctx.values.number(W::density20));
    if (f <= 0)
        return;
    ctx.fCoefficient = text::val(ctx.rounded(f, fDecimals));
    ctx.note(QStringLiteral("★f值"), QLatin1Char(' ') + text::numberText(ctx.fCoefficient));
}

} // namespace

double standardDensityByTable(ComputeContext& ctx, double density, float temperature)
{
    const double r = standardDensityLookup(ctx.tables().standardDensityTable(ctx.crude()), density, temperature,
                                           nearestRow(ctx));
    if (r == outsideTable)
        ctx.note(QStringLiteral("★超出标准密度计算能力"), QString());
    return r;
}

double vcfByTable(ComputeContext& ctx, double density20, float temperature)
{
    const double k = vcfLookup(ctx.tables().vcfTable(ctx.crude()), density20, temperature, nearestRow(ctx));
    if (k == outsideTable)
        ctx.note(QStringLiteral("★超出K值计算能力"), QString());
    return k;
}

void densityRules(ComputeContext& ctx)
{
    standardDensityRule(ctx);
    testDensityRule(ctx);
    testTempRule(ctx);
}

void vcfRules(ComputeContext& ctx)
{
    if (ctx.scheme.method(5)) {
        vcfRule(ctx);
        oilTempRule(ctx);
    }
    if (ctx.scheme.method(6))
        fRule(ctx);
}

} // namespace computation
