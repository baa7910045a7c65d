// The evaluator against VBScript's results: each row is an expression and what
// Eval gives for it, written as TypeName + ":" + CStr text, "Null", or the
// error text "Err" + number + ":" + description.
#include "platform/script/evaluator.h"
#include "platform/text/clock.h"

#include <gtest/gtest.h>

#include <QDateTime>

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using script::Evaluator;
using script::Value;

namespace {

// One row of a table. Both texts are UTF-8 and are decoded in check, so Chinese descriptions can
// be written as they are.
struct Case {
    const char* expression;
    const char* expected;
};

// Turns a result into the notation of the tables. An evaluation error comes out alone, while an
// error in converting a finished value to text follows its type name, so the two stay
// distinguishable.
QString outcome(Evaluator& ev, const QString& expression)
{
    const script::Result<Value> r = ev.eval(expression);
    if (!r)
        return r.error().errText();
    // Null has to be caught before the conversion, because it has no text: evalText answers it
    // with error 94.
    if (r->isNull())
        return QStringLiteral("Null");
    const script::Result<QString> t = script::toText(*r);
    return script::typeName(r->type()) + u':' + (t ? *t : t.error().errText());
}

// The test framework builds a new fixture for each test, so every test starts with an evaluator
// and a cache of its own.
class EvaluatorTest : public ::testing::Test {
protected:
    // Now, Date, Time and date literals without a year all read this clock; fixed at 2008-3-15
    // 10:20:30 they give constant results, such as #1-5# as 2008-1-5. The clock is shared by the
    // whole process, hence the reset in TearDown.
    void SetUp() override { text::clock::setFixed(QDateTime(QDate(2008, 3, 15), QTime(10, 20, 30))); }
    void TearDown() override { text::clock::clearFixed(); }

    void check(std::initializer_list<Case> cases)
    {
        // A failing row does not stop the others, and the expression is printed with it because
        // all rows report the same source line.
        for (const Case& c : cases)
            EXPECT_EQ(outcome(ev, QString::fromUtf8(c.expression)), QString::fromUtf8(c.expected))
                << "expression: " << c.expression;
    }

