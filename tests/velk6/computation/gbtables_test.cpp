// The standard tables: generated files, their format checks and the look-ups.
#include "velk6/computation/gbtables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iomanip>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

using namespace computation;

namespace {

const GbTables& builtTables()
{
    // Read once, on the first call, and kept until the program ends, so the tests share one copy
    // and may hold references into it.
    static const GbTablesLoad load = GbTables::load(QStringLiteral(VELK_PROGRAM_DIR_BUILD));
    if (!load.ok())
        ADD_FAILURE() << load.error.toStdString();
    return *load.tables;
}

// The raw bytes of a generated file, for tests that cut or alter them. The open is checked with
// EXPECT_TRUE because an ASSERT can't be used in a function that returns a value.
QByteArray builtFile(GbTableId id)
{
    QFile f(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/") + gbTableFileName(id));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// A table whose cells are 6000 + 10 × column + row²: straight in density, curved
// in temperature, so a wrong pair of rows shows; the pad row and the pad column
// hold a value far off, so reading them with any weight shows.
GbTable curvedTable(GbTableId id)
{
    GbTable t(id);
    const GbGrid& g = t.grid();
    // Large enough to betray a tiny weight: 1e-9 of it shifts a result by about 0.005 units, more
    // than the 2e-3 the row test allows.
    constexpr int far = 5000000;
    for (int s = 0; s < g.storedRows(); ++s) {
        // s counts stored rows from 0, while row is the grid's own number and is negative for a
        // pad stored ahead of row 0. The pad may also lie after the last row, so both ends are
        // tested below.
        const int row = g.firstStoredRow() + s;
        for (int c = 0; c < g.storedColumns(); ++c) {
            const bool pad = row < 0 || row >= g.rows() || c >= g.columns();
            t.setCell(row, c, pad ? far : 6000 + 10 * c + row * row);
        }
    }
    return t;
}

} // namespace

// The look-ups written out step by step as the tables have always been read,
// with the library's floor and rounding and every division in its place: the
// fast path must give the same bits.
namespace reference {

// For two-way reading the pair is first and first + 1; nearest is the one row used when only the
// nearest is read.
struct Rows { int first; int nearest; };

// pos is the distance from row 0 in rows and r the nearest row to it. Where rows rise, a
// temperature just above a grid value has its nearest row first in the pair; where they fall, that
// same row is second. Example: 20.1 °C in a table falling from 90 °C gives pos 279.6, r 280 and m
// 100, so the pair starts at 279, which is 20.25 °C.
Rows bracket(double t, double pos, bool falling)
{
    const int r = int(std::floor(pos + 0.5));
    // Thousandths of a degree past the last quarter degree. Taking the fraction from the floor
    // keeps it positive below zero: -5.1 gives 0.9, then 900 % 250 = 150. A fraction that rounds
    // up to 1000 folds back to 0 and counts as on the grid row.
    const long m = long(std::nearbyint((t - std::floor(t)) * 1000)) % 250;
    // The tie needs its own branch for falling tables: at 20.125 pos is 279.5 and r is 280, and
    // the general rule would take 280 and 281, a pair that lies wholly below the temperature. The
    // floor gives 279 and 280.
    const int first = m == 125 ? int(std::floor(pos)) : ((m < 125) != falling ? r : r - 1);
    return {first, r};
}

// Columns are 20 density units apart and d is the distance past column c. The value is worked out
// from the nearer column, so d = 0 returns u exactly, even when c + 1 is the pad column. With u =
// 6050, w = 6060 and d = 13 it gives 6060 - 0.5 × 7 = 6056.5.
double alongRow(const GbTable& table, int row, int c, double d)
{
    const double u = table.cell(row, c);
    const double w = table.cell(row, c + 1);
    return d <= 10 ? u + (w - u) / 20 * d : w - (w - u) / 20 * (20 - d);
}

// Works from the nearer row too, so e = 0 returns p and e = 0.25 returns q without a rounding
// error from the other row. Folding the two forms into one could change the last bits, which the
// comparison below would report.
double acrossRows(double p, double q, double e)
{
    return e <= 0.125 ? p + (q - p) / 0.25 * e : q - (q - p) / 0.25 * (0.25 - e);
}

// The range covers the pad row as well, since a pair at the edge of a table may include it.
bool stored(const GbGrid& g, int row) { return row >= g.firstStoredRow() && row < g.firstStoredRow() + g.storedRows(); }

double lookup(const GbTable& table, double density, float temperature, bool nearest)
{
    const GbGrid& g = table.grid();
    const double x = decimal15(density * 10000.0);
    // Widened before any arithmetic, so the float's own error stays visible: 20.1f is read as
    // about 20.1000004.
    const double t = temperature;
    // Grid temperatures are whole hundredths of a degree. A falling table starts at its warmest
    // row, so first and last swap roles as limits.
    const double top = (g.falling() ? g.firstTemp : g.lastTemp) / 100.0;
    const double bottom = (g.falling() ? g.lastTemp : g.firstTemp) / 100.0;
    // Written as a negated "inside" test so that a NaN density or temperature, which fails each
    // comparison, is refused as well.
    if (!(x >= g.firstDensity && x <= g.lastDensity && t >= bottom && t <= top))
        return outsideTable;
    const double t0 = g.firstTemp / 100.0;
    const Rows rows = bracket(t, g.falling() ? (t0 - t) / 0.25 : (t - t0) / 0.25, g.falling());
    // Table 59: e past the colder row; Table 60: e below the warmer row.
    const double e = g.falling() ? (t0 - 0.25 * rows.first) - t : t - (t0 + 0.25 * rows.first);
    // In nearest mode both rows are the same, so the difference in acrossRows is 0 and e has no
    // effect.
    const int first = nearest ? rows.nearest : rows.first;
    const int second = nearest ? rows.nearest : rows.first + 1;
    if (!stored(g, first) || !stored(g, second))
        return outsideTable;
    int c = 0;
    double d = 0;
    // Table 60 takes the density rounded to a whole unit, while Table 59 keeps the fraction. For x
    // = 7813.5 Table 60A uses 7814, which is column 4 and d = 14; Table 59A uses column 5 and d =
    // 13.5.
    if (g.falling()) {
        const int units = int(std::nearbyint(x)) - g.firstDensity;
        c = units / 20;
        d = units % 20;
    } else {
        const double ix = std::floor(x);
        const int units = int(ix) - g.firstDensity;
        c = units / 20;
        d = double(units % 20) + (x - ix);
    }
    // Cells hold ten-thousandths, so the division comes last, after both interpolations.
    return acrossRows(alongRow(table, first, c, d), alongRow(table, second, c, d), e) / 10000;
}

} // namespace reference

TEST(GbTables, PublishedValuesComeOutOfTheLookups)
{
    const GbTables& tables = builtTables();
    struct Case { GbTableId id; double density; float t; double expected; };
    // The 60B cases take as their density the results of the two 59B cases, 0.7184 and 0.7439: a
    // standard density from Table 59 is the input to Table 60.
    const Case cases[] = {
        {GbTableId::t59B, 0.7186, 19.75f, 0.7184},   // between two columns
        {GbTableId::t59B, 0.7350, 30.0f, 0.7439},
        {GbTableId::t59A, 0.8040, 40.0f, 0.8187},
        {GbTableId::t59A, 0.8060, 40.0f, 0.8206},
        {GbTableId::t60B, 0.7184, 21.25f, 0.9984},
        {GbTableId::t60B, 0.7439, 29.0f, 0.9890},
    };
    for (const Case& c : cases) {
        const GbTable& table = tables.table(c.id);
        const bool is59 = c.id == GbTableId::t59A || c.id == GbTableId::t59B;
        const double got = is59 ? standardDensityLookup(table, c.density, c.t, false)
                                : vcfLookup(table, c.density, c.t, false);
        // A table unit is 1e-4, so a result that merely rounds to the expected figure fails.
        EXPECT_NEAR(got, c.expected, 1e-9) << gbTableFileName(c.id).toStdString() << " " << c.density << " @ " << c.t;
    }
}

TEST(GbTables, GeneratedGridsKeepTheirShapeAndTrend)
{
    const GbTables& tables = builtTables();
    for (const GbGrid& g : gbGrids) {
        const GbTable& t = tables.table(g.id);
        SCOPED_TRACE(gbTableFileName(g.id).toStdString());
        // Compares addresses: the table must refer to this very entry of gbGrids, not to an equal
        // copy.
        ASSERT_EQ(&t.grid(), &g);
        if (!g.padded) {   // Table E3: fewer barrels per tonne as the density rises
            for (int c = 1; c < g.columns(); ++c)
                EXPECT_LT(t.cell(0, c), t.cell(0, c - 1));
            continue;
        }
        // Rows are 25 hundredths of a degree apart. Table 59A starts at 0, giving row 80; Table
        // 60A starts at 9000, giving row 280. The ASSERT that follows confirms the row before its
        // cells are judged.
        const int row20 = g.falling() ? (g.firstTemp - 2000) / 25 : (2000 - g.firstTemp) / 25;
        ASSERT_EQ(g.rowTemp(row20), 2000);
        // Runs over stored columns, and the inner loop over stored rows, so the pads of the
        // generated files must carry on the trend too.
        for (int c = 0; c < g.storedColumns(); ++c) {
            if (g.falling())
                EXPECT_EQ(t.cell(row20, c), 10000) << "VCF20 at 20 °C, column " << c;
            else
                EXPECT_NEAR(t.cell(row20, c), g.columnDensity(c), 1) << "rho20 at 20 °C, column " << c;
            // Table 59 rows rise in temperature and rho20 with them; Table 60 rows
            // fall and the VCF rises as it gets colder.
            for (int row = g.firstStoredRow() + 1; row < g.firstStoredRow() + g.storedRows(); ++row)
                EXPECT_GE(t.cell(row, c), t.cell(row - 1, c)) << "row " << row << " column " << c;
        }
    }
}

TEST(GbTables, RangeLimitsAreInclusive)
{
    const GbTables& tables = builtTables();
    struct Case { GbTableId id; double density; float t; bool inside; };
    const Case cases[] = {
        {GbTableId::t59A, 0.7700, 0.0f, true},    {GbTableId::t59A, 1.0000, 80.0f, true},
        {GbTableId::t59A, 0.76999, 20.0f, false}, {GbTableId::t59A, 1.0001, 20.0f, false},
        {GbTableId::t59A, 0.8, 80.01f, false},    {GbTableId::t59A, 0.8, -0.01f, false},
        {GbTableId::t59B, 0.6910, 20.0f, true},   {GbTableId::t59B, 0.9130, 59.75f, true},
        {GbTableId::t59B, 0.6909, 20.0f, false},  {GbTableId::t59B, 0.8, -10.25f, true},
        {GbTableId::t59B, 0.8, -10.26f, false},   {GbTableId::t59B, 0.8, 59.76f, false},
        {GbTableId::t60A, 0.7720, 90.0f, true},   {GbTableId::t60A, 1.0100, -6.0f, true},
        {GbTableId::t60A, 0.7719, 20.0f, false},  {GbTableId::t60A, 0.8, 90.01f, false},
        {GbTableId::t60A, 0.8, -6.01f, false},    {GbTableId::t60B, 0.7100, 36.25f, true},
        {GbTableId::t60B, 0.9000, -10.25f, true}, {GbTableId::t60B, 0.9001, 20.0f, false},
        {GbTableId::t60B, 0.71, 36.26f, false},
    };
    for (const Case& c : cases) {
        const GbTable& table = tables.table(c.id);
        const bool is59 = c.id == GbTableId::t59A || c.id == GbTableId::t59B;
        // The limits must not depend on the reading mode, so each point is tried in both.
        for (bool nearest : {false, true}) {
            const double got = is59 ? standardDensityLookup(table, c.density, c.t, nearest)
                                    : vcfLookup(table, c.density, c.t, nearest);
            if (c.inside)
                EXPECT_GT(got, 0.5) << gbTableFileName(c.id).toStdString() << " " << c.density << " @ " << c.t;
            else
                EXPECT_EQ(got, outsideTable) << gbTableFileName(c.id).toStdString() << " " << c.density << " @ " << c.t;
        }
    }
    // 0.691 × 10000 is 6909.999… in binary; the limit is the decimal 6910.
    EXPECT_EQ(densityUnits(0.691), 6910);
    EXPECT_EQ(densityUnits(0.71), 7100);
}

TEST(GbTables, ReadingModesChooseTheRowsAroundTheTemperature)
{
    const GbTable t59 = curvedTable(GbTableId::t59A);   // row 0 = 0 °C, rising
    const GbTable t60 = curvedTable(GbTableId::t60A);   // row 0 = 90 °C, falling
    const GbTable t60b = curvedTable(GbTableId::t60B);  // row 0 = 36.25 °C
    struct Case { const char* what; const GbTable* table; double density; float t; bool nearest; double units; };
    // Each expected value is 6000 + 10 × column + row². Density 0.7800 is column 5 in 59A, which
    // starts at 0.7700, and column 4 in 60A, which starts at 0.7720. At 20.1 °C Table 59 lies
    // between rows 80 and 81, 6400 and 6561, hence the step of 161; Table 60 lies between rows 279
    // and 280, hence 559.
    const Case cases[] = {
        // on a grid row: that row in every mode, interpolated in density only
        {"59 on row 20.0", &t59, 0.7813, 20.0f, false, 6000 + 56.5 + 6400},
        {"59 on row, nearest", &t59, 0.7813, 20.0f, true, 6000 + 56.5 + 6400},
        {"60 on row 20.0", &t60, 0.7800, 20.0f, false, 6040 + 78400},
        // 0.1 °C off a row: the nearest row alone, or two-way
        {"59 nearest at 20.1", &t59, 0.7800, 20.1f, true, 6050 + 6400},
        {"59 two-way at 20.1: 20.0/20.25, e 0.1", &t59, 0.7800, 20.1f, false, 6050 + 6400 + 161 * 0.1000004 / 0.25},
        {"60 two-way at 20.1: 20.25/20.0, e 0.15", &t60, 0.7800, 20.1f, false, 6040 + 77841 + 559 * 0.1499996 / 0.25},
        {"60 nearest at 20.1", &t60, 0.7800, 20.1f, true, 6040 + 78400},
        {"60 at -5.1: -5.0/-5.25", &t60, 0.7800, -5.1f, false, 6040 + 144400 + 761 * 0.0999999 / 0.25},
        // a tie of the thousandths: the pair around t, never a reach past it
        {"60 at 20.125: 20.25/20.0", &t60, 0.7800, 20.125f, false, 6040 + 77841 + 559 * 0.5},
        {"60A at -5.875: last two rows", &t60, 0.7800, -5.875f, false, 6040 + 146689 + 767 * 0.5},
        {"60B at -10.125: last two rows", &t60b, 0.7200, -10.125f, false, 6050 + 34225 + 371 * 0.5},
        {"59 at 20.1249: 20.0/20.25", &t59, 0.7800, 20.1249f, false, 6050 + 6400 + 161 * 0.1249008 / 0.25},
        // pads are read with weight 0
        {"59 at its top row", &t59, 0.7800, 80.0f, false, 6050 + 102400},
        {"60 at its top row", &t60, 0.7800, 90.0f, false, 6040},
        {"59 at its highest density", &t59, 1.0000, 20.0f, false, 6000 + 1150 + 6400},
        {"60 at its highest density", &t60, 1.0100, -6.0f, false, 6000 + 1190 + 147456},
    };
    for (const Case& c : cases) {
        const bool is59 = c.table == &t59;
        const double got = is59 ? standardDensityLookup(*c.table, c.density, c.t, c.nearest)
                                : vcfLookup(*c.table, c.density, c.t, c.nearest);
        // The steepest pair here changes by 767 units in 0.25 °C, so this tolerance equals less
        // than a millionth of a degree.
        EXPECT_NEAR(got * 10000, c.units, 2e-3) << c.what;
    }
}

TEST(GbTables, ShortOrDamagedFilesAreRefusedWithTheirName)
{
    const QByteArray d1 = builtFile(GbTableId::t59A);
    QByteArray flipped = builtFile(GbTableId::t60B);
    // One bit changes and the length stays right, so a check of the length alone would pass this
    // file.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x10);
    struct Case { GbTableId id; QByteArray bytes; const char* message; };
    // Each kind of damage has its own message, and the table asked for decides the file name in
    // it: the intact bytes of d1 are refused when decoded as 59B. The "MZ" bytes are joined in
    // pieces because a QByteArray made from a C string would end at the zero byte.
    const Case cases[] = {
        {GbTableId::t59A, QByteArray(), "标准表文件d1.dll不完整（0字节"},
        {GbTableId::t59A, d1.left(30), "标准表文件d1.dll不完整（30字节"},
        {GbTableId::t60A, builtFile(GbTableId::t60A).left(1000), "标准表文件d2.dll不完整"},
        {GbTableId::t60B, flipped, "标准表文件d4.dll已损坏"},
        {GbTableId::t59B, d1, "d3.dll不是本系统的标准表文件"},
        {GbTableId::e3Crude, QByteArray("MZ") + QByteArray(1, '\0') + "not a table", "d5.dll不是本系统的标准表文件"},
        {GbTableId::t59A, d1 + "x", "标准表文件d1.dll长度不符"},
    };
    for (const Case& c : cases) {
        const GbTableLoad load = GbTableLoad::decode(c.id, c.bytes);
        EXPECT_FALSE(load.ok());
        EXPECT_TRUE(load.table.isEmpty());
        EXPECT_TRUE(load.error.startsWith(QString::fromUtf8(c.message))) << load.error.toStdString();
    }

    // All the files but d6 are copied, so the load can fail only on that one and must name it.
    QTemporaryDir dir;
    for (const GbGrid& g : gbGrids)
        if (g.id != GbTableId::e3Products)
            QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/") + gbTableFileName(g.id), dir.filePath(gbTableFileName(g.id)));
    const GbTablesLoad load = GbTables::load(dir.path());
    EXPECT_FALSE(load.ok());
    EXPECT_EQ(load.error, QStringLiteral("缺文件d6.dll"));

    // A folder in place of the file: the reason in Chinese.
    ASSERT_TRUE(QDir(dir.path()).mkdir(gbTableFileName(GbTableId::e3Products)));
    const GbTablesLoad folder = GbTables::load(dir.path());
    EXPECT_EQ(folder.error, QStringLiteral("无法读取标准表文件d6.dll：这是一个文件夹，不是文件。"));
}

// Every point of a fine grid over each table and a little past its edges, on
// and off the density columns, on grid temperatures, on the ties of their
// thousandths and between, and random points besides: the look-ups give
// exactly the bits of the step-by-step reading.
TEST(GbTables, LookupsGiveTheBitsOfTheStepByStepReading)
{
    const GbTables& tables = builtTables();
    const GbTable curved = curvedTable(GbTableId::t60A);
    // A constant seed repeats the same engine sequence on each run. The engine is shared by the
    // tables in the loop, so changing their order or the number of draws changes the points of
    // those that follow.
    std::mt19937_64 random(1998);
    for (const GbTable* table : {&tables.table(GbTableId::t59A), &tables.table(GbTableId::t59B),
                                 &tables.table(GbTableId::t60A), &tables.table(GbTableId::t60B), &curved}) {
        const GbGrid& g = table->grid();
        const bool is59 = !g.falling();
        const int coldest = std::min(g.firstTemp, g.lastTemp);
        const int warmest = std::max(g.firstTemp, g.lastTemp);
        std::vector<double> densities;
        // Steps of 7 units against columns 20 units wide reach each whole-unit position within a
        // column. The offsets add fractions on and just past the half, where Table 60's rounding
        // turns.
        for (int units = g.firstDensity - 23; units <= g.lastDensity + 23; units += 7)
            for (double off : {0.0, 0.25, 0.5, 0.5000001, 0.9999999, 1e-9})
                densities.push_back((units + off) / 10000.0);
        for (double edge : {double(g.firstDensity), double(g.lastDensity)}) {
            const double v = edge / 10000.0;
            // One representable step to either side of the limit, and slightly wider ones, to test
            // that both readings agree on what still counts as the limit.
            densities.insert(densities.end(), {v, std::nextafter(v, 0.0), std::nextafter(v, 2.0), v - 1e-13, v + 1e-13});
        }
        std::vector<float> temps;
        for (int i = coldest / 5 * 10 - 100; i <= warmest * 2 + 100; i += 7)
            temps.push_back(float(i / 1000.0));   // every 0.007 °C: grid rows, ties at .125 and all between
        // Around zero the floor jumps from 0 to -1. For -1e-30 the fraction comes out as exactly
        // 1.0, which must end up on the same grid row as 0.
        for (float t : {0.0f, -0.0f, 1e-30f, -1e-30f, 1e-7f, -1e-7f, 3e-7f, -3e-7f, -0.0001f, 0.9999999f, -0.9999999f})
            temps.push_back(t);
        for (int edge : {coldest, warmest})
            for (float t : {float(edge / 100.0), std::nextafter(float(edge / 100.0), -1e9f), std::nextafter(float(edge / 100.0), 1e9f)})
                temps.push_back(t);

        int compared = 0;
        int differing = 0;
        auto check = [&](double density, float t, bool nearest) {
            const double got = is59 ? standardDensityLookup(*table, density, t, nearest) : vcfLookup(*table, density, t, nearest);
            const double want = reference::lookup(*table, density, t, nearest);
            ++compared;
            // Comparing bit patterns catches a difference in the last place and tells 0.0 from
            // -0.0. Each mismatch is counted, but only the first five are printed.
            if (std::bit_cast<uint64_t>(got) != std::bit_cast<uint64_t>(want) && ++differing <= 5)
                ADD_FAILURE() << gbTableFileName(g.id).toStdString() << (nearest ? " nearest row" : " two-way") << " at "
                              << std::setprecision(17) << density << " g/cm3, " << t << " °C: " << got << ", read step by step "
                              << want;
        };
        for (bool nearest : {false, true}) {
            for (std::size_t i = 0; i < densities.size(); ++i)
                for (std::size_t j = i % 3; j < temps.size(); j += 3)
                    check(densities[i], temps[j], nearest);
            // Draws reach 30 density units and half a degree past the limits, so refusals are
            // compared as well as values.
            std::uniform_real_distribution<double> density((g.firstDensity - 30) / 10000.0, (g.lastDensity + 30) / 10000.0);
            std::uniform_real_distribution<float> temp(coldest / 100.0f - 0.5f, warmest / 100.0f + 0.5f);
            for (int i = 0; i < 200000; ++i)
                check(density(random), temp(random), nearest);
        }
        EXPECT_EQ(differing, 0) << "of " << compared << " points in " << gbTableFileName(g.id).toStdString();
    }
}
