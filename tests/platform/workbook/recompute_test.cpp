// LibreOffice, made to recalculate on load, recomputes every formula of a
// workbook this layer computed and saved, and arrives at the values the layer
// wrote. One cached value is falsified on purpose to show that it did recompute.
#include "libreoffice.h"

#include "platform/workbook/cellops.h"
#include "platform/workbook/formula.h"
#include "platform/workbook/package.h"
#include "platform/workbook/xlsx.h"

#include "qtprint.h"

#include <QFile>
#include <gtest/gtest.h>
#include <cmath>

using namespace workbook;

namespace {

// Formulas over the data sheet, one a row of the sheet "报表": the text in column A, the formula in B.
const char16_t* const kFormulas[] = {
    u"SUM(数据!A1:A6)", u"PRODUCT(数据!A1:A3)", u"SUMSQ(数据!A1:A3)", u"AVERAGE(数据!A1:A6)",
    u"MIN(数据!C1:C6)", u"MAX(数据!C1:C6)", u"COUNT(数据!A1:C6)", u"COUNTA(数据!A1:C8)", u"COUNTBLANK(数据!A1:A8)",
    u"COUNTIF(数据!B1:B6,\"柴油\")", u"COUNTIF(数据!A1:A6,\">2\")", u"COUNTIF(数据!B1:B6,\"?油\")",
    u"COUNTIF(数据!C1:C6,\"<=0.8\")", u"COUNTIFS(数据!B1:B6,\"柴油\",数据!A1:A6,\">1\")",
    u"SUMIF(数据!B1:B6,\"汽油\",数据!C1:C6)", u"SUMIF(数据!A1:A6,\">=3\")", u"SUMIFS(数据!C1:C6,数据!B1:B6,\"柴油\",数据!A1:A6,\"<5\")",
    u"AVERAGEIF(数据!B1:B6,\"汽油\",数据!A1:A6)", u"SUMPRODUCT(数据!A1:A6,数据!C1:C6)",
    u"SUMPRODUCT((数据!B1:B6=\"柴油\")*数据!A1:A6*数据!C1:C6)", u"SUMPRODUCT((数据!A1:A6>2)*1)",
    u"MOD(17,5)", u"MOD(-17,5)", u"MOD(17.5,-4)", u"QUOTIENT(17,5)", u"SQRT(数据!A4)", u"SQRT(-4)", u"POWER(2,0.5)",
    u"EXP(1)", u"LN(10)", u"LOG(100)", u"LOG(8,2)", u"LOG10(0.001)", u"PI()*2", u"SIGN(-0.5)", u"ABS(-3.25)",
    u"INT(-2.5)", u"TRUNC(-2.567,2)", u"ROUND(2.675,2)", u"ROUND(-1234.5,-1)", u"ROUNDUP(3.14159,3)",
    u"ROUNDDOWN(-3.14159,2)", u"CEILING(4.42,0.05)", u"FLOOR(4.42,0.05)", u"MROUND(17,5)", u"EVEN(3.2)", u"ODD(-3.2)",
    u"SIN(PI()/6)", u"COS(0)", u"TAN(1)", u"ASIN(0.5)", u"ACOS(-1)", u"ATAN(1)", u"ATAN2(1,2)", u"RADIANS(180)",
    u"DEGREES(PI())", u"0.1+0.2=0.3", u"1/3*3=1", u"2^10", u"-2^2", u"5%*40", u"1/0", u"SQRT(-1)+1",
    u"IF(数据!A1>0,\"正\",\"负\")", u"IF(数据!A1>5,1)", u"AND(数据!A1>0,数据!A2>1)", u"OR(FALSE(),数据!A3=3)",
    u"NOT(TRUE())", u"TRUE()", u"FALSE()", u"IFERROR(1/0,\"除零\")", u"IFERROR(数据!A2*2,0)", u"_xlfn.IFNA(NA(),\"无\")", u"IFNA(NA(),\"无\")", u"VALUE(\"50%\")",
    u"ISERROR(数据!B1*1)", u"ISERR(NA())", u"ISNA(NA())", u"ISBLANK(数据!A8)", u"ISNUMBER(数据!A1)",
    u"ISTEXT(数据!B1)", u"ISLOGICAL(TRUE())",
    u"VLOOKUP(\"汽油\",数据!B1:C6,2,FALSE())", u"VLOOKUP(4.5,数据!A1:C6,3)", u"VLOOKUP(\"煤油\",数据!B1:C6,2,FALSE)",
    u"HLOOKUP(\"乙\",数据!E1:G2,2,FALSE)", u"LOOKUP(3.5,数据!A1:A6,数据!B1:B6)", u"INDEX(数据!A1:C6,4,3)",
    u"INDEX(数据!C1:C6,MATCH(\"汽油\",数据!B1:B6,0))", u"SUM(INDEX(数据!A1:C6,0,1))", u"MATCH(4,数据!A1:A6,0)",
    u"MATCH(3.5,数据!A1:A6)", u"MATCH(\"汽*\",数据!B1:B6,0)", u"CHOOSE(2,\"甲\",\"乙\",\"丙\")", u"ROW()", u"COLUMN()",
    u"ROW(数据!C5)", u"ROWS(数据!A1:C6)", u"COLUMNS(数据!A1:C6)", u"SUM(OFFSET(数据!A1,1,0,3,1))",
    u"INDIRECT(\"数据!A\"&3)*2",
    u"LEFT(\"油罐区\",2)", u"RIGHT(\"油罐区\")", u"MID(\"abcdef\",2,3)", u"LEN(数据!B1&\"罐\")",
    u"CONCATENATE(数据!B1,\"-\",数据!A1)", u"数据!B2&数据!A2", u"TEXT(1234.567,\"#,##0.0\")", u"TEXT(0.256,\"0.0%\")",
    u"TEXT(数据!D1,\"yyyy-mm-dd\")", u"TEXT(1.25,\"# ?/4\")", u"TEXT(2.37,\"# ?\?/100\")", u"VALUE(\"12.5\")", u"TRIM(\"  a   b  \")", u"UPPER(\"tank\")", u"LOWER(\"TANK\")",
    u"FIND(\"罐\",\"油罐区\")", u"SEARCH(\"B\",\"abc\")", u"SUBSTITUTE(\"a-b-c\",\"-\",\"+\")",
    u"SUBSTITUTE(\"a-b-c\",\"-\",\"+\",2)", u"REPLACE(\"abcdef\",2,3,\"X\")", u"REPT(\"*\",3)", u"EXACT(\"a\",\"A\")",
    u"N(TRUE())", u"T(\"x\")",
    u"DATE(2007,1,2)", u"DATE(2024,14,1)", u"DATE(2024,3,0)", u"YEAR(数据!D1)", u"MONTH(数据!D1)", u"DAY(数据!D1)",
    u"TIME(12,30,15)", u"HOUR(数据!D1)", u"MINUTE(数据!D1)", u"SECOND(TIME(1,2,3))", u"WEEKDAY(数据!D1)",
    u"WEEKDAY(数据!D1,2)", u"WEEKDAY(数据!D1,3)", u"EDATE(DATE(2024,1,31),1)", u"EOMONTH(数据!D1,1)",
    u"MEDIAN(数据!A1:A6)", u"LARGE(数据!C1:C6,2)", u"SMALL(数据!C1:C6,2)", u"STDEV(数据!A1:A6)", u"STDEVP(数据!A1:A6)",
    u"VAR(数据!C1:C6)", u"VARP(数据!C1:C6)", u"RANK(数据!A3,数据!A1:A6)", u"RANK(数据!A3,数据!A1:A6,1)",
    // Texts read as typed entries: times, fractions, amounts.
    u"VALUE(\"12:30\")", u"VALUE(\"0:00\")", u"HOUR(\"12:30\")", u"MINUTE(\"12:30\")", u"TEXT(\"12:30\",\"h:mm\")",
    u"\"6:00\"*4", u"VALUE(\"1 1/2\")", u"VALUE(\"-3 5/16\")", u"VALUE(\"$1,234.50\")", u"VALUE(\"-$5\")",
    // Fractions keep the width of their placeholders; [DBNum3] gives full-width digits.
    u"TEXT(0.75,\"# ?/?\")", u"TEXT(1.5,\"# ?\?/??\")", u"TEXT(2,\"# ?/?\")", u"TEXT(0,\"# ?/?\")",
    u"TEXT(-0.75,\"# ?/?\")", u"TEXT(0.3333,\"# ?\?/??\")", u"TEXT(0.75,\"# ?/??\")", u"TEXT(0.75,\"0 ?/?\")",
    u"TEXT(3.5,\"?/?\")", u"TEXT(0,\"?/?\")", u"TEXT(2,\"# ?/4\")",
    u"TEXT(123,\"[$-804][DBNum3]0\")", u"TEXT(-1234.5,\"[$-804][DBNum3]#,##0.0\")",
    u"TEXT(数据!D1,\"[$-804][DBNum3]yyyy-mm-dd\")",
    u"2+3",   // the sentinel: its cached value is falsified before LibreOffice opens the file
};

// Rows and columns count from 0, so cellAt(0, 3) is D1. The typed columns fill A1:C6 and leave
// rows 7 and 8 blank, which COUNTBLANK(A1:A8), COUNTA(A1:C8) and ISBLANK(A8) depend on.
// LibreOffice reads these same cells from the saved file, so changing a value moves both sides
// together, yet it can rob a formula of the case it is there for.
void fillData(Worksheet& d)
{
    const double a[] = {1, 2, 3, 4, 5, 6};
    // The repeats give the criteria something to choose between: SUMIFS over C for 柴油 with A below
    // 5 takes rows 1 and 3, 0.84 + 0.845 = 1.685, and leaves out row 6. An exact VLOOKUP of 汽油
    // must stop at its first hit, row 2, and give 0.73.
    const char16_t* b[] = {u"柴油", u"汽油", u"柴油", u"煤油", u"汽油", u"柴油"};
    // 0.8 sits exactly on the bound of COUNTIF "<=0.8", which must count it along with 0.73 and
    // 0.725 and so give 3.
    const double c[] = {0.84, 0.73, 0.845, 0.8, 0.725, 0.86};
    for (int r = 0; r < 6; ++r) {
        d.cellAt(r, 0).value = a[r];
        d.cellAt(r, 1).value = QString::fromUtf16(b[r]);
        d.cellAt(r, 2).value = c[r];
    }
    // The fraction 0.65625 is 21/32, exact in binary, and times 24 it is 15.75 hours. HOUR and
    // MINUTE therefore have no rounding to disagree about.
    d.cellAt(0, 3).value = 45356.65625;   // 2024-3-5 15:45
    // E1:G2 is a table lying on its side for HLOOKUP: 乙 is found in F1 and row 2 below it gives
    // 20.
    d.cellAt(0, 4).value = QStringLiteral("甲");
    d.cellAt(0, 5).value = QStringLiteral("乙");
    d.cellAt(0, 6).value = QStringLiteral("丙");
    d.cellAt(1, 4).value = 10.0;
    d.cellAt(1, 5).value = 20.0;
    d.cellAt(1, 6).value = 30.0;
}

// What the suite shares between its setup and its test. The workbook stays in memory after saving,
// so the test compares with the values the layer holds and not with a second reading of its file.
// Input and output have the same file name but lie in different folders, so the converted copy
// does not land on the file it was made from.
struct Shared : LibreOfficeRun {
    std::unique_ptr<Workbook> ours;
    QString in() const { return dir.filePath(QStringLiteral("in/formulas.xlsx")); }
    QString out() const { return dir.filePath(QStringLiteral("out")); }
};
// Handed to the suite template as an argument while its value is set only at run time, so the
// template binds to the variable itself. That is why it is a namespace-scope variable and not a
// member.
Shared* shared = nullptr;

// LibreOffice keeps the cached values of .xlsx files unless told to recalculate on load.
bool writeProfile(const QString& profile)
{
    // Opening a file for writing does not create the folders above it, so the user folder has to
    // exist first.
    QDir().mkpath(profile + QStringLiteral("/user"));
    QFile f(profile + QStringLiteral("/user/registrymodifications.xcu"));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The one setting that matters is OOXMLRecalcMode at 0, which makes LibreOffice recalculate
    // .xlsx formulas on load. Without it the cached 99 of the sentinel would come through
    // unchanged and the last check on it would fail.
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
            "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"OOXMLRecalcMode\" oor:op=\"fuse\">"
            "<value>0</value></prop></item>\n"
            "</oor:items>\n");
    return f.error() == QFile::NoError;
}

