// Typed text into cells, values read back as text, formats set and copied.
#include "platform/workbook/cellops.h"

#include "platform/text/clock.h"
#include "platform/text/vbconv.h"
#include "platform/text/vbdate.h"

#include "qtprint.h"

#include <gtest/gtest.h>

using namespace workbook;

TEST(CellEntry, TypedTextBecomesValuesWithTheirFormats)
{
    // "5月6日" names no year and takes it from the clock, so the clock is held in 2024 for the
    // expected serial to stay true.
    text::clock::setFixed(QDateTime(QDate(2024, 5, 6), QTime(8, 0)));
    // An empty format means that the entry brings none of its own.
    struct Case { const char16_t* typed; Value value; const char16_t* format; };
    // The serial day 39084. "2007年1月" stands for the first of the month, one day less, hence jan2
    // - 1 below.
    const double jan2 = text::toOleDate(QDateTime(QDate(2007, 1, 2), QTime(0, 0)));
    // The way a number is written picks its format: "1,234" gives #,##0 while "12,34", grouped
    // wrongly, stays text. Times are fractions of a day: 25:30 is 25.5 / 24 = 1.0625, and past 24
    // hours the format changes to [h]:mm:ss. "-3 5/16" is -(3 + 0.3125). Brackets make an amount
    // negative. A date that does not exist, as 30 February, stays text. The backslash in the
    // fraction format keeps the compiler from seeing the trigraph made of two question marks and a
    // slash.
    const Case cases[] = {
        {u"12.50", 12.5, u""},
        {u" -3 ", -3.0, u""},
        {u"(45)", -45.0, u""},
        {u"007", 7.0, u""},
        {u".5", 0.5, u""},
        {u"3.", 3.0, u""},
        {u"+2.25", 2.25, u""},
        {u"-", QStringLiteral("-"), u""},
        {u".", QStringLiteral("."), u""},
        {u"0.1000000000000000055511151231257827", 0.1, u""},
        {u"１２", QStringLiteral("１２"), u""},
        {u"1,234", 1234.0, u"#,##0"},
        {u"1,234.5", 1234.5, u"#,##0.00"},
        {u"12,34", QStringLiteral("12,34"), u""},
        {u"15%", 0.15, u"0%"},
        {u"12.5%", 0.125, u"0.00%"},
        {u"1.5E3", 1500.0, u"0.00E+00"},
        {u"2007-1-2", jan2, u"yyyy-m-d"},
        {u"2007/01/02", jan2, u"yyyy-m-d"},
        {u"2007-1-2 12:15", jan2 + 0.5104166666666666, u"yyyy-m-d h:mm"},
        {u"12:15", 0.5104166666666666, u"h:mm"},
        {u"12:15:30", 0.5107638888888889, u"h:mm:ss"},
        {u"TRUE", true, u""},
        {u"false", false, u""},
        {u"#N/A", ErrorValue::NA, u""},
        {u"'0123", QStringLiteral("0123"), u""},
        {u"柴油", QStringLiteral("柴油"), u""},
        {u"T12", QStringLiteral("T12"), u""},
        {u"罐 3", QStringLiteral("罐 3"), u""},
        {u"1.2.3", QStringLiteral("1.2.3"), u""},
        {u"¥12", 12.0, u"\"¥\"#,##0;\"¥\"\\-#,##0"},
        {u"￥1,234.50", 1234.5, u"\"¥\"#,##0.00;\"¥\"\\-#,##0.00"},
        {u"-¥12", -12.0, u"\"¥\"#,##0;\"¥\"\\-#,##0"},
        {u"¥", QStringLiteral("¥"), u""},
        {u"$1,234.50", 1234.5, u"\"$\"#,##0.00;\\-\"$\"#,##0.00"},
        {u"-$5", -5.0, u"\"$\"#,##0;\\-\"$\"#,##0"},
        {u"$1.2.3", QStringLiteral("$1.2.3"), u""},
        {u"($5)", -5.0, u"\"$\"#,##0;\\-\"$\"#,##0"},
        {u"(¥1,234.50)", -1234.5, u"\"¥\"#,##0.00;\"¥\"\\-#,##0.00"},
        {u"25:30", 1.0625, u"[h]:mm:ss"},
        {u"100:00:30", 4.167013888888889, u"[h]:mm:ss"},
        {u"2007年1月2日", jan2, u"yyyy\"年\"m\"月\"d\"日\""},
        {u"2007年1月", jan2 - 1, u"yyyy\"年\"m\"月\""},
        {u"5月6日", text::toOleDate(QDateTime(QDate(2024, 5, 6), QTime(0, 0))), u"m\"月\"d\"日\""},
        {u"2007年2月30日", QStringLiteral("2007年2月30日"), u""},
        {u"1 1/2", 1.5, u"# ?/?"},
        {u"-3 5/16", -3.3125, u"# ?\?/??"},
        {u"1 3/2", QStringLiteral("1 3/2"), u""},
    };
    for (const auto& c : cases) {
        Entry e = interpretEntry(QStringView(c.typed));
        const std::string what = QString::fromUtf16(c.typed).toStdString();
        // Times such as 12.25 / 24 have no exact double, so numbers are compared within 1e-9 of a
        // day, under a tenth of a millisecond; other kinds of value must be equal.
        if (isNumber(c.value)) {
            // Ends the test before std::get, which throws when the value holds another type.
            ASSERT_TRUE(isNumber(e.value)) << what;
            EXPECT_NEAR(std::get<double>(e.value), std::get<double>(c.value), 1e-9) << what;
        } else {
            EXPECT_EQ(e.value, c.value) << what;
        }
        EXPECT_EQ(e.numberFormat, QString::fromUtf16(c.format)) << what;
        EXPECT_TRUE(e.formula.isEmpty());
    }
    // The formula is kept without its leading equals sign.
    EXPECT_EQ(interpretEntry(u"=A1+1").formula, QStringLiteral("A1+1"));
    EXPECT_TRUE(interpretEntry(u"").formula.isEmpty());
    EXPECT_TRUE(isEmpty(interpretEntry(u"").value));
    // The fixed clock is shared by the process; left set, it would reach the tests that run later.
    text::clock::clearFixed();
}

