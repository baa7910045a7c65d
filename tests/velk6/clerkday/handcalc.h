#pragma once
// One gauge of a diesel tank worked out by hand, for the tests that check
// the shipped defaults' results: table volumes from the tank's capacity
// table, rho20 and VCF read from GB/T 1885-1998 Tables 59B and 60B
// (temperatures on the tables' quarter-degree rows, densities between two
// columns on the straight line), the exact hydrostatic correction, and
// V20 = (Vt - Vw + dVp) x VCF, m = V20 x (rho20 - 0.0011).
#include "gaugetab/velktankrdqn.h"
#include "platform/text/vbconv.h"
#include "velk6/computation/gbtables.h"

#include <QString>
#include <cmath>
#include <gtest/gtest.h>

namespace handcalc {

// A quantity to n decimals, halves to even, as its text.
inline QString fixed(double v, int n)
{
    const double scale = std::pow(10.0, n);
    return QString::number(text::roundEven(computation::decimal15(v * scale)) / scale, 'f', n);
}

struct Gauge {
    const char* mark;
    double level, water, oilTemp, testTemp, testDensity;
};
struct HandCalc {
    QString vt, vw, density20, vcf, vp, v20, gross;
};

// Table 59B or 60B at a temperature on a grid row, the density between two
// columns (units of 0.0001 g/cm³) on the straight line.
inline double tableAt(const computation::GbTable& t, double temperature, double units)
{
    const computation::GbGrid& g = t.grid();
    const int row = int(std::lround(std::fabs(temperature * 100 - g.firstTemp) / 25));
    const double column = (units - g.firstDensity) / g.densityStep;
    const int c = int(std::floor(column));
    const double a = t.cell(row, c), b = t.cell(row, c + 1);
    return a + (b - a) * (column - c);
}

inline HandCalc handCalc(gaugetab::_velktankRdqn& tank, const computation::GbTables& gb, const Gauge& g)
{
    auto volume = [&](double mm) {
        tank.setHy(QString::number(mm, 'f', 3));
        EXPECT_EQ(tank.getV(), QString());
        return text::val(tank.Vy()) / 1000;
    };
    HandCalc h;
    const double vt = text::val(fixed(volume(g.level * 1000), 3));
    const double vw = text::val(fixed(volume(g.water * 1000), 3));
    const computation::GbTable& t59 = gb.standardDensityTable(false);
    const computation::GbTable& t60 = gb.vcfTable(false);
    const double rho20 = text::val(fixed(tableAt(t59, g.testTemp, g.testDensity * 10000) / 10000, 4));
    const double vcf = text::val(fixed(tableAt(t60, g.oilTemp, std::round(rho20 * 10000)) / 10000, 4));
    // The density at the oil temperature: Table 59B turned round at that
    // temperature, less the glass hydrometer's correction.
    const computation::GbGrid& grid = t59.grid();
    const int row = int(std::lround((g.oilTemp * 100 - grid.firstTemp) / 25));
    int c = 0;
    while (t59.cell(row, c + 1) < rho20 * 10000)
        ++c;
    const double a = t59.cell(row, c), b = t59.cell(row, c + 1);
    const double observed = (grid.firstDensity + grid.densityStep * (c + (rho20 * 10000 - a) / (b - a))) / 10000;
    const double rhoT = text::val(fixed(observed - (g.oilTemp - 20) * 0.000023, 4));
    tank.setHy(QString::number(g.level * 1000, 'f', 3));
    EXPECT_EQ(tank.getVp(), QString());
    const double vp = text::val(fixed(text::val(tank.Vp()) * rhoT / 1000, 3));
    const double v20 = text::val(fixed((vt - vw + vp) * vcf, 3));
    h.vt = fixed(vt, 3);
    h.vw = fixed(vw, 3);
    h.density20 = fixed(rho20, 4);
    h.vcf = fixed(vcf, 4);
    h.vp = fixed(vp, 3);
    h.v20 = fixed(v20, 3);
    h.gross = fixed(v20 * (rho20 - 0.0011), 3);
    return h;
}

// Oil temperatures on Table 60B's rows, test temperatures on Table 59B's and
// test densities on its columns, so that reading the tables needs no
// interpolation between rows.
inline const Gauge kGauges[] = {{"首次", 3.215, 0.030, 18.5, 20.5, 0.8390}, {"末次", 4.402, 0.030, 19.0, 21.0, 0.8390}};

} // namespace handcalc
