// Page layout, painting against a reviewed reference image, PDF and printing.
#include "platform/workbook/metrics.h"
#include "platform/workbook/printing.h"
#include "platform/workbook/sheetpainter.h"
#include "platform/workbook/xlsx.h"

#include "platform/text/clock.h"

#include "libreoffice.h"
#include "qtprint.h"
#include "samplereport.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace workbook;

namespace {
int argc = 1;
char arg0[] = "painter_test";
char* argv[] = {arg0, nullptr};
QGuiApplication* app()
{
    static QGuiApplication* a = new QGuiApplication(argc, argv);
    return a;
}
} // namespace

TEST(SheetMetrics, ColumnsAndRowsMeasureAsTheSpreadsheetDoes)
{
    Workbook book;   // 宋体 12
    Worksheet& ws = book.sheet(0);
    EXPECT_EQ(maxDigitWidth(book.defaultFont()), 8);
    EXPECT_EQ(columnPixels(book, ws, 0), 72);                 // default: 8 characters
    ws.columnAt(1).width = 9.0;
    EXPECT_EQ(columnPixels(book, ws, 1), 72);
    ws.columnAt(2).width = 20.5;
    EXPECT_EQ(columnPixels(book, ws, 2), 164);
    ws.columnAt(3).hidden = true;
    EXPECT_EQ(columnPixels(book, ws, 3), 0);
    EXPECT_EQ(rowPixels(book, ws, 0), 19);                    // 14.25 points
    ws.rowAt(1).height = 30;
    EXPECT_EQ(rowPixels(book, ws, 1), 40);
    ws.rowAt(2).hidden = true;
    EXPECT_EQ(rowPixels(book, ws, 2), 0);
    Font calibri;
    calibri.name = QStringLiteral("Calibri");
    calibri.size = 11;
    EXPECT_EQ(maxDigitWidth(calibri), 7);
    EXPECT_EQ(defaultRowHeightPoints(calibri), 15);
}

TEST(SheetMetrics, WindowsFontsDrawInFacesOfTheirMetrics)
{
    app();
    const QList<std::pair<const char16_t*, QString>> faces = {
        {u"Arial", QStringLiteral("Liberation Sans")},          {u"arial", QStringLiteral("Liberation Sans")},
        {u"Times New Roman", QStringLiteral("Liberation Serif")}, {u"Courier New", QStringLiteral("Liberation Mono")},
        {u"宋体", QStringLiteral("Noto Serif CJK SC")},           {u"SimSun", QStringLiteral("Noto Serif CJK SC")},
        {u"", QStringLiteral("Noto Serif CJK SC")},              {u"黑体", QStringLiteral("Noto Sans Mono CJK SC")},
        {u"微软雅黑", QStringLiteral("Noto Sans CJK SC")},      {u"Calibri", QStringLiteral("Carlito")},
        {u"Cambria", QStringLiteral("Caladea")},
    };
    for (const auto& [name, family] : faces)
        EXPECT_EQ(substituteFamily(QString::fromUtf16(name)), family) << QString::fromUtf16(name).toStdString();
    // The widest digit of a figure as drawn, at the size the spreadsheet
    // measures with (96 dpi), is the unit the columns are measured in: what
    // fits there fits here.
    for (const char16_t* name : {u"Arial", u"Times New Roman", u"Courier New", u"宋体", u"黑体", u"Calibri", u"Cambria"})
        for (double size : {9.0, 10.0, 10.5, 11.0, 12.0}) {
            Font f;
            f.name = QString::fromUtf16(name);
            f.size = size;
            QFont q = qtFont(f);
            q.setStretch(figureStretch(q.family()));
            q.setPixelSize(int(std::lround(size * 96 / 72)));
            QFontMetricsF fm(q);
            double widest = 0;
            for (char16_t d = u'0'; d <= u'9'; ++d)
                widest = std::max(widest, fm.horizontalAdvance(QChar(d)));
            EXPECT_LE(widest, maxDigitWidth(f) + 0.5) << f.name.toStdString() << " " << size;
            EXPECT_GT(widest, maxDigitWidth(f) - 1) << f.name.toStdString() << " " << size;
        }
}

