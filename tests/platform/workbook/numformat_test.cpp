// Excel number formats: shown texts, colours, sections and refusals.
#include "platform/workbook/numformat.h"

#include "qtprint.h"

#include <gtest/gtest.h>

using namespace workbook;

// Runs spreadsheet number format codes through the formatter and compares the shown text with what
// a spreadsheet would show. A code string is parsed first, and the parsed format then turns a
// number, or a Value of another type, into a result with a text and an optional colour. The tables
// pair a code and a value with the expected text, so a new case is usually one more row. The last
// test covers the other path: parse refuses a bad code with a reason, while numberFormatFor falls
// back to General.
TEST(NumberFormat, ShowsNumbersAsTheSpreadsheetDoes)
{
    struct Case { const char16_t* code; double v; const char16_t* shown; };
    const Case cases[] = {
        {u"General", 0, u"0"},
        {u"General", 1234.5, u"1234.5"},
        {u"General", -0.000123, u"-0.000123"},
        {u"General", 1.0 / 3, u"0.333333333"},
        {u"General", 123456789012.0, u"1.23457E+11"},
        {u"General", 12345678901.0, u"12345678901"},
        {u"G/通用格式", 2.5, u"2.5"},
        {u"0", 2.5, u"3"},
        {u"0", -2.5, u"-3"},
        {u"0.00", 2.675, u"2.68"},            // 15 digits first, then half away from zero
        {u"0.00", 1.005, u"1.01"},
        {u"0.00", -0.001, u"0.00"},
        {u"#.00", 0.5, u".50"},
        {u"#,##0", 1234567.4, u"1,234,567"},
        {u"#,##0.00", -1234.5, u"-1,234.50"},
        {u"#,##0", 0, u"0"},
        {u"#,", 12345, u"12"},
        {u"0.0,,", 1234567, u"1.2"},
        {u"0%", 0.125, u"13%"},
        {u"0.00%", 0.12345, u"12.35%"},
        {u"0.00E+00", 12345, u"1.23E+04"},
        {u"0.00E+00", 0.00012345, u"1.23E-04"},
        {u"##0.0E+0", 12345, u"12.3E+3"},
        {u"0.0#", 1.5, u"1.5"},
        {u"0.0#", 1.25, u"1.25"},
        {u"0.0?", 1.5, u"1.5 "},
        {u"000-0000", 1234567, u"123-4567"},
        {u"\"¥\"#,##0.00", 1234.5, u"¥1,234.50"},
        {u"0.000;[Red]-0.000", -1.5, u"-1.500"},
        {u"0.00;[红色](0.00)", -3, u"(3.00)"},
        {u"#,##0;[蓝色]-#,##0", -12345, u"-12,345"},
        {u"0;-0;\"零\"", 0, u"零"},
        {u"[>=100]\"大\";[<0]\"负\";0", 150, u"大"},
        {u"[>=100]\"大\";[<0]\"负\";0", -5, u"负"},
        {u"[>=100]\"大\";[<0]\"负\";0", 7, u"7"},
        {u"0_);(0)", 5, u"5 "},
        {u"# ?/?", 1.5, u"1 1/2"},
        {u"General", 99999999999.5, u"1E+11"},     // rounding carries into a twelfth digit
        {u"General", 9999999999.5, u"10000000000"},
        {u"# ?/4", 1.25, u"1 1/4"},
        {u"# ?/4", 0.5, u" 2/4"},                    // a fixed denominator is not reduced
        {u"# ?/4", 1.99, u"2   "},                  // the fraction's place stays blank
        {u"?/4", 1.25, u"5/4"},
        {u"# ?\?/100", 1.37, u"1 37/100"},
        {u"# ?\?/??", 0.3125, u"  5/16"},             // placeholders keep their width
        {u"# ?\?/??", 1.5, u"1  1/2 "},
        {u"# ?/?", 0.75, u" 3/4"},
        {u"# ?/?", -0.75, u"- 3/4"},
        {u"# ?/?", 2, u"2    "},
        {u"0 ?/?", 0.75, u"0 3/4"},
        {u"?/?", 0, u"0/1"},
        {u"[DBNum1]General", 123, u"一百二十三"},
        {u"[DBNum2]General", 123, u"壹佰贰拾叁"},
        {u"[DBNum2]", 123, u"壹佰贰拾叁"},
        {u"[DBNum1]G/通用格式", 15, u"十五"},
        {u"[DBNum2]General", 15, u"壹拾伍"},
        {u"[DBNum1]General", 105, u"一百〇五"},
        {u"[DBNum2]General", 10010, u"壹万零壹拾"},
        {u"[DBNum1]General", 120000000, u"一亿二千万"},
        {u"[DBNum1]General", 0, u"〇"},
        {u"[DBNum2]0.00", -12.5, u"-壹拾贰.伍零"},
        {u"[DBNum2]\"￥\"0\"元整\"", 3000, u"￥叁仟元整"},
        {u"[DBNum3]0", 123, u"１２３"},
        {u"[$-804][DBNum3]#,##0.0", -1234.5, u"－１，２３４．５"},
        {u"[DBNum3]# ?/?", 0.75, u" ３/４"},
        {u"[DBNum3]0.00;(0.00)", -1.5, u"(1.50)"},
        {u"0%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%", 1e300, u"###########"},
        {u"# ???????????\?/????????????", 0.5, u"            1/2           "},   // five denominator digits at most
        {u"@", 12, u"12"},
    };
    for (const auto& c : cases) {
        auto f = NumberFormat::parse(QStringView(c.code));
        // ASSERT leaves the whole test at the first refused code, because the next line
        // dereferences the parsed format; the rows after it are then not tried.
        ASSERT_TRUE(f) << QString::fromUtf16(c.code).toStdString();
        // The value goes into the message as well, since several rows share one code.
        EXPECT_EQ(f->formatNumber(c.v).text, QString::fromUtf16(c.shown))
            << QString::fromUtf16(c.code).toStdString() << " of " << c.v;
    }
}

