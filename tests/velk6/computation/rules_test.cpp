// The level, roof, standard-volume, mass and barrel rules on working values,
// with the demo tank database behind the tank look-ups.
#include "tests/velk6/computation/recordfixture.h"
#include "velk6/computation/rulegroups.h"
#include "platform/text/vbconv.h"
#include "platform/text/vberror.h"

using namespace computation;
using namespace recordtest;
using W = WorkIndex;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// Runs single rules on the host's working values. A test sets flags and values, calls context()
// and then a rule, and reads the outcome from the host: values, lines, message boxes and warnings.
class Rules : public ::testing::Test {
protected:
    Rules()
        : host(fixture.folder)
    {
        // The tank look-ups below go through this object, so it has to exist before tank() is
        // called.
        host.createCapacityTables();
        // Expected texts such as 99.560 or 2.00 are written to fixed decimal places, so they
        // depend on this scheme text.
        host.schemeOptions.scheme.decimals = s("33111444233345333332233223154553322332233223322332233");
    }

    // Each call replaces the context and destroys the one before, so a reference from an earlier
    // call must not be used again. Deductions and factors start afresh, while the host's values
    // stay until a test clears them.
    EngineContext& context(RecordKind kind, const QString& product = s("柴油"))
    {
        ctx = std::make_unique<EngineContext>(host, host.values, host.schemeOptions.scheme, host.warnings, product, kind,
                                              host.gbTables());
        ctx->messageTitle = s("罐明细计算——当前方案");
        return *ctx;
    }
    // Switches rows on and leaves the others as they are. A test that needs a row off again has to
    // reset the flag itself.
    void method(std::initializer_list<int> rows) { for (int r : rows) host.schemeOptions.scheme.methods[std::size_t(r)] = true; }
    void input(std::initializer_list<int> rows) { for (int r : rows) host.schemeOptions.scheme.inputs[std::size_t(r)] = true; }
    // The fixed date decides which calibration applies and whether it has run out.
    void tank(const char* name) { lookupTank(host.vesselState, host.capacityTables(), s(name), QDate(2024, 6, 1)); }
    // Hands out a reference, so tests can assign and clear working values in place.
    QString& v(W i) { return host.values[i]; }

    // Must stay declared before host, whose constructor needs the folder that the fixture has
    // filled.
    RecordFixture fixture;
    recordprobe::ProbeHost host;
    std::unique_ptr<EngineContext> ctx;
};

} // namespace

TEST_F(Rules, PipelineAndFlowMeterVolumes)
{
    // For a pipeline the level value holds the length and the factor holds the diameter:
    // 3.14159265 × 0.2² / 4 × 1000 = 31.416. A pipeline has no free water, so the 7 is replaced by
    // 0.
    EngineContext& c = context(RecordKind::pipeline);
    c.vesselFactor = 0.2;
    v(W::level) = s("1000");
    v(W::waterVolume) = s("7");
    EXPECT_EQ(levelVolumeRule(c), Flow::goOn);
    EXPECT_EQ(waterRule(c), Flow::goOn);
    EXPECT_EQ(v(W::tableVolume), s("31.416"));
    EXPECT_EQ(v(W::waterVolume), s("0"));

    // An empty level beside a known table volume turns the rule round. The volume was rounded to
    // 31.416, so the length comes back as about 1000.002 and not 1000, and the expected text is
    // computed the same way.
    v(W::level).clear();
    EXPECT_EQ(levelVolumeRule(c), Flow::goOn);
    EXPECT_EQ(v(W::level), text::numberText(31.416 * 1000 / (3.14159265 * 0.2 * 0.2 / 4) / 1000));
    EXPECT_EQ(host.lines.last(), s("★总体积反推液高") + v(W::level) + s("m"));

    host.values.clear();
    input({1});
    EngineContext& m = context(RecordKind::flowMeter);
    // For a flow meter the factor is the meter's correction, and level and water level hold the
    // last and first readings: 1234.5 × 1.002 = 1236.969.
    m.vesselFactor = 1.002;
    v(W::level) = s("1234.5");
    v(W::waterLevel) = s("1000");
    EXPECT_EQ(levelVolumeRule(m), Flow::goOn);
    EXPECT_EQ(waterRule(m), Flow::goOn);
    EXPECT_EQ(v(W::tableVolume), s("1236.969"));
    EXPECT_EQ(v(W::waterVolume), s("1002.000"));

    // With input row 1 off and the first reading empty, the water rule works backwards: 1002 /
    // 1.002 = 1000. The existing context sees the changed flag.
    host.schemeOptions.scheme.inputs[1] = false;
    v(W::waterLevel).clear();
    v(W::waterVolume) = s("1002");
    EXPECT_EQ(waterRule(m), Flow::goOn);
    EXPECT_EQ(v(W::waterLevel), s("1000"));
    EXPECT_EQ(host.lines.last(), s("★体积反推首次读数1000m^3"));

    // A factor of 0 divides by zero in the height look-up.
    m.vesselFactor = 0;
    v(W::waterLevel).clear();
    EXPECT_THROW((void)waterRule(m), text::VbError);
}

