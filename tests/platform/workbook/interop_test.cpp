// Interchange with LibreOffice, converted headless in two batched runs:
// workbooks the layer writes open in LibreOffice and read back the same, and
// a workbook LibreOffice made goes through open, save and a sheet copy into
// another workbook with nothing lost.
#include "tests/tools/workbook_dump/dump.h"
#include "libreoffice.h"
#include "samplereport.h"

#include "platform/workbook/formula.h"
#include "platform/workbook/package.h"
#include "platform/workbook/xlsx.h"

#include "qtprint.h"

#include <QFile>
#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace workbook;

namespace {

// Both conversion batches work inside one directory: out1 receives what LibreOffice makes of the
// first batch (report.xlsx and cells.xlsx), out2 what it makes of the second (resaved.xlsx and
// copied.xlsx).
struct Shared : LibreOfficeRun {
    QString dir1() const { return dir.filePath(QStringLiteral("out1")); }
    QString dir2() const { return dir.filePath(QStringLiteral("out2")); }
};
// Set at the start of SetUpTestSuite and dereferenced without a check by convert and the test
// steps, so none of them may run before the set-up. It is also a template argument of the
// fixture's base, which is why it needs static storage.
Shared* shared = nullptr;

bool convert(const QStringList& files, const QString& outDir) { return shared->convert(files, outDir); }

// A failed open is recorded with EXPECT because a function that returns a value cannot use ASSERT.
// The test goes on, so callers have to check the returned pointer before they use it.
std::unique_ptr<Workbook> open(const QString& path)
{
    Opened o = openWorkbook(path);
    EXPECT_TRUE(o) << o.error.toStdString();
    return std::move(o.book);
}

// Cells with something LibreOffice has to read the same: every kind of value, formats, a comment and layout.
void fillCells(Workbook& book)
{
    Worksheet& ws = book.sheet(0);
    ws.setNameUnchecked(QStringLiteral("数 据"));
    // Entry i goes into column i of row 0, and both the formulas and the later checks rely on that
    // order: A1 is 12.5, H1 the text 柴油, J1 becomes 12.5 * 2 = 25 and L1 12.5 + 1234 = 1246.5. Add
    // new entries at the end, or the references and expected columns shift.
    const QStringList typed = {QStringLiteral("12.5"), QStringLiteral("1,234"), QStringLiteral("15%"), QStringLiteral("2007-1-2"),
                               QStringLiteral("2007-1-2 3:05"), QStringLiteral("12:15:30"), QStringLiteral("=1>0"),
                               QStringLiteral("柴油"), QStringLiteral("'0012"), QStringLiteral("=A1*2"),
                               QStringLiteral("=CONCATENATE(H1,\"-\",A1)"), QStringLiteral("=SUM(A1:B1)")};
    for (int i = 0; i < typed.size(); ++i)
        enterText(book, ws, {0, i}, typed[i]);
    const QStringList formats = {QStringLiteral("0.00;[Red](0.00)"), QStringLiteral("#,##0;[Blue]-#,##0"),
                                 QStringLiteral("yyyy\"年\"m\"月\"d\"日\""), QStringLiteral("0.000E+00"), QStringLiteral("@")};
    for (int i = 0; i < formats.size(); ++i) {
        // Negative numbers, -1234.5678 in the first column and -2469.1356 in the second, make the
        // formats with two sections use their second one, the one with the colour.
        ws.cellAt(2, i).value = -1234.5678 * (i + 1);
        ASSERT_TRUE(setNumberFormat(book, ws, {2, i}, formats[i]).ok());
    }
    ws.cellAt(3, 0).value = QStringLiteral("跨列合并");
    // Addresses count from zero, so this merges A4:C5.
    ws.addMerge({{3, 0}, {4, 2}});
    ws.setComment(0, 7, {QString(), QStringLiteral("批注：品名"), false});   // LibreOffice does not read comment authors back
    ws.columnAt(7).width = 15.5;
    ws.rowAt(5).height = 24;
    // The comparison later looks at a row's height only when this flag is set; without it the 24
    // would go unchecked.
    ws.rowAt(5).customHeight = true;
    ws.rowAt(6).hidden = true;
    ws.columnAt(10).hidden = true;
    ws.page.landscape = true;
    ws.page.paperSize = 8;
    // A to L covers the twelve typed cells of the first row; the title rows below are a first and
    // last index, here just row 1.
    ws.printArea = {*parseRangeName(u"A1:L8")};
    ws.printTitleRows = std::make_pair(0, 0);
}

// Reduces a workbook to its values, for comparisons where LibreOffice has written one side. Layout
// and styles are compared separately there, with tolerances where needed.
QString valuesDump(const Workbook& book)
{
    workbook_dump::Options o;
    o.styles = false;
    o.layout = false;
    o.formats = false;
    return workbook_dump::dumpWorkbook(book, o);
}

QStringList lines(const QString& s) { return s.split(u'\n'); }

void expectSameLines(const QString& got, const QString& want, const char* what)
{
    QStringList g = lines(got), w = lines(want);
    // Runs to the longer of the two lists. QStringList::value gives an empty string past the end,
    // so with 3 lines against 5 the last two are compared with nothing and reported, instead of
    // reading out of range.
    for (qsizetype i = 0; i < std::max(g.size(), w.size()); ++i)
        EXPECT_EQ(g.value(i), w.value(i)) << what << " line " << i + 1;
}

QMap<QString, QByteArray> unzip(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QMap<QString, QByteArray> parts;
    EXPECT_TRUE(package::readZip(f.readAll(), parts).ok());
    return parts;
}

// Names of the root's direct children in document order, without their content. pugixml does not
// resolve namespaces, so a prefix stays part of the name.
QStringList topElements(const QByteArray& xml)
{
    pugi::xml_document d;
    d.load_buffer(xml.constData(), size_t(xml.size()));
    QStringList out;
    for (auto e : d.document_element().children())
        out << QString::fromUtf8(e.name());
    return out;
}

} // namespace

