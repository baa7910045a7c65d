// The formula evaluator and the rewriting of formula texts.
#include "platform/workbook/cellops.h"
#include "platform/workbook/formula.h"
#include "platform/workbook/package.h"
#include "platform/workbook/sheetpainter.h"
#include "platform/workbook/xlsx.h"

#include "platform/text/clock.h"

#include "qtprint.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace workbook;

namespace {

// A small sheet: A1..A4 = 1, 2, 3, "x"; B1..B4 = 10, 20, 30, 40; C1 = "罐", D1 = TRUE.
struct Fixture {
    Workbook book;
    Fixture()
    {
        // A new workbook already has its first sheet.
        Worksheet& ws = book.sheet(0);
        for (int r = 0; r < 3; ++r)
            ws.cellAt(r, 0).value = double(r + 1);
        ws.cellAt(3, 0).value = QStringLiteral("x");
        for (int r = 0; r < 4; ++r)
            ws.cellAt(r, 1).value = double(10 * (r + 1));
        ws.cellAt(0, 2).value = QStringLiteral("罐");
        ws.cellAt(0, 3).value = true;
        int other = 0;
        // The blank in the name means that formulas must put the name in quotes, as in '数 据'!A1.
        book.addSheet(QStringLiteral("数 据"), &other);
        book.sheet(other).cellAt(0, 0).value = 7.0;
        book.sheet(other).cellAt(1, 0).value = QStringLiteral("柴油");
        book.sheet(other).cellAt(1, 1).value = 0.84;
        book.sheet(other).cellAt(2, 0).value = QStringLiteral("汽油");
        book.sheet(other).cellAt(2, 1).value = 0.73;
    }
    Value eval(const char16_t* f, bool* unsupported = nullptr)
    {
        // Evaluated as if the formula stood in J10, outside the data. ROW() without an argument
        // therefore gives 10.
        return formula::evaluate(book, 0, {9, 9}, QString::fromUtf16(f), unsupported);
    }
};

// Expected results carry their type: a number, a text, a truth value or an error.
struct Case {
    const char16_t* f;
    Value v;
};

// Each formula evaluates (computed, not left to its cached value) to its value.
template <size_t N>
void expectValues(Fixture& fx, const Case (&cases)[N])
{
    for (const auto& c : cases) {
        // Starts as true, so the check fails unless the evaluator itself reports the formula as
        // supported.
        bool unsupported = true;
        Value v = fx.eval(c.f, &unsupported);
        const std::string what = QString::fromUtf16(c.f).toStdString();
        EXPECT_FALSE(unsupported) << what;
        // Two numbers may differ by rounding. In any other pairing, such as a number against an
        // error, the values must be equal, and the message tells what came out.
        if (isNumber(c.v) && isNumber(v))
            EXPECT_NEAR(std::get<double>(v), std::get<double>(c.v), 1e-9) << what;
        else
            EXPECT_EQ(v, c.v) << what << " gave " << valueText(v).toStdString();
    }
}

} // namespace

