// The density and VCF rules on working values, against the generated tables.
#include "velk6/computation/densityrules.h"

#include "velk6/computation/roundtext.h"
#include "platform/text/vbconv.h"
#include "platform/text/vberror.h"
#include "platform/winui/programfolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace computation;
using W = WorkIndex;

namespace {

// Feeds working values as text to densityRules, vcfRules and the two by-table lookups, then checks
// the value filled in, the lines sent to the sink and the warnings. The same relation is run in
// three directions: whichever of test density, test temperature and standard density is missing is
// solved from the other two. The fixture owns the values, scheme, sink and warnings, and a context
// works on them, so values may be set before or after context() is called.
struct CapturedLines : RecordInfoSink {
    QStringList lines;
    void messageListAdd(const QString& tag, const QString& text) override { lines << tag + text; }
};

// Loaded on the first call and shared by the tests that follow in the process. The check stands
// outside the initialiser, so a failed load is recorded against each test that asks for the
// tables.
const std::shared_ptr<const GbTables>& builtTables()
{
    static const GbTablesLoad load = GbTables::load(QStringLiteral(VELK_PROGRAM_DIR_BUILD));
    if (!load.ok())
        ADD_FAILURE() << load.error.toStdString();
    return load.tables;
}

// The product name selects the table: names with 原油 read the crude tables, fetched with true, the
// other names used here the products tables, fetched with false.
const QString crude = QStringLiteral("大庆原油");
const QString gasoline = QStringLiteral("92#汽油");

class DensityRules : public ::testing::Test {
protected:
    DensityRules()
    {
        // 视密度 and 标密ρ20 4 decimals, 体积系数 4, f值 5
        scheme.decimals = QString(53, QLatin1Char('0'));
        // Rows count from 1 and the string from 0, hence the - 1. The digits fix the length of the
        // expected texts: 0.7439 and 0.9890 with four decimals, f 0.00079 with five.
        scheme.decimals[6 - 1] = QLatin1Char('4');
        scheme.decimals[7 - 1] = QLatin1Char('4');
        scheme.decimals[13 - 1] = QLatin1Char('4');
        scheme.decimals[30 - 1] = QLatin1Char('5');
    }

    // Builds a new context and destroys the previous one, so a reference from an earlier call must
    // not be used after the next. The tables are handed in, so no program folder is needed.
    ComputeContext& context(const QString& product)
    {
        ctx = std::make_unique<ComputeContext>(values, scheme, sink, warnings, product, builtTables());
        return *ctx;
    }

    // Leaves the scheme and the current context alone: flags set earlier in a test still count
    // afterwards, and a ComputeContext& remains usable.
    void reset()
    {
        values.clear();
        sink.lines.clear();
        warnings.clear();
    }

    WorkValues values;
    CurrentScheme scheme;
    CapturedLines sink;
    QString warnings;
    std::unique_ptr<ComputeContext> ctx;
};

} // namespace

TEST_F(DensityRules, StandardDensityFromTheTestDensity)
{
    // An empty expected text means that the reading lies outside the table: the density must stay
    // empty and the sink must hold just the range line.
    struct Case { QString product; const char* density; const char* temp; const char* expected; };
    const Case cases[] = {
        {gasoline, "0.7350", "30", "0.7439"},
        {crude, "0.8040", "40", "0.8187"},
        {QStringLiteral("进口原油 (轻质)"), "0.8060", "40", "0.8206"},   // "原油" anywhere: crude
        {gasoline, "0.6800", "20", ""},                                 // below Table 59B
    };
    for (const Case& c : cases) {
        reset();
        values[W::testDensity] = QString::fromUtf8(c.density);
        values[W::testTemp] = QString::fromUtf8(c.temp);
        densityRules(context(c.product));
        EXPECT_EQ(values[W::density20], QString::fromUtf8(c.expected)) << c.density << " @ " << c.temp;
        // the rule writes no line of its own, only the table's range line
        EXPECT_EQ(sink.lines, *c.expected ? QStringList() : QStringList{QStringLiteral("★超出标准密度计算能力")});
    }

    // the products table reads 0.8040 at 40 °C otherwise than the crude one
    reset();
    values[W::testDensity] = QStringLiteral("0.8040");
    values[W::testTemp] = QStringLiteral("40");
    densityRules(context(QStringLiteral("柴油")));
    // Checked first because an empty result would also pass the comparison with 0.8187.
    EXPECT_FALSE(values[W::density20].isEmpty());
    EXPECT_NE(values[W::density20], u"0.8187");

    // an entered or known standard density is left alone
    reset();
    values[W::testDensity] = QStringLiteral("0.7350");
    values[W::testTemp] = QStringLiteral("30");
    // The flag is set but the density itself is empty, so the empty result shows that the flag
    // alone holds the rule back.
    scheme.inputs[8] = true;
    densityRules(context(gasoline));
    EXPECT_TRUE(values[W::density20].isEmpty());
}

