#pragma once
// Density-band coefficients: the volume temperature coefficient f and the
// air-buoyancy factor F.
namespace computation {

// f (per °C) for a density in g/cm³: 0 below 0.6953, 0.00128 in the first band
// and 0.00001 less in each further band, 0.00051 from 1.0077 on. A density
// equal to a band limit belongs to the band that begins there.
double tempCoefByDensity(double density);

// F for a density in g/cm³. byFormula (scheme method row 9):
// (1 - 0.0012/rho) / (1 - 0.0012/8.143), raising the division error for rho 0;
// otherwise by bands, 0.9980 .. 0.9990, and -99 from 1.1001 on.
double buoyancyFactorByDensity(double density, bool byFormula);

} // namespace computation