TEST(Formula, EvaluatesTheCommonSubset)
{
    Fixture fx;
    // Fixes TODAY() at 45356 and NOW() at 45356.75, as 18:00 is three quarters of a day.
    text::clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(18, 0)));
    // The minus sign binds before the power, so -2^2 is 4, and powers run from the left: 2^3^2 is
    // 8^2 = 64. An empty cell counts as 0 in a sum, but an empty text is an error there. SUM
    // ignores the text in A4 yet converts arguments written in the formula: 1 + "2" + TRUE = 4.
    // COUNT(A1:D4) finds 3 + 4 numbers; COUNTA adds "x", "罐" and TRUE to make 10. An approximate
    // VLOOKUP of 2.5 stops at the row of 2. Month 14 of 2024 is February 2025.
    const Case cases[] = {
        {u"1+2*3", 7.0}, {u"-2^2", 4.0}, {u"2^3^2", 64.0}, {u"50%", 0.5}, {u"(1+2)*3", 9.0},
        {u"1/0", ErrorValue::Div0}, {u"\"a\"&1.5&TRUE", QStringLiteral("a1.5TRUE")},
        {u"1<2", true}, {u"\"abc\"=\"ABC\"", true}, {u"\"a\"<1", false}, {u"TRUE>1", true},
        {u"A1+B2", 21.0}, {u"$A$1+A$2", 3.0}, {u"A4+1", ErrorValue::Value}, {u"C1&A1", QStringLiteral("罐1")},
        {u"Z99+1", 1.0}, {u"Z99&\"\"", QString()}, {u"\"\"+1", ErrorValue::Value}, {u"2*\"\"", ErrorValue::Value},
        {u"'数 据'!A1*2", 14.0}, {u"缺失!A1", ErrorValue::Ref},
        {u"SUM(A1:B4)", 106.0}, {u"SUM(A:A)", 6.0}, {u"SUM(1,\"2\",TRUE)", 4.0}, {u"SUM(\"x\")", ErrorValue::Value},
        {u"AVERAGE(A1:A4)", 2.0}, {u"AVERAGE(Z1:Z3)", ErrorValue::Div0},
        {u"MIN(B1:B4,5)", 5.0}, {u"MAX(A1:A4)", 3.0}, {u"COUNT(A1:D4)", 7.0}, {u"COUNTA(A1:D4)", 10.0},
        {u"ROUND(2.675,2)", 2.68}, {u"ROUND(-2.5,0)", -3.0}, {u"ROUND(1234.5,-2)", 1200.0},
        {u"ROUNDUP(1.21,1)", 1.3}, {u"ROUNDDOWN(-1.29,1)", -1.2}, {u"INT(-1.5)", -2.0}, {u"ABS(-3)", 3.0},
        {u"IF(A1>0,\"正\",\"负\")", QStringLiteral("正")}, {u"IF(A1>5,1)", false}, {u"IF(1/0,1,2)", ErrorValue::Div0},
        {u"AND(TRUE,A1)", true}, {u"OR(FALSE,0)", false}, {u"NOT(A1)", false}, {u"AND(C1:C2)", ErrorValue::Value},
        {u"TEXT(1234.567,\"#,##0.0\")", QStringLiteral("1,234.6")}, {u"TEXT(\"39084\",\"yyyy-m-d\")", QStringLiteral("2007-1-2")},
        {u"LEFT(\"油罐区\",2)", QStringLiteral("油罐")}, {u"LEFT(\"ab\")", QStringLiteral("a")},
        {u"RIGHT(\"油罐区\",1)", QStringLiteral("区")}, {u"MID(\"abcdef\",2,3)", QStringLiteral("bcd")},
        {u"MID(\"ab\",5,1)", QString()}, {u"LEN(\"油罐\")", 2.0}, {u"LEN(1.50)", 3.0},
        {u"CONCATENATE(\"罐\",A1,\"号\")", QStringLiteral("罐1号")},
        {u"SUMIF(A1:A4,\">1\",B1:B4)", 50.0}, {u"SUMIF(A1:A4,\"x\",B1:B4)", 40.0}, {u"SUMIF(A1:A3,2)", 2.0},
        {u"SUMIF('数 据'!A2:A3,\"柴*\",'数 据'!B2:B3)", 0.84},
        {u"VLOOKUP(\"汽油\",'数 据'!A2:B3,2,FALSE)", 0.73}, {u"VLOOKUP(\"煤油\",'数 据'!A2:B3,2,FALSE)", ErrorValue::NA},
        {u"VLOOKUP(2.5,A1:B3,2)", 20.0}, {u"VLOOKUP(2,A1:B3,3,FALSE)", ErrorValue::Ref},
        {u"VLOOKUP(2,{1,\"a\";2,\"b\"},2,FALSE)", QStringLiteral("b")},
        {u"TODAY()", 45356.0}, {u"NOW()", 45356.75}, {u"DATE(2024,3,5)", 45356.0}, {u"DATE(2024,14,1)", 45689.0},
        {u"YEAR(45356)", 2024.0}, {u"MONTH(45356.75)", 3.0}, {u"DAY(45356)", 5.0},
    };
    // Checks for each formula that it was really computed as well as its value.
    expectValues(fx, cases);
    text::clock::clearFixed();
}

TEST(Formula, UnknownFunctionsAndBadTextsKeepTheCachedValue)
{
    Fixture fx;
    Worksheet& ws = fx.book.sheet(0);
    // All these formulas go into row 6, below the fixture's data. This one calls a function the
    // evaluator does not know, the next lacks its closing bracket.
    ws.cellAt(5, 0).formula = QStringLiteral("_xlfn.STDEV.S(A1:A3)");
    ws.cellAt(5, 0).value = 1.0;
    ws.cellAt(5, 1).formula = QStringLiteral("SUM(A1:A3");
    ws.cellAt(5, 1).value = QStringLiteral("旧值");
    ws.cellAt(5, 2).formula = QStringLiteral("A6+B1");       // depends on an unsupported cell: uses its cached value
    ws.cellAt(5, 3).formula = QStringLiteral("D6+1");        // refers to itself: keeps what it had
    ws.cellAt(5, 3).value = 5.0;
    // The count is of formulas that could not be computed: A6 and B6. The cell that reads A6 and
    // the one that refers to itself are not among them.
    EXPECT_EQ(formula::recalculate(fx.book), 2);
    EXPECT_EQ(ws.cell(5, 0)->value, Value{1.0});
    EXPECT_TRUE(ws.cell(5, 0)->formulaUnsupported);
    EXPECT_EQ(ws.cell(5, 1)->value, Value{QStringLiteral("旧值")});
    // 1 from the cached value of A6 plus 10 from B1.
    EXPECT_EQ(ws.cell(5, 2)->value, Value{11.0});
    EXPECT_FALSE(ws.cell(5, 2)->formulaUnsupported);
    // D6 held 5 and reads itself: it is worked out once from that value, 5 + 1 = 6, and not again.
    EXPECT_EQ(ws.cell(5, 3)->value, Value{6.0});
    // Listed once, by cell and by what stopped them, for the note shown when printing or saving.
    auto list = formula::unsupportedFormulas(fx.book);
    // Ends the test if the list is short, because its entries are indexed below.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].at, (CellAddress{5, 0}));
    // The function is named without the prefix it has in the stored formula.
    EXPECT_EQ(list[0].what, QStringLiteral("STDEV.S"));
    EXPECT_EQ(list[1].at, (CellAddress{5, 1}));
    QString note = formula::unsupportedFormulasNote(fx.book);
    EXPECT_TRUE(note.contains(QStringLiteral("Sheet1!A6（STDEV.S）"))) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("Sheet1!B6"))) << note.toStdString();
    // With both formulas replaced by ones that can be computed, a new recalculation has to clear
    // the old marks, so the count and the note become empty.
    ws.cellAt(5, 0).formula = QStringLiteral("STDEV(A1:A3)");
    ws.cellAt(5, 1).formula = QStringLiteral("SUM(A1:A3)");
    EXPECT_EQ(formula::recalculate(fx.book), 0);
    EXPECT_TRUE(formula::unsupportedFormulasNote(fx.book).isEmpty());
}