TEST_F(Rules, TankLevelsWaterLayersAndUnitDoubts)
{
    tank("1#罐");
    input({1});
    EngineContext& c = context(RecordKind::tank);
    // Two water layers, each written as from-to in metres and parted by a slash; their volumes are
    // added.
    v(W::waterLevel) = s("0.1-0.3/0.5-0.6");
    EXPECT_EQ(waterRule(c), Flow::goOn);
    // 1#罐 from its shell: V(100) 36 263, V(300) 103 860, V(500) 171 209, V(600) 205 100 L
    auto at = [&](double mm) {
        // The look-up takes its height in millimetres from the context and leaves its result there
        // in litres.
        c.lookupHeight = mm;
        volumeLookup(c);
        return c.lookupVolume;
    };
    // With the volumes above this is (67 597 + 33 891) / 1000, about 101.488 m³.
    const double expected = (std::fabs(at(300) - at(100)) + std::fabs(at(600) - at(500))) / 1000;
    EXPECT_EQ(v(W::waterVolume), c.rounded(expected, 11));

    v(W::waterVolume).clear();
    // A doubtful unit adds a warning that starts with a line break, but does not stop the rule.
    v(W::waterLevel) = s("5.2-5.3");
    EXPECT_EQ(waterRule(c), Flow::goOn);
    EXPECT_EQ(host.warnings, s("\n5.2-5.3的单位应为“米”"));

    // 12345 m: a unit doubt, and the look-up outside the table gives no volume.
    host.warnings.clear();
    v(W::level) = s("12345");
    EXPECT_EQ(levelVolumeRule(c), Flow::goOn);
    EXPECT_EQ(host.warnings, s("\n12345的单位应为“米”"));
    EXPECT_TRUE(v(W::tableVolume).isEmpty());
    // Checked first because last() must not be called on an empty list.
    ASSERT_FALSE(host.lines.isEmpty());
    EXPECT_TRUE(host.lines.last().contains(s("★错误！")));

    // A water volume back to its level, cut to 0.01 mm.
    host.schemeOptions.scheme.inputs[1] = false;
    v(W::waterLevel).clear();
    v(W::waterVolume) = s("19.164");
    EXPECT_EQ(waterRule(c), Flow::goOn);
    EXPECT_EQ(v(W::waterLevel), s("0.05"));
    EXPECT_EQ(host.lines.last(), s("★水体积反推水高0.05m"));
}

TEST_F(Rules, TankWithoutUsableTableLooksNothingUp)
{
    // Two ways to have no table: a tank the database does not know, and no capacity-table object
    // at all. Both must leave the working values empty in either direction.
    for (bool withObject : {true, false}) {
        host.values.clear();
        if (withObject)
            tank("9#罐");   // not filed: the object answers with ☆错误☆
        else
            lookupTank(host.vesselState, nullptr, s("1#罐"), QDate(2024, 6, 1));
        // Makes sure the setup really gives an unusable table, for otherwise the empty results
        // below would prove nothing.
        ASSERT_TRUE(host.vesselState.noUsableTable()) << host.vesselState.tankFilingText.toStdString();
        EngineContext& c = context(RecordKind::tank);
        c.lookupVolume = 1234;   // what an earlier look-up left
        v(W::level) = s("8.5");
        EXPECT_EQ(levelVolumeRule(c), Flow::goOn);
        EXPECT_TRUE(v(W::tableVolume).isEmpty()) << withObject;
        // The same the other way round: a volume without a table must not produce a level.
        v(W::level).clear();
        v(W::tableVolume) = s("2944.382");
        EXPECT_EQ(levelVolumeRule(c), Flow::goOn);
        EXPECT_TRUE(v(W::level).isEmpty()) << withObject;
    }
}

