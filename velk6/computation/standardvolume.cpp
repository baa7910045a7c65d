// Standard volume at 20 °C with the steel-expansion, temperature and pressure
// factors, and the inverse rules that start from a known V20.
#include "velk6/computation/rulegroups.h"

#include "velk6/computation/densityrules.h"
#include "velk6/computation/roundtext.h"
#include "gaugetab/velktankrdqn.h"
#include "platform/text/vbconv.h"

#include <cmath>

namespace computation {
namespace {

using W = WorkIndex;

constexpr int ambientDecimals = 3;
constexpr int oilTempDecimals = 5;
constexpr int steelDecimals = 14;
constexpr int volume20Decimals = 15;
constexpr int pressureFactorDecimals = 28;

// Rule 2's searches end where the total crosses the target; a table that
// never lets it cross (look-ups failing at the heights tried) ends them here.
constexpr int millimetreSteps = 200000;
constexpr int fineSteps = 1000;

double halfUp(double v, int digits)
{
    const double scale = std::pow(10.0, digits);
    return std::floor(text::val(text::numberText(v * scale)) + 0.5) / scale;
}

int steelCode(EngineContext& c)
{
    int position = 0;
    switch (c.kind) {
    case RecordKind::tank: position = 9; break;
    case RecordKind::pipeline: position = 13; break;
    case RecordKind::vehicle: position = 17; break;
    case RecordKind::flowMeter: return 0;
    }
    return decimalsDigit(c.schemeDigits, position);
}

void steelFactor(EngineContext& c)
{
    if (c.steelExpansionFactor > 0)
        return;
    WorkValues& v = c.values;
    const int code = steelCode(c);
    double factor = 0;
    if (code == 6) {
        const int fn = c.kind == RecordKind::tank ? 3 : c.kind == RecordKind::pipeline ? 4 : 5;
        factor = c.functionValue(c.functionTexts[std::size_t(fn)]).value_or(0);
    } else {
        const QString t = v[W::oilTemp];
        float wall;
        if (c.insulated) {
            wall = single(text::val(roundText(text::numberText(v.number(W::oilTemp)), c.scheme.decimalsAt(oilTempDecimals))));
        } else {
            const int k = code > 3 ? 7 : 1;
            const double t1 = text::val(roundText(text::numberText(v.number(W::oilTemp)), 1));
            const double numerator = text::val(text::numberText(t1 * k + v.number(W::ambientTemp)));
            const int digits = std::max(c.scheme.decimalsAt(ambientDecimals), c.scheme.decimalsAt(oilTempDecimals));
            wall = single(text::val(roundText(text::numberText(double(single(numerator / (k + 1)))), digits)));
        }
        if (v.known(W::oilTemp)) {
            const int r = code > 1 ? 2 : 0;
            const int a = code % 2;
            factor = (1 + r * 0.000012 * (double(wall) - 20)) * (1 + a * 0.000012 * (v.number(W::oilTemp) - 20));
        }
    }
    c.steelExpansionFactor = text::val(c.rounded(factor, steelDecimals));
    v[W::steelFactor] = text::numberText(c.steelExpansionFactor);
}

void temperatureFactor(EngineContext& c)
{
    if (c.v20TemperatureFactor > 0)
        return;
    WorkValues& v = c.values;
    if (c.scheme.method(5))
        c.v20TemperatureFactor = v.known(W::vcf) ? v.number(W::vcf) : 0;
    else if (c.scheme.method(6))
        // Under the f method the factor waits until f has been found.
        c.v20TemperatureFactor = v.known(W::oilTemp) && c.fCoefficient > 0
            ? 1 - (v.number(W::oilTemp) - 20) * c.fCoefficient
            : 0;
    else
        c.v20TemperatureFactor = 1;
}

void pressureFactor(EngineContext& c)
{
    if (c.v20PressureFactor != 0)
        return;
    WorkValues& v = c.values;
    if (c.kind != RecordKind::flowMeter) {
        c.v20PressureFactor = 1;
        return;
    }
    if (!c.scheme.method(17)) {
        c.v20PressureFactor = 1;
        v[W::pressureFactor] = QStringLiteral("1");
        return;
    }
    if (!v.known(W::density20))
        return;
    const QString keptTemp = v[W::testTemp];
    const QString keptDensity = v[W::testDensity];
    v[W::testTemp] = QStringLiteral("15");
    v[W::testDensity].clear();
    c.densityGoal = goalPressureDensity;
    densityRules(c);
    c.densityGoal.clear();
    const double rho15 = v.number(W::testDensity);
    v[W::testTemp] = keptTemp;
    v[W::testDensity] = keptDensity;
    if (!(rho15 > 0) || !v.known(W::oilTemp))
        return;
    const double t = v.number(W::oilTemp);
    const double p = v.number(W::pressure);
    const double rho2 = rho15 * rho15;
    const double e = -1.6208 + halfUp(0.00021592 * t, 5) + halfUp(0.87096 / rho2, 5) + halfUp(0.0042092 * t / rho2, 5);
    const double f = halfUp(std::exp(e), 3);
    c.v20PressureFactor = text::val(c.rounded(divide(1, 1 - f * p * 0.000001), pressureFactorDecimals));
    v[W::pressureFactor] = text::numberText(c.v20PressureFactor);
}

double factors(const EngineContext& c)
{
    return c.steelExpansionFactor * c.v20TemperatureFactor * c.v20PressureFactor;
}

void v20Rule(EngineContext& c)
{
    WorkValues& v = c.values;
    if (v.known(W::volume20) || c.inputFlag(W::volume20) || !v.known(W::tableVolume) || !v.known(W::waterVolume)
        || !v.known(W::pressureVolume) || !(c.steelExpansionFactor > 0) || !(c.v20TemperatureFactor > 0)
        || !(c.v20PressureFactor > 0))
        return;
    if (c.scheme.method(5) || c.scheme.method(6)) {
        const double v20 = (v.number(W::tableVolume) - v.number(W::waterVolume) + v.number(W::pressureVolume))
                * factors(c)
            - c.roofV20Deduction;
        if (v20 >= 0)
            v[W::volume20] = c.rounded(v20, volume20Decimals);
    } else if (const auto value = c.functionValue(c.functionTexts[0])) {
        v[W::volume20] = c.rounded(*value, volume20Decimals);
    }
}

double observedVolume(EngineContext& c)
{
    return divide(c.values.number(W::volume20) + c.roofV20Deduction, factors(c));
}

Flow tableVolumeRule(EngineContext& c)
{
    WorkValues& v = c.values;
    if (v.known(W::tableVolume) || c.inputFlag(W::tableVolume) || c.inputFlag(W::pressureVolume)
        || c.inputFlag(W::level) || v.known(W::pressureVolume) || !(c.steelExpansionFactor > 0)
        || !(c.v20TemperatureFactor > 0) || !v.known(W::waterVolume) || !v.known(W::volume20))
        return Flow::goOn;
    const double target = (observedVolume(c) + v.number(W::waterVolume) + c.roofVolumeDeduction) * 1000;
    c.lookupVolume = target;
    if (heightLookup(c) == Flow::stop)
        return Flow::stop;
    if (c.lookupHeight < 0)
        return Flow::goOn;
    double h = hydrostaticIncrease(c, c.lookupHeight);
    auto total = [&] { return c.lookupVolume + h * c.hydrostaticDensity; };
    auto probe = [&](double step) {
        c.lookupHeight += step;
        volumeLookup(c);
        h = hydrostaticIncrease(c, c.lookupHeight);
        return c.lookupVolume >= 0;
    };
    int n = 0;
    while (total() > target)
        if (++n > millimetreSteps || !probe(-1))
            return Flow::goOn;
    n = 0;
    while (total() < target)
        if (++n > fineSteps || !probe(0.01))
            return Flow::goOn;
    n = 0;
    while (total() > target)
        if (++n > fineSteps || !probe(-0.0001))
            return Flow::goOn;

    v[W::pressureVolume] = text::numberText(h / 1000 * c.hydrostaticDensity);
    v[W::tableVolume] = text::numberText(c.lookupVolume / 1000 - c.roofVolumeDeduction);
    v[W::level] = text::numberText(c.lookupHeight / 1000);
    if (c.kind == RecordKind::flowMeter) {
        c.note(QStringLiteral("★标准体积反推末次体积"), v[W::tableVolume] + QStringLiteral("m^3"));
        c.note(QStringLiteral("★标准体积反推末次读数"), v[W::level] + QStringLiteral("m^3"));
    } else {
        c.note(QStringLiteral("★标准体积反推总体积"), v[W::tableVolume] + QStringLiteral("m^3"));
        c.note(QStringLiteral("★标准体积反推总液高"), v[W::level] + QStringLiteral("m"));
        c.note(QStringLiteral("★标准体积反推静压力修正值"), v[W::pressureVolume] + QStringLiteral("M^3"));
    }
    return Flow::goOn;
}

void waterVolumeRule(EngineContext& c)
{
    WorkValues& v = c.values;
    if (v.known(W::waterVolume) || c.inputFlag(W::waterVolume) || !(c.steelExpansionFactor > 0)
        || !(c.v20TemperatureFactor > 0) || !v.known(W::tableVolume) || !v.known(W::pressureVolume)
        || !v.known(W::volume20))
        return;
    const double w = std::floor((v.number(W::pressureVolume) + v.number(W::tableVolume) - observedVolume(c)) * 100000)
        / 100000;
    v[W::waterVolume] = w < 0 ? QStringLiteral("0") : text::numberText(w);
    c.note(c.kind == RecordKind::flowMeter ? QStringLiteral("★标准体积反推首次体积") : QStringLiteral("★标准体积反推明水体积"),
           v[W::waterVolume] + QStringLiteral("m^3"));
}

// The values that follow the oil temperature, formed again for a trial.
Flow refreshForTemperature(EngineContext& c)
{
    WorkValues& v = c.values;
    if (c.scheme.method(1)) {
        v[W::pressureVolume].clear();
        c.hydrostaticDensity = 0;
        hydrostaticRule(c);
    }
    if (c.scheme.method(10) && c.tank() && c.vessel().tankUncertainTop > 0) {
        v[W::roofVolume].clear();
        floatingRoofRule(c);
        v[W::tableVolume].clear();
        return levelVolumeRule(c);
    }
    return Flow::goOn;
}

Flow oilTempFromV20Rule(EngineContext& c)
{
    WorkValues& v = c.values;
    if (v.known(W::oilTemp) || v.known(W::vcf) || c.inputFlag(W::oilTemp) || c.inputFlag(W::vcf)
        || !v.known(W::volume20) || !(v.known(W::tableVolume) || v.known(W::level)) || !v.known(W::waterVolume)
        || !v.known(W::density20) || (!c.scheme.method(2) && c.inputFlag(W::pressureVolume))
        || (!c.scheme.method(11) && c.inputFlag(W::tableVolume) && c.vessel().tankUncertainTop != 0 && c.tank()))
        return Flow::goOn;
    const double target = v.number(W::volume20);
    float t = 20;
    const double rho20 = v.number(W::density20);

    auto fail = [&] {
        c.note(QStringLiteral("★超出K值计算能力,油温逆运算失败..."), QString());
        for (W i : {W::oilTemp, W::pressureVolume, W::vcf, W::pressureFactor})
            v[i].clear();
        v[W::volume20] = text::numberText(target);
    };

    if (refreshForTemperature(c) == Flow::stop)
        return Flow::stop;
    const double observed = v.number(W::tableVolume) - v.number(W::waterVolume) + v.number(W::pressureVolume);
    double step = divide(target + c.roofV20Deduction, observed) > 1 ? -8 : 8;
    double k = 0;
    c.forceTwoWayInterpolation = true;
    while (std::fabs(step) > 0.0001) {
        t = single(double(t) + step);
        k = vcfByTable(c, rho20, t);
        if (k == outsideTable) {
            step = step / -2;
            if (++c.outOfRangeTrials >= 4) {
                c.forceTwoWayInterpolation = false;
                fail();
                return Flow::goOn;
            }
            for (int guard = 0; k == outsideTable && guard < 10000; ++guard) {
                t = single(double(t) + step);
                k = vcfByTable(c, rho20, t);
            }
            if (k == outsideTable)
                break;
        }
        v[W::vcf] = text::numberText(k);
        v[W::oilTemp] = text::singleText(t);
        if (refreshForTemperature(c) == Flow::stop)
            return Flow::stop;
        v[W::volume20].clear();
        c.steelExpansionFactor = 0;
        c.v20TemperatureFactor = 0;
        c.v20PressureFactor = 0;
        c.forceTwoWayInterpolation = false;
        if (standardVolumeRules(c) == Flow::stop)
            return Flow::stop;
        c.forceTwoWayInterpolation = true;
        const double now = v.number(W::volume20);
        if (std::floor(now * 1000) == std::floor(1000 * target))
            step = 0;
        if ((now > target && step < 0) || (now < target && step > 0))
            step = std::floor(-step / 2 * 1000) / 1000;
    }
    c.forceTwoWayInterpolation = false;
    if (k == outsideTable) {
        fail();
        return Flow::goOn;
    }
    c.note(QStringLiteral("★标准体积反推K值"), v[W::vcf]);
    c.note(QStringLiteral("★标准体积反推油温"), v[W::oilTemp] + QStringLiteral("℃"));
    if (c.scheme.method(1))
        c.note(QStringLiteral("★标准体积反推非常规静压力"), v[W::pressureVolume] + QStringLiteral("m^3"));
    v[W::volume20] = text::numberText(target);
    return Flow::goOn;
}

} // namespace

double hydrostaticIncrease(EngineContext& c, double height)
{
    gaugetab::_velktankRdqn* tables = c.host.capacityTables();
    if (!c.tank() || !tables || c.vessel().noUsableTable())
        return 0;
    if (c.scheme.method(2) || c.scheme.method(18))
        height = text::roundEven(height / 100) * 100;
    tables->setHy(text::numberText(height));
    const QString error = tables->getVp();
    if (!error.isEmpty()) {
        c.note(error, QString());
        c.host.showRecordInfoPanel();
    }
    return text::val(tables->Vp());
}

Flow standardVolumeRules(EngineContext& c)
{
    steelFactor(c);
    temperatureFactor(c);
    pressureFactor(c);
    v20Rule(c);
    if (tableVolumeRule(c) == Flow::stop)
        return Flow::stop;
    waterVolumeRule(c);
    return oilTempFromV20Rule(c);
}

} // namespace computation