TEST_F(DensityRules, DoubtfulDensityUnitsAreNoted)
{
    values[W::testDensity] = QStringLiteral("0.99");
    values[W::testTemp] = QStringLiteral("20");
    densityRules(context(crude));
    EXPECT_TRUE(warnings.isEmpty());

    reset();
    values[W::testDensity] = QStringLiteral("0.9901");
    values[W::testTemp] = QStringLiteral("20");
    densityRules(context(crude));
    EXPECT_EQ(warnings, QStringLiteral("\n0.9901的单位应为“克/立方厘米”(或“吨/立方米”)"));
    EXPECT_FALSE(values[W::density20].isEmpty());   // the rule goes on

    // a standard density above 0.99 to be turned back into a test density
    reset();
    values[W::density20] = QStringLiteral("0.9950");
    values[W::testTemp] = QStringLiteral("10");
    densityRules(context(crude));
    EXPECT_TRUE(warnings.startsWith(QStringLiteral("\n0.9950的单位应为")));

    // the barrel step's search for the density at 15 ℃ of a heavy crude:
    // its start estimate passes 0.99, the density does not
    reset();
    values[W::density20] = QStringLiteral("0.9890");
    values[W::testTemp] = QStringLiteral("15");
    ComputeContext& c = context(crude);
    c.densityGoal = QStringLiteral("求15℃密度");
    densityRules(c);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.toStdString();
    EXPECT_FALSE(values[W::testDensity].isEmpty());
}

TEST_F(DensityRules, TestDensityBackFromTheStandardDensity)
{
    values[W::density20] = QStringLiteral("0.7439");
    values[W::testTemp] = QStringLiteral("30");
    densityRules(context(gasoline));
    EXPECT_NEAR(values.number(W::testDensity), 0.7350, 1e-9);
    ASSERT_EQ(sink.lines.size(), 1);
    EXPECT_EQ(sink.lines[0], QStringLiteral("★标密视温反推视密") + values[W::testDensity] + QStringLiteral("g/cm^3"));
    // Lookups on a context obey this flag before the scheme's rows, so left set it would turn
    // later nearest-row lookups into two-way ones.
    EXPECT_FALSE(ctx->forceTwoWayInterpolation);
    const QString at30 = values[W::testDensity];

    // 29.9 °C is moved onto the grid (30 °C) unless row 13 reads two-way
    reset();
    values[W::density20] = QStringLiteral("0.7439");
    values[W::testTemp] = QStringLiteral("29.9");
    densityRules(context(gasoline));
    EXPECT_EQ(values[W::testDensity], at30);
    reset();
    scheme.methods[13] = true;
    values[W::density20] = QStringLiteral("0.7439");
    values[W::testTemp] = QStringLiteral("29.9");
    densityRules(context(gasoline));
    EXPECT_NE(values[W::testDensity], at30);
    // Four-decimal texts that differ do so by at least 0.0001, so with the line above the answer
    // must lie about 0.0001 to 0.0002 from 0.7350.
    EXPECT_NEAR(values.number(W::testDensity), 0.7350, 2e-4);
}

TEST_F(DensityRules, DensityGoalsGiveTheDensityAtTheirTemperature)
{
    // the goal's temperature is used as it stands, an entered test density does not stop it
    scheme.inputs[4] = true;
    values[W::density20] = QStringLiteral("0.8187");
    values[W::testTemp] = QStringLiteral("15");
    ComputeContext& c = context(crude);
    c.densityGoal = goalDensity15;
    densityRules(c);
    const double at15 = values.number(W::testDensity);
    EXPECT_EQ(values[W::testDensity].size(), 6) << values[W::testDensity].toStdString();   // 4 decimals
    EXPECT_GT(at15, 0.8187);   // denser at 15 °C than at 20 °C
    EXPECT_LT(at15, 0.8230);
    EXPECT_EQ(sink.lines.value(0), QStringLiteral("★标密视温反推视密求15℃密度") + values[W::testDensity] + QStringLiteral("g/cm^3"));

    reset();
    values[W::density20] = QStringLiteral("0.8187");
    values[W::testTemp] = QStringLiteral("15.6");
    // The same context is used again, with its values emptied and the goal replaced. 15.6 °C lies
    // between 15 and 20 °C, so the density must lie between those two as well.
    c.densityGoal = goalDensity15_6;
    densityRules(c);
    EXPECT_LT(values.number(W::testDensity), at15);
    EXPECT_GT(values.number(W::testDensity), 0.8187);
}