TEST_F(Rules, TankHeightFailureEndsTheComputation)
{
    tank("1#罐");
    EngineContext& c = context(RecordKind::tank);
    v(W::tableVolume) = s("0");   // below the volume at 0 mm
    // Unlike a level outside the table, which leaves the volume empty and goes on, a volume that
    // has no height ends the computation with a message.
    EXPECT_EQ(levelVolumeRule(c), Flow::stop);
    ASSERT_EQ(host.boxes.size(), 1);
    EXPECT_EQ(host.boxes[0].title, s("用容积反求液高错误"));
    EXPECT_TRUE(v(W::level).isEmpty());
}

TEST_F(Rules, CompartmentOutsideItsTableGivesNoVolume)
{
    // One trim (0) and two levels, with volume 0 at 0 m and 10 at 1 m.
    fixture.writeFile(s("1.cc.dat"), s(" 1 \r\n 2 \r\n0\r\n0\r\n1\r\n0\r\n10\r\n"));
    lookupCabin(host.vesselState, fixture.folder, QString(), s("1"));
    EngineContext& c = context(RecordKind::vehicle);
    // 1.2 m lies above the last level of 1 m. The user gets a message, and the rule goes on
    // without a volume.
    v(W::level) = s("1.2");
    EXPECT_EQ(levelVolumeRule(c), Flow::goOn);
    EXPECT_TRUE(v(W::tableVolume).isEmpty());
    ASSERT_EQ(host.boxes.size(), 1);
    EXPECT_EQ(host.boxes[0].text, s("液位溢出！"));

    v(W::level).clear();
    // 11 is more than the 10 the compartment holds, so the way back is refused with a message of
    // its own.
    v(W::tableVolume) = s("11");
    EXPECT_EQ(levelVolumeRule(c), Flow::goOn);
    EXPECT_TRUE(v(W::level).isEmpty());
    EXPECT_EQ(host.boxes.last().text, s("舱内介质容积溢出！"));

    // Inside the table the level is interpolated: 5 of 10 gives 0.5 m.
    v(W::tableVolume) = s("5");
    EXPECT_EQ(levelVolumeRule(c), Flow::goOn);
    EXPECT_EQ(v(W::level), s("0.5"));
}

TEST_F(Rules, FloatingRoofStates)
{
    // Row 11 takes the roof off as a mass, so the roof value below is in tonnes: 42600 kg becomes
    // 42.600.
    method({11});
    const struct {
        const char* tank;
        const char* level;
        const char* roof;
        // A null pointer stands for no line at all.
        const char* line;
        double weightDeduction;
    } cases[] = {
        {"1#罐", "8.5", "", nullptr, 0},                                      // fixed roof: nothing
        {"2#罐", "1.5", "0", "★浮顶落底！", 0},                                // zone 1650 .. 2100
        {"2#罐", "1.9", "23.661", "★浮顶未完全浮起，不具备交接计量条件！", 23.661},   // 250 / 450.1 × 42.6 t
        {"2#罐", "10", "42.600", nullptr, 42.6},                               // afloat: the whole roof
    };
    for (const auto& k : cases) {
        // Values and lines are cleared for each case, or the roof value and message of the case
        // before would still be there.
        host.values.clear();
        host.lines.clear();
        tank(k.tank);
        EngineContext& c = context(RecordKind::tank, s("原油"));
        v(W::level) = s(k.level);
        floatingRoofRule(c);
        // A fixed roof leaves the value empty, while a floating roof resting on the bottom gives a
        // real "0".
        EXPECT_EQ(v(W::roofVolume), s(k.roof)) << k.level;
        // value(0) returns an empty text when there are no lines, so the cases without a message
        // need no branch of their own.
        EXPECT_EQ(host.lines.value(0), k.line ? s(k.line) : QString()) << k.level;
        EXPECT_DOUBLE_EQ(c.roofWeightDeduction, k.weightDeduction) << k.level;
    }

    // Row 10 needs the density at the measuring temperature.
    host.schemeOptions.scheme.methods[11] = false;
    // The tank is still 2#罐 from the last case, so its roof is afloat at 10 m. The standard
    // density does not stand in for the density at the measuring temperature: a line asks for it
    // and the roof counts as 0.000.
    method({10});
    host.values.clear();
    host.lines.clear();
    EngineContext& c = context(RecordKind::tank, s("原油"));
    v(W::level) = s("10");
    v(W::density20) = s("0.8661");
    floatingRoofRule(c);
    EXPECT_EQ(host.lines.value(0), s("★浮顶体积计算参数(油品在计量温度时的实际密度g/cm^3)为未知，请补足已知条件或改变算法。"));
    EXPECT_EQ(v(W::roofVolume), s("0.000"));
}