// The functions report templates use, with the values the spreadsheet gives.
TEST(Formula, ComputesTheCommonSpreadsheetFunctions)
{
    Fixture fx;
    // The same moment as in the test of the common subset; it is released at the end, since the
    // clock is shared.
    text::clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(18, 0)));
    // COUNTIF with an empty criterion counts the blank cells A5 to A10. Text ranks above numbers,
    // so in SUMPRODUCT((A:A>1)*B:B) the "x" passes too: 20 + 30 + 40 = 90. MOD takes the sign of
    // its divisor: MOD(-3,2) is 1, MOD(3,-2) is -1. One month after 31 January 2024 is 29
    // February, 45351. Serial 60 is the spreadsheet's 29 February 1900, so 1 March is 61. 0.1+0.2
    // equals 0.3 because comparison uses 15 digits. Huge arguments such as 1E+300 must give an
    // error or a clamped position, not an overflow.
    const Case cases[] = {
        // criteria and sums
        {u"COUNTIF(A1:A4,\">1\")", 2.0}, {u"COUNTIF(A1:A4,\"x\")", 1.0}, {u"COUNTIF(B1:B4,20)", 1.0},
        {u"COUNTIF(A1:A10,\"\")", 6.0}, {u"COUNTIF(A1:A4,\"<>x\")", 3.0}, {u"COUNTIF('数 据'!A1:A3,\"?油\")", 2.0},
        {u"SUMIFS(B1:B4,A1:A4,\">1\",B1:B4,\"<40\")", 50.0}, {u"COUNTIFS(A1:A4,\">=2\",B1:B4,\">10\")", 2.0},
        {u"AVERAGEIF(A1:A3,\">1\",B1:B3)", 25.0}, {u"AVERAGEIF(A1:A3,\">5\")", ErrorValue::Div0},
        {u"SUMPRODUCT(A1:A3,B1:B3)", 140.0}, {u"SUMPRODUCT((A1:A3>1)*B1:B3)", 50.0},
        {u"SUMPRODUCT((A1:A4=\"x\")*(B1:B4))", 40.0}, {u"SUMPRODUCT(A1:A3,B1:B2)", ErrorValue::Value},
        {u"SUMPRODUCT((A:A>1)*B:B)", 90.0}, {u"MATCH(30,B:B,0)", 3.0}, {u"VLOOKUP(3,A:B,2,FALSE)", 30.0},
        {u"PRODUCT(A1:A3,2)", 12.0}, {u"SUMSQ(A1:A3)", 14.0},
        // mathematics and rounding
        {u"MOD(10,3)", 1.0}, {u"MOD(-3,2)", 1.0}, {u"MOD(3,-2)", -1.0}, {u"MOD(1,0)", ErrorValue::Div0},
        {u"QUOTIENT(-7,2)", -3.0}, {u"SQRT(16)", 4.0}, {u"SQRT(-1)", ErrorValue::Num}, {u"POWER(2,10)", 1024.0},
        {u"EXP(0)", 1.0}, {u"LN(1)", 0.0}, {u"LOG(8,2)", 3.0}, {u"LOG10(1000)", 3.0}, {u"LN(0)", ErrorValue::Num},
        {u"SIGN(-2)", -1.0}, {u"TRUNC(-1.29,1)", -1.2}, {u"TRUNC(8.9)", 8.0}, {u"CEILING(2.1,0.5)", 2.5},
        {u"FLOOR(2.9,0.5)", 2.5}, {u"CEILING(0.3,0.1)", 0.3}, {u"CEILING(2,-1)", ErrorValue::Num}, {u"MROUND(10,3)", 9.0},
        {u"EVEN(1.5)", 2.0}, {u"ODD(2)", 3.0}, {u"EVEN(-1)", -2.0}, {u"ROUND(PI(),4)", 3.1416},
        {u"ROUND(DEGREES(ATAN2(1,1)),6)", 45.0}, {u"ROUND(SIN(RADIANS(30)),10)", 0.5},
        // logic
        {u"TRUE()", true}, {u"FALSE()", false}, {u"IF(FALSE(),1,2)", 2.0}, {u"IFERROR(1/0,\"无\")", QStringLiteral("无")},
        {u"IFERROR(A1,0)", 1.0}, {u"IFNA(NA(),1)", 1.0}, {u"IFNA(1/0,1)", ErrorValue::Div0}, {u"ISBLANK(Z99)", true},
        {u"ISNUMBER(A1)", true}, {u"ISTEXT(C1)", true}, {u"ISLOGICAL(D1)", true}, {u"ISERROR(1/0)", true},
        {u"ISERR(NA())", false}, {u"ISNA(NA())", true},
        // lookup and reference
        {u"VLOOKUP(\"汽油\",'数 据'!A2:B3,2,FALSE())", 0.73}, {u"HLOOKUP(10,B1:B4,3,FALSE)", 30.0},
        {u"LOOKUP(2.5,A1:A3,B1:B3)", 20.0}, {u"LOOKUP(0,A1:A3,B1:B3)", ErrorValue::NA},
        {u"INDEX(B1:B4,3)", 30.0}, {u"INDEX(A1:B4,2,2)", 20.0}, {u"SUM(INDEX(A1:B3,0,2))", 60.0},
        {u"INDEX(A1:B4,5,1)", ErrorValue::Ref}, {u"INDEX({1,2;3,4},2,1)", 3.0},
        {u"MATCH(20,B1:B4,0)", 2.0}, {u"MATCH(25,B1:B4)", 2.0}, {u"MATCH(\"柴*\",'数 据'!A2:A3,0)", 1.0},
        {u"MATCH(5,B1:B4,0)", ErrorValue::NA}, {u"INDEX('数 据'!B2:B3,MATCH(\"汽油\",'数 据'!A2:A3,0))", 0.73},
        {u"CHOOSE(2,\"a\",\"b\")", QStringLiteral("b")}, {u"ROW()", 10.0}, {u"COLUMN(C5)", 3.0}, {u"ROWS(A1:B4)", 4.0},
        {u"COLUMNS(A1:B4)", 2.0}, {u"OFFSET(A1,1,1)", 20.0}, {u"SUM(OFFSET(A1,0,1,2,1))", 30.0},
        {u"OFFSET(A1,-1,0)", ErrorValue::Ref}, {u"INDIRECT(\"B2\")", 20.0}, {u"INDIRECT(\"'数 据'!A1\")", 7.0},
        // text
        {u"TRIM(\"  a  b \")", QStringLiteral("a b")}, {u"UPPER(\"abc\")", QStringLiteral("ABC")},
        {u"LOWER(\"ABC\")", QStringLiteral("abc")}, {u"FIND(\"罐\",\"油罐区\")", 2.0}, {u"FIND(\"a\",\"A\")", ErrorValue::Value},
        {u"SEARCH(\"B*\",\"abc\")", 2.0}, {u"SEARCH(\"c\",\"ABC\")", 3.0},
        {u"SUBSTITUTE(\"a-b-c\",\"-\",\"+\")", QStringLiteral("a+b+c")},
        {u"SUBSTITUTE(\"a-b-c\",\"-\",\"+\",2)", QStringLiteral("a-b+c")},
        {u"REPLACE(\"abcdef\",2,3,\"X\")", QStringLiteral("aXef")}, {u"REPT(\"-\",3)", QStringLiteral("---")},
        {u"EXACT(\"a\",\"A\")", false}, {u"VALUE(\"12.5\")", 12.5}, {u"VALUE(\"x\")", ErrorValue::Value},
        {u"VALUE(\"50%\")", 0.5}, {u"VALUE(\" -12.5% \")", -0.125}, {u"\"50%\"*2", 1.0}, {u"VALUE(\"%\")", ErrorValue::Value},
        {u"N(TRUE)", 1.0}, {u"T(1)", QString()},
        // dates and times
        {u"DATE(1900,2,29)", 60.0}, {u"DATE(1900,3,1)", 61.0}, {u"DATE(1900,1,1)", 1.0}, {u"DATE(2007,1,2)", 39084.0},
        {u"YEAR(60)&\"-\"&MONTH(60)&\"-\"&DAY(60)", QStringLiteral("1900-2-29")}, {u"DAY(59)", 28.0},
        {u"TIME(12,30,0)", 0.5208333333333334}, {u"HOUR(0.75)", 18.0}, {u"MINUTE(TIME(12,30,0))", 30.0},
        {u"SECOND(TIME(1,2,3))", 3.0}, {u"WEEKDAY(45356)", 3.0}, {u"WEEKDAY(45356,2)", 2.0}, {u"WEEKDAY(1)", 1.0},
        {u"EDATE(DATE(2024,1,31),1)", 45351.0}, {u"EOMONTH(45356,0)", 45382.0}, {u"DATE(10000,1,1)", ErrorValue::Num},
        // statistics
        {u"MEDIAN(A1:A3,10)", 2.5}, {u"LARGE(B1:B4,2)", 30.0}, {u"SMALL(B1:B4,1)", 10.0}, {u"SMALL(B1:B4,5)", ErrorValue::Num},
        {u"STDEV(A1:A3)", 1.0}, {u"VAR(A1:A3)", 1.0}, {u"STDEVP(1,2,3,4)", 1.118033988749895}, {u"VARP(1,2,3,4)", 1.25},
        {u"RANK(20,B1:B4)", 3.0}, {u"RANK(20,B1:B4,1)", 2.0}, {u"RANK(25,B1:B4)", ErrorValue::NA}, {u"COUNTBLANK(A1:A6)", 2.0},
        // numbers compared as shown, at 15 significant digits; nothing infinite or not a number comes out
        {u"0.1+0.2=0.3", true}, {u"0.1+0.2>0.3", false}, {u"0.1+0.2<>0.3", false}, {u"1E+308*10", ErrorValue::Num},
        {u"2^1024", ErrorValue::Num}, {u"(-8)^(1/3)", ErrorValue::Num}, {u"0^-1", ErrorValue::Div0},
        {u"MATCH(0.3,{0.1,0.30000000000000004},0)", 2.0},
        // counts and positions far out of range
        {u"INDEX(A1:B4,1E+300,1)", ErrorValue::Ref}, {u"CHOOSE(1E+300,1)", ErrorValue::Value},
        {u"EDATE(1,1E+300)", ErrorValue::Num}, {u"REPLACE(\"ab\",1E+300,1,\"x\")", QStringLiteral("abx")},
        {u"WEEKDAY(1,-1E+300)", ErrorValue::Num}, {u"LARGE(A1:A3,1E+300)", ErrorValue::Num},
    };
    expectValues(fx, cases);
    text::clock::clearFixed();
}