TEST_F(DensityRules, SearchesThatLeaveTheTableFail)
{
    // The answers lie just beyond the tables, the first estimates inside them:
    // the searches must not give back a point at the table's edge.
    const auto& tables = *builtTables();

    // The standard density that 0.7700 has at 80 °C. Taking 0.001 off asks for a test density
    // under 0.7700, which the table does not hold.
    const double edgeDensity20 = standardDensityLookup(tables.standardDensityTable(true), 0.7700, 80, false);
    values[W::density20] = text::numberText(edgeDensity20 - 0.001);
    values[W::testTemp] = QStringLiteral("80");
    densityRules(context(crude));
    EXPECT_TRUE(values[W::testDensity].isEmpty());
    EXPECT_TRUE(sink.lines.contains(QStringLiteral("★超出标准密度计算能力")));
    // The result line is written even so, with nothing between the label and the unit.
    EXPECT_EQ(sink.lines.last(), QStringLiteral("★标密视温反推视密g/cm^3"));

    reset();
    values[W::testDensity] = QStringLiteral("0.9100");
    // The standard density rises with the test temperature, so 0.002 more than the value at 80 °C
    // calls for a temperature above 80.
    values[W::density20] = text::numberText(standardDensityLookup(tables.standardDensityTable(true), 0.91, 80, false) + 0.002);
    densityRules(context(crude));
    EXPECT_TRUE(values[W::testTemp].isEmpty());
    EXPECT_EQ(sink.lines.last(), QStringLiteral("★标密视密反推视温℃"));

    reset();
    scheme.methods[5] = true;
    values[W::density20] = QStringLiteral("1.0000");
    // The factor falls as the oil warms, so 0.001 less than at 90 °C calls for an oil temperature
    // above 90.
    values[W::vcf] = text::numberText(vcfLookup(tables.vcfTable(true), 1.0, 90, false) - 0.001);
    vcfRules(context(crude));
    EXPECT_TRUE(values[W::oilTemp].isEmpty());
    EXPECT_TRUE(sink.lines.contains(QStringLiteral("★超出K值计算能力")));
    EXPECT_EQ(sink.lines.last(), QStringLiteral("★K值反推油温℃"));
}

TEST_F(DensityRules, TestTemperatureBackFromBothDensities)
{
    values[W::testDensity] = QStringLiteral("0.7350");
    values[W::density20] = QStringLiteral("0.7439");
    densityRules(context(gasoline));
    EXPECT_EQ(values[W::testTemp], u"30");
    EXPECT_EQ(sink.lines, QStringList{QStringLiteral("★标密视密反推视温30℃")});
}

TEST_F(DensityRules, VcfAndOilTemperatureUnderMethodRow5)
{
    values[W::density20] = QStringLiteral("0.7439");
    values[W::oilTemp] = QStringLiteral("29");
    vcfRules(context(gasoline));
    EXPECT_TRUE(values[W::vcf].isEmpty()) << "row 5 clear";

    // The values are not reset, so the flag is the one difference between the two calls.
    scheme.methods[5] = true;
    vcfRules(context(gasoline));
    EXPECT_EQ(values[W::vcf], u"0.9890");
    EXPECT_TRUE(sink.lines.isEmpty());

    reset();
    values[W::density20] = QStringLiteral("0.7439");
    values[W::vcf] = QStringLiteral("0.9890");
    vcfRules(context(gasoline));
    // The factor drops by 0.011 from 20 to 29 °C, about 0.0012 a degree, so rounding it to four
    // decimals can by itself move the temperature by about 0.04.
    EXPECT_NEAR(values.number(W::oilTemp), 29, 0.25);
    EXPECT_EQ(sink.lines, QStringList{QStringLiteral("★K值反推油温") + values[W::oilTemp] + QStringLiteral("℃")});

    // an entered oil temperature is never computed
    reset();
    scheme.inputs[2] = true;
    values[W::density20] = QStringLiteral("0.7439");
    values[W::vcf] = QStringLiteral("0.9890");
    vcfRules(context(gasoline));
    EXPECT_TRUE(values[W::oilTemp].isEmpty());
}

