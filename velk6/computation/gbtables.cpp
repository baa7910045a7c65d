#include "velk6/computation/gbtables.h"

#include "platform/winui/programfolder.h"

#include <QDir>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace computation {
namespace {

// Both look-up tables have columns 0.0020 g/cm³ apart: 20 units.
constexpr int columnStep = 20;

// The rows a temperature is read from and its offset e from the first of them
// (°C, measured towards the second).
struct RowPair {
    int first;
    int second;
    double e;
};

// m mod 250 for the thousandths m = 0 .. 1000 of a temperature.
constexpr std::array<uint8_t, 1001> mod250 = [] {
    std::array<uint8_t, 1001> out {};
    for (int m = 0; m <= 1000; ++m)
        out[std::size_t(m)] = uint8_t(m % 250);
    return out;
}();

// The bracketing rows of t, which lies in the table's range; t0 = the
// temperature of row 0, rows rising (Table 59) or falling (Table 60) from it.
// The bracket comes from the thousandths of the temperature: m below 125
// means t lies just past a grid temperature, above 125 just before one. At
// m = 125 the nearest row can lie on either side of t, so the pair around t is
// taken, which keeps 0 <= e <= 0.25 and inside the table at its coldest row
// plus 0.125 °C. nearestRow: both rows are the nearest row.
//
// No jumps on the data: which side of a row t lies is as likely one way as the
// other, and a mispredicted jump costs more than the whole look-up.
template <bool falling>
inline RowPair rowsOf(double t, double t0, bool nearestRow)
{
    // the position in rows from row 0, not below 0 inside the range, so the
    // casts are its floor
    const double pos = falling ? (t0 - t) / 0.25 : (t - t0) / 0.25;
    const int nearest = static_cast<int>(pos + 0.5);
    // frac(t) = t - Int(t): t + 128 is exact for a single-precision t from
    // -128 up (below 2^-22 in size only the thousandths 0 or 1000 can come
    // out, either way), and positive, so its cast is its floor
    const double s = t + 128;
    const int m = mod250[std::size_t(static_cast<int>(nearbyPositive((s - double(static_cast<int>(s))) * 1000)))];
    const int around = nearest - int((m < 125) == falling);
    const int first = m == 125 ? static_cast<int>(pos) : around;
    const double e = falling ? (t0 - 0.25 * first) - t : t - (t0 + 0.25 * first);
    if (nearestRow)
        return {nearest, nearest, e};
    return {first, first + 1, e};
}

// The value between columns c and c + 1, d units past column c, at both rows,
// each on the straight line from the nearer column (u + s × d from the left,
// from the right w + s × (d - 20), which is bit for bit w - s × (20 - d)); then
// between the two rows from the nearer row the same way, divided by 10000.
inline double interpolate(const GbTable& table, const RowPair& rows, int c, double d)
{
    const int right = d > 10;
    const double along = d - double(columnStep * right);
    const std::size_t a = table.offset(rows.first, c);
    const std::size_t b = table.offset(rows.second, c);
    const int32_t* cells = table.cells();
    const double* slopes = table.slopes();
    const double p = double(cells[a + std::size_t(right)]) + slopes[a] * along;
    const double q = double(cells[b + std::size_t(right)]) + slopes[b] * along;

    const bool second = rows.e > 0.125;
    const double slope = (q - p) / 0.25;
    const double from = second ? q : p;
    return (from + slope * (rows.e - 0.25 * double(second))) / 10000;
}

// Temperatures of row 0 and of the last row in °C, worked out once.
struct Celsius {
    double first;
    double last;
};
constexpr std::array<Celsius, 6> celsius = [] {
    std::array<Celsius, 6> out {};
    for (std::size_t i = 0; i < gbGrids.size(); ++i)
        out[i] = {gbGrids[i].firstTemp / 100.0, gbGrids[i].lastTemp / 100.0};
    return out;
}();
inline const Celsius& celsiusOf(const GbGrid& g) { return celsius[std::size_t(g.id) - 1]; }

// The usual density, a whole number of units of 0.0001 g/cm³ give or take a
// few units in the last place, is that whole number (decimal15 gives it too,
// see densityUnits); *units is set to it when it also lies within the
// accepted densities.
inline bool wholeUnitsInRange(const GbGrid& g, double density, double* units)
{
    const double v = density * 10000.0;
    const double r = nearbyPositive(v);
    *units = r;
    return std::fabs(v - r) <= 3e-12 && r >= g.firstDensity && r <= g.lastDensity;
}

// Table 59 at x units of density, and Table 60 (falling) at x units, a
// whole number: the temperatures of Table 60 fall from row 0.
template <bool falling>
inline double lookupAt(const GbTable& table, double x, double t, bool nearestRow)
{
    const GbGrid& g = table.grid();
    const Celsius& temps = celsiusOf(g);
    const double coldest = falling ? temps.last : temps.first;
    const double warmest = falling ? temps.first : temps.last;
    if (!(x >= g.firstDensity && x <= g.lastDensity && t >= coldest && t <= warmest))
        return outsideTable;
    const RowPair rows = rowsOf<falling>(t, temps.first, nearestRow);
    if (!table.hasRow(rows.first) || !table.hasRow(rows.second))
        return outsideTable;
    if constexpr (falling) {
        const unsigned units = unsigned(static_cast<int>(nearbyPositive(x)) - g.firstDensity);
        return interpolate(table, rows, int(units / columnStep), units % columnStep);
    } else {
        // x is above 0, so the cast is its floor; the column and the whole
        // units past it come from integer division
        const int ix = static_cast<int>(x);
        const unsigned units = unsigned(ix - g.firstDensity);
        return interpolate(table, rows, int(units / columnStep), double(units % columnStep) + (x - ix));
    }
}

// Any other density, out of line: the usual path then calls nothing and keeps
// to scratch registers.
[[gnu::noinline]] double lookup59Anywhere(const GbTable& table, double density, double t, bool nearestRow)
{
    return lookupAt<false>(table, densityUnits(density), t, nearestRow);
}

[[gnu::noinline]] double lookup60Anywhere(const GbTable& table, double density, double t, bool nearestRow)
{
    return lookupAt<true>(table, densityUnits(density), t, nearestRow);
}

} // namespace