TEST(Formula, DatesOfA1904WorkbookCountFromItsStart)
{
    Fixture fx;
    fx.book.date1904 = true;
    text::clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(18, 0)));
    // The 1900 serial less the distance between the systems: 39084 - 1462.
    EXPECT_EQ(fx.eval(u"DATE(2007,1,2)"), Value{37622.0});
    // Serial 0 is 1 January 1904, packed into one number: 1904 * 10000 + 1 * 100 + 1.
    EXPECT_EQ(fx.eval(u"YEAR(0)*10000+MONTH(0)*100+DAY(0)"), Value{19040101.0});
    EXPECT_EQ(fx.eval(u"TODAY()"), Value{45356.0 - 1462});
    EXPECT_EQ(fx.eval(u"TEXT(37622,\"yyyy-m-d\")"), Value{QStringLiteral("2007-1-2")});
    EXPECT_EQ(fx.eval(u"WEEKDAY(0)"), Value{6.0});   // 1904-1-1, a Friday
    // A date written as text inside a sum is read with the book's own system too.
    EXPECT_EQ(fx.eval(u"\"2007-1-2\"+0"), Value{37622.0});
    text::clock::clearFixed();

    // A file of the 1904 system reads its dates as they were written.
    Workbook book;
    // The date system is given here only as the XML that a file would carry, with the date1904
    // member left alone; after saving and reading, the member must have been set from it.
    book.keptWorkbookXml.append({QByteArrayLiteral("workbookPr"), QByteArrayLiteral("<workbookPr date1904=\"1\"/>")});
    Worksheet& ws = book.sheet(0);
    // Noon of 2 January 2007 in the 1904 system.
    ws.cellAt(0, 0).value = 37622.5;
    ASSERT_TRUE(setNumberFormat(book, ws, {0, 0}, u"yyyy-m-d h:mm").ok());
    ws.cellAt(0, 1).formula = QStringLiteral("YEAR(A1)");
    QByteArray bytes;
    ASSERT_TRUE(workbookBytes(book, bytes).ok());
    Opened back = readWorkbook(bytes);
    ASSERT_TRUE(back);
    // Checked first, since the dates below would otherwise fail for this one reason.
    ASSERT_TRUE(back.book->date1904);
    formula::recalculate(*back.book);
    EXPECT_EQ(shownText(*back.book, back.book->sheet(0), {0, 0}), QStringLiteral("2007-1-2 12:00"));
    EXPECT_EQ(valueAsText(*back.book, back.book->sheet(0), {0, 0}), QStringLiteral("2007-1-2 12:00:00"));
    // Counted from 1900, serial 37622 would lie in 2003, so 2007 proves that the evaluator follows
    // the file's system.
    EXPECT_EQ(back.book->sheet(0).cell(0, 1)->value, Value{2007.0});
}