TEST_F(Rules, HydrostaticCorrectionOfOtherVesselsIsZero)
{
    method({18});
    // The level is given in each case, so the "0" comes from the kind of vessel and not from a
    // missing value.
    for (RecordKind kind : {RecordKind::pipeline, RecordKind::flowMeter, RecordKind::vehicle}) {
        host.values.clear();
        EngineContext& c = context(kind);
        v(W::level) = s("1");
        hydrostaticRule(c);
        EXPECT_EQ(v(W::pressureVolume), s("0"));
    }
}

TEST_F(Rules, SteelExpansionFactorByCode)
{
    // With the oil at 30 °C and 10 °C outside, the axial part is 1 + 0.000012 × (30 - 20) =
    // 1.00012. The product for code 5 is 1.0003600288, which is shown as 1.00036.
    const struct {
        char code;
        bool insulated;
        const char* factor;
    } cases[] = {
        {'0', false, "1"},
        {'1', false, "1.00012"},   // axial: 1 + 0.000012 × 10
        {'3', false, "1.00012"},   // radial at tw = (30 + 10) / 2 = 20, times axial
        {'5', true, "1.00036"},    // (1 + 0.000024 × 10) × (1 + 0.000012 × 10), insulated: tw = t
        {'2', false, "1"},
    };
    for (const auto& k : cases) {
        host.values.clear();
        EngineContext& c = context(RecordKind::tank);
        // The code for the steel correction is the ninth of the twenty digits, so eight zeros go
        // in front and eleven after.
        c.schemeDigits = s("00000000") + QLatin1Char(k.code) + s("00000000000");
        c.insulated = k.insulated;
        v(W::oilTemp) = s("30");
        v(W::ambientTemp) = s("10");
        EXPECT_EQ(standardVolumeRules(c), Flow::goOn);
        EXPECT_EQ(v(W::steelFactor), s(k.factor)) << k.code;
    }
    // Without an oil temperature no factor yet.
    host.values.clear();
    // The "0" means not yet known; a factor that is known but changes nothing is "1", as for code
    // 0 above.
    EngineContext& c = context(RecordKind::flowMeter);
    EXPECT_EQ(standardVolumeRules(c), Flow::goOn);
    EXPECT_EQ(v(W::steelFactor), s("0"));
}

TEST_F(Rules, StandardVolumeAndItsInverses)
{
    // Row 5 uses the volume correction factor: (100 - 0) × 0.9956 = 99.560. At 20 °C the steel
    // correction adds nothing.
    method({5});
    EngineContext& c = context(RecordKind::pipeline);
    v(W::oilTemp) = s("20");
    v(W::vcf) = s("0.9956");
    v(W::tableVolume) = s("100");
    v(W::waterVolume) = s("0");
    v(W::pressureVolume) = s("0");
    c.roofV20Deduction = 200;   // larger than the volume: V20 would be negative
    EXPECT_EQ(standardVolumeRules(c), Flow::goOn);
    EXPECT_TRUE(v(W::volume20).isEmpty());

    // The rule can be run again on the same context, and it fills V20 because the first run left
    // it empty.
    c.roofV20Deduction = 0;
    EXPECT_EQ(standardVolumeRules(c), Flow::goOn);
    EXPECT_EQ(v(W::volume20), s("99.560"));

    // Water from V20 larger than the observed volume: "0".
    v(W::waterVolume).clear();
    // 150 / 0.9956 is about 150.66, more than the 100 observed, so the water would come out
    // negative and is set to 0.
    v(W::volume20) = s("150");
    EXPECT_EQ(standardVolumeRules(c), Flow::goOn);
    EXPECT_EQ(v(W::waterVolume), s("0"));
    EXPECT_EQ(host.lines.last(), s("★标准体积反推明水体积0m^3"));
}