TEST(CellEntry, EntriesShowAsTypedAndFormulasHaveTheirValueAtOnce)
{
    for (bool date1904 : {false, true}) {
        Workbook book;
        // Set before anything is typed, because a date's serial depends on the book's date system
        // at that moment.
        book.date1904 = date1904;
        Worksheet& ws = book.sheet(0);
        const struct { const char16_t* typed; const char16_t* shown; } cases[] = {
            {u"¥12", u"¥12"}, {u"2007年1月2日", u"2007年1月2日"}, {u"1 1/2", u"1 1/2"}, {u"2007-1-2", u"2007-1-2"},
        };
        for (int i = 0; i < 4; ++i) {
            // Cells are addressed by row and column counted from 0, so the four entries fill A1 to
            // A4.
            enterText(book, ws, {i, 0}, QString::fromUtf16(cases[i].typed));
            EXPECT_EQ(shownText(book, ws, {i, 0}), QString::fromUtf16(cases[i].shown)) << date1904;
        }
        // The 1904 system starts 1462 days later: 39084 - 1462 = 37622. The text read back is the
        // same in both.
        EXPECT_EQ(ws.cell(3, 0)->value, Value{date1904 ? 37622.0 : 39084.0});
        EXPECT_EQ(valueAsText(book, ws, {3, 0}), QStringLiteral("2007-1-2"));
        // The report reads a formula's value right after writing it.
        enterText(book, ws, {0, 1}, QStringLiteral("=A1*2+YEAR(A4)"));
        // A1 holds 12 from "¥12" and A4 the date in 2007: 12 * 2 + 2007 = 2031, in either date
        // system.
        EXPECT_EQ(valueAsText(book, ws, {0, 1}), QStringLiteral("2031"));
    }
    Workbook book;
    enterText(book, book.sheet(0), {0, 0}, QStringLiteral("1900-1-1"));
    // An OLE date would give 2 here. The spreadsheet counts a 29 February 1900, so the two agree
    // from 1 March 1900 on.
    EXPECT_EQ(book.sheet(0).cell(0, 0)->value, Value{1.0});   // the spreadsheet's serial, not the OLE date
}

