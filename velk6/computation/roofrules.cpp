// Hydrostatic correction, floating roof and the density at the measuring
// temperature.
#include "velk6/computation/rulegroups.h"

#include "velk6/computation/coefficients.h"
#include "velk6/computation/densityrules.h"
#include "platform/text/vbconv.h"

namespace computation {
namespace {

using W = WorkIndex;

constexpr int densityDecimals = 8;    // 密度ρ15小数位
constexpr int pressureDecimals = 12;  // 静压修正小数位
constexpr int roofDecimals = 16;      // 浮顶(吨或立方米)小数位

} // namespace

void densityParameter(EngineContext& c)
{
    WorkValues& v = c.values;
    const QString caption = c.parameterCaption == QStringLiteral("浮顶体积")
        ? QStringLiteral("浮顶体积计算参数(油品在计量温度时的实际密度g/cm^3)为")
        : QStringLiteral("静压力修正计算参数(油品在计量温度时的相对密度)为");
    c.parameterCaption = caption;
    if (!v.known(W::oilTemp) || !v.known(W::density20)) {
        c.note(QStringLiteral("★") + caption, QStringLiteral("未知，请补足已知条件或改变算法。"));
        c.densityAtTemperature = -99;
        return;
    }
    const float t = single(v.number(W::oilTemp));
    const double rho20 = v.number(W::density20);
    const double estimate = rho20 + (20 - double(t)) * 0.0005;
    double rho = estimate;
    double r = standardDensityByTable(c, rho, t);
    bool inside = r > 0;
    if (inside) {
        // Step by 0.0001 until the table meets rho20; a step that leaves the
        // table ends the search as a first estimate outside it does.
        if (rho20 < r) {
            do {
                rho -= 0.0001;
                r = standardDensityByTable(c, rho, t);
            } while (rho20 < r && r > 0);
        } else {
            while (rho20 > r && r > 0) {
                rho += 0.0001;
                r = standardDensityByTable(c, rho, t);
            }
        }
        inside = r > 0;
        if (inside)
            rho -= r - rho20;
    }
    if (!inside) {
        rho = estimate;
        if (c.inputFlag(W::oilTemp)) {
            const auto answer = c.host.inputBox(
                caption + QStringLiteral("溢出，请输入油品在") + v[W::oilTemp]
                    + QStringLiteral("℃时的实际密度g/cm^3，若输入空值或取消则放弃这步计算。"),
                c.messageTitle, QStringLiteral("1"));
            if (!answer || answer->isEmpty()) {
                c.densityAtTemperature = 0;
                return;
            }
            rho = text::val(*answer);
        }
    }
    rho -= (double(t) - 20) * 0.000023;
    c.densityAtTemperature = text::val(c.rounded(rho, densityDecimals));
    c.note(QStringLiteral("★") + caption, text::strText(c.densityAtTemperature));
}

void hydrostaticRule(EngineContext& c)
{
    WorkValues& v = c.values;
    const bool wanted = !v.known(W::pressureVolume) && !c.inputFlag(W::pressureVolume) && v.known(W::level);
    if (!c.tank()) {
        if (wanted)
            v[W::pressureVolume] = QStringLiteral("0");
        return;
    }
    const bool exact = c.scheme.method(1);
    const bool classed = c.scheme.method(2);
    const bool uniform = c.scheme.method(18);
    if (!exact && !classed && !uniform) {
        if (const auto value = c.functionValue(c.functionTexts[1]))
            v[W::pressureVolume] = c.rounded(*value, pressureDecimals);
        return;
    }
    if (!(c.hydrostaticDensity > 0)) {
        if (exact) {
            c.parameterCaption = QStringLiteral("静压力修正");
            densityParameter(c);
            c.hydrostaticDensity = c.densityAtTemperature;
            c.parameterCaption.clear();
        } else if (classed) {
            c.hydrostaticDensity = c.crude() ? v.number(W::testDensity) : v.number(W::density20);
        } else {
            c.hydrostaticDensity = v.number(W::density20);
        }
    }
    if (c.hydrostaticDensity > 0 && wanted) {
        const double increase = hydrostaticIncrease(c, v.number(W::level) * 1000) * c.hydrostaticDensity;
        if (increase >= 0)
            v[W::pressureVolume] = c.rounded(increase / 1000, pressureDecimals);
    }
}

void floatingRoofRule(EngineContext& c)
{
    WorkValues& v = c.values;
    const VesselState& vessel = c.vessel();
    if (!c.tank() || v.known(W::roofVolume) || vessel.tankUncertainTop <= 0)
        return;
    const double weight = vessel.tankRoofWeight;
    const int top = vessel.tankUncertainTop;
    const int bottom = vessel.tankUncertainBottom;
    const double h = v.number(W::level) * 1000;

    c.roofWeightDeduction = 0;
    c.roofV20Deduction = 0;
    c.roofVolumeDeduction = 0;

    if (h > top || (!v.known(W::level) && !c.inputFlag(W::level))) {
        if (c.scheme.method(10)) {
            c.parameterCaption = QStringLiteral("浮顶体积");
            densityParameter(c);
            c.parameterCaption.clear();
            if (c.densityAtTemperature > 0) {
                const double rho = c.densityAtTemperature;
                const double f = buoyancyFactorByDensity(rho, c.scheme.method(9));
                c.roofVolumeDeduction = c.scheme.method(4) ? divide(weight / 1000, rho - 0.0011)
                                                           : divide(weight / 1000, rho * f);
            }
            v[W::roofVolume] = c.rounded(c.roofVolumeDeduction, roofDecimals);
        }
        if (c.scheme.method(11)) {
            c.roofWeightDeduction = weight / 1000;
            v[W::roofVolume] = c.rounded(c.roofWeightDeduction, roofDecimals);
        }
        if (c.scheme.method(16) && v.number(W::density20) > 0) {
            c.roofV20Deduction = weight / 1000 / v.number(W::density20);
            v[W::roofVolume] = c.rounded(c.roofV20Deduction, roofDecimals);
        }
        return;
    }
    if (h < bottom) {
        c.note(QStringLiteral("★浮顶落底！"), QString());
        v[W::roofVolume] = QStringLiteral("0");
        c.roofWeightDeduction = 0;
        c.roofVolumeDeduction = 0;
        return;
    }
    c.note(QStringLiteral("★浮顶未完全浮起，不具备交接计量条件！"), QString());
    const double carried = text::val(c.rounded((h - bottom) / (double(top - bottom) + 0.1) * weight / 1000, roofDecimals));
    c.roofWeightDeduction = carried;
    if (c.scheme.method(10) && c.densityAtTemperature > 0) {
        c.roofVolumeDeduction = carried / c.densityAtTemperature;
        v[W::roofVolume] = c.rounded(c.roofVolumeDeduction, roofDecimals);
    }
    if (c.scheme.method(11))
        v[W::roofVolume] = c.rounded(carried, roofDecimals);
    if (c.scheme.method(16) && v.known(W::density20) && v.number(W::density20) > 0) {
        c.roofV20Deduction = carried / v.number(W::density20);
        v[W::roofVolume] = c.rounded(c.roofV20Deduction, roofDecimals);
    }
}

} // namespace computation
