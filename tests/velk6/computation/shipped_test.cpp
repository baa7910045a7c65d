// The shipped defaults compute out of the box: every scheme of Options0.dat
// completes a tank, flow-meter, compartment and pipeline record of the demo
// data; and the computation says what it did not compute (★ lines for an
// empty entered measurement, a tank without a filed table, a quantity whose
// route is missing) instead of reporting the record as done.
#include "tests/velk6/computation/recordfixture.h"
#include "tests/velk6/clerkday/handcalc.h"

#include "platform/text/vbconv.h"

#include <QFile>

using namespace recordtest;
using namespace computation;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

const QString batch = s("B20240601000001");

QStringList shippedOptionItems()
{
    QFile f(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/Options0.dat"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList items = text::fromGbk(f.readAll()).split(QStringLiteral("\r\n"));
    items.removeLast();
    return items;
}

class Shipped : public ::testing::Test {
protected:
    Shipped()
        : host(f.folder)
    {
        for (const char* name : {"gxdat.dat", "长江油588_1舱.cc.dat", "长江油588_2舱.cc.dat", "长江油588_3舱.cc.dat"})
            EXPECT_TRUE(QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/") + s(name), f.folder + QLatin1Char('/') + s(name)))
                << name;
        host.createCapacityTables();
        EXPECT_TRUE(host.openDocument(f.workPath).ok());
        items = shippedOptionItems();
    }

    void compute(const QString& key, int table, int scheme = 1)
    {
        host.setOptions(items, scheme);
        host.lines.clear();
        host.boxes.clear();
        ASSERT_TRUE(host.showRecord(table, key).ok());
        ASSERT_FALSE(host.recordset.eof());
        computeRecord(host, s("常用方案"), scheme);
    }
    QStringList starLines(const char* head) const
    {
        QStringList out;
        for (const QString& l : host.lines)
            if (l.startsWith(s(head)))
                out << l;
        return out;
    }
    QStringList boxTexts() const
    {
        QStringList out;
        for (const auto& b : host.boxes)
            out << b.text;
        return out;
    }

    RecordFixture f;
    recordprobe::ProbeHost host;
    QStringList items;
};

Row tankRow(const QString& key, const char* tank = "1#罐")
{
    return {{s("明细号"), key}, {s("时间"), s("2024-6-1 8:00:00")}, {s("罐号"), s(tank)}, {s("首／末"), s("首次")},
            {s("品名"), s("柴油")}, {s("液位_m"), s("8.5")}, {s("明水高_m"), s("0.05")}, {s("油温_℃"), s("25.3")},
            {s("视温度_℃"), s("22.5")}, {s("视密度_g／cm3"), s("0.8412")}, {s("含水率％"), s("0.05")}};
}

} // namespace

TEST_F(Shipped, EverySchemeComputesEveryRecordKind)
{
    ASSERT_EQ(items.size(), 255);
    const QString tankKey = batch + s("-0001"), meterKey = batch + s("-0002"), shipKey = batch + s("-0003"),
                  pipeKey = batch + s("-0004"), roofKey = batch + s("-0005");
    f.insert(s("罐明细"), tankRow(tankKey));
    // A floating-roof tank afloat: its roof's displaced volume comes off the table volume.
    Row roof = tankRow(roofKey, "2#罐");
    roof[s("品名")] = s("原油");
    roof[s("液位_m")] = s("10.5");
    roof[s("视密度_g／cm3")] = s("0.8650");
    f.insert(s("罐明细"), roof);
    f.insert(s("流量计明细"),
             {{s("明细号"), meterKey}, {s("时间"), s("2024-6-1 9:00:00")}, {s("流量计号"), s("1#流量计")},
              {s("品名"), s("柴油")}, {s("首次读数_m3"), s("1000")}, {s("末次读数_m3"), s("1500")}, {s("修正系数"), s("1.0002")},
              {s("油温_℃"), s("24")}, {s("视温度_℃"), s("22")}, {s("视密度_g／cm3"), s("0.8412")}, {s("含水率％"), s("0")}});
    f.insert(s("车船明细"),
             {{s("明细号"), shipKey}, {s("时间"), s("2024-6-1 10:00:00")}, {s("车船号"), s("长江油588")},
              {s("表号／舱号"), s("1舱")}, {s("品名"), s("原油")}, {s("液位_m"), s("5.2")}, {s("吃水差_m"), s("0.5")},
              {s("油温_℃"), s("31")}, {s("视温度_℃"), s("28")}, {s("视密度_g／cm3"), s("0.8650")}, {s("含水率％"), s("0.2")}});
    // The pipeline's length and diameter come from gxdat.dat.
    f.insert(s("管线明细"),
             {{s("明细号"), pipeKey}, {s("时间"), s("2024-6-1 11:00:00")}, {s("管线号"), s("1#管线")}, {s("品名"), s("原油")},
              {s("油温_℃"), s("30")}, {s("视温度_℃"), s("26")}, {s("视密度_g／cm3"), s("0.8650")}, {s("含水率％"), s("0.2")}});

    const struct {
        QString table;
        QString key;
        int kind;
        QStringList columns;
    } records[] = {
        {s("罐明细"), tankKey, 1, {s("表载体积_m3"), s("明水体积_m3"), s("静压力修正值_m3")}},
        {s("罐明细"), roofKey, 1, {s("表载体积_m3"), s("浮顶"), s("静压力修正值_m3")}},
        {s("流量计明细"), meterKey, 3, {}},
        {s("车船明细"), shipKey, 4, {s("表载体积_m3")}},
        {s("管线明细"), pipeKey, 2, {s("管线容积_m3"), s("管线长度_m"), s("管线内径_m")}},
    };
    for (int scheme = 0; scheme < 4; ++scheme) {
        for (const auto& r : records) {
            compute(r.key, -r.kind, scheme);
            const auto values = recordprobe::recordColumns(f.workPath, r.table, r.key);
            QStringList needed = r.columns;
            needed << s("标准密度_g／cm3") << s("VCF") << s("标准体积_m3") << s("毛油量_t") << s("净油量_t") << s("毛桶")
                   << s("净桶");
            for (const QString& c : needed) {
                EXPECT_FALSE(values.at(c).isEmpty()) << scheme << ' ' << r.table.toStdString() << ' ' << c.toStdString();
                EXPECT_NE(text::val(values.at(c)), 0) << scheme << ' ' << r.table.toStdString() << ' ' << c.toStdString();
            }
            EXPECT_TRUE(starLines("★未算出").isEmpty()) << starLines("★未算出").join(u'\n').toStdString();
            EXPECT_TRUE(starLines("★管线长度_m").isEmpty());
            EXPECT_TRUE(host.boxes.isEmpty()) << boxTexts().join(u'\n').toStdString();
            EXPECT_TRUE(host.status4.endsWith(s("记录计算完毕。")) || host.status4.contains(s("汇总")))
                << host.status4.toStdString();
        }
    }
}

// A forgotten oil temperature is computed at 0 ℃ as the loading has it, but
// the record's report names it and the record keeps it empty; a filled one
// gives no such line.
TEST_F(Shipped, AnEmptyEnteredMeasurementIsNamed)
{
    Row r = tankRow(batch + s("-0001"));
    r[s("油温_℃")] = s("");
    f.insert(s("罐明细"), r);
    f.insert(s("罐明细"), tankRow(batch + s("-0002")));
    compute(batch + s("-0001"), -1);
    EXPECT_EQ(starLines("★油温_℃"), QStringList{s("★油温_℃未输入，已按0计算，请补足已知条件。")});
    EXPECT_EQ(starLines("★明水高_m").size() + starLines("★含水率").size(), 0);
    // It is no measurement: the record keeps the column empty, and the
    // ambient temperature taken from it as well.
    EXPECT_EQ(f.column(s("罐明细"), batch + s("-0001"), s("油温_℃")), s(""));
    EXPECT_EQ(f.column(s("罐明细"), batch + s("-0001"), s("环境温度_℃")), s(""));

    compute(batch + s("-0002"), -1);
    EXPECT_TRUE(starLines("★油温_℃").isEmpty());
}

// A tank the database does not hold: its report names it, no unit box
// quotes its level, and nothing is computed from a volume of nothing.
TEST_F(Shipped, AnUnfiledTankIsNamedWithoutAUnitBox)
{
    const QString key = batch + s("-0001");
    // First a filed tank, so that the vessel values hold another tank's maxima.
    f.insert(s("罐明细"), tankRow(batch + s("-0002"), "4#罐"));
    compute(batch + s("-0002"), -1);
    f.insert(s("罐明细"), tankRow(key, "9#罐"));
    compute(key, -1);
    EXPECT_TRUE(boxTexts().filter(s("的单位应为")).isEmpty()) << boxTexts().join(u'\n').toStdString();
    ASSERT_EQ(starLines("★罐号").size(), 1) << host.lines.join(u'\n').toStdString();
    EXPECT_TRUE(starLines("★罐号")[0].startsWith(s("★罐号“9#罐”没有备案的容积表（☆错误☆")));
    EXPECT_TRUE(f.column(s("罐明细"), key, s("表载体积_m3")).isEmpty());
    EXPECT_FALSE(starLines("★未算出表载体积_m3").isEmpty());
    EXPECT_TRUE(host.status4.contains(s("记录计算完毕，未算出表载体积_m3、")) ) << host.status4.toStdString();
}

// A scheme whose hydrostatic correction goes by a function nobody defined:
// the correction and what depends on it are named with their reason, and
// the status says so.
TEST_F(Shipped, AQuantityWithoutARouteIsNamed)
{
    const QString key = batch + s("-0001");
    f.insert(s("罐明细"), tankRow(key));
    items = recordprobe::optionItems({4, 5, 14, 19}, {0, 1, 2, 3, 4, 5});
    compute(key, -1, 0);
    ASSERT_FALSE(starLines("★未算出静压力修正值_m3").isEmpty()) << host.lines.join(u'\n').toStdString();
    EXPECT_TRUE(starLines("★未算出静压力修正值_m3")[0].contains(s("静压力函数")));
    EXPECT_FALSE(starLines("★未算出标准体积_m3").isEmpty());
    EXPECT_FALSE(starLines("★未算出毛油量_t").isEmpty());
    EXPECT_TRUE(host.status4.contains(s("记录计算完毕，未算出静压力修正值_m3、标准体积_m3、毛油量_t、净油量_t")))
        << host.status4.toStdString();
    // The VCF of this scheme was computed and is not named.
    EXPECT_TRUE(starLines("★未算出VCF").isEmpty());
}

// Heavy crude: a test density of exactly 0.9900 is no unit slip, and the
// barrel step's search start from ρ20 raises no unit box.
TEST_F(Shipped, HeavyCrudeRaisesNoUnitWarning)
{
    const QString key = batch + s("-0001");
    Row r = tankRow(key, "2#罐");
    r[s("品名")] = s("原油");
    r[s("视密度_g／cm3")] = s("0.9900");
    r[s("视温度_℃")] = s("20");
    r[s("油温_℃")] = s("30");
    r[s("液位_m")] = s("10");
    f.insert(s("罐明细"), r);
    compute(key, -1);
    EXPECT_TRUE(boxTexts().filter(s("克/立方厘米")).isEmpty()) << boxTexts().join(u'\n').toStdString();
    EXPECT_FALSE(f.column(s("罐明细"), key, s("毛桶")).isEmpty());

    // A typed density above 0.99 still is doubted.
    const QString key2 = batch + s("-0002");
    r[s("明细号")] = key2;
    r[s("视密度_g／cm3")] = s("9.9");
    f.insert(s("罐明细"), r);
    compute(key2, -1);
    EXPECT_EQ(boxTexts().filter(s("9.9000的单位应为“克/立方厘米”")).size(), 1) << boxTexts().join(u'\n').toStdString();
}

// The hand calculation that the clerk's-day test compares its printed ticket
// with agrees with the engine on the same gauges under the shipped 常用方案.
TEST_F(Shipped, TheHandCalculationAgreesWithTheEngine)
{
    using namespace handcalc;
    const auto gb = computation::GbTables::load(f.folder);
    ASSERT_TRUE(gb.ok()) << gb.error.toStdString();
    for (int i = 0; i < 2; ++i) {
        const Gauge& g = kGauges[i];
        const QString key = batch + QStringLiteral("-000%1").arg(i + 1);
        f.insert(s("罐明细"), {{s("明细号"), key}, {s("时间"), QStringLiteral("2024-12-2 %1:00:00").arg(8 + i)}, {s("罐号"), s("1#罐")},
                              {s("首／末"), s(g.mark)}, {s("品名"), s("柴油")}, {s("液位_m"), QString::number(g.level, 'f', 3)},
                              {s("明水高_m"), QString::number(g.water, 'f', 3)}, {s("油温_℃"), QString::number(g.oilTemp, 'f', 1)},
                              {s("视温度_℃"), QString::number(g.testTemp, 'f', 1)},
                              {s("视密度_g／cm3"), QString::number(g.testDensity, 'f', 4)}, {s("含水率％"), s("0")}});
        compute(key, -1);
        ASSERT_TRUE(host.capacityTables());
        const HandCalc h = handCalc(*host.capacityTables(), *gb.tables, g);
        const auto r = recordprobe::recordColumns(f.workPath, s("罐明细"), key);
        EXPECT_EQ(r.at(s("表载体积_m3")), h.vt) << i;
        EXPECT_EQ(r.at(s("明水体积_m3")), h.vw) << i;
        EXPECT_EQ(r.at(s("标准密度_g／cm3")), h.density20) << i;
        EXPECT_EQ(r.at(s("VCF")), h.vcf) << i;
        EXPECT_EQ(r.at(s("静压力修正值_m3")), h.vp) << i;
        EXPECT_EQ(r.at(s("标准体积_m3")), h.v20) << i;
        EXPECT_EQ(r.at(s("毛油量_t")), h.gross) << i;
        EXPECT_EQ(r.at(s("净油量_t")), h.gross) << i;
    }
}