TEST_F(Rules, TemperatureFactorWaitsForF)
{
    // Row 6 works with the coefficient F: 100 × (1 - 0.001 × (30 - 20)) = 99.000. Until F is known
    // the rule leaves V20 empty and goes on, so that a later run can fill it.
    method({6});
    EngineContext& c = context(RecordKind::pipeline);
    v(W::oilTemp) = s("30");
    v(W::tableVolume) = s("100");
    v(W::waterVolume) = s("0");
    v(W::pressureVolume) = s("0");
    EXPECT_EQ(standardVolumeRules(c), Flow::goOn);
    EXPECT_TRUE(v(W::volume20).isEmpty());
    c.fCoefficient = 0.001;
    EXPECT_EQ(standardVolumeRules(c), Flow::goOn);
    EXPECT_EQ(v(W::volume20), s("99.000"));
}

TEST_F(Rules, GrossMassAndItsInverses)
{
    // With row 4 the air buoyancy is a fixed 0.0011: 1000 × (0.8500 - 0.0011) = 848.900. Without
    // it the factor F is used: 1000 × 0.85 × 0.9987 = 848.895. A volume of 0 is a valid value and
    // gives 0.000, while a density of 0 gives no mass.
    const struct {
        bool fixedCorrection;   // row 4
        const char* v20;
        const char* rho;
        const char* gross;      // "" stays empty
        const char* line;       // the first line, "" none
    } cases[] = {
        {true, "1000", "0.8500", "848.900", ""},
        {false, "1000", "0.8500", "848.895", "★F值 .9987"},
        {false, "1000", "1.2000", "", "★F值-99"},
        {true, "1000", "0", "", "★毛油量未计算：标准密度不大于0"},
        {true, "0", "0.8500", "0.000", ""},
    };
    for (const auto& k : cases) {
        host.values.clear();
        host.lines.clear();
        // Assigned and not just switched on, because the cases need the row both on and off.
        host.schemeOptions.scheme.methods[4] = k.fixedCorrection;
        EngineContext& c = context(RecordKind::tank);
        v(W::volume20) = s(k.v20);
        v(W::density20) = s(k.rho);
        (void)massRules(c);
        EXPECT_EQ(v(W::grossMass), s(k.gross)) << k.rho;
        // Compares the first line alone; the second line that follows F = -99 is checked
        // separately below.
        EXPECT_EQ(host.lines.value(0), s(k.line)) << k.rho;
    }
    // F = -99: a line says why there is no gross mass.
    host.values.clear();
    host.lines.clear();
    host.schemeOptions.scheme.methods[4] = false;
    EngineContext& f = context(RecordKind::tank);
    v(W::volume20) = s("1000");
    v(W::density20) = s("1.2");
    (void)massRules(f);
    EXPECT_EQ(host.lines, (QStringList{s("★F值-99"), s("★毛油量未计算：标准密度超出空气浮力系数F的范围")}));

    // Back to V20 and to rho20; whole litres with ties to even.
    host.schemeOptions.scheme.methods[4] = true;
    // The density 1.0011 makes the divisor 1.0011 - 0.0011 exactly 1, so 0.0025 and 0.0035 t
    // become 2.5 and 3.5 litres, two ties that round to 2 and 4. The first entry is 848.9 / 0.8489
    // = 1000.
    const struct {
        const char* gross;
        const char* rho;
        const char* v20;
    } back[] = {{"848.9", "0.85", "1000"}, {"0.0025", "1.0011", "0.002"}, {"0.0035", "1.0011", "0.004"}};
    for (const auto& k : back) {
        host.values.clear();
        EngineContext& c = context(RecordKind::tank);
        v(W::grossMass) = s(k.gross);
        v(W::density20) = s(k.rho);
        (void)massRules(c);
        EXPECT_EQ(v(W::volume20), s(k.v20)) << k.gross;
    }
    // The lines were not cleared in the loop, so this is the one from its last entry.
    EXPECT_EQ(host.lines.last(), s("★毛油量标密反推标体0.004m^3"));
    host.values.clear();
    EngineContext& d = context(RecordKind::tank);
    // Mass and volume known, density empty: 848.9 / 1000 + 0.0011 = 0.85.
    v(W::grossMass) = s("848.9");
    v(W::volume20) = s("1000");
    (void)massRules(d);
    EXPECT_EQ(v(W::density20), s("0.85"));
    EXPECT_EQ(host.lines.last(), s("★毛油量标体反推标密0.85g/cm^3"));
}