// The saved file with the sentinel's cached 5 replaced by 99.
bool falsifySentinel(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QMap<QString, QByteArray> parts;
    if (!package::readZip(f.readAll(), parts).ok())
        return false;
    // The same QFile object is opened again below for writing, and an open QFile refuses a second
    // open.
    f.close();
    // Turns true only when the sentinel was really found. Should the layer ever write that cell in
    // another form, the function returns false and the setup reports a failure, so the test cannot
    // pass without its proof of recalculation.
    bool done = false;
    QList<std::pair<QString, QByteArray>> entries;
    // [Content_Types].xml first, as the layer writes it.
    entries.append({QStringLiteral("[Content_Types].xml"), parts.value(QStringLiteral("[Content_Types].xml"))});
    for (auto it = parts.begin(); it != parts.end(); ++it) {
        if (it.key() == QLatin1String("[Content_Types].xml"))
            continue;
        QByteArray x = it.value();
        // The pattern includes the f and v elements, so the text 2+3 in column A is not touched.
        // Parts that do not match are carried over byte for byte.
        if (it.key().startsWith(QLatin1String("xl/worksheets/")) && x.contains("<f>2+3</f><v>5</v>")) {
            x.replace("<f>2+3</f><v>5</v>", "<f>2+3</f><v>99</v>");
            done = true;
        }
        entries.append({it.key(), x});
    }
    QByteArray bytes;
    // The order of the conditions matters: the file is opened with Truncate only after the
    // sentinel was replaced and the new archive was built, so an earlier failure leaves the saved
    // workbook as it was. Comparing the count written with the size catches a short write.
    return done && package::writeZipBytes(bytes, entries).ok() && f.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && f.write(bytes) == bytes.size();
}

