// The reviewed dumps of the record probe: whole computations of one record on
// the demo tank database, compared with dumps whose values were worked out by
// hand from the rules (tests/data/computation/*.txt). VELK_WRITE_DUMPS=1
// writes the dumps afresh for review instead of comparing.
#include "tests/velk6/computation/recordfixture.h"

#include <QFile>
#include <functional>

using namespace recordtest;

namespace {

// These names must match the table definitions letter for letter, because insert() compares them
// to decide which unnamed text columns it fills with empty strings.
const QString tank = QStringLiteral("罐明细");
const QString pipe = QStringLiteral("管线明细");
const QString meter = QStringLiteral("流量计明细");
const QString vehicle = QStringLiteral("车船明细");

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// One whole computation: the records to put in, the option rows to switch on and the table it runs
// on. The cases pair -1 with the tank table, -2 with pipelines, -3 with flow meters and -4 with
// vehicles. The name serves as dump file name and as test name, so it must be unique and made of
// letters, digits and underscores.
struct DumpCase {
    const char* name;
    int currentTable;
    QList<int> methods;
    QList<int> inputs;
    std::function<void(RecordFixture&)> setUp;
    QStringList answers = {};
    QString digits = QStringLiteral("00000000000000000000");
};

// A 罐明细 record of batch B20240601000001.
Row tankRow(const QString& key, const QString& tankName, const QString& mark, std::initializer_list<std::pair<const char*, const char*>> values)
{
    Row r{{s("明细号"), key}, {s("时间"), s("2024-6-1 8:00:00")}, {s("罐号"), tankName}, {s("首／末"), mark}};
    // The extra values go in after the basic four, so a column named in both takes the value given
    // here.
    for (const auto& [k, v] : values)
        r[s(k)] = s(v);
    return r;
}

// Two records of one batch. The probe computes key1 except in tank_fixed, which computes key2.
const QString key1 = s("B20240601000001-0001");
const QString key2 = s("B20240601000001-0002");

// Diesel in 1#罐, the standard measured inputs.
const std::initializer_list<std::pair<const char*, const char*>> dieselInputs{
    {"品名", "柴油"}, {"液位_m", "8.5"}, {"明水高_m", "0.05"}, {"油温_℃", "25.3"},
    {"视温度_℃", "22.5"}, {"视密度_g／cm3", "0.8412"}, {"含水率％", "0.05"}};
// Crude in 2#罐 (floating roof, zone 1650 .. 2100 mm, roof 42600 kg).
Row crudeRow(const char* level)
{
    // The level alone varies, so the roof and hydrostatic cases differ by where the level lies
    // against the 1650 .. 2100 mm zone and by their method rows.
    return tankRow(key1, s("2#罐"), s("首次"),
                   {{"品名", "原油"}, {"液位_m", level}, {"明水高_m", "0.1"}, {"油温_℃", "35.5"},
                    {"视温度_℃", "40"}, {"视密度_g／cm3", "0.8523"}, {"含水率％", "0.3"}});
}

// Input rows taken as given. Comparing the cases, 0 goes with the level, 1 with the water height
// and 2 with the oil temperature; 3 to 5 go with the observed temperature, the observed density
// and the water content.
const QList<int> measured{0, 1, 2, 3, 4, 5};

// Built at the first call and kept static, so references to a case and the name pointers stay
// valid for the whole run. The position in the list is the test parameter.
const QList<DumpCase>& cases()
{
    static const QList<DumpCase> all{
        {"tank_fixed", -1, {4, 5, 14, 18}, measured,
         [](RecordFixture& f) {
             // The opening record already has its masses and barrels. The computation runs for the
             // closing record below, whose result columns insert() leaves empty.
             Row first = tankRow(key1, s("1#罐"), s("首次"), dieselInputs);
             first[s("毛油量_t")] = s("1200.500");
             first[s("净油量_t")] = s("1199.900");
             first[s("毛桶")] = s("8936.52");
             first[s("净桶")] = s("8932.05");
             f.insert(tank, first);
             Row last = tankRow(key2, s("1#罐"), s("末次"), dieselInputs);
             // Replaces the time that tankRow gave, so the closing record lies one day after the
             // opening one.
             last[s("时间")] = s("2024-6-2 8:00:00");
             f.insert(tank, last);
         }},
        {"roof_below", -1, {4, 5, 10, 14, 18}, measured, [](RecordFixture& f) { f.insert(tank, crudeRow("1.5")); }},
        {"roof_inside", -1, {4, 5, 11, 14, 18}, measured, [](RecordFixture& f) { f.insert(tank, crudeRow("1.9")); }},
        {"roof_above", -1, {4, 5, 10, 14, 18}, measured, [](RecordFixture& f) { f.insert(tank, crudeRow("10.2")); }},
        {"hydrostatic_row1", -1, {1, 4, 5, 11, 14}, measured, [](RecordFixture& f) { f.insert(tank, crudeRow("12.345")); }},
        {"hydrostatic_row2", -1, {2, 4, 5, 11, 14}, measured, [](RecordFixture& f) { f.insert(tank, crudeRow("12.345")); }},
        {"hydrostatic_row18", -1, {4, 5, 11, 14, 18}, measured, [](RecordFixture& f) { f.insert(tank, crudeRow("12.345")); }},
        {"pipeline_listed", -2, {4, 5, 14, 18}, {0, 2, 3, 4, 5},
         [](RecordFixture& f) {
             // Fields are parted by the character 1. The literals are split after \x01 because a
             // hex escape takes in the digits that follow it. P0 stands first, so the look-up has
             // to go by name; the record gives no length or diameter, while the P1 entry has 1200
             // and 0.3.
             f.writeFile(s("gxdat.dat"), s("P0\x01" "800\x01" "0.25\x01柴油\x01\r\nP1\x01" "1200\x01" "0.3\x01柴油\x01保温\r\n"));
             f.insert(pipe, {{s("明细号"), key1}, {s("时间"), s("2024-6-1 8:00:00")}, {s("管线号"), s("P1")},
                             {s("品名"), s("柴油")}, {s("保温"), s("有")}, {s("油温_℃"), s("25.3")},
                             {s("视温度_℃"), s("22.5")}, {s("视密度_g／cm3"), s("0.8412")}, {s("含水率％"), s("0")}});
         }},
        {"pipeline_filed", -2, {4, 5, 14, 18}, {0, 2, 3, 4, 5},
         [](RecordFixture& f) {
             // The list knows P1 alone while the record names P2, so the length 500 and the
             // diameter 0.2 have to come from the record itself.
             f.writeFile(s("gxdat.dat"), s("P1\x01" "1200\x01" "0.3\x01柴油\x01保温\r\n"));
             f.insert(pipe, {{s("明细号"), key1}, {s("时间"), s("2024-6-1 8:00:00")}, {s("管线号"), s("P2")},
                             {s("品名"), s("柴油")}, {s("保温"), s("无")}, {s("管线长度_m"), s("500")},
                             {s("管线内径_m"), s("0.2")}, {s("油温_℃"), s("25.3")}, {s("视温度_℃"), s("22.5")},
                             {s("视密度_g／cm3"), s("0.8412")}, {s("含水率％"), s("0")}});
         }},
        {"flowmeter_pressure", -3, {4, 5, 14, 17}, {0, 1, 2, 8},
         [](RecordFixture& f) {
             // With the factor 1.002 the readings give 1234.5 × 1.002 = 1236.969 and 1000 × 1.002
             // = 1002. Input row 8 goes with the standard density, so no observed density is
             // given.
             f.insert(meter, {{s("明细号"), key1}, {s("时间"), s("2024-6-1 8:00:00")}, {s("流量计号"), s("FM1")},
                              {s("品名"), s("柴油")}, {s("末次读数_m3"), s("1234.5")}, {s("首次读数_m3"), s("1000")},
                              {s("修正系数"), s("1.002")}, {s("压力_kPa"), s("1000")}, {s("油温_℃"), s("15")},
                              {s("标准密度_g／cm3"), s("0.85")}, {s("首／末"), s("末次")}});
         }},
        {"compartment_trim", -4, {4, 5, 14, 18}, measured,
         [](RecordFixture& f) {
             // The table files list the number of trims, the number of levels, the trims, the
             // levels, and then the volumes level by level with one value for each trim.
             const QString levels = s("0\r\n0.5\r\n1\r\n1.5\r\n");
             f.writeFile(s("1号舱.cc.dat"), s(" 3 \r\n 4 \r\n0\r\n0.2\r\n0.4\r\n") + levels
                             + s("0\r\n0\r\n0\r\n10\r\n10\r\n10\r\n20\r\n20\r\n20\r\n30\r\n30\r\n30\r\n"));
             // The same compartment with the vehicle's name in front, and here the trim changes
             // the volume. Linear interpolation at 1.25 m and trim 0.15 gives 12.875 in this table
             // but 25 in the other, so the dump shows which one was read.
             f.writeFile(s("鲁A12345_1号舱.cc.dat"), s(" 3 \r\n 4 \r\n0\r\n0.2\r\n0.4\r\n") + levels
                             + s("0\r\n0\r\n0\r\n5\r\n5.2\r\n5.4\r\n10\r\n10.4\r\n10.8\r\n15\r\n15.6\r\n16.2\r\n"));
             f.insert(vehicle, {{s("明细号"), key1}, {s("时间"), s("2024-6-1 8:00:00")}, {s("车船号"), s("鲁A12345")},
                                {s("表号／舱号"), s("1号舱")}, {s("品名"), s("柴油")}, {s("液位_m"), s("1.25")},
                                {s("吃水差_m"), s("0.15")}, {s("明水高_m"), s("0")}, {s("油温_℃"), s("20")},
                                {s("视温度_℃"), s("20")}, {s("视密度_g／cm3"), s("0.8300")}, {s("含水率％"), s("0")}});
         }},
        {"backward_level", -1, {4, 5, 14, 18}, {1, 2, 3, 4, 5, 6},
         [](RecordFixture& f) {
             // The row still holds the level 8.5 from dieselInputs, but input row 0 is left out
             // and row 6, for the table volume, is switched on instead.
             Row r = tankRow(key1, s("1#罐"), s("首次"), dieselInputs);
             r[s("表载体积_m3")] = s("2944.382");
             f.insert(tank, r);
         }},
        {"backward_density", -1, {4, 5, 14, 18}, {0, 1, 2, 12},
         [](RecordFixture& f) {
             // Gross mass and level are the given values here; the density rows 3 and 4 are off
             // although the row holds their figures.
             Row r = tankRow(key1, s("1#罐"), s("首次"), dieselInputs);
             r[s("毛油量_t")] = s("2451.945");
             f.insert(tank, r);
         }},
        // The oil temperature from a standard volume that the gross mass gave.
        {"backward_oiltemp", -1, {4, 5, 14, 18}, {0, 1, 8, 12},
         [](RecordFixture& f) {
             // Row 2 is off, so the stored 25.3 °C does not count as given; standard density (8)
             // and gross mass (12) take its place.
             Row r = tankRow(key1, s("1#罐"), s("首次"), dieselInputs);
             r[s("标准密度_g／cm3")] = s("0.8429");
             r[s("毛油量_t")] = s("2451.945");
             f.insert(tank, r);
         }},
    };
    return all;
}

QString expectedPath(const char* name)
{
    // VELK_TEST_DATA_DIR has to be a string literal from the build, since it is joined to the next
    // literal at compile time.
    return QStringLiteral(VELK_TEST_DATA_DIR "/computation/") + QLatin1String(name) + QStringLiteral(".txt");
}

} // namespace