TEST_F(Rules, NetMassAndWaterContent)
{
    // Three values tied together, where the empty one is worked out from the other two. The steps
    // build on each other, so their order matters. First 100 × (1 - 2 / 100) = 98.000.
    EngineContext& c = context(RecordKind::tank);
    v(W::grossMass) = s("100");
    v(W::waterPercent) = s("2");
    netMassRules(c);
    EXPECT_EQ(v(W::netMass), s("98.000"));

    // The net mass 98.000 is left from the step before: 98 / (1 - 0.02) = 100.000.
    v(W::grossMass).clear();
    netMassRules(c);
    EXPECT_EQ(v(W::grossMass), s("100.000"));
    EXPECT_EQ(host.lines.last(), s("★纯油量含水率反推毛油量100.000t"));

    // Now the water content: (1 - 98 / 100) × 100 = 2.00.
    v(W::waterPercent).clear();
    netMassRules(c);
    EXPECT_EQ(v(W::waterPercent), s("2.00"));
    EXPECT_EQ(host.lines.last(), s("★纯油量毛油量反推含水率2.00%"));

    v(W::grossMass).clear();
    // At 100 % water the divisor 1 - 100 / 100 is zero. The rule passes the error on to its caller
    // instead of giving a mass.
    v(W::waterPercent) = s("100");
    EXPECT_THROW(netMassRules(c), text::VbError);
}

TEST_F(Rules, BarrelRoutes)
{
    // No standard density: the density is asked for; its answer picks the row.
    const struct {
        // The answers sit on the edges: 0.7780 and 1.0000 are the ends of the crude range, and the
        // others lie outside the range of their product.
        const char* product;
        const char* answer;
        const char* factor;   // working value 20, "" when the range message comes
    } table[] = {
        {"原油", "0.7780", "first row"}, {"原油", "1.0000", "last row"},
        {"原油", "0.7779", ""}, {"柴油", "0.9131", ""}, {"柴油", "0.6909", ""},
    };
    method({14});
    for (const auto& k : table) {
        host.values.clear();
        host.boxes.clear();
        host.answers = QStringList{s(k.answer)};
        EngineContext& c = context(RecordKind::tank, s(k.product));
        v(W::grossMass) = s("100");
        v(W::netMass) = s("99");
        barrelStep(c);
        // The factor texts in the list just tell empty from filled; the values themselves are
        // compared with the context's factor.
        if (*k.factor) {
            EXPECT_EQ(v(W::barrelsPerTonne), text::numberText(c.barrelsFactor)) << k.answer;
            EXPECT_EQ(host.boxes.size(), 1);
        } else {
            // The first box is the question for the density and the second is the range message.
            // The barrels then count as 0.00.
            EXPECT_EQ(host.boxes.size(), 2) << k.answer;
            EXPECT_TRUE(host.boxes.last().text.contains(s("超出范围"))) << k.answer;
            EXPECT_EQ(v(W::grossBarrels), s("0.00"));
        }
    }
    // The first and the last row of the crude range are taken as they stand.
    host.values.clear();
    host.answers = QStringList{s("0.7780")};
    EngineContext& first = context(RecordKind::tank, s("原油"));
    v(W::grossMass) = s("1");
    barrelStep(first);
    // The argument true selects the crude table. Its cells hold thousandths, so the first one is
    // divided by 1000 and rounded before it is compared.
    const GbTable& e3 = first.tables().barrelsTable(true);
    EXPECT_DOUBLE_EQ(first.barrelsFactor, text::val(first.rounded(e3.cell(0, 0) / 1000.0, 19)));

    // Masses of 0: no density asked for, barrels 0.
    host.values.clear();
    host.boxes.clear();
    EngineContext& none = context(RecordKind::tank);
    barrelStep(none);
    EXPECT_TRUE(host.boxes.isEmpty());
    EXPECT_EQ(v(W::grossBarrels), s("0.00"));

    // The formula route at 15.6 °C.
    host.schemeOptions.scheme.methods[15] = true;
    host.values.clear();
    host.answers = QStringList{s("0.8")};
    EngineContext& formula = context(RecordKind::tank);
    v(W::grossMass) = s("1");
    barrelStep(formula);
    const double rho = 0.8;
    EXPECT_DOUBLE_EQ(formula.barrelsFactor, 1 / (0.158984 * rho * ((1 - 0.0012 / rho) / (1 - 0.0012 / 8.143))));

    // The function route: a custom function answers through its entry cell;
    // without one the factor is 0 and a line says so.
    host.schemeOptions.scheme.methods[14] = host.schemeOptions.scheme.methods[15] = false;
    host.values.clear();
    EngineContext& none2 = context(RecordKind::tank);
    v(W::grossMass) = s("10");
    barrelStep(none2);
    EXPECT_EQ(v(W::grossBarrels), s("0.00"));
    EXPECT_EQ(host.lines.last(), s("★桶吨系数函数没有结果，桶数按0计"));

    // The function itself just returns -1; the factor is read from cell 0. The gross mass of 10 t
    // is still there from the step before, since the values were not cleared: 10 × 7.5 = 75.00.
    host.funRefresh = [](const QString&) { return -1; };
    host.cells[0] = s("7.5");
    EngineContext& fn = context(RecordKind::tank);
    barrelStep(fn);
    EXPECT_EQ(v(W::grossBarrels), s("75.00"));
}