// Texts where a number is wanted read as typed entries do, in either date
// system: a time alone is the fraction of its day, a date the serial of the
// book's system, amounts and fractions their number.
TEST(Formula, TextsReadAsTypedEntries)
{
    // Each formula has one expected value per date system. They differ only for dates: 28 February
    // 1900 is 59 in one and lies before the start of the other. "24:00" is a whole day, but
    // "24:60" has too many minutes. A minus sign inside brackets is allowed for "(-5)" and refused
    // for "(-$5)". Not all that can be typed is a number: "TRUE" and a text with a leading
    // apostrophe give #VALUE!.
    struct Case { const char16_t* formula; Value in1900; Value in1904; } cases[] = {
        {u"VALUE(\"12:30\")", 0.5208333333333334, 0.5208333333333334},
        {u"VALUE(\"0:00\")", 0.0, 0.0},
        {u"VALUE(\"12:30:15\")+0", 0.5210069444444444, 0.5210069444444444},
        {u"HOUR(\"12:30\")", 12.0, 12.0},
        {u"TEXT(\"12:30\",\"h:mm\")", QStringLiteral("12:30"), QStringLiteral("12:30")},
        {u"VALUE(\"2007-1-2 12:00\")", 39084.5, 37622.5},
        {u"VALUE(\"1900-2-28\")", 59.0, ErrorValue::Value},
        {u"VALUE(\"1899-12-31\")", ErrorValue::Value, ErrorValue::Value},
        {u"VALUE(\"1 1/2\")", 1.5, 1.5},
        {u"VALUE(\"$1,234.50\")", 1234.5, 1234.5},
        {u"VALUE(\"¥1,234.50\")", 1234.5, 1234.5},
        {u"VALUE(\"-$5\")", -5.0, -5.0},
        {u"VALUE(\"($5)\")", -5.0, -5.0},
        {u"VALUE(\"24:00\")", 1.0, 1.0},
        {u"VALUE(\"25:30\")", 1.0625, 1.0625},
        {u"VALUE(\"(-$5)\")", ErrorValue::Value, ErrorValue::Value},
        {u"VALUE(\"(5)\")", -5.0, -5.0},
        {u"VALUE(\"(-5)\")", -5.0, -5.0},
        {u"VALUE(\"-1:00\")", -1.0 / 24, -1.0 / 24},
        {u"VALUE(\"10:30:00.5\")", (10.5 * 3600 + 0.5) / 86400, (10.5 * 3600 + 0.5) / 86400},
        {u"\"-0:30\"*48", -1.0, -1.0},
        {u"VALUE(\"-1:60\")", ErrorValue::Value, ErrorValue::Value},
        {u"VALUE(\"24:60\")", ErrorValue::Value, ErrorValue::Value},
        {u"\"￥12\"*2", 24.0, 24.0},
        {u"VALUE(\"50%\")", 0.5, 0.5},
        {u"VALUE(\"'5\")", ErrorValue::Value, ErrorValue::Value},
        {u"VALUE(\"TRUE\")", ErrorValue::Value, ErrorValue::Value},
        {u"VALUE(\"$\")", ErrorValue::Value, ErrorValue::Value},
    };
    for (bool in1904 : {false, true}) {
        // A fresh book for each system, with the flag set before the first formula is evaluated.
        Fixture fx;
        fx.book.date1904 = in1904;
        for (const Case& c : cases) {
            const Value want = in1904 ? c.in1904 : c.in1900;
            const Value got = fx.eval(c.formula);
            // The tolerance matters for fractions of a day. For serials near 39084 it is smaller
            // than the gap between neighbouring doubles, so those must match exactly.
            if (isNumber(want) && isNumber(got))
                EXPECT_NEAR(std::get<double>(got), std::get<double>(want), 1e-12) << QString::fromUtf16(c.formula).toStdString();
            else
                EXPECT_EQ(got, want) << QString::fromUtf16(c.formula).toStdString() << (in1904 ? " (1904)" : "");
        }
    }
}