    Evaluator ev;
};

// A whole-number result that no longer fits moves to a wider type instead of failing: 32767+1
// becomes a Long, 2147483647+1 a Double, and bytes adding up to 300 an Integer. The type of a
// literal is settled before its sign is applied, so -32768 is a negated Long. Hex literals of up
// to four digits are signed 16-bit values, so &HFFFF is -1, while a trailing & makes it the Long
// 65535.
TEST_F(EvaluatorTest, LiteralsAndResultTypes)
{
    // Currency keeps four decimals, and a text lying exactly halfway goes to the even digit:
    // 0.12345 gives 0.1234 and 0.12355 gives 0.1236. Its largest value is 922337203685477.5807, so
    // ten times 92233720368547.758 still fits and ten times 92233720368547.7581 does not. Int
    // rounds downwards, so near the lower end it would need -922337203685478 and overflows, where
    // Fix drops the fraction and stays in range.
    check({
        {"1+2", "Integer:3"},
        {"32767+1", "Long:32768"},
        {"2147483647+1", "Double:2147483648"},
        {"CByte(200)+CByte(50)", "Byte:250"},
        {"CByte(200)+CByte(100)", "Integer:300"},
        {"CInt(-32768)*-1", "Long:32768"},
        {"-32768", "Long:-32768"},
        {"&HFFFF", "Integer:-1"},
        {"&H10000", "Long:65536"},
        {"&H8000", "Integer:-32768"},
        {"&H8000&", "Long:32768"},
        {"&HFFFF&", "Long:65535"},
        {"&O100000&", "Long:32768"},
        {"Val(\"&H8000&\")", "Double:32768"},
        {"CCur(\"922337203685477.5807\")", "Currency:922337203685477.5807"},
        {"CCur(\"0.12345\")", "Currency:0.1234"},
        {"CCur(\"0.12355\")", "Currency:0.1236"},
        {"CCur(\"1234567890.98765\")", "Currency:1234567890.9876"},
        {"CCur(1.00015)", "Currency:1.0002"},
        {"CCur(0.1) * 3", "Currency:0.3"},
        // Currency is exact over its whole range, whatever the way in.
        {"CCur(922337203685477)", "Currency:922337203685477"},
        {"CCur(-922337203685477)", "Currency:-922337203685477"},
        {"CCur(922337203685478)", "Err6:溢出: 'CCur'"},
        {"CCur(123456789012.5)", "Currency:123456789012.5"},
        {"CCur(\"922337203685477.5807\") - CCur(\"0.5807\")", "Currency:922337203685477"},
        {"CCur(\"92233720368547.758\") * 10", "Currency:922337203685477.58"},
        {"CCur(\"92233720368547.7581\") * 10", "Err6:溢出"},
        {"CCur(\"30370004.9976\") * CCur(\"30370004.9976\")", "Currency:922337203554248.976"},
        {"CCur(\"12345678.9012\") * CCur(\"7654321.0987\")", "Currency:94497790491230.5927"},
        {"Abs(CCur(\"-922337203685477.5807\"))", "Currency:922337203685477.5807"},
        {"Fix(CCur(\"-922337203685477.5807\"))", "Currency:-922337203685477"},
        {"Int(CCur(\"-922337203685476.5\"))", "Currency:-922337203685477"},
        {"Int(CCur(\"-922337203685477.5807\"))", "Err6:溢出: 'Int'"},
        {"Round(CCur(\"922337203685477.5807\"), 2)", "Currency:922337203685477.58"},
        {"Round(CCur(\"922337203685476.5\"))", "Currency:922337203685476"},
        {"&O17", "Integer:15"},
        {"1.5*2", "Double:3"},
        {"0.1+0.2", "Double:0.3"},
        {"1/3", "Double:0.333333333333333"},
        {"CSng(1)/CSng(3)", "Single:0.3333333"},
        {"CSng(1.1)*3", "Single:3.3"},
        {"CSng(1.5)+CLng(1)", "Double:2.5"},
        {"CCur(1.23456)", "Currency:1.2346"},
        {"CCur(2.5)*2", "Currency:5"},
        {"1E15", "Double:1E+15"},
        {"1.5E-5", "Double:1.5E-05"},
        {"123456789012345678", "Double:1.23456789012346E+17"},
        {"\"say \"\"hi\"\"\"", "String:say \"hi\""},
        {"True", "Boolean:True"},
        {"1 ' a comment", "Integer:1"},
        {"1 + _\n 2", "Integer:3"},
    });
}

TEST_F(EvaluatorTest, OperatorsAndPrecedence)
{
    check({
        {"2+3*4^2", "Double:50"},
        {"(1+2)*3", "Integer:9"},
        {"-2^2", "Double:-4"},
        {"2^-1", "Double:0.5"},
        {"2^3^2", "Double:64"},
        {"10\\3", "Integer:3"},
        {"-7\\2", "Integer:-3"},
        {"7 Mod -3", "Integer:1"},
        {"-7 Mod 3", "Integer:-1"},
        {"5.5 Mod 2", "Long:0"},
        {"10 \\ 4 * 2", "Integer:1"},
        {"7 Mod 2 * 3", "Integer:1"},
        {"1 + 2 & 3", "String:33"},
        {"Not 1 = 2", "Boolean:True"},
        {"1 = 1 And 2 = 2", "Boolean:True"},
        {"True Or False And False", "Boolean:True"},
        {"1 And 3", "Integer:1"},
        {"5 Xor 3", "Integer:6"},
        {"Not 0", "Integer:-1"},
        {"True Eqv False", "Boolean:False"},
        {"False Imp True", "Boolean:True"},
        {"CByte(1) Or CByte(2)", "Byte:3"},
        {"70000 And 1", "Long:0"},
        {"1 < 2 < 3", "Boolean:True"},
    });
}

// A name without a value is Empty, which acts as 0 beside a number and as "" beside a text. Null
// instead spreads through arithmetic and comparisons; it is looked at before the division, so
// Null/0 is Null and no error. Only & drops it, unless both sides are Null.
TEST_F(EvaluatorTest, NullAndEmpty)
{
    // In logic Null means undecided: Null And False is False because either value would give that,
    // while Null And True stays Null. In functions it depends on the argument: Left passes on a
    // Null text but raises error 94 for a Null length, and CInt refuses it altogether.
    check({
        {"x", "Empty:"},
        {"x+1", "Integer:1"},
        {"x+y", "Integer:0"},
        {"x*5", "Integer:0"},
        {"x & \"a\"", "String:a"},
        {"x + \"a\"", "String:a"},
        {"x = 0", "Boolean:True"},
        {"x = \"\"", "Boolean:True"},
        {"Null+1", "Null"},
        {"Null/0", "Null"},
        {"Null & \"a\"", "String:a"},
        {"Null & Null", "Null"},
        {"Null = Null", "Null"},
        {"Not Null", "Null"},
        {"Null And False", "Boolean:False"},
        {"Null And True", "Null"},
        {"Null Or True", "Boolean:True"},
        {"Null Or False", "Null"},
        {"False Imp Null", "Boolean:True"},
        {"IsNull(Null > 1)", "Boolean:True"},
        {"IsEmpty(x)", "Boolean:True"},
        {"Len(Null)", "Null"},
        {"Left(Null, 1)", "Null"},
        {"CInt(Null)", "Err94:无效使用 Null: 'CInt'"},
        {"Left(\"a\", Null)", "Err94:无效使用 Null: 'Left'"},
    });
}

// + joins only when both sides are texts. With a number on one side the text is read as a Double,
// blanks around it allowed, so "1"+2 is the Double 3; & joins whatever it gets.
TEST_F(EvaluatorTest, TextsAndNumbers)
{
    // A text that looks like a date is still no number for - and gives error 13. For operators the
    // description quotes the offending text, which conversion functions do not do.
    check({
        {"\"a\"+\"b\"", "String:ab"},
        {"\"1\"+\"2\"", "String:12"},
        {"\"1\"+2", "Double:3"},
        {"\" 1.5 \"*2", "Double:3"},
        {"\"2008-1-5\"-1", "Err13:类型不匹配: '[string: \"2008-1-5\"]'"},
        {"\"a\"+1", "Err13:类型不匹配: '[string: \"a\"]'"},
        {"1 & 2", "String:12"},
        {"\"x\" & 1.5", "String:x1.5"},
        {"True & \"\"", "String:True"},
        {"#2008-1-5 10:00# & \"\"", "String:2008-1-5 10:00:00"},
    });
}

// A literal keeps its type and the other side is converted to it; two values
// that are no literals (function results) order every number before every text.
TEST_F(EvaluatorTest, TextAgainstNumberComparison)
{
    // "10" > 9 compares 10 with 9, where a text comparison would say the opposite. CStr(1) >
    // CInt(9) has no literal, so the text ranks above the number whatever their values. In
    // Len("ab") = "2.0" the literal is a text, so 2 becomes "2", which is not "2.0". Texts compare
    // by character code: "a" is 97 and "B" is 66.
    check({
        {"\"10\" > 9", "Boolean:True"},
        {"CStr(1) > 9", "Boolean:False"},
        {"CStr(1) > CInt(9)", "Boolean:True"},
        {"CInt(9) < CStr(1)", "Boolean:True"},
        {"Len(\"ab\") = \"2\"", "Boolean:True"},
        {"Len(\"ab\") = \"2.0\"", "Boolean:False"},
        {"1 = CStr(1)", "Boolean:True"},
        {"\"abc\" = 1", "Err13:类型不匹配: '[string: \"abc\"]'"},
        {"\"a\" < \"b\"", "Boolean:True"},
        {"\"a\" < \"B\"", "Boolean:False"},
        {"1 = 1.0", "Boolean:True"},
        {"#2008-1-5# = \"2008-1-5\"", "Boolean:True"},
        {"True = \"True\"", "Boolean:True"},
    });
}

// Errors raised by a function end with its name, as in 'CInt'; those raised by an operator have no
// such ending. The rows check both forms, so a change to where an error is raised can break them.
TEST_F(EvaluatorTest, ArithmeticErrors)
{
    check({
        {"1/0", "Err11:除数为零"},
        {"0/0", "Err6:溢出"},
        {"1\\0", "Err11:除数为零"},
        {"5 Mod 0", "Err11:除数为零"},
        {"1E308*10", "Err6:溢出"},
        {"CInt(40000)", "Err6:溢出: 'CInt'"},
        {"CByte(-1)", "Err6:溢出: 'CByte'"},
        {"CLng(\"abc\")", "Err13:类型不匹配: 'CLng'"},
        {"2147483647.5 \\ 1", "Err6:溢出"},
        {"(-8)^(1/3)", "Err5:无效的过程调用或参数"},
    });
}

// + and - with a Currency side give Currency, with its rounding of the
// other side and its overflow; * with a Double or a Single gives a Double.
TEST_F(EvaluatorTest, CurrencySumsAndDifferences)
{
    // The other side is brought to four decimals before the sum: 1.23456 becomes 1.2346, so adding
    // 1 gives 2.2346. A product with a Single shows its limited precision, since 1.1 widened to a
    // Double is about 1.10000002384186 and three times that is 3.30000007152557. 1E300 fails
    // because it cannot become a Currency at all.
    check({
        {"CCur(1)+CDbl(0.00005)", "Currency:1.0001"},
        {"CCur(0.00005)", "Currency:0.0001"},
        {"CCur(1)+\"2\"", "Currency:3"},
        {"CCur(1)-CDbl(2)", "Currency:-1"},
        {"CDbl(2)-CCur(0.5)", "Currency:1.5"},
        {"1.23456+CCur(1)", "Currency:2.2346"},
        {"CCur(1)*CDbl(2)", "Double:2"},
        {"CCur(3)*CSng(1.1)", "Double:3.30000007152557"},
        {"CSng(1.1)*CCur(3)", "Double:3.30000007152557"},
        {"CCur(3)+CSng(1.5)", "Currency:4.5"},
        {"CCur(1.5)*CInt(3)", "Currency:4.5"},
        {"CCur(\"922337203685477.5807\")+CDbl(1)", "Err6:溢出"},
        {"CCur(1)+1E300", "Err6:溢出"},
    });
}

// The form of a text is judged before its size: 1E400 is a proper number that is too large and
// gives error 6, while 1E400x is no number and gives error 13.
TEST_F(EvaluatorTest, NumbersBeyondTheDoubleRangeOverflow)
{
    // The largest Double is about 1.7977E+308, so these two rows lie just above and just below it.
    check({
        {"CDbl(\"1.8E+308\")", "Err6:溢出: 'CDbl'"},
        {"CDbl(\"1.7E+308\")", "Double:1.7E+308"},
        {"\"1E400\"+1", "Err6:溢出"},
        {"CDbl(\"1E400x\")", "Err13:类型不匹配: 'CDbl'"},
    });
}

// A date is a count of days from 1899-12-30 with the time as the fraction: 39452 is 2008-1-5, and
// adding 0.25 means 6:00. Adding or subtracting a number keeps the Date type, while the difference
// of two dates is a Double. Past the year 9999 the operator reports overflow but DateAdd reports
// an invalid argument.
TEST_F(EvaluatorTest, Dates)
{
    // DateDiff counts boundaries crossed, so 10:59 to 11:00 is one hour; "ww" counts Sundays, but
    // "w" counts full spans of seven days, so 13 days give 1. DateAdd by months stops at the
    // month's last day. DateSerial carries instead: month 14 is February of the next year, and day
    // 0 is the day before the first. With vbFirstFourDays, Friday 2010-1-1 has only three days of
    // its week in the new year and so falls into week 53.
    check({
        {"#2008-1-5# + 1", "Date:2008-1-6"},
        {"#2008-1-5# + \"1\"", "Date:2008-1-6"},
        {"1 + #2008-1-5#", "Date:2008-1-6"},
        {"#2008-1-5# - #2008-1-1#", "Double:4"},
        {"#2008-1-5 12:00# - #2008-1-5#", "Double:0.5"},
        {"#2008-1-31# + 0.25", "Date:2008-1-31 6:00:00"},
        {"#2008-1-5# - 1.5", "Date:2008-1-3 12:00:00"},
        {"#1-5#", "Date:2008-1-5"},
        {"#9999-12-31# + 1", "Err6:溢出"},
        {"CDate(\"2008-1-5\") + 1", "Date:2008-1-6"},
        {"CDate(39452)", "Date:2008-1-5"},
        {"CDate(\"abc\")", "Err13:类型不匹配: 'CDate'"},
        {"Now", "Date:2008-3-15 10:20:30"},
        {"Date()", "Date:2008-3-15"},
        {"Time", "Date:10:20:30"},
        {"DateAdd(\"m\", 1, #2008-1-31#)", "Date:2008-2-29"},
        {"DateAdd(\"yyyy\", 1, #2008-2-29#)", "Date:2009-2-28"},
        {"DateAdd(\"h\", -1, #2008-1-1#)", "Date:2007-12-31 23:00:00"},
        {"DateAdd(\"ww\", 2, \"2008-1-1 8:00\")", "Date:2008-1-15 8:00:00"},
        {"DateAdd(\"d\", 1, #9999-12-31#)", "Err5:无效的过程调用或参数: 'DateAdd'"},
        {"DateAdd(\"x\", 1, #2008-1-1#)", "Err5:无效的过程调用或参数: 'DateAdd'"},
        {"DateDiff(\"d\", #2008-1-1 23:00#, #2008-1-2 1:00#)", "Long:1"},
        {"DateDiff(\"m\", #2007-12-31#, #2008-1-1#)", "Long:1"},
        {"DateDiff(\"yyyy\", #2008-1-1#, #2007-12-31#)", "Long:-1"},
        {"DateDiff(\"h\", #2008-1-1 10:59#, #2008-1-1 11:00#)", "Long:1"},
        {"DateDiff(\"ww\", #2008-1-5#, #2008-1-6#)", "Long:1"},
        {"DateDiff(\"w\", #2008-1-1#, #2008-1-14#)", "Long:1"},
        {"DateDiff(\"s\", #2008-1-1#, #2008-1-2#)", "Long:86400"},
        {"DatePart(\"q\", #2008-8-1#)", "Integer:3"},
        {"DatePart(\"y\", #2008-3-1#)", "Integer:61"},
        {"DatePart(\"ww\", #2008-1-5#)", "Integer:1"},
        {"DatePart(\"ww\", #2008-1-6#)", "Integer:2"},
        {"DatePart(\"ww\", #2010-1-1#, vbMonday, vbFirstFourDays)", "Integer:53"},
        {"Weekday(#2008-1-6#)", "Integer:1"},
        {"Weekday(#2008-1-6#, vbMonday)", "Integer:7"},
        {"DateSerial(2008, 14, 1)", "Date:2009-2-1"},
        {"DateSerial(8, 1, 0)", "Date:2007-12-31"},
        {"DateSerial(2008, 3, -1)", "Date:2008-2-28"},
        {"TimeSerial(10, 90, 0)", "Date:11:30:00"},
        {"TimeSerial(25, 0, 0)", "Date:1899-12-31 1:00:00"},
        {"Year(\"2008-3-5 10:00\")", "Integer:2008"},
        {"Hour(#2008-1-1 13:45:10#) & Minute(#2008-1-1 13:45:10#) & Second(#2008-1-1 13:45:10#)",
         "String:134510"},
        {"Day(Null)", "Null"},
        {"DateValue(\"2008-1-5 10:00\")", "Date:2008-1-5"},
        {"TimeValue(\"2008-1-5 10:00\")", "Date:10:00:00"},
        {"IsDate(\"2008-2-30\")", "Boolean:False"},
        {"IsDate(\"2008-2-29\")", "Boolean:True"},
    });
}

// Round sends halves to the even neighbour, 2.5 to 2 and 3.5 to 4, and keeps the type of an
// Integer or a Currency. Round(2.675, 2) has to be 2.68 although the nearest Double lies slightly
// below 2.675, so rounding its exact binary value would break this row.
TEST_F(EvaluatorTest, MathAndConversionFunctions)
{
    // Hex shows four digits for an Integer and eight for a Long, hence FFFF for -1 but FFFF7FFF
    // for -32769. Val stops at the first character that does not continue the number, so
    // "1.25-0.40" is 1.25 and nothing is subtracted. Str puts a blank where a minus would stand
    // and omits the zero before the point, unlike CStr.
    check({
        {"Round(2.5)", "Double:2"},
        {"Round(3.5)", "Double:4"},
        {"Round(-2.5)", "Double:-2"},
        {"Round(2.675, 2)", "Double:2.68"},
        {"Round(5)", "Integer:5"},
        {"Round(CCur(2.345), 2)", "Currency:2.34"},
        {"Round(1, -1)", "Err5:无效的过程调用或参数: 'Round'"},
        {"Int(-2.5)", "Double:-3"},
        {"Fix(-2.5)", "Double:-2"},
        {"Int(\"3.7\")", "Double:3"},
        {"Abs(CInt(-32768))", "Long:32768"},
        {"Sgn(-0.5)", "Integer:-1"},
        {"Sqr(16)", "Double:4"},
        {"Sqr(-1)", "Err5:无效的过程调用或参数: 'Sqr'"},
        {"Log(0)", "Err5:无效的过程调用或参数: 'Log'"},
        {"Exp(1000)", "Err6:溢出: 'Exp'"},
        {"Atn(1)*4", "Double:3.14159265358979"},
        {"CBool(\"True\")", "Boolean:True"},
        {"CBool(0)", "Boolean:False"},
        {"CBool(\"x\")", "Err13:类型不匹配: 'CBool'"},
        {"CDbl(\"1,234.5\")", "Double:1234.5"},
        {"CInt(2.5) & CInt(3.5) & CLng(-2.5)", "String:24-2"},
        {"CSng(1.1)", "Single:1.1"},
        {"CStr(1/3)", "String:0.333333333333333"},
        {"Hex(255)", "String:FF"},
        {"Hex(-1)", "String:FFFF"},
        {"Hex(-32769)", "String:FFFF7FFF"},
        {"Oct(8)", "String:10"},
        {"VarType(1.5)", "Integer:5"},
        {"TypeName(CCur(1))", "String:Currency"},
        {"TypeName(Null)", "String:Null"},
        {"IsNumeric(\"1e3\")", "Boolean:True"},
        {"IsNumeric(\"abc\")", "Boolean:False"},
        {"IsNumeric(x)", "Boolean:True"},
        {"Val(\"1.25-0.40\")", "Double:1.25"},
        {"Str(5)", "String: 5"},
        {"Str(-0.5)", "String:-.5"},
        {"Str(CSng(1.1)) & Round(CSng(0.125), 2)", "String: 1.10.12"},
    });
}

// Asc and Chr use the Chinese code page with the code read as a signed 16-bit number: 中 is 54992
// there, and minus 65536 that is -10544. AscW and ChrW use Unicode, where it is 20013.
TEST_F(EvaluatorTest, TextFunctions)
{
    // Positions count from 1, and 0 means not found; a start past the end gives an empty text,
    // while a start of 0 is an error. Replace with a start returns only the part from there on, so
    // the leading "aX" is missing from "b-c". Len of a number counts the characters of its text, 4
    // for 12.5. Error texts repeat the function's name as the formula spells it, as 'left' shows.
    check({
        {"Asc(\"A\")", "Integer:65"},
        {"Asc(\"中\")", "Integer:-10544"},
        {"AscW(\"中\")", "Integer:20013"},
        {"Chr(65) & Chr(-10544) & ChrW(20013)", "String:A中中"},
        {"Asc(\"\")", "Err5:无效的过程调用或参数: 'Asc'"},
        {"InStr(\"abcabc\", \"c\")", "Long:3"},
        {"InStr(4, \"abcabc\", \"c\")", "Long:6"},
        {"InStr(1, \"ABC\", \"b\", 1)", "Long:2"},
        {"InStr(\"abc\", \"\")", "Long:1"},
        {"InStr(\"\", \"a\")", "Long:0"},
        {"InStr(Null, \"a\")", "Null"},
        {"InStr(0, \"a\", \"a\")", "Err5:无效的过程调用或参数: 'InStr'"},
        {"InStrRev(\"abcabc\", \"c\")", "Long:6"},
        {"InStrRev(\"abcabc\", \"c\", 5)", "Long:3"},
        {"Left(\"abcdef\", 2) & Right(\"abcdef\", 2) & Mid(\"abcdef\", 2, 3)", "String:abefbcd"},
        {"Mid(\"abc\", 5)", "String:"},
        {"Mid(\"abc\", 0)", "Err5:无效的过程调用或参数: 'Mid'"},
        {"left(\"abc\", -1)", "Err5:无效的过程调用或参数: 'left'"},
        {"Len(\"中文\")", "Long:2"},
        {"Len(12.5)", "Long:4"},
        {"\"[\" & Trim(\"  a b  \") & LTrim(\" c \") & RTrim(\" d \") & \"]\"", "String:[a bc  d]"},
        {"Replace(\"aXbXc\", \"X\", \"-\")", "String:a-b-c"},
        {"Replace(\"aXbXc\", \"x\", \"-\", 1, -1, 1)", "String:a-b-c"},
        {"Replace(\"aXbXc\", \"X\", \"-\", 3)", "String:b-c"},
        {"Replace(\"aXbXc\", \"X\", \"-\", 1, 1)", "String:a-bXc"},
        {"Space(3) & \"|\"", "String:   |"},
        {"String(3, \"ab\") & String(2, 65)", "String:aaaAA"},
        {"StrComp(\"a\", \"B\")", "Integer:1"},
        {"StrComp(\"a\", \"B\", 1)", "Integer:-1"},
        {"StrReverse(\"abc\") & UCase(\"abc\") & LCase(\"ABC\")", "String:cbaABCabc"},
        // Character by character: ß has no upper case of its own and stays.
        {"UCase(\"straße éa\") & LCase(\"ÉA\")", "String:STRAßE ÉAéa"},
    });
}

// The Chinese locale's defaults: two decimals, grouping, the long date 2008年1月5日.
TEST_F(EvaluatorTest, FormattingFunctions)
{
    // These functions round halves away from zero, unlike Round: -0.125 becomes -0.13 and 0.5
    // becomes 1. The optional flags are, in order, the zero before the point, parentheses for
    // negative values and grouping; a gap between commas or after the last one means the default.
    // A required argument left out is a syntax error. WeekdayName counts from the first day of the
    // week, so 1 is Sunday by default and Monday with vbMonday.
    check({
        {"FormatNumber(1234.5)", "String:1,234.50"},
        {"FormatNumber(-0.125, 2)", "String:-0.13"},
        {"FormatNumber(0.5, 0)", "String:1"},
        {"FormatNumber(0.5, 1, 0)", "String:.5"},
        {"FormatNumber(-1234.5, 1, -1, -1, 0)", "String:(1234.5)"},
        // Optional arguments left out take their defaults, as VBScript passes them.
        {"FormatNumber(-1234.5,2,,-1)", "String:(1,234.50)"},
        {"FormatNumber(1234567,0,,,0)", "String:1234567"},
        {"FormatNumber(0.5,,0)", "String:.50"},
        {"FormatNumber(1234.5,1,)", "String:1,234.5"},
        {"FormatPercent(-0.5,0,,-1)", "String:(50%)"},
        {"Round(2.5,)", "Double:2"},
        {"Mid(\"abcdef\",2,)", "String:bcdef"},
        {"Replace(\"a-b-c\",\"-\",\"+\",,1)", "String:a+b-c"},
        {"DatePart(\"ww\",#2008-1-6#,,1)", "Integer:2"},
        {"FormatNumber(,2)", "Err1002:语法错误"},
        {"FormatNumber(\"abc\")", "Err13:类型不匹配: 'FormatNumber'"},
        {"FormatPercent(0.256)", "String:25.60%"},
        {"FormatPercent(-0.5, 0, -1, -1)", "String:(50%)"},
        {"FormatDateTime(#2008-1-5 10:20:30#)", "String:2008-1-5 10:20:30"},
        {"FormatDateTime(#2008-1-5 10:20:30#, vbLongDate)", "String:2008年1月5日"},
        {"FormatDateTime(#2008-1-5 10:20:30#, vbShortDate)", "String:2008-1-5"},
        {"FormatDateTime(#2008-1-5 10:20:30#, vbLongTime)", "String:10:20:30"},
        {"FormatDateTime(#2008-1-5 10:20:30#, vbShortTime)", "String:10:20"},
        {"FormatDateTime(#2008-1-5#, 5)", "Err5:无效的过程调用或参数: 'FormatDateTime'"},
        {"MonthName(1) & MonthName(12, True)", "String:一月十二月"},
        {"MonthName(13)", "Err5:无效的过程调用或参数: 'MonthName'"},
        {"WeekdayName(1)", "String:星期日"},
        {"WeekdayName(1, True, vbMonday)", "String:周一"},
    });
}

// An unknown name alone is Empty, but calling it is a type mismatch. Its arguments are evaluated
// first, so val2(1/0) reports the division and not the name. A known function without parentheses
// is a call with no arguments, so Len alone gives error 450.
TEST_F(EvaluatorTest, NamesAndSyntax)
{
    // An empty text and a mere comment are syntax errors, not Empty. A full-width blank counts as
    // an invalid character and does not separate, which matters for formulas typed with a Chinese
    // input method.
    check({
        {"foo", "Empty:"},
        {"[any name] + 1", "Integer:1"},
        {"foo(1)", "Err13:类型不匹配: 'foo'"},
        {"val2(1/0)", "Err11:除数为零"},
        {"Left(\"a\")", "Err450:错误的参数号或无效的属性赋值: 'Left'"},
        {"Len", "Err450:错误的参数号或无效的属性赋值: 'Len'"},
        {"vbCrLf = Chr(13) & Chr(10)", "Boolean:True"},
        {"a.b", "Err424:缺少对象: 'a'"},
        {"1 +", "Err1002:语法错误"},
        {"", "Err1002:语法错误"},
        {"'only a comment", "Err1002:语法错误"},
        {"(1", "Err1006:缺少 ')'"},
        {"Mid(\"abc\", 1", "Err1006:缺少 ')'"},
        {"Mid(\"abc\",, 1)", "Err1002:语法错误"},
        {"1 + 中", "Err1032:无效字符"},
        {"1 +　2", "Err1032:无效字符"},
        {"Dim x", "Err1002:语法错误"},
        {"1 $ 2", "Err1032:无效字符"},
    });
    // Numbers without a description of their own in the text layer.
    EXPECT_EQ(ev.eval(QStringLiteral("1 2")).number(), 1025);
    // Only the number is compared here; an unterminated text literal has a code different from the
    // general syntax error 1002.
    EXPECT_EQ(ev.eval(QStringLiteral("\"abc")).number(), 1033);
}

// Formulas come from documents other users send: nothing in them may reach
// objects, files or processes, or allocate without bound.
TEST_F(EvaluatorTest, UnsafeNamesAreErrorsAndNeverRun)
{
    // The names are recognised and answered with an error of their own, so they do not fall
    // through to the treatment of unknown names. The size limit applies to results as well as to
    // arguments: two texts of 600000 characters pass one by one and fail when joined, and Replace
    // turns 1000 characters into 2000000 from two short texts.
    check({
        {"CreateObject(\"WScript.Shell\").Run(\"calc\")",
         "Err429:ActiveX 部件不能创建对象: 'CreateObject'"},
        {"GetObject(\"winmgmts:\")", "Err429:ActiveX 部件不能创建对象: 'GetObject'"},
        {"Eval(\"1+1\")", "Err70:没有权限: 'Eval'"},
        {"Execute(\"x = 1\")", "Err70:没有权限: 'Execute'"},
        {"ExecuteGlobal(\"x = 1\")", "Err70:没有权限: 'ExecuteGlobal'"},
        {"MsgBox(\"hi\")", "Err70:没有权限: 'MsgBox'"},
        {"WScript.Quit", "Err424:缺少对象: 'WScript'"},
        {"New Foo", "Err1002:语法错误"},
        {"String(2000000, \"a\")", "Err14:字符串空间溢出: 'String'"},
        {"Space(2000000)", "Err14:字符串空间溢出: 'Space'"},
        {"String(600000, \"a\") & String(600000, \"b\")", "Err14:字符串空间溢出"},
        {"Replace(String(1000, \"a\"), \"a\", String(2000, \"b\"))", "Err14:字符串空间溢出: 'Replace'"},
    });
    // Nesting this deep has to end in error 28, the script's own stack error, before the recursion
    // can exhaust the real stack.
    const QString deepParens = QString(500, u'(') + u'1' + QString(500, u')');
    EXPECT_EQ(ev.eval(deepParens).number(), 28);
    // Prefix signs nest just as parentheses do, one level each, so they need the same limit.
    EXPECT_EQ(ev.eval(QString(500, u'-') + u'1').number(), 28);
    // A long sum contains no parentheses but still becomes a deep chain of operations, each
    // holding the previous one as its left side.
    QString longChain = QStringLiteral("1");
    for (int i = 0; i < 3000; ++i)
        longChain += QStringLiteral("+1");
    EXPECT_EQ(ev.eval(longChain).number(), 28);
    // The limit must leave room for ordinary formulas: 150 levels still evaluate. A failure would
    // yield the empty fallback and so not match "1".
    QString shallowEnough = QString(150, u'(') + u'1' + QString(150, u')');
    EXPECT_EQ(ev.evalText(shallowEnough).valueOr({}), QStringLiteral("1"));
}

TEST_F(EvaluatorTest, ResultsAsTextAndAsCondition)
{
    EXPECT_EQ(ev.evalText(QStringLiteral("1/3")).valueOr({}), QStringLiteral("0.333333333333333"));
    EXPECT_EQ(ev.evalText(QStringLiteral("2 > 1")).valueOr({}), QStringLiteral("True"));
    // Empty converts to an empty text successfully. The fallback "?" tells that apart from a
    // failure, which {} would hide.
    EXPECT_EQ(ev.evalText(QStringLiteral("x")).valueOr(QStringLiteral("?")), QString());
    const auto null = ev.evalText(QStringLiteral("Null"));
    ASSERT_FALSE(null.ok());
    EXPECT_EQ(null.error().errText(), QStringLiteral("Err94:无效使用 Null"));

    // Holds truth values and error numbers in one column; this works because no row expects an
    // error numbered 0 or 1.
    struct Condition {
        const char* expression;
        int expected;   // 1 true, 0 false, otherwise the error number
    };
    // Any number other than zero is true, and texts are converted first, so "0" is false and "abc"
    // fails with 13. Null and Empty count as false without an error.
    const Condition conditions[] = {
        {"1", 1}, {"-0.5", 1}, {"0", 0}, {"2 > 1", 1}, {"Null", 0}, {"x", 0}, {"Null = 1", 0},
        {"\"True\"", 1}, {"\"0\"", 0}, {"\"abc\"", 13}, {"1/0", 11},
    };
    for (const Condition& c : conditions) {
        const auto r = ev.isTrue(QString::fromUtf8(c.expression));
        EXPECT_EQ(r ? int(*r) : r.number(), c.expected) << c.expression;
    }
}

TEST_F(EvaluatorTest, CacheKeepsCompiledTextsButEvaluatesAfresh)
{
    // Room for only two entries, so the loop below, with its four different texts, keeps running
    // past the capacity.
    ev.setCacheCapacity(2);
    const QString now = QStringLiteral("Now");
    EXPECT_EQ(outcome(ev, now), QStringLiteral("Date:2008-3-15 10:20:30"));
    // The same text has to follow the clock: a cached program that stored the value of Now would
    // repeat the 2008 result.
    text::clock::setFixed(QDateTime(QDate(2009, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(outcome(ev, now), QStringLiteral("Date:2009-1-2 3:04:05"));
    // A date literal without a year takes the clock's year, by now 2009.
    EXPECT_EQ(outcome(ev, QStringLiteral("#1-5#")), QStringLiteral("Date:2009-1-5"));
    text::clock::setFixed(QDateTime(QDate(2010, 6, 7), QTime(8, 9, 10)));
    EXPECT_EQ(outcome(ev, now), QStringLiteral("Date:2010-6-7 8:09:10"));
    // More texts than the cache holds, and a text that does not compile, three
    // times each: met once, kept at the second coming, run from the cache.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(outcome(ev, QStringLiteral("1+1")), QStringLiteral("Integer:2"));
        EXPECT_EQ(outcome(ev, QStringLiteral("\"a\" & 1")), QStringLiteral("String:a1"));
        EXPECT_EQ(outcome(ev, QStringLiteral("1 +")), QStringLiteral("Err1002:语法错误"));
        EXPECT_EQ(outcome(ev, QStringLiteral("foo(2)")), QStringLiteral("Err13:类型不匹配: 'foo'"));
    }
    // With no room at all, values and syntax errors must come out just as they do with a cache.
    ev.setCacheCapacity(0);
    EXPECT_EQ(outcome(ev, QStringLiteral("Left(\"abc\", 2)")), QStringLiteral("String:ab"));
    EXPECT_EQ(outcome(ev, QStringLiteral("1 +")), QStringLiteral("Err1002:语法错误"));
}

TEST_F(EvaluatorTest, CompiledProgramRunsRepeatedly)
{
    // compile is static and needs no evaluator; the program it returns is handed to one later.
    const auto compiled = Evaluator::compile(QStringLiteral("Mid(\"abcdef\", 2, 3) & (1 + 2)"));
    ASSERT_TRUE(compiled.ok());
    for (int i = 0; i < 3; ++i) {
        // The first * opens the result and the second follows the pointer it holds, so compiled
        // must have been checked before. Repeated runs have to leave the program unchanged: each
        // one joins "bcd" with 3.
        const auto r = ev.run(**compiled);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r->asString(), QStringLiteral("bcd3"));
    }
    // After a lone parenthesis an expression is missing, so this is 1002; the missing closing one
    // is reported as 1006 only once something stands inside, as in "(1".
    EXPECT_EQ(Evaluator::compile(QStringLiteral("(")).number(), 1002);
}

} // namespace