// The parameter is an index into cases() and not the case itself, which keeps it printable and
// cheap to copy.
class ReviewedDump : public ::testing::TestWithParam<int> {};

TEST_P(ReviewedDump, MatchesTheWorkedValues)
{
    const DumpCase& c = cases().at(GetParam());
    RecordFixture f;
    c.setUp(f);
    recordprobe::ProbeRun run;
    run.folder = f.folder;
    run.workPath = f.workPath;
    run.currentTable = c.currentTable;
    // tank_fixed is the one case with two records, and its closing record is the one to compute.
    run.key = c.currentTable == -1 && QString::fromLatin1(c.name) == QStringLiteral("tank_fixed") ? key2 : key1;
    run.options = recordprobe::optionItems(c.methods, c.inputs, 0, c.digits);
    run.answers = c.answers;
    const QString got = recordprobe::runProbe(run);

    QFile file(expectedPath(c.name));
    // The test is for the variable being set, whatever its value, so even 0 writes the dumps. The
    // early return means nothing is compared in such a run.
    if (qEnvironmentVariableIsSet("VELK_WRITE_DUMPS")) {
        // QFile does not create folders, so the computation folder must exist before dumps can be
        // written.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(got.toUtf8());
        return;
    }
    // A case without a dump fails here. The file is opened without text translation, so line ends
    // count in the comparison too.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
    EXPECT_EQ(got, QString::fromUtf8(file.readAll())) << c.name;
}

// Range leaves out its upper bound, so the indexes run from 0 to size - 1 and a new case in the
// list is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Cases, ReviewedDump, ::testing::Range(0, int(cases().size())),
                         [](const auto& info) { return std::string(cases().at(info.param).name); });
