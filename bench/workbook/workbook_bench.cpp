// Workbook layer speed, side by side with libxlsxwriter writing the same cells.
#include "platform/workbook/cellops.h"
#include "platform/workbook/formula.h"
#include "platform/workbook/package.h"
#include "platform/workbook/sheetpainter.h"
#include "platform/workbook/streamedbook.h"
#include "platform/workbook/xlsx.h"

#include "platform/workbook_ui/sheetview.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

using namespace workbook;

namespace {

// The plain fill writes kRows rows; the streamed runs take their row count from the benchmark
// argument and share only kCols.
constexpr int kRows = 1000;
constexpr int kCols = 20;     // 20,000 cells

QTemporaryDir& tempDir()
{
    // Made on first use and removed with its files when the statics are destroyed, so a workbook
    // written for one benchmark is still there for the next.
    static QTemporaryDir dir;
    return dir;
}

// Even columns numbers with three decimals and a border, odd ones texts; a bold
// header row; every tenth column a date.
class SampleCells {
public:
    // The three styles are interned once and cells carry only their indexes, so a new SampleCells
    // is made for each book.
    explicit SampleCells(Workbook& book)
    {
        CellStyle head;
        head.font.bold = true;
        CellStyle number;
        number.numberFormat = QStringLiteral("0.000");
        number.border.bottom.style = QStringLiteral("thin");
        CellStyle date;
        date.numberFormat = QStringLiteral("yyyy-m-d h:mm");
        m_head = book.styles().intern(head);
        m_number = book.styles().intern(number);
        m_date = book.styles().intern(date);
    }
    void fill(Cell& cell, int r, int c) const
    {
        // The style is reset first because the streamed benchmark reuses one row array: without
        // this the texts of row 1 would keep the bold style of the header.
        cell.style = 0;
        if (r == 0) {
            cell.value = QStringLiteral("列%1").arg(c);
            // Columns 9 and 19 must be tested before the parity, since as odd columns they would
            // otherwise become texts.
            cell.style = m_head;
        } else if (c % 10 == 9) {
            // A serial day number, one day further with each row; only the style makes it show as
            // a date.
            cell.value = 39084.0 + r;
            cell.style = m_date;
        } else if (c % 2 == 0) {
            // Row 3, column 4 gives 3.75 + 4 = 7.75.
            cell.value = r * 1.25 + c;
            cell.style = m_number;
        } else {
            // The texts repeat after 50 rows (row 50 has 罐0 again), so a long sheet still holds
            // only 50 different ones.
            cell.value = QStringLiteral("罐%1").arg(r % 50);
        }
    }

private:
    int m_head = 0, m_number = 0, m_date = 0;
};

void BM_FillAndSave_Workbook(benchmark::State& state)
{
    const QString path = tempDir().filePath(QStringLiteral("fill.xlsx"));
    for (auto _ : state) {
        // The book is made anew in each iteration, so interning the styles and filling the cells
        // count in the time along with the saving.
        Workbook book;
        Worksheet& ws = book.sheet(0);
        const SampleCells sample(book);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                sample.fill(ws.cellAt(r, c), r, c);
        Result res = saveWorkbook(book, path);
        if (!res)
            state.SkipWithError(res.error.toStdString().c_str());
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_FillAndSave_Workbook)->Unit(benchmark::kMillisecond);

// The same cells written row by row as they are made: the streamed book
// against libxlsxwriter in constant-memory mode, for 1,000 and 100,000 rows.
void BM_StreamAndSave_Workbook(benchmark::State& state)
{
    const QString path = tempDir().filePath(QStringLiteral("stream.xlsx"));
    const int rows = int(state.range(0));
    for (auto _ : state) {
        StreamedBook out(path);
        // The styles are interned before the first row is appended, because the rows name them by
        // index.
        const SampleCells sample(out.book());
        Result res = out.beginSheet(0);
        // One row of 20 cells serves the whole sheet, so the benchmark itself holds no more for
        // 100,000 rows than for 1,000.
        Cell row[kCols];
        // The first failed row ends the loop, finish is then passed over, and res still holds that
        // first error for the report below.
        for (int r = 0; r < rows && res; ++r) {
            for (int c = 0; c < kCols; ++c)
                sample.fill(row[c], r, c);
            res = out.appendRow(row, kCols);
        }
        if (res)
            res = out.finish();
        if (!res)
            state.SkipWithError(res.error.toStdString().c_str());
    }
    state.SetItemsProcessed(state.iterations() * rows * kCols);
}
BENCHMARK(BM_StreamAndSave_Workbook)->Arg(kRows)->Arg(100000)->Unit(benchmark::kMillisecond);

// Repeats by hand the layout of SampleCells::fill, so a change to the cells there has to be made
// here too or the two libraries no longer write the same sheet. Rows go out strictly from top to
// bottom, as constant-memory mode requires: a row left behind cannot be written to again.
void fillWithLibXlsxWriter(benchmark::State& state, const QByteArray& path, int rows, bool constantMemory)
{
    const QByteArray scratch = QFile::encodeName(tempDir().path());
    {
        lxw_workbook_options options {};
        options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
        // Temporary files of the library go to the same folder as the output. The pointer leads
        // into scratch, which is declared outside the block and so outlives the workbook.
        options.tmpdir = const_cast<char*>(scratch.constData());
        lxw_workbook* wb = workbook_new_opt(path.constData(), &options);
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        lxw_format* head = workbook_add_format(wb);
        format_set_bold(head);
        lxw_format* number = workbook_add_format(wb);
        format_set_num_format(number, "0.000");
        format_set_bottom(number, LXW_BORDER_THIN);
        lxw_format* date = workbook_add_format(wb);
        format_set_num_format(date, "yyyy-m-d h:mm");
        // The longest texts have one Chinese character and two digits, 5 bytes in UTF-8 plus the
        // closing zero.
        char buf[32];
        for (int c = 0; c < kCols; ++c) {
            std::snprintf(buf, sizeof buf, "列%d", c);
            worksheet_write_string(ws, 0, lxw_col_t(c), buf, head);
        }
        for (int r = 1; r < rows; ++r) {
            for (int c = 0; c < kCols; ++c) {
                if (c % 10 == 9) {
                    worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), 39084.0 + r, date);
                } else if (c % 2 == 0) {
                    worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), r * 1.25 + c, number);
                } else {
                    std::snprintf(buf, sizeof buf, "罐%d", r % 50);
                    worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), buf, nullptr);
                }
            }
        }
        // Closing writes the file and frees the workbook with its sheet and formats, so none of
        // these pointers may be used afterwards.
        if (workbook_close(wb) != LXW_NO_ERROR)
            state.SkipWithError("libxlsxwriter failed");
    }
}

