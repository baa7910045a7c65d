// Working values, value-text rounding and the density-band coefficients.
#include "velk6/computation/coefficients.h"
#include "velk6/computation/recordcompute.h"
#include "velk6/computation/roundtext.h"
#include "velk6/computation/workvalues.h"

#include "platform/text/vberror.h"

#include <gtest/gtest.h>

using namespace computation;

TEST(RoundText, RoundsTheDecimalValueWithTiesToEven)
{
    struct Case { const char* text; int n; const char* expected; };
    // Each expected text follows from the decimal digits: 1.015 to two places is 101.5 hundredths,
    // a tie, and goes to the even 102, while 1.2345 to three places is 1234.5 thousandths and goes
    // down to 1234. The result is padded to n places, a value that rounds to zero loses its minus
    // sign, blanks around the number and an exponent are accepted, and text that is not a number
    // gives an empty string.
    const Case cases[] = {
        {"1.015", 2, "1.02"},   // 101.49999… as a double, 101.5 as a decimal
        {"2.675", 2, "2.68"},   {"1.2345", 3, "1.234"}, {"1.2355", 3, "1.236"},
        {"0.125", 2, "0.12"},   {"0.135", 2, "0.14"},   {"-0.125", 2, "-0.12"},
        {"2.5", 0, "2"},        {"3.5", 0, "4"},        {"-2.5", 0, "-2"},
        {"7", 3, "7.000"},      {"0", 3, "0.000"},      {"0.0005", 3, "0.000"},
        {"0.0015", 3, "0.002"}, {"-0.0004", 3, "0.000"}, {"-1.5", 0, "-2"},
        {" 1.5E-3 ", 3, "0.002"}, {"123456.78", 1, "123456.8"}, {"0.05", 1, "0.0"},
        {"", 3, ""},            {"abc", 2, ""},         {"1.2.3", 2, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundText(QString::fromUtf8(c.text), c.n), QString::fromUtf8(c.expected)) << '"' << c.text << "\", " << c.n;
}

TEST(Coefficients, TemperatureCoefficientByBand)
{
    // The densities stand in pairs on both sides of a band edge, so an edge moved by one step of
    // 0.0001 fails: 0.6952 lies below the first band and gives 0, and 0.6953 opens it with
    // 0.00128. The last band still answers at 1.2.
    const std::pair<double, double> cases[] = {
        {0.6952, 0},       {0.6953, 0.00128}, {0.6982, 0.00128}, {0.6983, 0.00127}, {0.7000, 0.00127},
        {0.8306, 0.00083}, {0.8500, 0.00079}, {0.9301, 0.00062}, {0.9369, 0.00062}, {0.9370, 0.00061},
        {0.9995, 0.00052}, {1.0076, 0.00052}, {1.0077, 0.00051}, {1.2000, 0.00051}, {0, 0},
    };
    for (auto [rho, f] : cases)
        EXPECT_DOUBLE_EQ(tempCoefByDensity(rho), f) << rho;
}

TEST(Coefficients, BuoyancyFactorByBandAndByFormula)
{
    // The table has an upper end but none is met at 0.5: 1.1000 still gives 0.9990, and 1.1001
    // gives -99, which marks a density without a factor and must not be multiplied in.
    const std::pair<double, double> bands[] = {
        {0.5000, 0.9980}, {0.5823, 0.9981}, {0.6114, 0.9981}, {0.6115, 0.9982}, {0.6137, 0.9983},
        {0.8500, 0.9987}, {1.0206, 0.9990}, {1.1000, 0.9990}, {1.1001, -99},    {2.0, -99},
    };
    for (auto [rho, f] : bands)
        EXPECT_DOUBLE_EQ(buoyancyFactorByDensity(rho, false), f) << rho;

    // A tolerance of 5e-7 asks for agreement to six decimals, finer than the four the bands hold.
    EXPECT_NEAR(buoyancyFactorByDensity(0.85, true), 0.998735, 5e-7);
    EXPECT_NEAR(buoyancyFactorByDensity(1.0, true), 0.998947, 5e-7);
    // The wide tolerance only has to tell a factor near 1 from the -99 that the bands give at this
    // density.
    EXPECT_NEAR(buoyancyFactorByDensity(1.2, true), 1.0, 1e-3);   // the formula has no upper band
    // A density of zero must raise the Visual Basic error 11, division by zero. Returning any
    // value reaches ADD_FAILURE, and an exception of another type leaves the test and fails it.
    try {
        buoyancyFactorByDensity(0, true);
        ADD_FAILURE() << "no division error";
    } catch (const text::VbError& e) {
        EXPECT_EQ(e.number(), 11);
    }
}

TEST(WorkValues, ColumnsAndDecimalsFollowTheRecordKind)
{
    using W = WorkIndex;
    using K = RecordKind;
    struct Case { W index; K kind; const char16_t* column; };
    // One index serves different columns by kind: level is the liquid level of a tank, the length
    // of a pipeline and the last reading of a flow meter. A nullptr stands for a kind that has no
    // such column, for which workColumn returns an empty string.
    const Case cases[] = {
        {W::level, K::tank, u"液位_m"},              {W::level, K::pipeline, u"管线长度_m"},
        {W::level, K::flowMeter, u"末次读数_m3"},     {W::waterLevel, K::flowMeter, u"首次读数_m3"},
        {W::waterLevel, K::pipeline, nullptr},       {W::tableVolume, K::pipeline, u"管线容积_m3"},
        {W::tableVolume, K::flowMeter, nullptr},     {W::testDensity, K::vehicle, u"视密度_g／cm3"},
        {W::correctionFactor, K::flowMeter, u"修正系数"}, {W::correctionFactor, K::pipeline, u"管线内径_m"},
        {W::correctionFactor, K::tank, nullptr},     {W::pressure, K::flowMeter, u"压力_kPa"},
        {W::trim, K::vehicle, u"吃水差_m"},          {W::trim, K::tank, nullptr},
        {W::receiptNetBarrels, K::tank, u"收付净桶"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(workColumn(c.index, c.kind), c.column ? QString::fromUtf16(c.column) : QString())
            << workValueInfo(c.index).name << " kind " << int(c.kind);

    EXPECT_EQ(workValueInfo(W::testDensity).decimalsPosition[0], 6);
    EXPECT_EQ(workValueInfo(W::density20).decimalsPosition[3], 7);
    EXPECT_EQ(workValueInfo(W::correctionFactor).decimalsPosition[1], 52);
    EXPECT_EQ(workValueInfo(W::correctionFactor).decimalsPosition[2], 0);
    EXPECT_EQ(workValueInfo(W::grossBarrels).load, LoadRule::never);
    EXPECT_EQ(workValueInfo(W::ambientTemp).load, LoadRule::always);

    // Positions count from 1, so position 2 of 2341 is 3. A character that is no digit, a position
    // past the end and position 0 all give 0.
    EXPECT_EQ(decimalsDigit(u"2341", 2), 3);
    EXPECT_EQ(decimalsDigit(u"2x41", 2), 0);
    EXPECT_EQ(decimalsDigit(u"2341", 5), 0);
    EXPECT_EQ(decimalsDigit(u"2341", 0), 0);
}

TEST(WorkValues, KindFlagsAndLoadDefaults)
{
    // The flags start cleared, so flag 1 can only have been set by the call, while 7 and 9 are
    // raised first to show that a pipeline clears them.
    std::array<bool, inputFlagCount> flags{};
    flags[7] = flags[9] = true;
    applyKindInputFlags(RecordKind::pipeline, flags);
    EXPECT_TRUE(flags[1]);
    EXPECT_FALSE(flags[7]);
    EXPECT_FALSE(flags[9]);
    flags.fill(true);
    applyKindInputFlags(RecordKind::flowMeter, flags);
    // Three cleared flags in total, together with the next check naming 6, 7 and 9, prove that no
    // other flag was touched.
    EXPECT_EQ(std::count(flags.begin(), flags.end(), false), 3);
    EXPECT_FALSE(flags[6] || flags[7] || flags[9]);
    flags.fill(true);
    applyKindInputFlags(RecordKind::vehicle, flags);
    EXPECT_FALSE(flags[9]);
    EXPECT_TRUE(flags[6]);

    WorkValues tank;
    applyLoadDefaults(tank, RecordKind::tank);
    EXPECT_EQ(tank[WorkIndex::ambientTemp], u"20");
    EXPECT_EQ(tank[WorkIndex::correctionFactor], u"1");
    EXPECT_EQ(tank[WorkIndex::pressure], u"0");
    EXPECT_EQ(tank[WorkIndex::trim], u"0");
    EXPECT_TRUE(tank[WorkIndex::pressureFactor].isEmpty());
    // Counting the filled values catches a default added to an index that is not checked by name
    // above.
    int filled = 0;
    for (int i = 0; i < workValueCount; ++i)
        filled += !tank.at(i).isEmpty();
    EXPECT_EQ(filled, 4);

    WorkValues pipe;
    // With an oil temperature present the ambient temperature becomes 12.5, not the 20 the tank
    // got without one, and a pressure already there is kept.
    pipe[WorkIndex::oilTemp] = QStringLiteral("12.5");
    pipe[WorkIndex::pressure] = QStringLiteral("101.3");
    applyLoadDefaults(pipe, RecordKind::pipeline);
    EXPECT_EQ(pipe[WorkIndex::ambientTemp], u"12.5");
    // For a pipeline this index holds the inner diameter, as the column table above shows, so the
    // tank's default of 1 would be read as a measurement.
    EXPECT_TRUE(pipe[WorkIndex::correctionFactor].isEmpty());
    EXPECT_EQ(pipe[WorkIndex::pressure], u"101.3");
    EXPECT_EQ(pipe.number(WorkIndex::oilTemp), 12.5);
}

// The product of a batch as its status line names it: the items stand on
// lines of their own, as the grid window writes them.
TEST(BatchProduct, TheNameAloneWhateverFollowsItInTheLine)
{
    // A name ends at its line break or, on a single line, before the next item. A blank alone
    // cannot end it, since "0# 柴油" has one inside, so only the blanks around the name are dropped.
    const struct {
        const char* status;
        const char* product;
    } cases[] = {
        {" 主线 \n 动向:收\n 品名:柴油\n 货主:甲\n 地点:东库", "柴油"},
        {" 主线 \n 动向:收\n 品名:柴油\n 地点:东库", "柴油"},   // 货主 empty: no item
        {" 主线 \n 品名:柴油\n 货主:", "柴油"},
        {" 主线 \n 动向:收\n 品名:0# 柴油", "0# 柴油"},        // 品名 last
        {" 主线 \n 品名:柴油\r\n 货主:甲", "柴油"},
        {" 主线 品名:柴油 货主:一厂", "柴油"},                 // one line
        {" 主线 \n 品名:  柴油 \n 货主:甲", "柴油"},           // blanks
        {" 主线 \n 品名:\n 货主:甲", ""},
        {" 主线 \n 动向:收\n 货主:甲", ""},                    // no product
        {" 主线 \n无汇总记录！", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(computation::batchProduct(QString::fromUtf8(c.status)), QString::fromUtf8(c.product)) << c.status;
}