TEST(SheetLayout, PagesFollowThePageSetup)
{
    app();
    Workbook book;
    Worksheet& ws = book.sheet(0);
    EXPECT_TRUE(layoutPages(book, ws).pages.isEmpty());
    for (int r = 0; r < 100; ++r)
        ws.cellAt(r, 0).value = double(r);
    ws.cellAt(0, 12).value = QStringLiteral("右");
    // A4 portrait, margins 0.75 and 1 inch: 697.9 points of rows at 14.25 -> 48 rows a page;
    // 487.3 points across, columns of 54 points -> 9 a page.
    // Two pages across hold only M1 on their first row band: the empty ones do not print.
    PageLayoutPlan plan = layoutPages(book, ws);
    ASSERT_EQ(plan.pages.size(), 4);
    EXPECT_EQ(plan.pages[0].body, (CellRange{{0, 0}, {47, 8}}));
    EXPECT_EQ(plan.pages[1].body, (CellRange{{48, 0}, {95, 8}}));   // down, then over
    EXPECT_EQ(plan.pages[3].body.first.col, 9);

    ws.page.downThenOver = false;
    EXPECT_EQ(layoutPages(book, ws).pages[1].body.first, (CellAddress{0, 9}));
    ws.page.downThenOver = true;

    ws.rowBreaks = {9};
    plan = layoutPages(book, ws);
    EXPECT_EQ(plan.pages[0].body.last.row, 9);
    EXPECT_EQ(plan.pages[1].body.first.row, 10);

    ws.printTitleRows = std::make_pair(0, 1);
    plan = layoutPages(book, ws);
    EXPECT_FALSE(plan.pages[0].titleRows.has_value());   // the first page shows them already
    EXPECT_EQ(plan.pages[1].titleRows, std::make_pair(0, 1));

    ws.page.fitToPage = true;
    ws.page.fitWidth = 1;
    ws.page.fitHeight = 1;
    plan = layoutPages(book, ws);
    ASSERT_EQ(plan.pages.size(), 1) << plan.pages[1].body.first.row << "," << plan.pages[1].body.first.col;
    EXPECT_LT(plan.scale, 0.7);

    ws.page.fitToPage = false;
    ws.rowBreaks.clear();
    ws.printArea = {*parseRangeName(u"A1:C20")};
    ws.page.landscape = true;
    plan = layoutPages(book, ws);
    ASSERT_EQ(plan.pages.size(), 1);
    EXPECT_EQ(plan.pages[0].body, (CellRange{{0, 0}, {19, 2}}));
    EXPECT_EQ(plan.pageLayout.orientation(), QPageLayout::Landscape);
}

TEST(SheetLayout, OnlyPagesWithSomethingOnThemPrint)
{
    app();
    struct Case { const char* what; QStringList cells; QString bordered; QString formatOnly; int pages; };
    const QList<Case> cases = {
        {"one cell", {QStringLiteral("A1")}, {}, {}, 1},
        {"two far corners of a block", {QStringLiteral("A1"), QStringLiteral("Z200")}, {}, {}, 2},
        {"the last cell alone", {QStringLiteral("XFD1048576")}, {}, {}, 1},
        {"the first and the last cell", {QStringLiteral("A1"), QStringLiteral("XFD1048576")}, {}, {}, 2},
        {"a border prints", {QStringLiteral("A1")}, QStringLiteral("Z200"), {}, 2},
        {"a number format alone does not", {QStringLiteral("A1")}, {}, QStringLiteral("Z200"), 1},
    };
    for (const Case& c : cases) {
        Workbook book;
        Worksheet& ws = book.sheet(0);
        for (const QString& name : c.cells) {
            CellAddress a = *parseCellName(name);
            ws.cellAt(a.row, a.col).value = 1.0;
        }
        if (!c.bordered.isEmpty()) {
            CellStyle st;
            st.border.bottom.style = QStringLiteral("thin");
            CellAddress a = *parseCellName(c.bordered);
            ws.cellAt(a.row, a.col).style = book.styles().intern(st);
        }
        if (!c.formatOnly.isEmpty()) {
            CellStyle st;
            st.numberFormat = QStringLiteral("0.00");
            CellAddress a = *parseCellName(c.formatOnly);
            ws.cellAt(a.row, a.col).style = book.styles().intern(st);
        }
        PageLayoutPlan plan = layoutPages(book, ws);
        EXPECT_EQ(plan.pages.size(), c.pages) << c.what;
        for (const SheetPage& p : plan.pages) {
            bool holds = false;
            for (const QString& name : c.cells + QStringList{c.bordered})
                if (auto a = parseCellName(name))
                    holds = holds || p.body.contains(*a);
            EXPECT_TRUE(holds) << c.what << ": an empty page";
        }
    }
}

