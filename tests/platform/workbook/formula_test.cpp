// The formula evaluator and the rewriting of formula texts.
#include "workbook/cellops.h"
#include "workbook/formula.h"

#include "text/clock.h"

#include "qtprint.h"

#include <gtest/gtest.h>

using namespace workbook;

namespace {

// A small sheet: A1..A4 = 1, 2, 3, "x"; B1..B4 = 10, 20, 30, 40; C1 = "罐", D1 = TRUE.
struct Fixture {
    Workbook book;
    Fixture()
    {
        Worksheet& ws = book.sheet(0);
        for (int r = 0; r < 3; ++r)
            ws.cellAt(r, 0).value = double(r + 1);
        ws.cellAt(3, 0).value = QStringLiteral("x");
        for (int r = 0; r < 4; ++r)
            ws.cellAt(r, 1).value = double(10 * (r + 1));
        ws.cellAt(0, 2).value = QStringLiteral("罐");
        ws.cellAt(0, 3).value = true;
        int other = 0;
        book.addSheet(QStringLiteral("数 据"), &other);
        book.sheet(other).cellAt(0, 0).value = 7.0;
        book.sheet(other).cellAt(1, 0).value = QStringLiteral("柴油");
        book.sheet(other).cellAt(1, 1).value = 0.84;
        book.sheet(other).cellAt(2, 0).value = QStringLiteral("汽油");
        book.sheet(other).cellAt(2, 1).value = 0.73;
    }
    Value eval(const char16_t* f, bool* unsupported = nullptr)
    {
        return formula::evaluate(book, 0, {9, 9}, QString::fromUtf16(f), unsupported);
    }
};

} // namespace

TEST(Formula, EvaluatesTheCommonSubset)
{
    Fixture fx;
    text::clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(18, 0)));
    struct Case { const char16_t* f; Value v; };
    const Case cases[] = {
        {u"1+2*3", 7.0}, {u"-2^2", 4.0}, {u"2^3^2", 64.0}, {u"50%", 0.5}, {u"(1+2)*3", 9.0},
        {u"1/0", ErrorValue::Div0}, {u"\"a\"&1.5&TRUE", QStringLiteral("a1.5TRUE")},
        {u"1<2", true}, {u"\"abc\"=\"ABC\"", true}, {u"\"a\"<1", false}, {u"TRUE>1", true},
        {u"A1+B2", 21.0}, {u"$A$1+A$2", 3.0}, {u"A4+1", ErrorValue::Value}, {u"C1&A1", QStringLiteral("罐1")},
        {u"Z99+1", 1.0}, {u"Z99&\"\"", QString()},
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
    for (const auto& c : cases) {
        bool unsupported = true;
        Value v = fx.eval(c.f, &unsupported);
        const std::string what = QString::fromUtf16(c.f).toStdString();
        EXPECT_FALSE(unsupported) << what;
        if (isNumber(c.v) && isNumber(v))
            EXPECT_NEAR(std::get<double>(v), std::get<double>(c.v), 1e-9) << what;
        else
            EXPECT_EQ(v, c.v) << what << " gave " << valueText(v).toStdString();
    }
    text::clock::clearFixed();
}

TEST(Formula, UnknownFunctionsAndBadTextsKeepTheCachedValue)
{
    Fixture fx;
    Worksheet& ws = fx.book.sheet(0);
    ws.cellAt(5, 0).formula = QStringLiteral("STDEV(A1:A3)");
    ws.cellAt(5, 0).value = 1.0;
    ws.cellAt(5, 1).formula = QStringLiteral("SUM(A1:A3");
    ws.cellAt(5, 1).value = QStringLiteral("旧值");
    ws.cellAt(5, 2).formula = QStringLiteral("A6+B1");       // depends on an unsupported cell: uses its cached value
    ws.cellAt(5, 3).formula = QStringLiteral("D6+1");        // refers to itself: keeps what it had
    ws.cellAt(5, 3).value = 5.0;
    EXPECT_EQ(formula::recalculate(fx.book), 2);
    EXPECT_EQ(ws.cell(5, 0)->value, Value{1.0});
    EXPECT_TRUE(ws.cell(5, 0)->formulaUnsupported);
    EXPECT_EQ(ws.cell(5, 1)->value, Value{QStringLiteral("旧值")});
    EXPECT_EQ(ws.cell(5, 2)->value, Value{11.0});
    EXPECT_FALSE(ws.cell(5, 2)->formulaUnsupported);
    EXPECT_EQ(ws.cell(5, 3)->value, Value{6.0});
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
    EXPECT_EQ(ws.cell(0, 5)->value, Value{340.0});
    EXPECT_EQ(ws.cell(3, 5)->value, Value{85.0});
    ws.cellAt(0, 1).value = 110.0;
    formula::recalculate(fx.book);
    EXPECT_EQ(ws.cell(0, 5)->value, Value{540.0});
}

TEST(Formula, TextsAreRewrittenReferenceByReference)
{
    struct Case { const char16_t* in; int rows; int cols; const char16_t* out; };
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
    EXPECT_EQ(formula::renameSheet(QStringLiteral("Sheet1!A1+'sheet1'!B2+Sheet10!A1"), QStringLiteral("Sheet1"),
                                   QStringLiteral("报 表")),
              QStringLiteral("'报 表'!A1+'报 表'!B2+Sheet10!A1"));
    EXPECT_EQ(formula::renameSheet(QStringLiteral("A1+B!A1"), QStringLiteral("B"), QStringLiteral("A1")),
              QStringLiteral("A1+'A1'!A1"));
}
