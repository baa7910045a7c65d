// Gross and net masses, the water content, and their inverses.
#include "velk6/computation/rulegroups.h"

#include "velk6/computation/coefficients.h"
#include "velk6/computation/densityrules.h"
#include "platform/text/vbconv.h"

#include <cmath>
#include <optional>

namespace computation {
namespace {

using W = WorkIndex;

// These are one-based positions in the scheme's decimals text, not digit counts. They agree with
// decimalsLabels in presetschemes.cpp, where position 9 is 含水率小数位 and position 31 is F值小数位, so a
// change of order there has to be made here too.
constexpr int waterDecimals = 9;    // 含水率小数位
constexpr int grossDecimals = 17;   // 毛油量小数位
constexpr int netDecimals = 18;     // 净油量小数位
constexpr int bigFDecimals = 31;    // F值小数位

// What a mass rule answers: rest (F outside its density range) leaves the
// remaining mass rules for another run.
enum class [[nodiscard]] MassStep { goOn, rest };

// Callers must test the result before using it: -99 means that the density has no factor.
// grossMassFormula turns away anything not above 0, while the inverse rules compare with -99
// itself.
double buoyancy(EngineContext& c, double rho)
{
    return buoyancyFactorByDensity(rho, c.scheme.method(9));
}

void noteF(EngineContext& c, double f)
{
    c.note(QStringLiteral("★F值"), text::strText(f));
}

// The gross mass of a density and a standard volume, rounded to its decimals
// (0 for a standard volume not above 0); nullopt when the density is not above
// 0 or F lies outside its range, where no mass can be had.
std::optional<double> grossMassFormula(EngineContext& c, double rho, double volume)
{
    // Written as a negation so that a NaN density is refused as well.
    if (!(rho > 0))
        return std::nullopt;
    double m = 0;
    if (c.scheme.method(4)) {
        // With the fixed correction, density 0.85, 1000 m^3 and a roof weight of 5 give 0.8489 *
        // 1000 - 5 = 843.9. When the volume is not above 0, m stays 0 and no roof weight is taken
        // off, so an empty tank does not come out negative.
        if (volume > 0)
            m = (rho - 0.0011) * volume - c.roofWeightDeduction;
    } else {
        const double f = buoyancy(c, rho);
        c.airBuoyancyFactor = f;
        noteF(c, f);
        if (!(f > 0))
            return std::nullopt;
        if (volume > 0)
            m = volume * rho * f - c.roofWeightDeduction;
    }
    // The rounded text is read back as a number, so density20SearchRule compares its target with a
    // mass of the same decimals as a stored one.
    return text::val(c.rounded(m, grossDecimals));
}

void grossMassRule(EngineContext& c)
{
    WorkValues& v = c.values;
    if (v.known(W::grossMass) || c.inputFlag(W::grossMass) || !v.known(W::volume20) || !v.known(W::density20))
        return;
    const double rho = v.number(W::density20);
    const auto m = grossMassFormula(c, rho, v.number(W::volume20));
    if (!m) {
        c.note(QStringLiteral("★毛油量未计算："), rho > 0 ? QStringLiteral("标准密度超出空气浮力系数F的范围")
                                                       : QStringLiteral("标准密度不大于0"));
        return;
    }
    // A negative mass, as when the roof weight exceeds that of the oil, is not stored: grossMass
    // stays unknown and no note is made.
    if (*m >= 0)
        v[W::grossMass] = c.rounded(*m, grossDecimals);
}

// Solves the gross mass formula for the volume. The roof weight is added back first, because the
// forward formula took it off after multiplying.
MassStep volume20FromMassRule(EngineContext& c)
{
    WorkValues& v = c.values;
    if (v.known(W::volume20) || c.inputFlag(W::volume20) || !v.known(W::grossMass) || !v.known(W::density20))
        return MassStep::goOn;
    const double rho = v.number(W::density20);
    const double gross = v.number(W::grossMass) + c.roofWeightDeduction;
    double litres = 0;
    if (c.scheme.method(4)) {
        litres = divide(gross, rho - 0.0011) * 1000;
    } else {
        double f = buoyancy(c, rho);
        if (f == -99)
            return MassStep::rest;
        // The factor is rounded to its own decimals before the division, whereas grossMassFormula
        // multiplies by the unrounded one.
        f = text::val(c.rounded(f, bigFDecimals));
        c.airBuoyancyFactor = f;
        noteF(c, f);
        litres = divide(divide(gross, rho), f) * 1000;
    }
    // Rounding whole litres, half to even, gives the volume three decimals: 848.9 t at 0.85 with
    // the fixed correction is 848.9 / 0.8489 * 1000 = 1000000 litres, stored as 1000 m^3.
    v[W::volume20] = text::numberText(text::roundEven(litres) / 1000);
    c.note(QStringLiteral("★毛油量标密反推标体"), v[W::volume20] + QStringLiteral("m^3"));
    return MassStep::goOn;
}

// With method 4 the density follows directly: 848.9 / 1000 + 0.0011 = 0.85, kept to four decimals.
// Otherwise F itself depends on the density sought, so that same estimate is only the start of a
// stepwise approach.
MassStep density20FromMassRule(EngineContext& c)
{
    WorkValues& v = c.values;
    if (v.known(W::density20) || c.inputFlag(W::density20) || !v.known(W::grossMass) || !v.known(W::volume20))
        return MassStep::goOn;
    const double volume = v.number(W::volume20);
    const double gross = v.number(W::grossMass) + c.roofWeightDeduction;
    if (c.scheme.method(4)) {
        const double x = (divide(gross, volume) + 0.0011) * 10000;
        v[W::density20] = text::numberText(text::roundEven(x) / 10000);
    } else {
        double rho = divide(gross, volume) + 0.0011;
        int16_t d0 = 200;
        int16_t d = 100;
        double f = 0;
        // Runs while the error in whole tonnes keeps shrinking. The starting values 200 and 100
        // only let the first pass in. Errors of 3, 2, 1, 1 end the loop after the fourth pass, and
        // each pass moves the density by 0.00002 towards the target mass.
        while (d0 > d) {
            d0 = d;
            f = buoyancy(c, rho);
            if (f == -99)
                return MassStep::rest;
            const double m = text::roundEven(volume * rho * f * 1000) / 1000;
            d = text::cint(text::roundEven(std::fabs(m - gross)));
            if (gross < m)
                rho -= 0.00002;
            else if (gross > m)
                rho += 0.00002;
        }
        rho = text::roundEven(rho * 10000) / 10000;
        v[W::density20] = text::numberText(rho);
        c.airBuoyancyFactor = f;
        noteF(c, f);
    }
    c.note(QStringLiteral("★毛油量标体反推标密"), v[W::density20] + QStringLiteral("g/cm^3"));
    return MassStep::goOn;
}

// Finds the density when only the gross mass and the measurements are known. Since the volume
// corrections depend on the density too, no formula can be turned round: each trial density is
// sent through the forward rules, and the resulting mass decides the next trial.
Flow density20SearchRule(EngineContext& c)
{
    WorkValues& v = c.values;
    const CurrentScheme& s = c.scheme;
    if (v.known(W::density20) || c.inputFlag(W::density20) || v.known(W::volume20) || c.inputFlag(W::volume20)
        || c.inputFlag(W::vcf) || c.inputFlag(W::pressureVolume) || !v.known(W::grossMass) || !v.known(W::waterVolume)
        || !((!c.inputFlag(W::tableVolume) && v.known(W::level)) || s.method(11)))
        return Flow::goOn;
    // The trials run densityRules and may change the test readings, so both are kept here and put
    // back after the loop.
    const QString keptTemp = v[W::testTemp];
    const QString keptDensity = v[W::testDensity];
    const double target = v.number(W::grossMass);
    double rho = 0.8;
    double step = 0.02;
    double mass = 0;
    while (std::fabs(mass - target) > 0.001) {
        v[W::density20] = text::numberText(rho);
        densityRules(c);
        if (s.method(10) || s.method(16)) {
            if (!v.known(W::testDensity)) {
                v[W::density20].clear();
                break;
            }
            // Results of the previous trial are cleared before their rules run again, so that none
            // of them counts as already known for the new density.
            v[W::roofVolume].clear();
            floatingRoofRule(c);
            v[W::tableVolume].clear();
            if (levelVolumeRule(c) == Flow::stop)
                return Flow::stop;
        }
        v[W::vcf].clear();
        vcfRules(c);
        v[W::pressureVolume].clear();
        c.hydrostaticDensity = 0;
        hydrostaticRule(c);
        v[W::volume20].clear();
        c.v20TemperatureFactor = 0;
        if (standardVolumeRules(c) == Flow::stop)
            return Flow::stop;
        // A trial without a mass counts as 0, which for a positive target moves the density up.
        mass = grossMassFormula(c, rho, v.number(W::volume20)).value_or(0);
        // Above 1.1 the search gives up and leaves the density unknown.
        if (std::fabs(rho) > 1.1) {
            v[W::density20].clear();
            break;
        }
        if (std::fabs(step) < 0.00001)
            break;
        // The step is halved and reversed each time the target is passed. If 0.85 is the answer,
        // the trials are 0.80, 0.82, 0.84 and 0.86, then the step becomes -0.01 and reaches 0.85.
        // Once the step is below 0.00001 the last trial stands.
        if (target > mass) {
            if (step < 0)
                step = step / -2;
            rho += step;
        } else if (target < mass) {
            if (step > 0)
                step = step / -2;
            rho += step;
        }
    }
    v[W::testTemp] = keptTemp;
    v[W::testDensity] = keptDensity;
    densityRules(c);

    c.note(QStringLiteral("★毛油量反推标密"), v[W::density20] + QStringLiteral("g/cm^3"));
    c.note(QStringLiteral("★毛油量反推静压力增大值"), v[W::pressureVolume] + QStringLiteral("m^3"));
    c.note(QStringLiteral("★毛油量反推V20"), v[W::volume20] + QStringLiteral("m^3"));
    if (s.method(5))
        c.note(QStringLiteral("★毛油量反推K值"), v[W::vcf]);
    if (s.method(6))
        c.note(QStringLiteral("★毛油量反推f值"), text::strText(c.fCoefficient));
    if (s.method(3))
        c.note(QStringLiteral("★毛油量反推F值"), text::strText(c.airBuoyancyFactor));
    if (s.method(10)) {
        if (!c.inputFlag(W::level))
            c.note(QStringLiteral("★毛油量反推总液高"), v[W::level] + QStringLiteral("m"));
        if (!c.inputFlag(W::tableVolume))
            c.note(QStringLiteral("★毛油量反推总体积"), v[W::tableVolume] + QStringLiteral("m^3"));
    }
    return Flow::goOn;
}

} // namespace

// At most one of the four rules fills a value in a run: each needs the others' results to be known
// or unknown in a different combination. An F outside its range ends only this group, so the
// caller still gets goOn.
Flow massRules(EngineContext& c)
{
    grossMassRule(c);
    // F outside its range: the rest of the mass rules wait for another run.
    if (volume20FromMassRule(c) == MassStep::rest || density20FromMassRule(c) == MassStep::rest)
        return Flow::goOn;
    return density20SearchRule(c);
}

// The order matters: a net mass found in the first step can serve the third. With gross 1000 and
// water 0.5 the net is 995; backwards, 995 / 0.995 = 1000 and 100 - 100 * 995 / 1000 = 0.5. A
// water content above 100 would make the net mass negative, and it is then not stored.
void netMassRules(EngineContext& c)
{
    WorkValues& v = c.values;
    const double water = v.number(W::waterPercent);
    if (!v.known(W::netMass) && !c.inputFlag(W::netMass) && v.known(W::grossMass)) {
        const double n = v.number(W::grossMass) * (1 - water / 100);
        if (n >= 0)
            v[W::netMass] = c.rounded(n, netDecimals);
    }
    if (!v.known(W::grossMass) && !c.inputFlag(W::grossMass) && v.known(W::netMass)) {
        v[W::grossMass] = c.rounded(divide(v.number(W::netMass), 1 - water / 100), grossDecimals);
        c.note(QStringLiteral("★纯油量含水率反推毛油量"), v[W::grossMass] + QStringLiteral("t"));
    }
    if (!v.known(W::waterPercent) && !c.inputFlag(W::waterPercent) && v.known(W::grossMass) && v.known(W::netMass)) {
        v[W::waterPercent] = c.rounded(100 - divide(100 * v.number(W::netMass), v.number(W::grossMass)), waterDecimals);
        c.note(QStringLiteral("★纯油量毛油量反推含水率"), v[W::waterPercent] + QStringLiteral("%"));
    }
}

} // namespace computation