namespace {
// The height (pixels) and the amount of ink of what is painted between two lines of an image.
std::pair<int, int> inkIn(const QImage& img, int top, int bottom)
{
    int first = -1, last = -1, ink = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                ++ink;
                last = y;
                if (first < 0)
                    first = y;
            }
    return {first < 0 ? 0 : last - first + 1, ink};
}
} // namespace

TEST(SheetPainter, HeaderAndFooterFontsAndSizesPrint)
{
    app();
    auto render = [](const QString& header, const QString& footer) {
        Workbook book;
        book.sheet(0).cellAt(0, 0).value = 1.0;
        book.sheet(0).page.header = header;
        book.sheet(0).page.footer = footer;
        return renderPageImage(book, 0, 0, 96);
    };
    QImage plain = render(QStringLiteral("&C计量日报"), QStringLiteral("&R第&P页"));
    QImage styled = render(QStringLiteral("&C&\"黑体,加粗\"&16计量日报"), QStringLiteral("&R&8第&P页"));
    const int headerBand = 96;                      // the top margin: 1 inch
    const int footerBand = plain.height() - 96;
    auto [plainH, plainInk] = inkIn(plain, 0, headerBand);
    auto [styledH, styledInk] = inkIn(styled, 0, headerBand);
    ASSERT_GT(plainH, 0);
    EXPECT_GT(styledH, plainH * 14 / 10) << plainH << " -> " << styledH;   // 16 points against 10
    EXPECT_GT(styledInk, plainInk * 2) << plainInk << " -> " << styledInk;   // larger and bold
    if (qEnvironmentVariableIsSet("VELK_GRAB_DIR"))
        styled.copy(0, 0, styled.width(), 200).save(qEnvironmentVariable("VELK_GRAB_DIR") + QStringLiteral("/header.png"));
    auto [plainFootH, a] = inkIn(plain, footerBand, plain.height());
    auto [smallFootH, b] = inkIn(styled, footerBand, styled.height());
    EXPECT_LT(smallFootH, plainFootH) << plainFootH << " -> " << smallFootH;    // 8 points against 10
}

TEST(SheetPainter, FilledReportMatchesTheReviewedPage)
{
    app();
    text::clock::setFixed(QDateTime(QDate(2024, 5, 6), QTime(9, 30)));
    Workbook book;
    fillSampleReport(book);
    QImage page = renderPageImage(book, 0, 0, 72);
    text::clock::clearFixed();
    const QString refPath = QStringLiteral(VELK_TEST_DATA_DIR "/workbook/report_page1.png");
    if (qEnvironmentVariableIsSet("VELK_UPDATE_REFERENCES")) {
        ASSERT_TRUE(page.save(refPath));
        GTEST_SKIP() << "reference written to " << refPath.toStdString();
    }
    QImage ref(refPath);
    ASSERT_FALSE(ref.isNull()) << "missing reference; run with VELK_UPDATE_REFERENCES=1 and review it";
    ASSERT_EQ(page.size(), ref.size());
    // Fonts render a little differently from machine to machine: count pixels that differ clearly.
    ref = ref.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int y = 0; y < page.height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(ref.constScanLine(y));
        for (int x = 0; x < page.width(); ++x)
            if (std::abs(qGray(a[x]) - qGray(b[x])) > 96)
                ++differing;
    }
    EXPECT_LT(double(differing) / (page.width() * page.height()), 0.01) << differing << " pixels differ";
    // The title stands in the merged area's middle, over the header row; the total's blue reached the page.
    bool blue = false;
    for (int y = 0; y < page.height() && !blue; ++y)
        for (int x = 0; x < page.width() && !blue; ++x) {
            QColor c = page.pixelColor(x, y);
            blue = c.blue() > 150 && c.red() < 100 && c.green() < 100;
        }
    EXPECT_TRUE(blue);
}

