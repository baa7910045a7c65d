/*
 * Checks the conversions between text and numbers that follow Visual Basic rules, along with their
 * rounding and truncation. The text goes in through val, which takes the number at the front, or
 * through parseNumber and cdbl, which need the whole text to be one. Numbers come back out through
 * numberText, singleText and strText. Failures surface as VbError numbers that vbErrorOf turns
 * into plain integers: 5 for a bad argument, 6 for overflow, 13 for a type mismatch.
 */
#include "platform/text/vbconv.h"
#include "platform/text/vberror.h"

#include <gtest/gtest.h>

#include "texttest.h"

#include <cmath>
#include <functional>

using namespace text;

TEST(VbConvTest, ValTakesTheLeadingNumber)
{
    // Blanks, tabs and line feeds are skipped even between digits, so " 12 3" gives 123, while a
    // comma ends the number. An exponent without digits is dropped: "1e+" gives 1. Hex that fits
    // 16 bits is read as signed, so &H8000 is -32768 but &H10000 is 65536.
    const struct { const char16_t* text; double value; } cases[] = {
        {u"1.25-0.40", 1.25},
        {u" 12 3", 123},
        {u"\t1\n2", 12},
        {u"-3.5abc", -3.5},
        {u"- 2", -2},
        {u"+7", 7},
        {u"--1", 0},
        {u"abc", 0},
        {u"", 0},
        {u".5", 0.5},
        {u"5.", 5},
        {u"1.2.3", 1.2},
        {u"1,000", 1},
        {u"1e3x", 1000},
        {u"1.5E-2", 0.015},
        {u"2D2", 200},
        {u"1e", 1},
        {u"1e+", 1},
        {u"&H10", 16},
        {u"&hFFFF", -1},
        {u"&H8000", -32768},
        {u"&H10000", 65536},
        {u"&HFFFFFFFF", -1},
        {u"&O17", 15},
        {u"&", 0},
        {u"12m", 12},
        {u"\r12", 0},              // a CR is not skipped
    };
    for (const auto& c : cases) {
        EXPECT_EQ(val(c.text), c.value) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(valInRange(c.text), c.value) << QString::fromUtf16(c.text).toStdString();
    }
    // The two readers part ways on overflow: val raises error 6 where valInRange returns nullopt.
    EXPECT_EQ(vbErrorOf([] { val(u"1e999"); }), 6);
    for (const QString& beyond : {QStringLiteral("1e999"), QString(320, u'9'), QStringLiteral("-1E309abc")})
        EXPECT_EQ(valInRange(beyond), std::nullopt) << beyond.toStdString();
    // -0.0 compares equal to 0, so the sign needs a check of its own.
    EXPECT_FALSE(std::signbit(val(u"-0")));
}

