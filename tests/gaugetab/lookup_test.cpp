#include "gaugetab/captables.h"
#include "gaugetab/tankpack.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace gaugetab;

namespace {

CapacityTable complete(const std::vector<int64_t>& values, int hStep = 10, int vStep = 1)
{
    return completeTable(encodePackedTable(values), hStep, vStep);
}

QString items(const QStringList& points)
{
    return points.join(QChar(4));
}

const QString kHeightOut = QStringLiteral("★错误！高度超出,无法计算容积。");
const QString kVolumeOut = QStringLiteral("★错误！体积超出,无法反推高度。");
const QString kPressureOut = QStringLiteral("★错误！高度超出,无法计算静压力容积增大值。");
const QString kOut = QStringLiteral("-99999");

struct Case {
    QString input;
    QString result;
    std::optional<QString> output;
};

void expectCases(const std::function<Lookup(const QString&)>& lookup, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        const Lookup r = lookup(c.input);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.output, c.output);
    }
}

} // namespace

TEST(Lookup, TableLayouts)
{
    const CapacityTable c = complete({7, 50, 120});
    EXPECT_EQ(c.heights, (std::vector<int32_t>{0, 0, 10, 20, -1}));
    EXPECT_EQ(c.volumes, (std::vector<double>{0, 7, 50, 120, -1}));
    EXPECT_EQ(c.firstPoint, 1);

    const CapacityTable s = summaryTable(items({"0,0", "100,5000"}), 10, 1);
    EXPECT_EQ(s.heights, (std::vector<int32_t>{0, 1000, -1}));
    EXPECT_EQ(s.volumes, (std::vector<double>{0, 5000, -1}));
    EXPECT_EQ(s.firstPoint, 0);
    // Heights round to whole millimetres with ties to even; a trailing Chr(4)
    // (text that ended with a line break) adds no point.
    const CapacityTable r = summaryTable(items({"0.25,1", "0.35,2.5", ""}), 10, 2);
    EXPECT_EQ(r.heights, (std::vector<int32_t>{2, 4, -1}));
    EXPECT_EQ(r.volumes, (std::vector<double>{2, 5, -1}));

    const CapacityTable b = standbyTable();
    EXPECT_EQ(b.heights, (std::vector<int32_t>{0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(b.volumes[2], -1);

    const PressureStore p = pressureTable(items({"0,0", "100,20.5"}), 100, 100);
    EXPECT_EQ(p.heights, (std::vector<int32_t>{0, 0, 10000, -1}));
    EXPECT_EQ(p.volumes, (std::vector<int32_t>{1, 0, 2050, -1}));
    EXPECT_EQ(pressurePoint(QStringLiteral("10000"), QStringLiteral("2000000")),
              (std::vector<int32_t>{9, 10000, 2000000}));
}

TEST(Lookup, VolumeAndHeightOnACompleteTable)
{
    // Points (0 mm, 0 L), (10 mm, 50 L), (20 mm, 120 L).
    const CapacityTable t = complete({0, 50, 120});
    expectCases([&](const QString& h) { return lookupVolume(t, h); },
                {
                    {"15", "", "85"},
                    {"10.5", "", "50"},    // ties to even: 10
                    {"11.5", "", "64"},    // 12
                    {"20", "", "120"},
                    {"0", "", "0"},
                    {"21", kHeightOut, kOut},
                    {"", "", "0"},
                    {"abc", "", "0"},
                    {"-5", "\n★错误！溢出", std::nullopt},          // 0 / 0 against the zero point
                    {"1e12", "\n★错误！溢出", std::nullopt},        // not a 32-bit level
                });
    expectCases([&](const QString& v) { return lookupHeight(t, v); },
                {
                    {"85", "", "15"},
                    {"50", "", "10"},
                    {"120", "", "20"},
                    {"48.5", "", "9.6"},
                    {"121", kVolumeOut, kOut},
                    {"0", "", "0"},
                    {"", "", "0"},
                });
}

TEST(Lookup, TableThatStartsAboveZeroLitres)
{
    const CapacityTable t = complete({300, 350, 420});
    const QString remark = QStringLiteral(" 0 毫米时表载容积为300 升。\n如果确认容积为 0，请不要在高度中填写任何数据。");
    expectCases([&](const QString& h) { return lookupVolume(t, h); },
                {
                    {"0", remark, "300"},
                    {"0.4", remark, "300"},
                    {"-3", "\n★错误！除数为零", std::nullopt},
                    {"20", "", "420"},
                    {"21", kHeightOut, kOut},
                });
    expectCases([&](const QString& v) { return lookupHeight(t, v); },
                {
                    {"0", QStringLiteral("★错误！ 0 毫米处表载容积为 300 升，无法反推 0 升的高度。"), kOut},
                    {"0.0", "", "0"},
                    {"150", "", "0"},
                    {"300", "", "0"},
                    {"325", "", "5"},
                });
}

TEST(Lookup, SummaryTablesExtrapolateBelowTheirFirstPoint)
{
    const CapacityTable s = summaryTable(items({"0,0", "100,5000"}), 10, 1);
    expectCases([&](const QString& h) { return lookupVolume(s, h); },
                {{"0", "", "0"}, {"500", "", "2500"}, {"1000", "", "5000"}, {"1001", kHeightOut, kOut}});
    expectCases([&](const QString& v) { return lookupHeight(s, v); }, {{"0", "", "0"}, {"2500", "", "500"}});

    const CapacityTable raised = summaryTable(items({"10,500", "100,5000"}), 10, 1);
    EXPECT_EQ(lookupVolume(raised, QStringLiteral("50")).output, QStringLiteral("250"));
    EXPECT_EQ(lookupHeight(raised, QStringLiteral("250")).output, QStringLiteral("50"));
}

TEST(Lookup, FlatStretchGivesItsLowestHeight)
{
    const CapacityTable t = complete({0, 50, 50, 50, 120});
    EXPECT_EQ(lookupHeight(t, QStringLiteral("50")).output, QStringLiteral("10"));
    EXPECT_EQ(lookupHeight(t, QStringLiteral("51")).output, QStringLiteral("30.1428571428571"));
}

TEST(Lookup, EmptyTablesBeforeTheFirstSelection)
{
    const CapacityTable none;
    PressureStore noPressure;
    EXPECT_EQ(lookupVolume(none, QStringLiteral("5")).result, QStringLiteral("\n★错误！下标越界"));
    EXPECT_EQ(lookupVolume(none, QStringLiteral("0")).result, QStringLiteral("\n★错误！下标越界"));
    EXPECT_EQ(lookupVolume(none, QString()).output, QStringLiteral("0"));
    EXPECT_EQ(lookupHeight(none, QStringLiteral("5")).result, QStringLiteral("\n★错误！下标越界"));
    EXPECT_EQ(lookupPressure(noPressure, QStringLiteral("5")).result, QStringLiteral("★错误！下标越界"));
    EXPECT_FALSE(lookupPressure(noPressure, QStringLiteral("5")).output);
}

TEST(Lookup, StandbyTablesHoldOnlyLevelZero)
{
    const CapacityTable t = standbyTable();
    PressureStore p;
    p.volumes = standbyPressureVolumes();
    EXPECT_EQ(lookupVolume(t, QStringLiteral("0")).output, QStringLiteral("0"));
    EXPECT_EQ(lookupVolume(t, QStringLiteral("1")).result, kHeightOut);
    EXPECT_EQ(lookupHeight(t, QStringLiteral("1")).result, kVolumeOut);
    expectCases([&](const QString& h) { return lookupPressure(p, h); },
                {{"0", "", "0"}, {"1", kPressureOut, kOut}, {"", "", "0"}});
    EXPECT_EQ(p.heights.size(), 31u);
    EXPECT_EQ(p.heights[30], 29000);
}

TEST(Lookup, HydrostaticTableAndSinglePoint)
{
    PressureStore table = pressureTable(items({"0,0", "10000,2000"}), 1, 1);
    expectCases([&](const QString& h) { return lookupPressure(table, h); },
                {{"5000", "", "1000"}, {"10000", "", "2000"}, {"0", "", "0"}, {"10001", kPressureOut, kOut}});

    // A table that begins above 0 mm starts from (0 mm, 0 L).
    PressureStore raised = pressureTable(items({"1000,100", "2000,300"}), 1, 1);
    EXPECT_EQ(lookupPressure(raised, QStringLiteral("500")).output, QStringLiteral("50"));

    PressureStore point;
    point.volumes = pressurePoint(QStringLiteral("10000"), QStringLiteral("2000000"));
    expectCases([&](const QString& h) { return lookupPressure(point, h); },
                {{"5000", "", "500"}, {"10000", "", "2000"}, {"3", "", "0.00018"}});

    PressureStore noHeight;
    noHeight.volumes = pressurePoint(QString(), QStringLiteral("2000000"));
    EXPECT_EQ(lookupPressure(noHeight, QStringLiteral("5")).result, QStringLiteral("★错误！除数为零"));
}

// The binary search must find the point the linear scan of the system finds.
TEST(Lookup, SearchAgreesWithLinearScan)
{
    std::mt19937 rng(42);
    std::uniform_int_distribution<int64_t> step(0, 3);   // many flat stretches
    std::vector<int64_t> values{5};
    while (values.size() < 400)
        values.push_back(values.back() + step(rng));
    std::vector<CapacityTable> tables = {
        complete(values, 7, 3),
        summaryTable(items({"-3,-10", "0,0", "5,10", "5,12", "9,12", "20,40"}), 10, 1),
        summaryTable(items({"-5,-10", "-3,-5", "0,0", "20,40"}), 10, 1),   // a negative point is an end
        summaryTable(items({"0,0", "50,100", "40,300", "100,200"}), 10, 1),   // not ascending
    };
    for (CapacityTable& t : tables) {
        CapacityTable linear = t;
        linear.heightsOrdered = linear.volumesOrdered = false;
        for (int x = -20; x <= 3000; x += 1) {
            const QString in = QString::number(x);
            const Lookup a = lookupVolume(t, in), b = lookupVolume(linear, in);
            ASSERT_EQ(a.result, b.result) << x;
            ASSERT_EQ(a.output, b.output) << x;
            const Lookup c = lookupHeight(t, in), d = lookupHeight(linear, in);
            ASSERT_EQ(c.result, d.result) << x;
            ASSERT_EQ(c.output, d.output) << x;
        }
    }
    EXPECT_TRUE(tables[0].heightsOrdered && tables[0].volumesOrdered);
    EXPECT_TRUE(tables[1].heightsOrdered && tables[1].volumesOrdered);
    EXPECT_FALSE(tables[2].heightsOrdered || tables[2].volumesOrdered);
    EXPECT_FALSE(tables[3].heightsOrdered);
}