TEST_F(Rules, TankLookupFillsTheVesselState)
{
    tank("2#罐");
    // A reference, so the checks after later look-ups see the new state. Inside this test the name
    // hides the fixture's v().
    const VesselState& v = host.vesselState;
    EXPECT_EQ(v.kind, VesselState::Kind::tank);
    EXPECT_EQ(v.vesselName, s("2#罐"));
    // Heights are in millimetres and the roof weight is in kilograms.
    EXPECT_EQ(v.tankUncertainBottom, 1650);
    EXPECT_EQ(v.tankUncertainTop, 2100);
    EXPECT_EQ(v.tankRoofWeight, 42600);
    EXPECT_EQ(v.tankReferenceHeight, 18240);
    EXPECT_EQ(v.vesselMaxLevel, 17500);
    EXPECT_TRUE(v.tankFilingText.contains(s("☆浮顶罐\n\n总容量　　：　")));
    EXPECT_TRUE(v.tankFilingText.contains(s("\n\n禁用区间　：　1650-2100 mm\n\n浮顶重量　：　42,600 kg\n\n检定有效期：　")));

    tank("1#罐");
    EXPECT_TRUE(v.tankFilingText.contains(s("☆固顶罐\n\n")));
    EXPECT_TRUE(v.tankFilingText.contains(s("浮顶重量　：　0 kg")));
    // A fixed roof has no forbidden zone, so the 2100 of the tank looked up before must be gone.
    EXPECT_EQ(v.tankUncertainTop, 0);

    // A calibration that has run out puts a warning in front of the summary, but the table stays
    // usable.
    tank("5#罐");   // its calibration ran out
    EXPECT_TRUE(v.tankFilingText.startsWith(s("☆注意☆")));
    EXPECT_FALSE(v.noUsableTable());

    // Not filed, or no calibration before the date: the summary says so and
    // shows none of the stand-ins the object holds then.
    tank("9#罐");
    // Compared as a whole, so nothing may follow the error text.
    EXPECT_EQ(v.tankFilingText, s("☆错误☆ 无此计量容器号"));
    EXPECT_TRUE(v.noUsableTable());
    // In 1990 the tank had no calibration yet; the summary names the earliest calibration time
    // instead of a period of validity.
    lookupTank(host.vesselState, host.capacityTables(), s("1#罐"), QDate(1990, 1, 1));
    EXPECT_TRUE(v.tankFilingText.startsWith(s("☆错误☆ 容积表最早检定时间"))) << v.tankFilingText.toStdString();
    EXPECT_FALSE(v.tankFilingText.contains(s("检定有效期"))) << v.tankFilingText.toStdString();

    // Without a capacity-table object the tank's values stay and the summary says why.
    tank("2#罐");
    // Looks up 1#罐 on top of 2#罐. The 2100 below still belongs to 2#罐, so callers have to ask
    // noUsableTable() before they rely on the numbers.
    lookupTank(host.vesselState, nullptr, s("1#罐"), QDate(2024, 6, 1));
    EXPECT_TRUE(v.noUsableTable());
    EXPECT_EQ(v.tankUncertainTop, 2100);
}