// Chains of dependent cells are calculated without recursion, however long.
TEST(Formula, ChainsOfAnyLengthAreCalculated)
{
    Workbook book;
    Worksheet& ws = book.sheet(0);
    const int n = 3000;
    // A running balance: B2 the opening, each row the one above plus its entry; the total above them all.
    ws.cellAt(1, 1).value = 100.0;
    // For r = 2 the cell is B3 and its formula B2+C3: the text counts rows from 1, the index from
    // 0.
    for (int r = 2; r < n; ++r) {
        ws.cellAt(r, 2).value = 1.0;
        ws.cellAt(r, 1).formula = QStringLiteral("B%1+C%2").arg(r).arg(r + 1);
    }
    // B1 depends on the last row, B3000, so the first cell of the column can be finished only
    // after all the others.
    ws.cellAt(0, 1).formula = QStringLiteral("B%1").arg(n);
    // And a chain running upwards, 20,000 long.
    const int m = 20000;
    ws.cellAt(m - 1, 4).value = 1.0;
    // Each cell reads the one below it, so in reading order every cell comes before what it needs.
    // A single pass from the top would use values not yet computed, and recursion would go 20,000
    // calls deep.
    for (int r = 0; r < m - 1; ++r)
        ws.cellAt(r, 4).formula = QStringLiteral("E%1+1").arg(r + 2);
    EXPECT_EQ(formula::recalculate(book), 0);
    // The opening 100 plus one entry of 1 in each of the rows 3 to 3000: 100 + 2998 = 3098.
    EXPECT_EQ(ws.cell(0, 1)->value, Value{100.0 + n - 2});
    EXPECT_EQ(ws.cell(n - 1, 1)->value, Value{100.0 + n - 2});
    // E20000 holds 1 and each of the 19,999 cells above adds 1.
    EXPECT_EQ(ws.cell(0, 4)->value, Value{double(m)});
    // A formula typed above the chain has its value at once.
    enterText(book, ws, {0, 5}, QStringLiteral("=E1*2"));
    // No recalculation is called here: enterText computes the formula it writes, 2 * 20,000.
    EXPECT_EQ(ws.cell(0, 5)->value, Value{2.0 * m});
    // A circle keeps the values it had and ends.
    ws.cellAt(0, 6).formula = QStringLiteral("G2+1");
    ws.cellAt(1, 6).formula = QStringLiteral("G1+1");
    ws.cellAt(0, 6).value = 5.0;
    formula::recalculate(book);
    EXPECT_TRUE(isNumber(ws.cell(0, 6)->value));
}