double decimal15Slow(double v)
{
    if (!std::isfinite(v))
        return v;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", v);
    return std::strtod(buffer, nullptr);
}

double standardDensityLookup(const GbTable& table, double density, float temperature, bool nearestRow)
{
    double x;
    if (wholeUnitsInRange(table.grid(), density, &x))
        return lookupAt<false>(table, x, temperature, nearestRow);
    return lookup59Anywhere(table, density, temperature, nearestRow);
}

double vcfLookup(const GbTable& table, double density20, float temperature, bool nearestRow)
{
    double x;
    if (wholeUnitsInRange(table.grid(), density20, &x))
        return lookupAt<true>(table, x, temperature, nearestRow);
    return lookup60Anywhere(table, density20, temperature, nearestRow);
}

GbTablesLoad GbTables::load(const QString& folder)
{
    auto tables = std::make_shared<GbTables>();
    for (const GbGrid& g : gbGrids) {
        GbTableLoad one = GbTableLoad::readFile(g.id, QDir(folder).filePath(gbTableFileName(g.id)));
        if (!one.ok())
            return {nullptr, one.error};
        tables->m_tables[std::size_t(g.fileNumber()) - 1] = std::move(one.table);
    }
    return {std::move(tables), QString()};
}

std::shared_ptr<const GbTables> programTables(QString* error)
{
    static std::mutex mutex;
    static std::shared_ptr<const GbTables> tables;
    std::lock_guard lock(mutex);
    if (!tables) {
        GbTablesLoad load = GbTables::load(winui::programFolder());
        if (!load.ok()) {
            if (error)
                *error = load.error;
            return nullptr;
        }
        tables = std::move(load.tables);
    }
    return tables;
}

} // namespace computation