TEST(CellEntry, TheCellsFormatDecidesWhatIsKept)
{
    Workbook book;
    Worksheet& ws = book.sheet(0);
    // The cell has no format yet, so the entry brings its own.
    enterText(book, ws, {0, 0}, QStringLiteral("2007-1-2 3:05"));
    EXPECT_EQ(book.cellStyle(*ws.cell(0, 0)).numberFormat, QStringLiteral("yyyy-m-d h:mm"));
    // The value as text ignores the cell's format and shows the seconds; the shown text follows
    // the format and leaves them out.
    EXPECT_EQ(valueAsText(book, ws, {0, 0}), QStringLiteral("2007-1-2 3:05:00"));
    EXPECT_EQ(shownText(book, ws, {0, 0}), QStringLiteral("2007-1-2 3:05"));

    ASSERT_TRUE(setNumberFormat(book, ws, {1, 0}, u"0.000").ok());
    // In an unformatted cell "1,234" would bring #,##0.
    enterText(book, ws, {1, 0}, QStringLiteral("1,234"));          // a set format stays
    EXPECT_EQ(shownText(book, ws, {1, 0}), QStringLiteral("1234.000"));
    EXPECT_EQ(valueAsText(book, ws, {1, 0}), QStringLiteral("1234"));

    ASSERT_TRUE(setNumberFormat(book, ws, {2, 0}, u"@").ok());
    // In a cell of format @ the text is not interpreted, so the leading zeros survive; elsewhere
    // it would become the number 12.
    enterText(book, ws, {2, 0}, QStringLiteral("0012"));           // a text cell keeps text
    EXPECT_EQ(ws.cell(2, 0)->value, Value{QStringLiteral("0012")});

    enterText(book, ws, {3, 0}, QStringLiteral("=A2*2"));
    EXPECT_EQ(ws.cell(3, 0)->formula, QStringLiteral("A2*2"));
    // Typing a plain value over a formula has to drop the formula, or the next recalculation would
    // overwrite the 5.
    enterText(book, ws, {3, 0}, QStringLiteral("5"));
    EXPECT_FALSE(ws.cell(3, 0)->hasFormula());

    // A format that cannot be read is refused as a whole, and the cell keeps 0.000.
    Result bad = setNumberFormat(book, ws, {1, 0}, u"0.0x");
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(book.cellStyle(*ws.cell(1, 0)).numberFormat, QStringLiteral("0.000"));
    // The colour name is accepted in Chinese but stored in English, the form checked on the next
    // line.
    ASSERT_TRUE(setNumberFormat(book, ws, {1, 0}, u"#,##0;[蓝色]-#,##0").ok());
    EXPECT_EQ(book.cellStyle(*ws.cell(1, 0)).numberFormat, QStringLiteral("#,##0;[Blue]-#,##0"));
}

