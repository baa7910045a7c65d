#pragma once
// The grids of the GB/T 1885-1998 tables kept in the program folder.
//
// d1.dll Table 59A  rho20 from a crude oil's observed density
// d2.dll Table 60A  VCF20 of crude oil
// d3.dll Table 59B  rho20 from a product's observed density
// d4.dll Table 60B  VCF20 of products
// d5.dll Table E3   barrels per tonne, crude oil (by density at 15 °C)
// d6.dll Table E3   barrels per tonne, products
//
// Densities are counted in units of 0.0001 g/cm³, temperatures in 0.01 °C.
// A column holds one density, a row one temperature (0.25 °C apart). Tables 59
// and 60 carry one density column past the last accepted density and one row
// past their grid: Table 59 above its highest temperature, Table 60 above its
// row 0 (its warmest row). The look-ups read those cells with weight 0. The
// Table E3 files hold one row of 223 densities 0.0010 apart.
#include <array>
#include <cstdlib>

namespace computation {

enum class GbTableId { t59A = 1, t60A = 2, t59B = 3, t60B = 4, e3Crude = 5, e3Products = 6 };

struct GbGrid {
    GbTableId id;
    int firstDensity;   // density of column 0
    int lastDensity;    // highest accepted density (inclusive)
    int densityStep;    // between neighbouring columns
    int firstTemp;      // temperature of row 0
    int lastTemp;       // temperature of the last row (below row 0 when the rows fall)
    bool padded;        // one extra column and one extra row (Tables 59 and 60)

    constexpr int fileNumber() const { return static_cast<int>(id); }
    constexpr int columns() const { return (lastDensity - firstDensity) / densityStep + 1; }
    constexpr int rows() const
    {
        return (lastTemp > firstTemp ? lastTemp - firstTemp : firstTemp - lastTemp) / 25 + 1;
    }
    constexpr bool falling() const { return lastTemp < firstTemp; }
    constexpr int storedColumns() const { return columns() + (padded ? 1 : 0); }
    constexpr int storedRows() const { return rows() + (padded ? 1 : 0); }
    // Grid row of stored row 0: -1 when the pad row lies above row 0 (Table 60).
    constexpr int firstStoredRow() const { return padded && falling() ? -1 : 0; }
    // Temperature step from one stored row to the next, 0.01 °C (0 for one row).
    constexpr int storedTempStep() const { return rows() == 1 ? 0 : (falling() ? -25 : 25); }
    constexpr int storedFirstTemp() const { return firstTemp - firstStoredRow() * storedTempStep(); }
    constexpr int rowTemp(int row) const { return firstTemp + row * storedTempStep(); }
    constexpr int columnDensity(int column) const { return firstDensity + column * densityStep; }
};

inline constexpr std::array<GbGrid, 6> gbGrids{{
    {GbTableId::t59A, 7700, 10000, 20, 0, 8000, true},
    {GbTableId::t60A, 7720, 10100, 20, 9000, -600, true},
    {GbTableId::t59B, 6910, 9130, 20, -1025, 5975, true},
    {GbTableId::t60B, 7100, 9000, 20, 3625, -1025, true},
    {GbTableId::e3Crude, 7780, 10000, 10, 1500, 1500, false},
    {GbTableId::e3Products, 6910, 9130, 10, 1500, 1500, false},
}};

constexpr const GbGrid& gbGrid(GbTableId id) { return gbGrids[static_cast<std::size_t>(id) - 1]; }

static_assert(gbGrid(GbTableId::t59A).rows() == 321 && gbGrid(GbTableId::t59A).columns() == 116);
static_assert(gbGrid(GbTableId::t59B).rows() == 281 && gbGrid(GbTableId::t59B).columns() == 112);
static_assert(gbGrid(GbTableId::t60A).rows() == 385 && gbGrid(GbTableId::t60A).columns() == 120);
static_assert(gbGrid(GbTableId::t60B).rows() == 187 && gbGrid(GbTableId::t60B).columns() == 96);
static_assert(gbGrid(GbTableId::e3Crude).columns() == 223 && gbGrid(GbTableId::e3Products).columns() == 223);

} // namespace computation
