#include "velk6/computation/gbtables.h"

#include "platform/winui/programfolder.h"

#include <QDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace computation {
namespace {

// Both look-up tables have columns 0.0020 g/cm³ apart: 20 units.
constexpr int columnStep = 20;

// floor() for the small values of a look-up, inline (the library calls cost
// more than the rest of a look-up together). Exact for |v| < 2^63.
inline double floorSmall(double v)
{
    const double f = double(static_cast<long long>(v));
    return f > v ? f - 1 : f;
}

// The value at one row between columns c and c + 1, d units past column c,
// computed from the nearer column.
inline double alongRow(const GbTable& table, int row, int c, double d)
{
    const double u = table.cell(row, c);
    const double w = table.cell(row, c + 1);
    // both sides computed, so the choice needs no jump
    const double slope = (w - u) / columnStep;
    const double fromLeft = u + slope * d;
    const double fromRight = w - slope * (columnStep - d);
    return d <= 10 ? fromLeft : fromRight;
}

// Between the values P and Q of two rows 0.25 °C apart, e °C past P's row,
// computed from the nearer row.
inline double acrossRows(double p, double q, double e)
{
    const double slope = (q - p) / 0.25;
    const double fromFirst = p + slope * e;
    const double fromSecond = q - slope * (0.25 - e);
    return e <= 0.125 ? fromFirst : fromSecond;
}

struct Rows {
    int first;     // the row the temperature offset e is measured from
    int second;    // the other bracketing row (first + 1)
    int nearest;
};

// pos = the temperature's position in rows counted from row 0 (rows rise for
// Table 59, fall for Table 60). The bracket comes from the thousandths of the
// temperature: m below 125 means t lies just past a grid temperature, above
// 125 just before one. At m = 125 the nearest row can lie on either side of t,
// so the pair around t is taken, which keeps 0 <= e <= 0.25 and inside the
// table at its coldest row plus 0.125 °C.
inline Rows bracket(double t, double pos, bool falling)
{
    const int r = int(floorSmall(pos + 0.5));
    const long m = static_cast<long>(nearbySmall((t - floorSmall(t)) * 1000)) % 250;
    int first;
    if (m == 125)
        first = int(floorSmall(pos));
    else if ((m < 125) != falling)
        first = r;
    else
        first = r - 1;
    return {first, first + 1, r};
}

inline bool storedRow(const GbGrid& g, int row)
{
    return row >= g.firstStoredRow() && row < g.firstStoredRow() + g.storedRows();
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
    const GbGrid& g = table.grid();
    const double x = densityUnits(density);
    const double t = temperature;
    const double t0 = g.firstTemp / 100.0;
    if (!(x >= g.firstDensity && x <= g.lastDensity && t >= t0 && t <= g.lastTemp / 100.0))
        return outsideTable;

    Rows rows = bracket(t, (t - t0) / 0.25, false);
    const double tl = t0 + 0.25 * rows.first;
    if (nearestRow)
        rows.first = rows.second = rows.nearest;
    if (!storedRow(g, rows.first) || !storedRow(g, rows.second))
        return outsideTable;

    const int base = g.firstDensity;
    // x - base is exact and not below 0 inside the table, so the column and
    // the whole units past it come from floor(x) by integer division
    const double ix = floorSmall(x);
    const int units = static_cast<int>(ix) - base;
    const int c = units / columnStep;
    const double d = double(units % columnStep) + (x - ix);

    const double p = alongRow(table, rows.first, c, d);
    const double q = alongRow(table, rows.second, c, d);
    return acrossRows(p, q, t - tl) / 10000;
}

double vcfLookup(const GbTable& table, double density20, float temperature, bool nearestRow)
{
    const GbGrid& g = table.grid();
    const double units = densityUnits(density20);
    const double t = temperature;
    const double tt = g.firstTemp / 100.0;
    if (!(units >= g.firstDensity && units <= g.lastDensity && t >= g.lastTemp / 100.0 && t <= tt))
        return outsideTable;

    Rows rows = bracket(t, (tt - t) / 0.25, true);
    const double th = tt - 0.25 * rows.first;
    if (nearestRow)
        rows.first = rows.second = rows.nearest;
    if (!storedRow(g, rows.first) || !storedRow(g, rows.second))
        return outsideTable;

    const int x = int(nearbySmall(units));
    const int c = (x - g.firstDensity) / columnStep;
    const int d = (x - g.firstDensity) % columnStep;

    const double p = alongRow(table, rows.first, c, d);
    const double q = alongRow(table, rows.second, c, d);
    return acrossRows(p, q, th - t) / 10000;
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