void BM_FillAndSave_LibXlsxWriter(benchmark::State& state)
{
    // The name is encoded once, outside the timed loop.
    const QByteArray path = QFile::encodeName(tempDir().filePath(QStringLiteral("fill_lxw.xlsx")));
    for (auto _ : state)
        fillWithLibXlsxWriter(state, path, kRows, false);
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_FillAndSave_LibXlsxWriter)->Unit(benchmark::kMillisecond);

void BM_StreamAndSave_LibXlsxWriterConstantMemory(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(tempDir().filePath(QStringLiteral("stream_lxw.xlsx")));
    const int rows = int(state.range(0));
    for (auto _ : state)
        fillWithLibXlsxWriter(state, path, rows, true);
    state.SetItemsProcessed(state.iterations() * rows * kCols);
}
// The same sizes as BM_StreamAndSave_Workbook, so that the results can be read in pairs.
BENCHMARK(BM_StreamAndSave_LibXlsxWriterConstantMemory)->Arg(kRows)->Arg(100000)->Unit(benchmark::kMillisecond);

// Typed text through the entry rules, as the report output writes its values.
void BM_EnterText(benchmark::State& state)
{
    const QStringList samples = {QStringLiteral("12.345"), QStringLiteral("2007-1-2 3:05"), QStringLiteral("柴油"),
                                 QStringLiteral("1,234.5"), QStringLiteral("15%")};
    for (auto _ : state) {
        Workbook book;
        Worksheet& ws = book.sheet(0);
        // Each row holds each of the five samples once, shifted by one from the row above: row 1
        // starts with the date and ends with 12.345. The 2,000 x 5 cells are the 10,000 items
        // counted below.
        for (int r = 0; r < 2000; ++r)
            for (int c = 0; c < 5; ++c)
                enterText(book, ws, {r, c}, samples[(r + c) % 5]);
        benchmark::DoNotOptimize(ws.cells().size());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_EnterText)->Unit(benchmark::kMillisecond);

// A 20-sheet workbook of 500 rows x 10 columns with a formula column and totals per sheet.
const QString& twentySheetFile()
{
    // Built at the first call and then only named, for the opening and the painting benchmark
    // alike.
    static QString path;
    if (!path.isEmpty())
        return path;
    path = tempDir().filePath(QStringLiteral("twenty.xlsx"));
    Workbook book;
    for (int s = 0; s < 20; ++s) {
        // A new Workbook already has sheet 0, so only the 19 others are added.
        if (s > 0)
            book.addSheet();
        Worksheet& ws = book.sheet(s);
        for (int r = 0; r < 500; ++r) {
            for (int c = 0; c < 9; ++c)
                ws.cellAt(r, c).value = r * 0.5 + c;
            // Formula rows count from 1, cell indexes from 0: r = 2 gives ROUND(A3*B3+C3,2), which
            // is 1 * 2 + 3 = 5.
            ws.cellAt(r, 9).formula = QStringLiteral("ROUND(A%1*B%1+C%1,2)").arg(r + 1);
        }
        // Row index 500 is J501, just below the 500 rows it sums.
        ws.cellAt(500, 9).formula = QStringLiteral("SUM(J1:J500)");
        // J502 adds the sheet's own total to that of the sheet before it: s counts from 0, the
        // name from 1, so the sheet at index 1 refers to Sheet1. The first sheet has none before
        // it and gets no such cell.
        if (s > 0)
            ws.cellAt(501, 9).formula = QStringLiteral("Sheet%1!J501+J501").arg(s);
    }
    saveWorkbook(book, path);
    return path;
}

void BM_OpenAndRecalculate20Sheets(benchmark::State& state)
{
    // Asked for before the loop, so that building the file is not timed.
    const QString& path = twentySheetFile();
    for (auto _ : state) {
        Opened o = openWorkbook(path);
        if (!o) {
            state.SkipWithError(o.error.toStdString().c_str());
            // The loop has to be left here, since there is no book to recalculate below.
            break;
        }
        benchmark::DoNotOptimize(formula::recalculate(*o.book));
    }
}
BENCHMARK(BM_OpenAndRecalculate20Sheets)->Unit(benchmark::kMillisecond);

// A running balance of n rows, each row the one above plus its entry, its total
// above them all: recalculated, against a loop reading the same cells.
void fillRunningBalance(Workbook& book, int n)
{
    // B2 holds the opening 1000 and each later B adds the A beside it to the B above. For r = 2
    // the entry in A3 is 2 * 1.25 - 3 = -0.5 and the formula in B3 is B2+A3, giving 999.5.
    Worksheet& ws = book.sheet(0);
    ws.cellAt(1, 1).value = 1000.0;
    for (int r = 2; r < n; ++r) {
        ws.cellAt(r, 0).value = (r % 7) * 1.25 - 3;
        ws.cellAt(r, 1).formula = QStringLiteral("B%1+A%2").arg(r).arg(r + 1);
    }
    // The first row asks for the last balance, which rests on the whole chain, so a recalculation
    // that starts at B1 meets a dependency as deep as the sheet is long.
    ws.cellAt(0, 1).formula = QStringLiteral("B%1").arg(n);
}

void BM_RecalculateRunningBalance(benchmark::State& state)
{
    Workbook book;
    // Filled once; each iteration recalculates the same formulas in the same book.
    fillRunningBalance(book, int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(formula::recalculate(book));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RecalculateRunningBalance)->Arg(30000)->Arg(90000)->Unit(benchmark::kMillisecond);

void BM_ReadRunningBalanceCells(benchmark::State& state)
{
    Workbook book;
    fillRunningBalance(book, int(state.range(0)));
    const Worksheet& ws = book.sheet(0);
    for (auto _ : state) {
        double sum = 0;
        // Only the entries in column A are read, no formulas. The fill writes none in rows 0 and
        // 1, hence the null test, and isNumber comes before std::get, which throws when the value
        // is of another type.
        for (int r = 0; r < state.range(0); ++r)
            if (const Cell* c = ws.cell(r, 0); c && isNumber(c->value))
                sum += std::get<double>(c->value);
        // Keeps the compiler from dropping the summing loop as unused.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadRunningBalanceCells)->Arg(30000)->Arg(90000)->Unit(benchmark::kMillisecond);

void BM_PaintOnePage(benchmark::State& state)
{
    Opened o = openWorkbook(twentySheetFile());
    Worksheet& ws = o.book->sheet(0);
    CellStyle s;
    s.numberFormat = QStringLiteral("#,##0.00");
    s.border.bottom.style = QStringLiteral("thin");
    int style = o.book->styles().intern(s);
    // These 60 x 10 cells already have their content from the file; only the style changes, so
    // that the painting has formatted numbers and borders to draw. This happens before the timing
    // starts.
    for (int r = 0; r < 60; ++r)
        for (int c = 0; c < 10; ++c)
            ws.cellAt(r, c).style = style;
    for (auto _ : state) {
        QImage page = renderPageImage(*o.book, 0, 0, 150);
        benchmark::DoNotOptimize(page.constBits());
    }
}
BENCHMARK(BM_PaintOnePage)->Unit(benchmark::kMillisecond);

// A long sheet as an export leaves it: rows of 8 columns (numbers, texts, a
// date), each row with its own height; written once per size.
const QString& longSheetFile(int rows)
{
    // Keyed by row count, so reading and showing share one file per size. Entries are not removed,
    // which keeps the returned references good.
    static QMap<int, QString> paths;
    if (paths.contains(rows))
        return paths[rows];
    QString path = tempDir().filePath(QStringLiteral("long%1.xlsx").arg(rows));
    Workbook book;
    Worksheet& ws = book.sheet(0);
    CellStyle date;
    date.numberFormat = QStringLiteral("yyyy-m-d");
    const int dateStyle = book.styles().intern(date);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 6; ++c)
            ws.cellAt(r, c).value = r * 0.25 + c;
        ws.cellAt(r, 6).value = QStringLiteral("罐%1").arg(r % 40);
        // The days start again after 365 rows, the texts beside them after 40.
        ws.cellAt(r, 7).value = 39084.0 + r % 365;
        ws.cellAt(r, 7).style = dateStyle;
        // A height on each row gives the reader and the view as many row records to take in as
        // there are rows.
        ws.rowAt(r).height = 15.75;
        ws.rowAt(r).customHeight = true;
    }
    saveWorkbook(book, path);
    return paths[rows] = path;
}

// Reading the cells of the long sheet: the floor the view is measured against.
void BM_LongSheet_Read(benchmark::State& state)
{
    const QString& path = longSheetFile(int(state.range(0)));
    for (auto _ : state) {
        Opened o = openWorkbook(path);
        if (!o) {
            state.SkipWithError(o.error.toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(o.book->sheet(0).cells().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// The sizes match those of BM_LongSheet_OpenAndShow, whose time includes the view's work on the
// same file.
BENCHMARK(BM_LongSheet_Read)->Arg(30000)->Arg(90000)->Unit(benchmark::kMillisecond);

// Opening the same file in the sheet view and painting what it shows.
void BM_LongSheet_OpenAndShow(benchmark::State& state)
{
    const QString& path = longSheetFile(int(state.range(0)));
    workbook_ui::SheetView view;
    // A fixed size, so that the painted area is the same for 30,000 and 90,000 rows.
    view.resize(900, 600);
    view.show();
    for (auto _ : state) {
        // The one view opens the file again in each iteration; making and first showing the widget
        // is not timed.
        Result r = view.openFile(path);
        if (!r) {
            state.SkipWithError(r.error.toStdString().c_str());
            break;
        }
        // grab renders the widget at once, without waiting for a paint event, so the painting
        // falls inside the timed loop.
        QImage shown = view.grab().toImage();
        benchmark::DoNotOptimize(shown.constBits());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LongSheet_OpenAndShow)->Arg(30000)->Arg(90000)->Unit(benchmark::kMillisecond);

// 20,000 column ranges over the whole width: each column is set once.
void BM_OpenManyColumnRanges(benchmark::State& state)
{
    Workbook book;
    // Widths are set so that the saved sheet has a <cols> element, which the replacement below
    // looks for.
    for (int c = 0; c < 16; ++c)
        book.sheet(0).columnAt(c).width = 10 + c;
    QByteArray bytes;
    workbookBytes(book, bytes);
    QMap<QString, QByteArray> parts;
    package::readZip(bytes, parts);
    // A reference into parts: the edit below changes the entry that is zipped again.
    QByteArray& sheet = parts[QStringLiteral("xl/worksheets/sheet1.xml")];
    QByteArray cols = "<cols>";
    // Each range covers 16,384 columns, so applying all 20,000 in full would mean 327,680,000
    // settings.
    for (int i = 0; i < 20000; ++i)
        cols += "<col min=\"1\" max=\"16384\" width=\"9\"/>";
    cols += "</cols>";
    // The 7 is the length of </cols>, which puts to just behind the end tag; the old element is
    // cut out whole.
    qsizetype from = sheet.indexOf("<cols>"), to = sheet.indexOf("</cols>") + 7;
    sheet = sheet.left(from) + cols + sheet.mid(to);
    QList<std::pair<QString, QByteArray>> list;
    for (auto it = parts.constBegin(); it != parts.constEnd(); ++it)
        list.append({it.key(), it.value()});
    package::writeZipBytes(bytes, list);
    // Only the reading is timed; the package is prepared once above and read from memory.
    for (auto _ : state) {
        Opened o = readWorkbook(bytes);
        if (!o) {
            state.SkipWithError(o.error.toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(o.book->sheet(0).columns().size());
    }
}
BENCHMARK(BM_OpenManyColumnRanges)->Unit(benchmark::kMillisecond);

} // namespace

// A main of its own, since the sheet view is a widget and needs a QApplication that lives as long
// as the benchmarks run.
int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform when constructed; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Comes after the QApplication, which has by then taken its own options out of argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