TEST(NumberFormat, GeneralNumbersGiveUpDecimalsToFit)
{
    // The second argument limits the characters, with the point and the sign counted: 1234.6 fills
    // six.
    EXPECT_EQ(generalNumberText(1234.5678, 6), QStringLiteral("1234.6"));
    // The minus takes one of the six places, so -1234.6 would need seven and the last decimal goes
    // too.
    EXPECT_EQ(generalNumberText(-1234.5678, 6), QStringLiteral("-1235"));
    EXPECT_EQ(generalNumberText(0.000123456, 8), QStringLiteral("0.000123"));
    // Integer digits cannot be dropped as decimals can: nine digits do not fit in six places, so
    // the number turns to an exponent.
    EXPECT_EQ(generalNumberText(123456789, 6), QStringLiteral("1E+08"));
    EXPECT_EQ(generalNumberText(1e-12), QStringLiteral("1E-12"));
}

TEST(NumberFormat, ShowsDatesAndTimes)
{
    // The whole part counts days and the fraction is the time of day: 0.5104166667 of 24 hours is
    // 12.25 hours.
    const double serial = 39084.5104166667;   // 2007-1-2 12:15:00, a Tuesday
    struct Case { const char16_t* code; double v; const char16_t* shown; };
    // An m means minutes next to hours or seconds and months elsewhere. [h] counts hours past a
    // day, so 1.5 days show 36:00. Serial 60 is the 29 February 1900 that the spreadsheet's
    // calendar has and the real one lacks, which is why 61 is 1 March. 75.25 seconds show as
    // 01:15.3 because the tenths round half up.
    const Case cases[] = {
        {u"yyyy-m-d h:mm;@", serial, u"2007-1-2 12:15"},
        {u"yyyy-mm-dd hh:mm:ss", serial, u"2007-01-02 12:15:00"},
        {u"yyyy\"年\"m\"月\"d\"日\"", serial, u"2007年1月2日"},
        {u"yyyy年m月d日", serial, u"2007年1月2日"},
        {u"m\"月\"d\"日\"", serial, u"1月2日"},
        {u"h:mm AM/PM", serial, u"12:15 PM"},
        {u"h:mm AM/PM", 0.25, u"6:00 AM"},
        {u"上午/下午h\"时\"mm\"分\"", 0.75, u"下午6时00分"},
        {u"aaaa", serial, u"星期二"},
        {u"ddd d-mmm-yy", serial, u"Tue 2-Jan-07"},
        {u"mmmm", serial, u"January"},
        {u"[h]:mm", 1.5, u"36:00"},
        {u"mm:ss.0", 1.0 / 86400 * 75.25, u"01:15.3"},
        {u"h:mm:ss", 0.99999999, u"0:00:00"},          // rounds up into the next day
        {u"yyyy-m-d", 60, u"1900-2-29"},
        {u"yyyy-m-d", 61, u"1900-3-1"},
        {u"[DBNum1]yyyy\"年\"m\"月\"d\"日\"", 39447, u"二〇〇七年十二月三十一日"},
        {u"[DBNum3]yyyy-mm-dd", 45356, u"２０２４-０３-０５"},
    };
    for (const auto& c : cases) {
        auto f = NumberFormat::parse(QStringView(c.code));
        ASSERT_TRUE(f) << QString::fromUtf16(c.code).toStdString();
        // Holds for time-only and elapsed-time codes too, and a text section after the date does
        // not change it.
        EXPECT_TRUE(f->isDate());
        EXPECT_EQ(f->formatNumber(c.v).text, QString::fromUtf16(c.shown)) << QString::fromUtf16(c.code).toStdString();
    }
}