TEST(CellEntry, FormatsAndColoursAreCopied)
{
    Workbook book, other;
    Worksheet& ws = book.sheet(0);
    updateStyle(book, ws, {0, 0}, [](CellStyle& s) {
        s.numberFormat = QStringLiteral("0.00");
        s.border.bottom.style = QStringLiteral("thin");
    });
    setFontColorIndex(book, ws, {0, 0}, 3);
    EXPECT_EQ(book.color(book.cellStyle(*ws.cell(0, 0)).font.color, Qt::black), QColor(255, 0, 0));
    // Typed as 1.5; after the copy the cell shows 1.50, so a copied format changes the display and
    // leaves the value.
    enterText(book, ws, {4, 4}, QStringLiteral("1.5"));
    copyFormat(book, ws, {0, 0}, book, ws, {4, 4});
    EXPECT_EQ(shownText(book, ws, {4, 4}), QStringLiteral("1.50"));
    // Each workbook has a style table of its own, so a copy into another book must arrive as a
    // style of that book.
    copyFormat(book, ws, {0, 0}, other, other.sheet(0), {1, 1});
    EXPECT_EQ(other.cellStyle(*other.sheet(0).cell(1, 1)).border.bottom.style, QStringLiteral("thin"));

    // Text to columns in general format turns a text into a number only when the
    // number, in a format that shows the decimals it was written with, shows
    // the same text; no text of such a column becomes a date.
    const QString code67 = QStringLiteral("1").repeated(14) + QStringLiteral("3311144423334530000000000000000000000000000000000000000");
    // Stands in the shown column of the cases that stay text. It is not compared, since only
    // numbers have their shown text checked.
    const QString text = QStringLiteral("text");
    // "12.300" becomes 12.3 with three decimals shown. "007" would show as 7, "1E5" as 100000,
    // "5." as 5 and "-0" as 0, so these stay text. So does a number of 16 digits, one more than
    // the 15 that can be shown, while one of exactly 15 is converted.
    struct Case { QString text; Value expected; QString shown; } cases[] = {
        {QStringLiteral("12.5"), Value{12.5}, QStringLiteral("12.5")},
        {QStringLiteral("12.300"), Value{12.3}, QStringLiteral("12.300")},
        {QStringLiteral("1.000"), Value{1.0}, QStringLiteral("1.000")},
        {QStringLiteral("0.8500"), Value{0.85}, QStringLiteral("0.8500")},
        {QStringLiteral("1500.000"), Value{1500.0}, QStringLiteral("1500.000")},
        {QStringLiteral("-0.500"), Value{-0.5}, QStringLiteral("-0.500")},
        {QStringLiteral("0.000"), Value{0.0}, QStringLiteral("0.000")},
        {QStringLiteral("0.00001"), Value{0.00001}, QStringLiteral("0.00001")},
        {QStringLiteral("-3"), Value{-3.0}, QStringLiteral("-3")},
        {QStringLiteral("123456789012345"), Value{123456789012345.0}, QStringLiteral("123456789012345")},
        {QStringLiteral("12345678901.2345"), Value{12345678901.2345}, QStringLiteral("12345678901.2345")},
        {QStringLiteral("1E+15"), Value{1e15}, QStringLiteral("1E+15")},
        {QStringLiteral("1E-05"), Value{1e-05}, QStringLiteral("1E-05")},
        {QStringLiteral("罐1"), Value{QStringLiteral("罐1")}, text},
        {QStringLiteral("2007-1-2"), Value{QStringLiteral("2007-1-2")}, text},
        {QStringLiteral("1-2"), Value{QStringLiteral("1-2")}, text},
        {QStringLiteral("007"), Value{QStringLiteral("007")}, text},
        {QStringLiteral("0801"), Value{QStringLiteral("0801")}, text},
        {QStringLiteral("00.5"), Value{QStringLiteral("00.5")}, text},
        {QStringLiteral("1E5"), Value{QStringLiteral("1E5")}, text},
        {QStringLiteral("1234567890123456"), Value{QStringLiteral("1234567890123456")}, text},
        {QStringLiteral("1234567890123.456"), Value{QStringLiteral("1234567890123.456")}, text},
        {QStringLiteral("50%"), Value{QStringLiteral("50%")}, text},
        {QStringLiteral("1,234"), Value{QStringLiteral("1,234")}, text},
        {QStringLiteral("=1+1"), Value{QStringLiteral("=1+1")}, text},
        {code67, Value{code67}, text},
        {QStringLiteral("1e-05"), Value{QStringLiteral("1e-05")}, text},
        {QStringLiteral("1E+999"), Value{QStringLiteral("1E+999")}, text},
        {QStringLiteral("+5"), Value{QStringLiteral("+5")}, text},
        {QStringLiteral("5."), Value{QStringLiteral("5.")}, text},
        {QStringLiteral(".5"), Value{QStringLiteral(".5")}, text},
        {QStringLiteral("-0"), Value{QStringLiteral("-0")}, text},
        {QStringLiteral("-0.000"), Value{QStringLiteral("-0.000")}, text},
        {QStringLiteral(" 5"), Value{QStringLiteral(" 5")}, text},
        {QStringLiteral("0.") + QString(31, u'0') + u'1', Value{QStringLiteral("0.") + QString(31, u'0') + u'1'}, text},
    };
    // Stored straight into the cells of column J. Typing them with enterText would already turn
    // "007" into 7 and leave the conversion nothing to decide.
    for (int r = 0; r < int(std::size(cases)); ++r)
        ws.cellAt(r, 9).value = cases[r].text;
    convertColumnToGeneral(book, ws, 9);
    for (int r = 0; r < int(std::size(cases)); ++r) {
        const std::string t = cases[r].text.toStdString();
        EXPECT_EQ(ws.cell(r, 9)->value, cases[r].expected) << t;
        // Also holds for "=1+1", which stays a text and is not taken for a formula.
        EXPECT_FALSE(ws.cell(r, 9)->hasFormula());
        // A number shows the very text it was.
        if (isNumber(cases[r].expected)) {
            EXPECT_EQ(shownText(book, ws, {r, 9}), cases[r].shown) << t;
        }
    }
}

