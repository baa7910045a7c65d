// The standard tables: generated files, their format checks and the look-ups.
#include "velk6/computation/gbtables.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace computation;

namespace {

const GbTables& builtTables()
{
    static const GbTablesLoad load = GbTables::load(QStringLiteral(VELK_PROGRAM_DIR_BUILD));
    if (!load.ok())
        ADD_FAILURE() << load.error.toStdString();
    return *load.tables;
}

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
    constexpr int far = 5000000;
    for (int s = 0; s < g.storedRows(); ++s) {
        const int row = g.firstStoredRow() + s;
        for (int c = 0; c < g.storedColumns(); ++c) {
            const bool pad = row < 0 || row >= g.rows() || c >= g.columns();
            t.setCell(row, c, pad ? far : 6000 + 10 * c + row * row);
        }
    }
    return t;
}

} // namespace

TEST(GbTables, PublishedValuesComeOutOfTheLookups)
{
    const GbTables& tables = builtTables();
    struct Case { GbTableId id; double density; float t; double expected; };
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
        EXPECT_NEAR(got, c.expected, 1e-9) << gbTableFileName(c.id).toStdString() << " " << c.density << " @ " << c.t;
    }
}

TEST(GbTables, GeneratedGridsKeepTheirShapeAndTrend)
{
    const GbTables& tables = builtTables();
    for (const GbGrid& g : gbGrids) {
        const GbTable& t = tables.table(g.id);
        SCOPED_TRACE(gbTableFileName(g.id).toStdString());
        ASSERT_EQ(&t.grid(), &g);
        if (!g.padded) {   // Table E3: fewer barrels per tonne as the density rises
            for (int c = 1; c < g.columns(); ++c)
                EXPECT_LT(t.cell(0, c), t.cell(0, c - 1));
            continue;
        }
        const int row20 = g.falling() ? (g.firstTemp - 2000) / 25 : (2000 - g.firstTemp) / 25;
        ASSERT_EQ(g.rowTemp(row20), 2000);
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
        EXPECT_NEAR(got * 10000, c.units, 2e-3) << c.what;
    }
}

TEST(GbTables, ShortOrDamagedFilesAreRefusedWithTheirName)
{
    const QByteArray d1 = builtFile(GbTableId::t59A);
    QByteArray flipped = builtFile(GbTableId::t60B);
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x10);
    struct Case { GbTableId id; QByteArray bytes; const char* message; };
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

    QTemporaryDir dir;
    for (const GbGrid& g : gbGrids)
        if (g.id != GbTableId::e3Products)
            QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/") + gbTableFileName(g.id), dir.filePath(gbTableFileName(g.id)));
    const GbTablesLoad load = GbTables::load(dir.path());
    EXPECT_FALSE(load.ok());
    EXPECT_EQ(load.error, QStringLiteral("缺文件d6.dll"));
}