TEST(VbConvTest, WholeTextAsNumber)
{
    // Outer blanks, grouping commas and accounting parentheses are accepted, so "(2)" is -2.
    // Trailing characters or an unfinished exponent refuse the whole text, where val would keep
    // the front part.
    const struct { const char16_t* text; std::optional<double> value; } cases[] = {
        {u"12", 12},
        {u"  -1.5  ", -1.5},
        {u"+3", 3},
        {u"1,234.5", 1234.5},
        {u"1e5", 1e5},
        {u".5", 0.5},
        {u"5.", 5},
        {u"(2)", -2},
        {u"&H1F", 31},
        {u"1D3", 1000},
        {u"", std::nullopt},
        {u"  ", std::nullopt},
        {u".", std::nullopt},
        {u"-", std::nullopt},
        {u"1.25-0.40", std::nullopt},
        {u"1.2.3", std::nullopt},
        {u"12abc", std::nullopt},
        {u"1e", std::nullopt},
        {u"abc", std::nullopt},
        {u"2007-1-2", std::nullopt},
        {u",5", std::nullopt},
        {u"1e999", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string name = QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(parseNumber(c.text), c.value) << name;
        EXPECT_EQ(isNumeric(c.text), c.value.has_value()) << name;
    }
    EXPECT_EQ(cdbl(u" 2.5 "), 2.5);
    // cdbl tells apart what parseNumber folds into nullopt: 13 for text that is no number, 6 for a
    // number too large for a double.
    EXPECT_EQ(vbErrorOf([] { cdbl(u"1.25-0.40"); }), 13);
    EXPECT_EQ(vbErrorOf([] { cdbl(u""); }), 13);
    EXPECT_EQ(vbErrorOf([] { cdbl(u"1e999"); }), 6);
}

TEST(VbConvTest, NumberTextAsCStr)
{
    // The value is rounded to 15 significant digits before its form is chosen. So
    // 999999999999999.9 becomes 1E+15, though 999999999999999 is still written out. Small values
    // switch to an exponent between 0.0001 and 0.00001.
    const struct { double value; const char* text; } cases[] = {
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {1e15, "1E+15"},
        {999999999999999, "999999999999999"},
        {999999999999999.9, "1E+15"},
        {123456789012345678.0, "1.23456789012346E+17"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {0.00001, "1E-05"},
        {-0.000015, "-1.5E-05"},
        {1e-100, "1E-100"},
        {1.5e300, "1.5E+300"},
        {-0.0, "0"},
        {0, "0"},
        {100, "100"},
        {-12.5, "-12.5"},
        {1234567.125, "1234567.125"},
        {0.5, "0.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberText(c.value), QString::fromLatin1(c.text)) << c.text;
}

TEST(VbConvTest, SingleAndStrText)
{
    // A Single shows seven significant digits, so the eight of 12345678 force the exponent form.
    EXPECT_EQ(singleText(0.1f), u"0.1");
    EXPECT_EQ(singleText(1.0f / 3), u"0.3333333");
    EXPECT_EQ(singleText(1234567.0f), u"1234567");
    EXPECT_EQ(singleText(12345678.0f), u"1.234568E+07");
    EXPECT_EQ(singleText(0.00001f), u"1E-05");
    // strText keeps a blank where the minus sign would stand, and drops the zero before the point.
    EXPECT_EQ(strText(12), u" 12");
    EXPECT_EQ(strText(-12), u"-12");
    EXPECT_EQ(strText(0), u" 0");
    EXPECT_EQ(strText(0.5), u" .5");
    EXPECT_EQ(strText(-0.5), u"-.5");
    EXPECT_EQ(strText(1e20), u" 1E+20");
}

TEST(VbConvTest, RoundingTiesToEven)
{
    // Rounding comes before the range check: 32767.4 fits as 32767, and the tie -32768.5 goes to
    // the even -32768, which still fits.
    const struct { double value; double rounded; int16_t asInt; } cases[] = {
        {0.5, 0, 0}, {1.5, 2, 2}, {2.5, 2, 2}, {-0.5, 0, 0}, {-1.5, -2, -2},
        {-2.5, -2, -2}, {2.4999, 2, 2}, {2.5001, 3, 3}, {32767.4, 32767, 32767},
        {-32768.5, -32768, -32768},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roundEven(c.value), c.rounded) << c.value;
        EXPECT_EQ(cint(c.value), c.asInt) << c.value;
        EXPECT_EQ(clng(c.value), c.asInt) << c.value;
    }
    EXPECT_FALSE(std::signbit(roundEven(-0.4)));
    // The tie goes to the even 32768, one past the largest 16-bit value.
    EXPECT_EQ(vbErrorOf([] { cint(32767.5); }), 6);
    EXPECT_EQ(vbErrorOf([] { cint(-32768.6); }), 6);
    EXPECT_EQ(vbErrorOf([] { cint(NAN); }), 6);
    EXPECT_EQ(clng(2147483647.4), 2147483647);
    EXPECT_EQ(vbErrorOf([] { clng(2147483647.5); }), 6);
    EXPECT_EQ(vbErrorOf([] { clng(-2147483649.0); }), 6);
}

TEST(VbConvTest, RoundToDigitsJudgesTheDecimalValue)
{
    const struct { double value; int digits; double rounded; } cases[] = {
        {2.675, 2, 2.68},      // binary value lies below the tie; the decimal one is a tie
        {2.665, 2, 2.66},
        {0.125, 2, 0.12},
        {0.135, 2, 0.14},
        {-1.005, 2, -1.0},
        {1.23456, 3, 1.235},
        {12.5, 0, 12},
        {-0.0001, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(roundEven(c.value, c.digits), c.rounded) << c.value << " " << c.digits;
    // A negative digit count is refused with error 5.
    EXPECT_EQ(vbErrorOf([] { roundEven(1.5, -1); }), 5);
}

TEST(VbConvTest, IntAndFix)
{
    // vbInt goes down to the next whole number and vbFix cuts towards zero, so they differ on
    // negative fractions: -2.7 gives -3 and -2.
    const struct { double value; double i; double f; } cases[] = {
        {2.7, 2, 2}, {-2.7, -3, -2}, {-2.0, -2, -2}, {0.3, 0, 0}, {-0.3, -1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vbInt(c.value), c.i) << c.value;
        EXPECT_EQ(vbFix(c.value), c.f) << c.value;
    }
    EXPECT_FALSE(std::signbit(vbFix(-0.3)));
}