TEST(CellEntry, WholeColumnFormatsAndPastedValues)
{
    // The raw export's sheet pasted as values into a new workbook, its date column formatted.
    Workbook raw, result;
    Worksheet& src = raw.sheet(0);
    src.cellAt(0, 2).value = QStringLiteral("时间");
    src.cellAt(1, 2).value = 39084.5;
    src.cellAt(1, 3).formula = QStringLiteral("C2+1");
    // No recalculation runs here, so the formula's cached result is set by hand: 39084.5 + 1.
    src.cellAt(1, 3).value = 39085.5;
    // This format is there to be left behind: the pasted 3 must show as "3", not "3.00".
    setNumberFormat(raw, src, {1, 0}, u"0.00");
    src.cellAt(1, 0).value = 3.0;
    Worksheet& dst = result.sheet(0);
    pasteValues(src, dst);
    // The paste takes the cached result in place of the formula, so nothing in the new book
    // depends on the old one.
    EXPECT_FALSE(dst.cell(1, 3)->hasFormula());
    EXPECT_EQ(dst.cell(1, 3)->value, Value{39085.5});
    EXPECT_EQ(shownText(result, dst, {1, 0}), QStringLiteral("3"));
    // The half day of 39084.5 shows as 12:00, and the @ section lets the heading in the same
    // column show unchanged.
    ASSERT_TRUE(setColumnNumberFormat(result, dst, 2, u"yyyy-m-d h:mm;@").ok());
    EXPECT_EQ(shownText(result, dst, {1, 2}), QStringLiteral("2007-1-2 12:00"));
    EXPECT_EQ(shownText(result, dst, {0, 2}), QStringLiteral("时间"));
    // The style sits on the column as well as showing in its filled cells.
    EXPECT_EQ(result.styles().at(dst.column(2).style).numberFormat, QStringLiteral("yyyy-m-d h:mm;@"));
    // The letter n is no part of a date format here, so the whole format is refused.
    EXPECT_FALSE(setColumnNumberFormat(result, dst, 3, u"yyyy-m-d h:n").ok());
}