// Does all the converting once, before the test body, in a fixed order: write the inputs, convert
// them, open LibreOffice's cells.xlsx, save it again and copy its sheet, convert those two. Each
// step reads files the previous one left, so a failure returns at once.
class LibreOffice : public LibreOfficeSuite<Shared, shared> {
protected:
    static void SetUpTestSuite()
    {
        shared = new Shared;
        if (!shared->prepare({QStringLiteral("in"), QStringLiteral("out1"), QStringLiteral("out2")}))
            return;
        Workbook report, cells;
        fillSampleReport(report, 12);
        fillCells(cells);
        QString in = shared->dir.filePath(QStringLiteral("in/"));
        if (!saveWorkbook(report, in + QStringLiteral("report.xlsx")) || !saveWorkbook(cells, in + QStringLiteral("cells.xlsx"))) {
            shared->failure = QStringLiteral("could not write the inputs");
            return;
        }
        if (!convert({in + QStringLiteral("report.xlsx"), in + QStringLiteral("cells.xlsx")}, shared->dir1()))
            return;
        // LibreOffice's own workbook through this layer: saved again, and its sheet copied into a new workbook.
        Opened lo = openWorkbook(shared->dir1() + QStringLiteral("/cells.xlsx"));
        if (!lo) {
            shared->failure = lo.error;
            return;
        }
        QString resaved = in + QStringLiteral("resaved.xlsx"), copied = in + QStringLiteral("copied.xlsx");
        Workbook target;
        target.sheet(0).setNameUnchecked(QStringLiteral("封面"));
        // The order in this condition matters: the sheet has to be copied into target before
        // target is saved. The copy lands behind the cover sheet, at index 1, where the copy check
        // looks for it.
        if (!saveWorkbook(*lo.book, resaved) || !target.copySheet(*lo.book, 0) || !saveWorkbook(target, copied)) {
            shared->failure = QStringLiteral("could not save LibreOffice's workbook again");
            return;
        }
        convert({resaved, copied}, shared->dir2());
    }
};