TEST(NumberFormat, DatesOfThe1904SystemCountFromItsOwnStart)
{
    const NumberFormat& f = numberFormatFor(QStringLiteral("yyyy-m-d h:mm"));
    EXPECT_EQ(f.formatNumber(0, true).text, QStringLiteral("1904-1-1 0:00"));
    // The two systems lie 1462 days apart: 37622 + 1462 = 39084, the serial of 2007-1-2 in the
    // 1900 system.
    EXPECT_EQ(f.formatNumber(37622.5, true).text, QStringLiteral("2007-1-2 12:00"));
    // The general entry point has to hand the date system on to the number path.
    EXPECT_EQ(f.format(Value{37622.5}, true).text, QStringLiteral("2007-1-2 12:00"));
    // The same serial without the flag lands 1462 days earlier, so a lost flag shows as a wrong
    // date and not as an error.
    EXPECT_EQ(f.formatNumber(37622.5, false).text, QStringLiteral("2003-1-1 12:00"));
}

TEST(NumberFormat, ColoursTextsAndOtherValues)
{
    auto f = NumberFormat::parse(u"0.00;[红色](0.00)");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->code(), QStringLiteral("0.00;[Red](0.00)"));   // the file keeps the English form
    // A section without a colour leaves the optional empty, which differs from naming black.
    EXPECT_FALSE(f->formatNumber(1).color.has_value());
    EXPECT_EQ(f->formatNumber(-1).color, QColor(255, 0, 0));
    EXPECT_EQ(NumberFormat::parse(u"[颜色10]0")->formatNumber(1).color, QColor(0, 128, 0));
    EXPECT_EQ(NumberFormat::parse(u"[黄色]0")->code(), QStringLiteral("[Yellow]0"));

    // Four sections serve positive, negative, zero and text in that order; the @ in the last one
    // stands for the cell's text.
    auto t = NumberFormat::parse(u"0;-0;0;\"编号\"@");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->format(Value{QStringLiteral("A7")}).text, QStringLiteral("编号A7"));
    // With no text section the text passes through unchanged.
    EXPECT_EQ(NumberFormat::parse(u"0.00")->format(Value{QStringLiteral("罐")}).text, QStringLiteral("罐"));
    EXPECT_EQ(NumberFormat::general().format(Value{true}).text, QStringLiteral("TRUE"));
    EXPECT_EQ(NumberFormat::general().format(Value{ErrorValue::NA}).text, QStringLiteral("#N/A"));
    // An empty value shows nothing, unlike the number 0, which General shows as 0.
    EXPECT_EQ(NumberFormat::general().format(Value{}).text, QString());
    EXPECT_TRUE(NumberFormat::parse(u"@")->isText());
    EXPECT_TRUE(NumberFormat::parse(u"G/通用格式")->isGeneral());
}

TEST(NumberFormat, InvalidCodesAreRefused)
{
    // Among these are an unclosed quote and bracket, a fifth section, a colour index past the 56
    // of the palette, a backslash with nothing after it, and a digit placeholder mixed with @.
    for (const char16_t* code : {u"0.00\"", u"[Red0", u"0;0;0;@;0", u"abc", u"0.0x", u"[紫色]0", u"[Color57]0",
                                 u"0\\", u"yyyy-m-d h:n:s", u"0 @", u"# ?/04"}) {
        // Declared afresh for each code, so that a reason left by an earlier one cannot satisfy
        // the check below.
        QString why;
        EXPECT_FALSE(NumberFormat::parse(QStringView(code), &why)) << QString::fromUtf16(code).toStdString();
        EXPECT_FALSE(why.isEmpty());
    }
    EXPECT_TRUE(numberFormatFor(QStringLiteral("abc")).isGeneral());   // formats as General when used
}
