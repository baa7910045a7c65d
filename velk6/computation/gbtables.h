#pragma once
// The six standard tables of the program folder and the two table look-ups:
// rho20 from an observed density (Tables 59A/59B) and VCF20 from rho20 (Tables
// 60A/60B), read exactly as the system always read them: temperatures in single
// precision, the bracketing rows chosen from the thousandths of the
// temperature, straight lines from the nearer column and the nearer row.
#include "velk6/computation/gbtablefile.h"

#include <QString>
#include <array>
#include <memory>

namespace computation {

// What a look-up gives for a point outside its table.
inline constexpr double outsideTable = -99;

// nearbyint() for |v| < 2^52 without the library call: adding and taking away
// 2^52 rounds to a whole number in the current (ties-to-even) mode.
inline double nearbySmall(double v)
{
    const double big = v < 0 ? -0x1p52 : 0x1p52;
    return (v + big) - big;
}

// The same for 0 <= v < 2^52, without the test of the sign.
inline double nearbyPositive(double v) { return (v + 0x1p52) - 0x1p52; }

double decimal15Slow(double v);

// v written with at most 15 significant digits and read back: the decimal value
// a computed double stands for (0.691 × 10000 → 6910, not 6909.999…).
inline double decimal15(double v)
{
    const double a = v < 0 ? -v : v;
    if (!(a > 0))
        return v;
    // Densities in units of 0.0001 g/cm³ are four or five digits before the point.
    if (a >= 1000 && a < 10000)
        return nearbySmall(v * 1e11) / 1e11;
    if (a >= 10000 && a < 100000)
        return nearbySmall(v * 1e10) / 1e10;
    return decimal15Slow(v);
}
// A density in g/cm³ as a count of 0.0001 g/cm³, taken from its decimal value.
// A count within 3e-12 of a whole number r from 1000 up is r without the
// division: v × 1e11 (or 1e10) then lies within 0.37 of r × 1e11, so decimal15
// rounds it to r × 1e11 and divides back to r exactly.
inline double densityUnits(double density)
{
    const double v = density * 10000.0;
    const double r = nearbyPositive(v);   // used only when v >= 1000
    if (v >= 1000 && v < 100000 && v - r <= 3e-12 && r - v <= 3e-12)
        return r;
    return decimal15(v);
}

// Table 59: rho20 (g/cm³) for density (g/cm³) observed at temperature (°C), or
// outsideTable. nearestRow: both bracketing rows are the nearest grid row.
double standardDensityLookup(const GbTable& table, double density, float temperature, bool nearestRow);
// Table 60: VCF20 for density20 (g/cm³) at temperature (°C), or outsideTable.
double vcfLookup(const GbTable& table, double density20, float temperature, bool nearestRow);

class GbTables;
struct GbTablesLoad {
    std::shared_ptr<const GbTables> tables;
    QString error;   // the first file that could not be read, and why
    bool ok() const { return tables != nullptr; }
};

class GbTables {
public:
    // Reads d1.dll .. d6.dll from folder.
    static GbTablesLoad load(const QString& folder);

    const GbTable& table(GbTableId id) const { return m_tables[std::size_t(id) - 1]; }
    const GbTable& standardDensityTable(bool crude) const { return table(crude ? GbTableId::t59A : GbTableId::t59B); }
    const GbTable& vcfTable(bool crude) const { return table(crude ? GbTableId::t60A : GbTableId::t60B); }
    // Table E3: one row, column i at density firstDensity + 10 i, in thousandths of a barrel.
    const GbTable& barrelsTable(bool crude) const { return table(crude ? GbTableId::e3Crude : GbTableId::e3Products); }

private:
    std::array<GbTable, 6> m_tables;
};

// The tables of the program folder, read at the first call and kept for the
// life of the process. When they cannot be read the result is null and *error
// says why; the next call tries again.
std::shared_ptr<const GbTables> programTables(QString* error = nullptr);

} // namespace computation
