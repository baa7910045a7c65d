/*
 * Checks Format's patterns on numbers, dates and text, and the case mapping it shares with
 * upperCase and lowerCase. The pattern decides the treatment as much as the value does: a number
 * under a date pattern is read as a serial, and a date under a digit pattern is printed as its
 * serial. Text is first tried as a number or a date and comes back unchanged when it is neither.
 * Tests that read dates without a year fix the clock and release it at the end.
 */
#include "platform/text/clock.h"
#include "platform/text/vbconv.h"
#include "platform/text/vbformat.h"

#include <gtest/gtest.h>

#include "texttest.h"

using namespace text;

namespace {
// Pattern tables hold UTF-8 literals, and this turns them into QString at the point of use.
QString u(const char* s) { return QString::fromUtf8(s); }
}

TEST(VbFormatTest, DigitPatterns)
{
    // A 0 forces a digit and a # shows one when there is one, so 5 in "#.##" leaves "5." with a
    // bare point. A comma between placeholders groups thousands, but one after the last
    // whole-number placeholder divides by 1000: "0,," turns 1234567 into 1. Literals stay in place
    // while digits fill from the right, and extra digits go in front: 123456789 in "000-0000" is
    // 12345-6789. Ties go away from zero, so 2.5 gives 3 where roundEven gives 2. In scientific
    // form a carry raises the exponent: 9.999 becomes 1.00E+01.
    const struct { double value; const char* pattern; const char* text; } cases[] = {
        {12.3456, "0.000", "12.346"},
        {2.675, "0.00", "2.68"},              // half away from zero on the decimal value
        {1.005, "0.00", "1.01"},
        {0.5, "0", "1"},
        {2.5, "0", "3"},
        {-2.5, "0", "-3"},
        {9.995, "0.00", "10.00"},
        {-0.001, "0.00", "0.00"},             // nothing left to be negative
        {37.5, "0.00", "37.50"},
        {500, "0,000", "0,500"},
        {1234567, "0,000", "1,234,567"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {-1234.5, "#,##0", "-1,235"},
        {0, "#,##0.00", "0.00"},
        {5, "0,0", "05"},
        {12345.678, "00000000.0000", "00012345.6780"},
        {-12345.678, "00000000.0000", "-00012345.6780"},
        {7, "0000", "0007"},
        {12345, "0000", "12345"},
        {12, "00000", "00012"},
        {0.125, "0.00%", "12.50%"},
        {1234.5, "0.00E+00", "1.23E+03"},
        {0.000123, "0.0E-00", "1.2E-04"},
        {1234.5, "0.0E-0", "1.2E3"},
        {0, "0.00E+00", "0.00E+00"},
        {9.999, "0.00E+00", "1.00E+01"},
        {5, "#.##", "5."},
        {0.5, "#.##", ".5"},
        {1.5, "0.0#", "1.5"},
        {1.256, "0.0#", "1.26"},
        {1234567, "0,", "1235"},
        {1234567, "0,,", "1"},
        {1234567, "0,.0", "1234.6"},
        {1234567, "#,##0,", "1,235"},
        {1234567, "000-0000", "123-4567"},
        {123456789, "000-0000", "12345-6789"},
        {1e20, "0", "100000000000000000000"},
        {0, "#", ""},
        {12, "\"共\"0\"个\"", "共12个"},
        {5, "0 kg", "5 kg"},
        {5, "\\#0", "#5"},
        {12.5, ".00", "12.50"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatNumber(c.value, u(c.pattern)), u(c.text)) << c.value << " " << c.pattern;
}

TEST(VbFormatTest, ZeroFilledPatternsRenderAsTheGeneralRules)
{
    // The sort key of numeric columns takes a short way; an empty second
    // section sends the same pattern the general way.
    const double values[] = {0, -0.0, 1, -1, 0.00005, -0.00005, 0.00004999, 2.675, -2.675, 12345.678, 99999999.99995,
                             123456789.5, -987654321.25, 1e-20, 1e20, -1e-5, 0.1 + 0.2, 20.0, 19.999};
    // Each pattern is run with and without the added semicolon and the two results are compared.
    // The values sit around zero, signs and carries: 0.00005 is a tie at the fourth decimal, and
    // 99999999.99995 rounds up into a ninth whole digit.
    for (const char* pattern : {"00000000.0000", "0.0", "00.000000"})
        for (double v : values)
            EXPECT_EQ(formatNumber(v, u(pattern)), formatNumber(v, u(pattern) + u';')) << v << " " << pattern;
    // Numeric text is padded like a number, so a column sorted by this key as text puts such
    // values in numeric order.
    EXPECT_EQ(formatText(u("12.5"), u("00000000.0000")), u("00000012.5000"));
    EXPECT_EQ(formatText(u(" -3 "), u("00000000.0000")), formatText(u(" -3 "), u("00000000.0000;")));
    // Text that is neither a number nor a date passes through unpadded.
    EXPECT_EQ(formatText(u("T12"), u("00000000.0000")), u("T12"));
    EXPECT_EQ(formatText(u("2008-5-1"), u("00000000.0000")), formatText(u("2008-5-1"), u("00000000.0000;")));
}

TEST(VbFormatTest, SectionsAndNamedFormats)
{
    // The sections serve positive, negative and zero values in that order. A negative section
    // supplies its own sign, so -5 in "0;(0)" is (5). An empty section falls back to the first,
    // which brings the minus back: "0;;" followed by a zero text still gives -5. Format names
    // match in either case, as "fixed" shows.
    const struct { double value; const char* pattern; const char* text; } cases[] = {
        {5, "0;(0)", "5"},
        {-5, "0;(0)", "(5)"},
        {0, "0;-0;\"零\"", "零"},
        {-5, "0;;\"零\"", "-5"},
        {0, "0.0;;", "0.0"},
        {-3, "\"+\"0;\"-\"0", "-3"},
        {5, "", "5"},
        {0.1 + 0.2, "", "0.3"},
        {1234.5, "General Number", "1234.5"},
        {1234.5, "Standard", "1,234.50"},
        {1234.5, "fixed", "1234.50"},
        {0.5, "Percent", "50.00%"},
        {1234.5, "Scientific", "1.23E+03"},
        {2, "Yes/No", "Yes"},
        {0, "True/False", "False"},
        {0, "On/Off", "Off"},
        {123, "@@@@@", "  123"},
        {39084.5, "yyyy-mm-dd hh:nn:ss", "2007-01-02 12:00:00"},   // a serial with a date pattern
        {39084.5, "Short Date", "2007-1-2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatNumber(c.value, u(c.pattern)), u(c.text)) << c.value << " " << c.pattern;
}

TEST(VbFormatTest, DateAndTimeTokens)
{
    // The two moments differ in weekday, quarter and half of the day, and the first has single
    // digits throughout, so padded and unpadded tokens give different texts.
    const QDateTime dt(QDate(2007, 1, 2), QTime(3, 5, 9));       // a Tuesday
    const QDateTime pm(QDate(2007, 11, 25), QTime(15, 4, 0));    // a Sunday
    // An m means the month unless it follows an hour, so "yymmdd" and "hhmmss" read it
    // differently. The slash comes out as the date separator, here a hyphen. Weekdays count from
    // Sunday as 1, and week 1 holds January 1: 2007-11-25 is day 329, and starts week 48. An AM/PM
    // marker anywhere in the pattern switches the hours to the 12-hour clock, so 15:04 becomes
    // 03:04 PM.
    const struct { const QDateTime* dt; const char* pattern; const char* text; } cases[] = {
        {&dt, "yyyy-m-d h:n:s", "2007-1-2 3:5:9"},
        {&dt, "yyyy-mm-dd hh:nn:ss", "2007-01-02 03:05:09"},
        {&dt, "yyyy-mm-dd hh:mm:ss", "2007-01-02 03:05:09"},     // mm after an hour is minutes
        {&dt, "YYYY-MM-DD HH:NN", "2007-01-02 03:05"},
        {&dt, "yymmddhhnnss", "070102030509"},
        {&dt, "hhmmss", "030509"},
        {&dt, "yymmdd", "070102"},
        {&dt, "yyyymmdd", "20070102"},
        {&dt, "yyyy/mm/dd", "2007-01-02"},
        {&dt, "h:m", "3:5"},
        {&dt, "m", "1"},
        {&dt, "d", "2"},
        {&dt, "dddd", "星期二"},
        {&pm, "aaaa", "星期日"},
        {&dt, "ddd", "周二"},
        {&dt, "mmmm", "一月"},
        {&pm, "mmm", "十一月"},
        {&dt, "q", "1"},
        {&pm, "q", "4"},
        {&pm, "\"第\"q\"季度\"", "第4季度"},
        {&dt, "y", "2"},
        {&pm, "y", "329"},
        {&dt, "w", "3"},
        {&pm, "w", "1"},
        {&dt, "ww", "1"},
        {&pm, "ww", "48"},
        {&pm, "hh:mm AM/PM", "03:04 PM"},
        {&dt, "h:nn am/pm", "3:05 am"},
        {&pm, "h A/P", "3 P"},
        {&pm, "AMPM h:nn", "下午 3:04"},
        {&dt, "yyyy年m月d日", "2007年1月2日"},
        {&dt, "\\h\\h hh", "hh 03"},
        {&dt, "\"时间:\"hh", "时间:03"},
        {&dt, "c", "2007-1-2 3:05:09"},
        {&dt, "ttttt", "3:05:09"},
        {&dt, "ddddd", "2007-1-2"},
        {&dt, "dddddd", "2007年1月2日"},
        {&dt, "General Date", "2007-1-2 3:05:09"},
        {&dt, "Long Date", "2007年1月2日"},
        {&dt, "Short Date", "2007-1-2"},
        {&dt, "Long Time", "3:05:09"},
        {&pm, "Short Time", "15:04"},
        {&dt, "", "2007-1-2 3:05:09"},
        {&dt, "0.00", "39084.13"},
        {&dt, "Fixed", "39084.13"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDate(*c.dt, u(c.pattern)), u(c.text)) << c.pattern;
    // The clock's milliseconds never carry into the next second.
    EXPECT_EQ(formatDate(QDateTime(QDate(2007, 1, 2), QTime(3, 5, 9, 999)), u"ss"), u"09");
}

TEST(VbFormatTest, TextValues)
{
    // The case "1-2 3.5" has no year and takes 2024 from this fixed clock.
    clock::setFixed(QDateTime(QDate(2024, 6, 15), QTime(8, 0)));
    // Each @ stands for one character and fills from the right, with a blank where the text is too
    // short, while & leaves nothing there. A leading ! fills from the left: "abcdef" in "!@@-@" is
    // ab-cdef, with the surplus after the last placeholder. Empty text takes the second section
    // when the pattern has one.
    const struct { const char* value; const char* pattern; const char* text; } cases[] = {
        {"12.3456", "0.000", "12.346"},
        {"  12  ", "0", "12"},
        {"abc", "0.000", "abc"},                  // not a number: unchanged
        {"1.25-0.40", "0.0", "1.25-0.40"},
        {"明天", "yyyy", "明天"},
        {"", "0.00", ""},
        {"abc", "", "abc"},
        {"2007-1-2 3:05", "yyyy-mm-dd hh:nn:ss", "2007-01-02 03:05:00"},
        {"2007-1-2 3:05", "yyyy-m-d h:n:s", "2007-1-2 3:5:0"},
        {"2007-1-2", "dddd", "星期二"},
        {"2007-11-2", "q", "4"},
        {"1-2 3.5", "yyyy", "2024"},
        {"39084", "yyyy", "2007"},
        {"2007-1-2", "0", "39084"},
        {"abc", "@@@@@", "  abc"},
        {"abc", "!@@@@@", "abc  "},
        {"abc", "&&&&&", "abc"},
        {"abcdef", "@@@", "abcdef"},
        {"abcdef", "!@@-@", "ab-cdef"},
        {"abc", ">", "ABC"},
        {"AbC", "<@", "abc"},
        {"1234", "@@-@@", "12-34"},
        {"", "@;\"空\"", "空"},
        {"x", "\"[\"@\"]\"", "[x]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatText(u(c.value), u(c.pattern)), u(c.text)) << c.value << " | " << c.pattern;
    // Later tests would otherwise still see the fixed day.
    clock::clearFixed();
}

// One case mapping serves UCase, LCase and Format's ">" and "<": each
// character on its own, as VBScript maps it, so a text keeps its length (ß
// has no capital of its own and stays; the ligature ﬁ stays; the title-case
// Dž has both cases of its own).
TEST(VbFormatTest, CaseMapsCharacterByCharacter)
{
    const struct { const char* value; const char* upper; const char* lower; } cases[] = {
        {"straße", "STRAßE", "straße"},
        {"Maß ÄÖÜ äöü", "MAß ÄÖÜ ÄÖÜ", "maß äöü äöü"},
        {"ﬁx", "ﬁX", "ﬁx"},
        {"ǅ", "Ǆ", "ǆ"},
        {"油罐T1", "油罐T1", "油罐t1"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // Names the text in a failure message, since the five checks below share one loop.
        SCOPED_TRACE(c.value);
        EXPECT_EQ(upperCase(u(c.value)), u(c.upper));
        EXPECT_EQ(lowerCase(u(c.value)), u(c.lower));
        EXPECT_EQ(formatText(u(c.value), u(">")), u(c.upper));
        EXPECT_EQ(formatText(u(c.value), u("<")), u(c.lower));
        // Case mapping must also hold together with placeholders. The twelve @ exceed the longest
        // text here, which is 11 characters, so blanks are added in front and trimmed off before
        // comparing.
        EXPECT_EQ(formatText(u(c.value), u("<@@@@@@@@@@@@")).trimmed(), u(c.lower));
    }
}