TEST(SheetPainter, PdfAndPrinterOutput)
{
    app();
    QTemporaryDir dir;
    Workbook book;
    fillSampleReport(book, 120);
    QString pdf = dir.filePath(QStringLiteral("日报.pdf"));
    ASSERT_TRUE(exportPdf(book, {0}, pdf).ok());
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_GE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2);
    EXPECT_EQ(std::get<double>(book.sheet(0).cell(2, 5)->value), 1234.5 * 0.84);   // recalculated before painting

    Workbook empty;
    Result r = exportPdf(empty, {0}, dir.filePath(QStringLiteral("空.pdf")));
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    PrintOptions toFile;
    toFile.outputFile = dir.filePath(QStringLiteral("打印.pdf"));
    toFile.copies = 2;
    EXPECT_TRUE(printSheets(book, {0}, toFile).ok());
    EXPECT_TRUE(QFile::exists(toFile.outputFile));
    if (QPrinterInfo::defaultPrinter().isNull()) {
        Result none = printSheets(book, {0});
        EXPECT_FALSE(none.ok());
        EXPECT_TRUE(none.error.contains(QStringLiteral("打印机")));
    }
}

namespace {
// The text of a PDF as pdftotext reads it (empty when it cannot).
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

// A batch as a report leaves it: Arial 10 figures in a General column 7.83
// wide, under the workbook's normal 宋体 12. A spreadsheet program prints every
// digit; so does the painter, and so does LibreOffice from the saved file. A
// figure in 宋体 takes half-width digits, as in the spreadsheet.
TEST(SheetPainter, GeneralNumbersPrintTheDigitsTheWorkbookHolds)
{
    app();
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    LibreOfficeRun office;
    const bool withOffice = office.prepare({QStringLiteral("in"), QStringLiteral("out")});
    Workbook book;
    Worksheet& ws = book.sheet(0);
    CellStyle arial;
    arial.font.name = QStringLiteral("Arial");
    arial.font.size = 10;
    const int style = book.styles().intern(arial);
    ws.columnAt(0).width = 7.83;
    ws.columnAt(0).customWidth = true;
    ws.columnAt(2).width = 5.19;
    ws.columnAt(2).customWidth = true;
    ws.cellAt(0, 0).value = 1234.567;
    ws.cellAt(1, 0).value = 2096.426;
    ws.cellAt(2, 0).formula = QStringLiteral("SUM(A1:A2)");
    ws.cellAt(0, 2).value = 1234.567;   // too narrow: gives up decimals, down to the ones whose glyphs fit
    ws.columnAt(4).width = 10;
    ws.columnAt(4).customWidth = true;
    ws.cellAt(0, 4).value = 1234.5678;  // 宋体 12: nine half-width characters, 72 pixels of 80
    for (CellAddress a : {CellAddress{0, 0}, CellAddress{1, 0}, CellAddress{2, 0}, CellAddress{0, 2}})
        ws.cellAt(a.row, a.col).style = style;

    const QString pdf = office.dir.filePath(QStringLiteral("painted.pdf"));
    ASSERT_TRUE(exportPdf(book, {0}, pdf).ok());
    if (qEnvironmentVariableIsSet("VELK_GRAB_DIR"))
        renderPageImage(book, 0, 0, 192).copy(0, 0, 1024, 300).save(qEnvironmentVariable("VELK_GRAB_DIR") + QStringLiteral("/digits.png"));
    QStringList painted = pdfText(pdf).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    painted.sort();
    EXPECT_EQ(painted, (QStringList{QStringLiteral("1234.567"), QStringLiteral("1234.5678"), QStringLiteral("1234.6"),
                                    QStringLiteral("2096.426"), QStringLiteral("3330.993")}));
    if (!withOffice)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const QString xlsx = office.dir.filePath(QStringLiteral("in/batch.xlsx"));
    ASSERT_TRUE(saveWorkbook(book, xlsx).ok());
    ASSERT_TRUE(office.convert({xlsx}, office.dir.filePath(QStringLiteral("out")), QStringLiteral("pdf")))
        << office.failure.toStdString();
    const QString converted = pdfText(office.dir.filePath(QStringLiteral("out/batch.pdf")));
    for (const char* digits : {"1234.567", "2096.426", "3330.993"})
        EXPECT_TRUE(converted.contains(QLatin1String(digits))) << digits << " in: " << converted.toStdString();
}

// The faces the Windows fonts map to, each at 10 points in General columns
// 7.83 wide under the workbook's normal 宋体 12: the figures of two
// neighbouring cells print apart, and every face but one prints them whole,
// as LibreOffice prints the same workbook. Courier New's figures fill the
// column to within a hair of its edges: they keep half the cell's padding and
// give up their last decimal, as a General number does where it does not fit.
TEST(SheetPainter, EveryFaceKeepsTheDigitsOfAGeneralNumber)
{
    app();
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    LibreOfficeRun office;
    const bool withOffice = office.prepare({QStringLiteral("in"), QStringLiteral("out")});
    const QStringList faces = {QStringLiteral("宋体"),   QStringLiteral("新宋体"), QStringLiteral("黑体"),
                               QStringLiteral("微软雅黑"), QStringLiteral("楷体"),  QStringLiteral("仿宋"),
                               QStringLiteral("Arial"),  QStringLiteral("Times New Roman"), QStringLiteral("Courier New"),
                               QStringLiteral("Calibri"), QStringLiteral("Cambria")};
    const QStringList figures = {QStringLiteral("1234.567"), QStringLiteral("3330.993"), QStringLiteral("3330.993"),
                                 QStringLiteral("1234.567")};
    QStringList saved;
    for (int i = 0; i < faces.size(); ++i) {
        SCOPED_TRACE(faces[i].toStdString());
        Workbook book;
        Worksheet& ws = book.sheet(0);
        CellStyle st;
        st.font.name = faces[i];
        st.font.size = 10;
        const int style = book.styles().intern(st);
        for (int c = 0; c < 2; ++c) {
            ws.columnAt(c).width = 7.83;
            ws.columnAt(c).customWidth = true;
            ws.cellAt(c, c).value = 1234.567;
            ws.cellAt(c, 1 - c).value = 3330.993;
            ws.cellAt(c, c).style = ws.cellAt(c, 1 - c).style = style;
        }
        const QString pdf = office.dir.filePath(QStringLiteral("face%1.pdf").arg(i));
        ASSERT_TRUE(exportPdf(book, {0}, pdf).ok());
        const QStringList shortened = {QStringLiteral("1234.57"), QStringLiteral("3330.99"), QStringLiteral("3330.99"),
                                       QStringLiteral("1234.57")};
        EXPECT_EQ(pdfText(pdf).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts),
                  faces[i] == QStringLiteral("Courier New") ? shortened : figures);
        saved << office.dir.filePath(QStringLiteral("in/face%1.xlsx").arg(i));
        ASSERT_TRUE(saveWorkbook(book, saved.last()).ok());
    }
    if (!withOffice)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    ASSERT_TRUE(office.convert(saved, office.dir.filePath(QStringLiteral("out")), QStringLiteral("pdf")))
        << office.failure.toStdString();
    for (int i = 0; i < faces.size(); ++i)
        EXPECT_EQ(pdfText(office.dir.filePath(QStringLiteral("out/face%1.pdf").arg(i)))
                      .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts),
                  figures)
            << faces[i].toStdString();
}