// ctest runs every test in a process of its own; the checks share one test so
// that LibreOffice runs twice in all.
void readsWhatTheLayerWritesTheSame()
{
    for (const char* name : {"report.xlsx", "cells.xlsx"}) {
        auto ours = open(shared->dir.filePath(QStringLiteral("in/")) + QLatin1String(name));
        auto theirs = open(shared->dir1() + u'/' + QLatin1String(name));
        ASSERT_TRUE(ours && theirs);
        // Makes the formula cells hold this layer's own results, so the dump below sets its
        // calculation against LibreOffice's.
        formula::recalculate(*ours);
        expectSameLines(valuesDump(*theirs), valuesDump(*ours), name);
        const Worksheet& a = ours->sheet(0);
        const Worksheet& b = theirs->sheet(0);
        EXPECT_EQ(b.merges(), a.merges()) << name;
        EXPECT_EQ(b.printArea, a.printArea) << name;
        EXPECT_EQ(b.printTitleRows, a.printTitleRows) << name;
        EXPECT_EQ(b.page.landscape, a.page.landscape) << name;
        EXPECT_EQ(b.page.paperSize, a.page.paperSize) << name;
        EXPECT_EQ(b.page.fitToPage, a.page.fitToPage) << name;
        EXPECT_EQ(b.comments().size(), a.comments().size()) << name;
        // The loop visits only our comments; the size check above catches extra ones on the other
        // side. A missing comment compares as an empty string rather than dereferencing null.
        for (const auto& [k, c] : a.comments())
            EXPECT_EQ(b.comment(keyAddress(k).row, keyAddress(k).col) ? b.comment(keyAddress(k).row, keyAddress(k).col)->text : QString(), c.text);
        for (const auto& [first, info] : a.columns()) {
            const int c = first;
            if (info.hidden) {
                EXPECT_TRUE(b.column(c).hidden) << name << " column " << c;
            } else if (info.width >= 0) {
                // Widths may shift a little in conversion: 15.5 passes from 15.3 to 15.7. A
                // negative width is skipped, and a hidden column is checked only for being hidden.
                EXPECT_NEAR(b.column(c).width, info.width, 0.2) << name << " column " << c;
            }
        }
        for (const auto& [r, info] : a.rows()) {
            if (info.hidden) {
                EXPECT_TRUE(b.row(r).hidden) << name << " row " << r;
            } else if (info.customHeight) {
                EXPECT_NEAR(b.row(r).height, info.height, 0.5) << name << " row " << r;
            }
        }
        // Fonts, fills and borders as LibreOffice reads them.
        for (const auto& [k, c] : a.cells()) {
            const Cell* other = b.cell(keyAddress(k));
            // Stops the whole function, since the style comparison below dereferences the cell.
            ASSERT_NE(other, nullptr) << name << " " << cellName(keyAddress(k)).toStdString();
            const CellStyle& sa = ours->cellStyle(c);
            const CellStyle& sb = theirs->cellStyle(*other);
            EXPECT_EQ(sb.font.bold, sa.font.bold);
            // Each colour is resolved through the workbook it belongs to, so the comparison is
            // between final colours and not between the ways the two files store them.
            EXPECT_EQ(ours->color(sa.font.color, Qt::black), theirs->color(sb.font.color, Qt::black));
            EXPECT_EQ(sb.border.bottom.style, sa.border.bottom.style);
            // Compares only whether both are centred; other differences in horizontal alignment
            // pass.
            EXPECT_EQ(sb.alignment.horizontal == QLatin1String("center"), sa.alignment.horizontal == QLatin1String("center"));
        }
    }
}

