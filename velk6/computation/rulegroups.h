#pragma once
// The rule groups of the record computation besides the density rules
// (densityrules.h). Each runs its rules once, in their order, and keeps the
// rule contract of computecontext.h; the driver runs them in its passes.
#include "velk6/computation/enginecontext.h"

namespace computation {

// Levels and volumes. The look-ups turn lookupHeight (mm) into lookupVolume
// (L) and back by record kind; a value outside the vessel's table, or a
// vessel without a usable table, gives -99999 so that the rule asking ends
// without a result.
inline constexpr double outsideVessel = -99999;
void volumeLookup(EngineContext& ctx);
Flow heightLookup(EngineContext& ctx);
Flow levelVolumeRule(EngineContext& ctx);
Flow waterRule(EngineContext& ctx);

// Hydrostatic correction, floating roof and the density at the measuring
// temperature they both need. The roof rule and the roof tests apply to tank
// records only.
void densityParameter(EngineContext& ctx);
void hydrostaticRule(EngineContext& ctx);
void floatingRoofRule(EngineContext& ctx);

// Standard volume with its factors and inverse rules; the hydrostatic
// increase of a tank at a height (L for relative density 1).
Flow standardVolumeRules(EngineContext& ctx);
double hydrostaticIncrease(EngineContext& ctx, double height);

// Gross and net masses and their inverses.
Flow massRules(EngineContext& ctx);
void netMassRules(EngineContext& ctx);

// Barrels after the passes: barrelDensity, barrelsFactor, working values 14, 15.
void barrelStep(EngineContext& ctx);

} // namespace computation