// A formula nested beyond what the layer walks gives #VALUE!; the view, save and print go on.
TEST(Formula, NestingBeyondTheBoundGivesAnErrorValue)
{
    const int deep = 8000;
    // Five shapes that each grow by one step per repetition: brackets, minus signs, nested calls,
    // a plain sum without brackets and nested conditions. The bound has to catch all of them.
    const QString deepFormulas[] = {
        QString(deep, u'(') + u'1' + QString(deep, u')'),
        QString(deep, u'-') + u'1',
        QStringLiteral("SUM(").repeated(deep) + u'1' + QString(deep, u')'),
        QStringLiteral("1") + QStringLiteral("+1").repeated(deep),
        QStringLiteral("IF(TRUE,").repeated(deep) + u'1' + QString(deep, u')'),
    };
    Workbook book;
    Worksheet& ws = book.sheet(0);
    for (int i = 0; i < 5; ++i) {
        bool unsupported = true;
        EXPECT_EQ(formula::evaluate(book, 0, {0, 0}, deepFormulas[i], &unsupported), Value{ErrorValue::Value}) << i;
        // Too deep counts as computed, with an error as its result, and not as unsupported; that
        // is why recalculation stores #VALUE! instead of keeping an older value.
        EXPECT_FALSE(unsupported) << i;
        ws.cellAt(i, 0).formula = deepFormulas[i];
    }
    // Fifty levels are well within the bound, and so is a sum of 4,000 terms, as long as a formula can be.
    ws.cellAt(0, 1).formula = QString(50, u'(') + QStringLiteral("SUM(").repeated(50) + u'2' + QString(100, u')');
    ws.cellAt(1, 1).formula = QStringLiteral("1") + QStringLiteral("+1").repeated(4000);
    // A1 and A2 hold two of the formulas that are too deep, so their #VALUE! passes through the
    // 300 additions into this result.
    ws.cellAt(2, 1).formula = QStringLiteral("SUMPRODUCT(") + QStringLiteral("1+").repeated(300) + QStringLiteral("A1:A2)");
    // None of the formulas is reported as unsupported, the too deep ones included.
    EXPECT_EQ(formula::recalculate(book), 0);
    EXPECT_EQ(ws.cell(4, 0)->value, Value{ErrorValue::Value});
    EXPECT_EQ(ws.cell(0, 1)->value, Value{2.0});
    EXPECT_EQ(ws.cell(1, 1)->value, Value{4001.0});
    EXPECT_EQ(ws.cell(2, 1)->value, Value{ErrorValue::Value});
    QByteArray bytes;
    EXPECT_TRUE(workbookBytes(book, bytes).ok());
    // The application object keeps a reference to argc and uses argv for as long as it lives, so
    // these are declared before it and outlast it.
    int argc = 1;
    char arg0[] = "formula_test";
    char* argv[] = {arg0, nullptr};
    QGuiApplication app(argc, argv);   // the page painter measures with the application's fonts
    // The page is still drawn with the error cells and the very long formulas on it.
    EXPECT_FALSE(renderPageImage(book, 0, 0, 30).isNull());
}

// Results that are not numbers are saved as the error they are.
TEST(Formula, InfinitiesAndNaNsBecomeNumErrors)
{
    Workbook book;
    Worksheet& ws = book.sheet(0);
    // The product is larger than the largest double, about 1.8E+308, and would be infinite. The
    // other formulas come to an error by a negative root, by summing the two errors above and by
    // an exponential that overflows.
    ws.cellAt(0, 0).formula = QStringLiteral("1E+308*10");
    ws.cellAt(1, 0).formula = QStringLiteral("SQRT(-1)");
    ws.cellAt(2, 0).formula = QStringLiteral("SUM(A1:A2)");
    ws.cellAt(3, 0).formula = QStringLiteral("EXP(1000)");
    // After this each cell must hold #NUM! itself, not an infinity that is merely shown as one.
    formula::recalculate(book);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(ws.cell(r, 0)->value, Value{ErrorValue::Num}) << r;
    QByteArray bytes;
    ASSERT_TRUE(workbookBytes(book, bytes).ok());
    Opened back = readWorkbook(bytes);
    ASSERT_TRUE(back);
    // The error comes back from the file as an error value of the same kind, not as a number or a
    // text.
    EXPECT_EQ(back.book->sheet(0).cell(3, 0)->value, Value{ErrorValue::Num});
}

TEST(Formula, RecalculationFollowsDependenciesAcrossSheets)
{
    Fixture fx;
    Worksheet& ws = fx.book.sheet(0);
    Worksheet& data = fx.book.sheet(1);
    // Written in the opposite order of their dependencies.
    ws.cellAt(0, 5).formula = QStringLiteral("F2*2");
    ws.cellAt(1, 5).formula = QStringLiteral("F3+'数 据'!C1");
    ws.cellAt(2, 5).formula = QStringLiteral("SUM(B1:B4)");
    data.cellAt(0, 2).formula = QStringLiteral("A1*10");
    enterText(fx.book, ws, {3, 5}, QStringLiteral("=F1/4"));
    EXPECT_EQ(formula::recalculate(fx.book), 0);
    // F3 is 100 and C1 on the second sheet 7 * 10 = 70; F2 is then 170 and F1 340. F4 takes a
    // quarter of that, 85.
    EXPECT_EQ(ws.cell(0, 5)->value, Value{340.0});
    EXPECT_EQ(ws.cell(3, 5)->value, Value{85.0});
    // Written straight into the cell, so nothing follows until the next recalculation. B1 grows by
    // 100, F2 to 270 and F1 to 540.
    ws.cellAt(0, 1).value = 110.0;
    formula::recalculate(fx.book);
    EXPECT_EQ(ws.cell(0, 5)->value, Value{540.0});
}