// Text cells of codes and units among Chinese text, in the Chinese faces and
// the Latin ones: the PDF's text layer gives every character back, as on
// paper, Chinese characters that share their glyph with a radical (毛, 长,
// 首, 水, 石) included; so does a PDF printed to a file.
TEST(SheetPainter, APdfsTextCanBeSearchedAndCopied)
{
    app();
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QStringList texts = {QStringLiteral("T101"),     QStringLiteral("g/cm3"),    QStringLiteral("视密度g/cm3"),
                               QStringLiteral("1#罐"),     QStringLiteral("VCF"),      QStringLiteral("fi-fl"),
                               QStringLiteral("毛油量"),   QStringLiteral("长江油588"), QStringLiteral("首次"),
                               QStringLiteral("明水高"),   QStringLiteral("华东石化")};
    for (const QString& face : {QStringLiteral("宋体"), QStringLiteral("黑体"), QStringLiteral("微软雅黑"),
                                QStringLiteral("Arial"), QStringLiteral("Calibri"), QStringLiteral("Courier New")}) {
        SCOPED_TRACE(face.toStdString());
        Workbook book;
        Worksheet& ws = book.sheet(0);
        CellStyle st;
        st.font.name = face;
        const int style = book.styles().intern(st);
        ws.columnAt(0).width = 20;
        ws.columnAt(0).customWidth = true;
        for (int r = 0; r < texts.size(); ++r) {
            ws.cellAt(r, 0).value = texts[r];
            ws.cellAt(r, 0).style = style;
        }
        const QString pdf = dir.filePath(QStringLiteral("text.pdf"));
        ASSERT_TRUE(exportPdf(book, {0}, pdf).ok());
        EXPECT_EQ(pdfText(pdf).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts), texts);
        PrintOptions toFile;
        toFile.outputFile = dir.filePath(QStringLiteral("printed.pdf"));
        ASSERT_TRUE(printSheets(book, {0}, toFile).ok());
        EXPECT_EQ(pdfText(toFile.outputFile).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts), texts);
    }
}