TEST_F(DensityRules, FCoefficientUnderMethodRow6)
{
    scheme.methods[6] = true;
    values[W::density20] = QStringLiteral("0.8500");
    // One context serves both calls because f is kept in it; the second part therefore clears just
    // the lines and the density.
    ComputeContext& c = context(gasoline);
    vcfRules(c);
    EXPECT_DOUBLE_EQ(c.fCoefficient, 0.00079);
    EXPECT_EQ(sink.lines, QStringList{QStringLiteral("★f值 0.00079")});

    // below the bands f keeps the value found before, and no line is written
    sink.lines.clear();
    values[W::density20] = QStringLiteral("0.6");
    vcfRules(c);
    EXPECT_DOUBLE_EQ(c.fCoefficient, 0.00079);
    EXPECT_TRUE(sink.lines.isEmpty());
}

TEST_F(DensityRules, SchemeRows12And19ReadTheNearestRowUnlessForced)
{
    const auto& tables = *builtTables();
    const GbTable& t59 = tables.standardDensityTable(false);
    const GbTable& t60 = tables.vcfTable(false);
    // 30.1 and 29.1 lie off the grid, where the nearest row and two-way interpolation give
    // different numbers. The loop passes the same literals, so results can be compared exactly.
    const double nearest59 = standardDensityLookup(t59, 0.7350, 30.1f, true);
    const double twoWay59 = standardDensityLookup(t59, 0.7350, 30.1f, false);
    const double nearest60 = vcfLookup(t60, 0.7439, 29.1f, true);
    const double twoWay60 = vcfLookup(t60, 0.7439, 29.1f, false);
    ASSERT_NE(nearest59, twoWay59);
    ASSERT_NE(nearest60, twoWay60);

    // 0 stands for no row set; 13 is listed to show that it does not change these two lookups.
    for (int row : {0, 12, 13, 19}) {
        scheme.methods = {};
        if (row)
            scheme.methods[std::size_t(row)] = true;
        ComputeContext& c = context(gasoline);
        const bool nearest = row == 12 || row == 19;
        EXPECT_EQ(standardDensityByTable(c, 0.7350, 30.1f), nearest ? nearest59 : twoWay59) << "row " << row;
        EXPECT_EQ(vcfByTable(c, 0.7439, 29.1f), nearest ? nearest60 : twoWay60) << "row " << row;
        c.forceTwoWayInterpolation = true;
        EXPECT_EQ(standardDensityByTable(c, 0.7350, 30.1f), twoWay59) << "row " << row;
        EXPECT_EQ(vcfByTable(c, 0.7439, 29.1f), twoWay60) << "row " << row;
    }
}

TEST_F(DensityRules, ProgramFolderTablesAreReadOnce)
{
    QTemporaryDir folder;
    winui::setProgramFolder(folder.path());
    // This context gets no tables, so loadTables() must look in the program folder, which is still
    // empty. The failure must not be remembered, since the next context loads from the same
    // folder.
    ComputeContext missing(values, scheme, sink, warnings, gasoline);
    EXPECT_EQ(missing.loadTables(), QStringLiteral("缺文件d1.dll"));

    for (const GbGrid& g : gbGrids)
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/") + gbTableFileName(g.id),
                                folder.filePath(gbTableFileName(g.id))));
    values[W::testDensity] = QStringLiteral("0.7350");
    values[W::testTemp] = QStringLiteral("30");
    ComputeContext first(values, scheme, sink, warnings, gasoline);
    ASSERT_EQ(first.loadTables(), std::nullopt);
    densityRules(first);
    EXPECT_EQ(values[W::density20], u"0.7439");

    // gone from the folder, still in memory
    for (const GbGrid& g : gbGrids)
        QFile::remove(folder.filePath(gbTableFileName(g.id)));
    // Must be empty again, or the rule would leave the first result standing and the check would
    // pass without the tables.
    values[W::density20].clear();
    ComputeContext second(values, scheme, sink, warnings, gasoline);
    ASSERT_EQ(second.loadTables(), std::nullopt);
    densityRules(second);
    EXPECT_EQ(values[W::density20], u"0.7439");
    // The temporary folder is deleted when this test ends, so the setting must not point at it for
    // later tests.
    winui::setProgramFolder(QString());
}