TEST(Formula, TextsAreRewrittenReferenceByReference)
{
    // A shift moves references as copying a formula does, by the given rows and columns.
    struct Case { const char16_t* in; int rows; int cols; const char16_t* out; };
    // Moved 2 down and 1 right, A1 becomes B3; a part with a dollar sign stays, so B$2 becomes C$2
    // and $C3 becomes $C5. Whole columns follow only the columns, whole rows only the rows. Text
    // in quotes is left alone, and so is LOG10 before a bracket, though it looks like a cell. A
    // reference pushed above row 1 becomes #REF!.
    const Case shifts[] = {
        {u"A1*2+$B$1+B$2+$C3", 2, 1, u"B3*2+$B$1+C$2+$C5"},
        {u"SUM(A1:B2)&\"A1\"", 1, 0, u"SUM(A2:B3)&\"A1\""},
        {u"SUM(A:A)+SUM(2:3)", 1, 1, u"SUM(B:B)+SUM(3:4)"},
        {u"Sheet2!A1+'My Sheet'!A1", 0, 1, u"Sheet2!B1+'My Sheet'!B1"},
        {u"A1+1", -1, 0, u"#REF!+1"},
        {u"LOG10(A1)", 1, 0, u"LOG10(A2)"},
    };
    for (const auto& c : shifts)
        EXPECT_EQ(formula::shift(QString::fromUtf16(c.in), c.rows, c.cols), QString::fromUtf16(c.out));
    // Sheet names match without case and as a whole, so Sheet10 is not touched. The new name holds
    // a blank and gets quotes.
    EXPECT_EQ(formula::renameSheet(QStringLiteral("Sheet1!A1+'sheet1'!B2+Sheet10!A1"), QStringLiteral("Sheet1"),
                                   QStringLiteral("报 表")),
              QStringLiteral("'报 表'!A1+'报 表'!B2+Sheet10!A1"));
    // A sheet called A1 must be quoted, or the name would read as a cell.
    EXPECT_EQ(formula::renameSheet(QStringLiteral("A1+B!A1"), QStringLiteral("B"), QStringLiteral("A1")),
              QStringLiteral("A1+'A1'!A1"));
    // An apostrophe is doubled inside a quoted name, and has to be undone before the names are
    // compared. The quotes go when the new name needs none.
    EXPECT_EQ(formula::renameSheet(QStringLiteral("'O''Brien'!A1+SUM('o''brien'!B1:B2)"), QStringLiteral("O'Brien"),
                                   QStringLiteral("Tanks")),
              QStringLiteral("Tanks!A1+SUM(Tanks!B1:B2)"));
    // The other direction: an apostrophe in the new name calls for quotes and is doubled.
    EXPECT_EQ(formula::renameSheet(QStringLiteral("Data!A1"), QStringLiteral("Data"), QStringLiteral("Bob's")),
              QStringLiteral("'Bob''s'!A1"));
}

TEST(Formula, NewerFunctionsAreStoredWithTheirPrefix)
{
    struct Case { const char16_t* in; const char16_t* stored; };
    // The prefix goes before newer functions wherever they are called, also inside other calls and
    // in small letters, and is not added twice. SORT takes a longer one. A name inside a quoted
    // text, or after a sheet name with no bracket, is no call and stays as it is.
    const Case cases[] = {
        {u"IFNA(A1,0)", u"_xlfn.IFNA(A1,0)"},
        {u"ifna(A1,STDEV.S(B1:B3))+SUM(C1)", u"_xlfn.ifna(A1,_xlfn.STDEV.S(B1:B3))+SUM(C1)"},
        {u"_xlfn.IFNA(A1,0)", u"_xlfn.IFNA(A1,0)"},
        {u"IFERROR(CONCAT(\"IFNA(\",A1),\"\")", u"IFERROR(_xlfn.CONCAT(\"IFNA(\",A1),\"\")"},
        {u"SORT(A1:A3)", u"_xlfn._xlws.SORT(A1:A3)"},
        {u"SUM(A1:A3)*IF(A1,1,2)", u"SUM(A1:A3)*IF(A1,1,2)"},
        {u"Sheet2!IFNA", u"Sheet2!IFNA"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formula::withStoredPrefixes(QString::fromUtf16(c.in)), QString::fromUtf16(c.stored));

    // Written so, read back and still computed.
    Workbook book;
    // The cell holds the plain name; the prefix is expected only in the file.
    book.sheet(0).cellAt(0, 1).formula = QStringLiteral("IFNA(NA(),7)");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.xlsx"));
    ASSERT_TRUE(saveWorkbook(book, path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QMap<QString, QByteArray> parts;
    // The file is a zip archive, opened here directly so that the stored formula can be seen
    // before the reader has worked on it.
    ASSERT_TRUE(package::readZip(f.readAll(), parts).ok());
    EXPECT_TRUE(parts.value(QStringLiteral("xl/worksheets/sheet1.xml")).contains("<f>_xlfn.IFNA(NA(),7)</f>"));
    Opened back = openWorkbook(path);
    ASSERT_TRUE(back);
    formula::recalculate(*back.book);
    // NA() gives #N/A, which IFNA replaces by 7, so the prefixed name is still recognised after
    // reading.
    EXPECT_EQ(back.book->sheet(0).cell(0, 1)->value, Value{7.0});
}