void itsWorkbookSurvivesOpenAndSave()
{
    QString loPath = shared->dir1() + QStringLiteral("/cells.xlsx");
    QString resaved = shared->dir.filePath(QStringLiteral("in/resaved.xlsx"));
    auto lo = open(loPath);
    auto again = open(resaved);
    ASSERT_TRUE(lo && again);
    expectSameLines(workbook_dump::dumpWorkbook(*again), workbook_dump::dumpWorkbook(*lo), "resaved");
    // Parts the layer does not write itself come through byte for byte, and the
    // sheet keeps every element LibreOffice put there.
    auto before = unzip(loPath), after = unzip(resaved);
    // Walks the parts of LibreOffice's file, so parts that exist only in the saved one are not
    // looked at. A lost part reads as an empty array and fails unless it was empty before.
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        const QString& p = it.key();
        if (p.startsWith(QLatin1String("xl/worksheets/")) || p.endsWith(QLatin1String(".rels")) || p == QLatin1String("[Content_Types].xml")
            || p == QLatin1String("xl/workbook.xml") || p == QLatin1String("xl/styles.xml") || p == QLatin1String("xl/sharedStrings.xml")
            || p.contains(QLatin1String("comments")) || p.endsWith(QLatin1String(".vml")) || p.contains(QLatin1String("calcChain")))
            continue;
        EXPECT_EQ(after.value(p), it.value()) << p.toStdString();
    }
    QStringList had = topElements(before.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    QStringList has = topElements(after.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    // Checks presence by name only, not order or number. The two excepted elements may disappear.
    for (const QString& e : had)
        if (e != QLatin1String("legacyDrawing") && e != QLatin1String("dimension")) {
            EXPECT_TRUE(has.contains(e)) << e.toStdString();
        }
    // And LibreOffice opens the result with the same values.
    auto reread = open(shared->dir2() + QStringLiteral("/resaved.xlsx"));
    ASSERT_TRUE(reread);
    expectSameLines(valuesDump(*reread), valuesDump(*lo), "resaved in LibreOffice");
}

void itsSheetCopiesIntoAnotherWorkbook()
{
    auto lo = open(shared->dir1() + QStringLiteral("/cells.xlsx"));
    auto copied = open(shared->dir.filePath(QStringLiteral("in/copied.xlsx")));
    auto reread = open(shared->dir2() + QStringLiteral("/copied.xlsx"));
    ASSERT_TRUE(lo && copied && reread);
    // Has to hold before sheet 1 is dumped: index 0 is the cover sheet and index 1 the copy.
    ASSERT_EQ(copied->sheetCount(), 2);
    expectSameLines(workbook_dump::dumpSheet(*copied, 1), workbook_dump::dumpSheet(*lo, 0), "copied sheet");
    ASSERT_EQ(reread->sheetCount(), 2);
    // Dumps single sheets because the copied workbook also has a cover sheet that LibreOffice's
    // original lacks, so whole-workbook dumps could not match.
    workbook_dump::Options values{false, false, false};
    expectSameLines(workbook_dump::dumpSheet(*reread, 1, values), workbook_dump::dumpSheet(*lo, 0, values), "copied in LibreOffice");
}

TEST_F(LibreOffice, InterchangesWorkbooks)
{
    // LibreOffice's own reading of the cells this layer wrote: each typed value
    // arrives as the value it is, not merely as something equal to nothing.
    {
        auto theirs = open(shared->dir1() + QStringLiteral("/cells.xlsx"));
        ASSERT_TRUE(theirs);
        const Worksheet& ws = theirs->sheet(0);
        EXPECT_EQ(ws.name(), QStringLiteral("数 据"));
        ASSERT_NE(ws.cell(0, 0), nullptr);
        EXPECT_EQ(ws.cell(0, 0)->value, Value{12.5});
        EXPECT_EQ(ws.cell(0, 1)->value, Value{1234.0});
        EXPECT_EQ(ws.cell(0, 2)->value, Value{0.15});
        EXPECT_EQ(ws.cell(0, 7)->value, Value{QStringLiteral("柴油")});
        // The leading apostrophe marks the entry as text: it is not part of the value, and the
        // zeros stay.
        EXPECT_EQ(ws.cell(0, 8)->value, Value{QStringLiteral("0012")});
        EXPECT_EQ(ws.cell(0, 9)->value, Value{25.0});
        // Together with the 25 above, shows that the formula itself arrived and not just its
        // result.
        EXPECT_TRUE(ws.cell(0, 9)->hasFormula());
        const QStringList dumped = lines(valuesDump(*theirs));
        // Guards the line comparisons that follow, which would also pass if both dumps were empty.
        EXPECT_GT(dumped.size(), 12) << dumped.join(u'\n').toStdString();
    }
    {
        // The trace names the step in each failure message. A failed ASSERT inside a step leaves
        // only that function, so the following steps still run.
        SCOPED_TRACE("workbooks the layer writes, read by LibreOffice");
        readsWhatTheLayerWritesTheSame();
    }
    {
        SCOPED_TRACE("LibreOffice's workbook opened and saved");
        itsWorkbookSurvivesOpenAndSave();
    }
    {
        SCOPED_TRACE("LibreOffice's sheet copied into another workbook");
        itsSheetCopiesIntoAnotherWorkbook();
    }
}