// A row of no height of its own grows to the largest font in it, so that a
// 16 point title is whole; a smaller font and a row of set height keep theirs.
TEST(SheetMetrics, ARowGrowsToItsLargestFont)
{
    app();
    Workbook book;   // 宋体 12: rows of 19 pixels
    Worksheet& ws = book.sheet(0);
    CellStyle title;
    title.font.size = 16;
    title.font.bold = true;
    CellStyle small;
    small.font.name = QStringLiteral("Arial");
    small.font.size = 10;
    ws.cellAt(0, 3).style = book.styles().intern(title);   // empty, but formatted
    ws.cellAt(1, 0).value = QStringLiteral("油罐收发油单");
    ws.cellAt(1, 0).style = book.styles().intern(title);
    ws.cellAt(2, 0).value = 1.5;
    ws.cellAt(2, 0).style = book.styles().intern(small);
    ws.cellAt(3, 0).value = QStringLiteral("标题");
    ws.cellAt(3, 0).style = book.styles().intern(title);
    ws.rowAt(3).height = 12;
    Font f;
    f.size = 16;
    EXPECT_EQ(rowPixels(book, ws, 0), int(std::lround(defaultRowHeightPoints(f) * 96 / 72)));
    EXPECT_EQ(rowPixels(book, ws, 1), 25);
    EXPECT_EQ(rowPixels(book, ws, 2), 19);
    EXPECT_EQ(rowPixels(book, ws, 3), 16);
    EXPECT_EQ(rowPixels(book, ws, 4), 19);
    // The title painted in its row: its glyphs keep off the row's top edge.
    QImage cell(columnPixels(book, ws, 0), rowPixels(book, ws, 1), QImage::Format_RGB32);
    cell.fill(Qt::white);
    {
        QPainter p(&cell);
        paintCellBlock(p, book, ws, CellRange{{1, 0}, {1, 0}}, QPointF(0, 0), CellPaintOptions{});
    }
    auto inkRows = [&](int y) {
        int dark = 0;
        for (int x = 0; x < cell.width(); ++x)
            dark += qGray(cell.pixel(x, y)) < 160;
        return dark;
    };
    EXPECT_EQ(inkRows(0), 0);
    EXPECT_EQ(inkRows(1), 0);
    int inked = 0;
    for (int y = 0; y < cell.height(); ++y)
        inked += inkRows(y) > 0;
    EXPECT_GT(inked, 10);
}