// LibreOffice writes its own "invalid argument" as #VALUE! where the spreadsheet gives #NUM!.
bool sameValue(const Value& a, const Value& b)
{
    // The allowance runs one way: a must be the layer's value and b LibreOffice's. Swapping the
    // arguments would reject the pairs it is meant to accept and accept a #VALUE! from the layer
    // where #NUM! is due.
    if (a == Value{ErrorValue::Num} && b == Value{ErrorValue::Value})
        return true;
    if (isNumber(a) && isNumber(b)) {
        double x = std::get<double>(a), y = std::get<double>(b);
        // The tolerance is absolute up to 1 and relative beyond it: 1e-12 for a result of 0.5,
        // 1e-9 for one of 1000. A purely relative bound would demand too much of results near
        // zero.
        return std::fabs(x - y) <= 1e-12 * std::max(1.0, std::fabs(x));
    }
    return a == b;
}

} // namespace

// Googletest runs SetUpTestSuite once before the first test of the class, so the workbook is built
// and converted a single time. Each step needs the one before it, and setup returns at the first
// that fails.
class LibreOfficeRecompute : public LibreOfficeSuite<Shared, shared> {
protected:
    static void SetUpTestSuite()
    {
        shared = new Shared;
        if (!shared->prepare({QStringLiteral("in"), QStringLiteral("out")}))
            return;
        shared->ours = std::make_unique<Workbook>();
        Workbook& book = *shared->ours;
        book.sheet(0).setNameUnchecked(QStringLiteral("报表"));
        int data = 0, ledger = 0;
        book.addSheet(QStringLiteral("数据"), &data);
        fillData(book.sheet(data));
        Worksheet& ws = book.sheet(0);
        int row = 0;
        for (const char16_t* f : kFormulas) {
            // The text goes in by plain assignment, without the equals sign, so it stays a label.
            // Row numbers follow the position in the list, which ROW() picks up: adding a formula
            // above it changes its result on both sides.
            ws.cellAt(row, 0).value = QString::fromUtf16(f);
            enterText(book, ws, {row, 1}, u'=' + QString::fromUtf16(f));
            ++row;
        }
        // A running balance of 3,000 rows, its total above it.
        book.addSheet(QStringLiteral("流水"), &ledger);
        Worksheet& l = book.sheet(ledger);
        l.cellAt(1, 1).value = 1000.0;
        // Here r is the 0-based row, so arg(r) names the row above and arg(r + 1) the row itself.
        // For r = 2 cell B3 gets B2+A3, which is 1000 + (2 * 1.25 - 3) = 999.5.
        for (int r = 2; r < 3000; ++r) {
            l.cellAt(r, 0).value = (r % 7) * 1.25 - 3;
            l.cellAt(r, 1).formula = QStringLiteral("B%1+A%2").arg(r).arg(r + 1);
        }
        // Row 1 reads the last row, which hangs on a chain of 2,998 formulas below it. Working
        // through the sheet once from the top down would not give this cell its value.
        l.cellAt(0, 1).formula = QStringLiteral("B3000");
        if (!saveWorkbook(book, shared->in())) {
            shared->failure = QStringLiteral("could not save the workbook");
            return;
        }
        // Only the file is falsified. The workbook in memory keeps 5 for the sentinel, which is
        // what LibreOffice must arrive at again.
        if (!falsifySentinel(shared->in()) || !writeProfile(shared->profile())) {
            shared->failure = QStringLiteral("could not prepare the file or the profile");
            return;
        }
        shared->convert({shared->in()}, shared->out());
    }
};

