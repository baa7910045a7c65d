#pragma once
// Density and volume correction: the table look-ups as the rules use them and
// the two rule groups that the driver runs in its passes.
//
// densityRules: the standard density rho20 from the test density and test
// temperature, the test density from rho20 and the test temperature
// ("★标密视温反推视密", also the density at 15 °C or 15.6 °C when densityGoal
// asks for it), and the test temperature from rho20 and the test density
// ("★标密视密反推视温").
// vcfRules: with scheme method row 5 the VCF (K value) from rho20 and the oil
// temperature and the oil temperature back from the K value ("★K值反推油温");
// with method row 6 the volume temperature coefficient f ("★f值").
#include "velk6/computation/computecontext.h"

namespace computation {

// The look-ups of the product's table (crude oil when recordProduct holds
// "原油"), read as the scheme says (rows 12 and 19: the nearest row, unless
// forceTwoWayInterpolation is set). Outside the table they give -99 and write
// "★超出标准密度计算能力" or "★超出K值计算能力".
double standardDensityByTable(ComputeContext& ctx, double density, float temperature);
double vcfByTable(ComputeContext& ctx, double density20, float temperature);

void densityRules(ComputeContext& ctx);
void vcfRules(ComputeContext& ctx);

// The goals a caller may set in densityGoal before it runs densityRules.
inline const QString goalDensity15 = QStringLiteral("求15℃密度");
inline const QString goalDensity15_6 = QStringLiteral("求15.6℃密度");
inline const QString goalPressureDensity = QStringLiteral("求体积压力系数计算参数(油品15℃密度)");

} // namespace computation