TEST_F(LibreOfficeRecompute, ArrivesAtTheValuesTheLayerSaved)
{
    const Workbook& ours = *shared->ours;
    // A formula the layer cannot work out would make the comparison below meaningless, so the list
    // has to be empty.
    EXPECT_EQ(formula::unsupportedFormulas(ours).size(), 0);
    Opened lo = openWorkbook(shared->out() + QStringLiteral("/formulas.xlsx"));
    ASSERT_TRUE(lo) << lo.error.toStdString();
    const Worksheet& theirs = lo.book->sheet(0);
    const Worksheet& mine = ours.sheet(0);
    int row = 0;
    for (const char16_t* f : kFormulas) {
        const Cell* a = mine.cell(row, 1);
        const Cell* b = theirs.cell(row, 1);
        // Both pointers are dereferenced next, so a cell that is absent ends the test here, with
        // the formula's text in the message.
        ASSERT_TRUE(a && b) << QString::fromUtf16(f).toStdString();
        EXPECT_TRUE(sameValue(a->value, b->value))
            << QString::fromUtf16(f).toStdString() << ": ours " << valueText(a->value).toStdString() << ", LibreOffice "
            << valueText(b->value).toStdString();
        ++row;
    }
    // It did recompute: the falsified 99 is 5 again.
    EXPECT_EQ(theirs.cell(row - 1, 1)->value, Value{5.0});
    // Sheets keep the order in which setup added them: 报表 is 0, 数据 is 1, 流水 is 2. B1 and B3000
    // must agree with the layer's, and the first merely repeats the second.
    const Worksheet& ledger = lo.book->sheet(2);
    EXPECT_TRUE(sameValue(ledger.cell(0, 1)->value, ours.sheet(2).cell(0, 1)->value));
    EXPECT_TRUE(sameValue(ledger.cell(2999, 1)->value, ours.sheet(2).cell(2999, 1)->value));
}
