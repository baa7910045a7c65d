// The print dialog's preview and print of a task of 100 pages (a 报告单 over
// 100 tank rows, its cells with borders, numbers and a bold heading): the
// preview in turn with a bare program reading the names and showing the
// first page drawn by plain QPainter, one PDF of the pages in turn with plain QPainter drawing the
// same cells on a QPdfWriter; and the opening of the dialog against its limit.
#include "bench/common/ratio.h"
#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/recordtables.h"
#include "platform/winui/programfolder.h"
#include "platform/workbook/cellops.h"
#include "platform/workbook/metrics.h"
#include "platform/workbook/sheetpainter.h"
#include "platform/workbook/printing.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsx.h"
#include "platform/workbook_ui/previewwindow.h"
#include "rptcraft/scripteditor/reportscript.h"
#include "velk6/printing/formprint.h"
#include "velk6/printing/pageoutput.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kPages = 100;
const QString kBatch = QStringLiteral("200701010000001");

struct World {
    QTemporaryDir dir;
    QString workPath;
    reports::PrintTask task;
    reports::ParsedScript script;
    reports::PrintRunState state;
    int printMode = 1;

    World()
    {
        winui::setProgramFolder(dir.path());
        (void)db::writeTemplate(db::templatePath(dir.path()));
        workPath = dir.filePath(QStringLiteral("1.tmp"));
        (void)db::extractContainer(db::templatePath(dir.path()), workPath);
        db::Connection c;
        (void)c.open(workPath);
        (void)c.beginTransaction();
        (void)c.execute(QStringLiteral("insert into 汇总 (汇总号) values (?)"), {kBatch});
        for (int i = 1; i <= kPages; ++i)
            (void)c.execute(QStringLiteral("insert into 罐明细 (明细号, 罐号) values (?, ?)"),
                            {kBatch + QStringLiteral("-%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("T%1").arg(i)});
        (void)c.commit();
        c.close();
        const QString line = reportscript::joinInstruction(
            QLatin1Char('1'), {QStringLiteral("S"), QStringLiteral("A1"), QStringLiteral("罐明细"), QStringLiteral("罐号"),
                               QStringLiteral("*"), QStringLiteral("无源处理：清空_忽略继续"), QString(), QString(),
                               QStringLiteral("无运算"), QStringLiteral("0,0"), QString(), QStringLiteral("批注："),
                               QStringLiteral("注释：")});
        (void)reportscript::writeScript(dir.filePath(QStringLiteral("日报.rdsl")), {line});
        workbook::Workbook book;
        (void)book.renameSheet(0, QStringLiteral("S"));
        // Texts in columns 1 to 4, numbers of three decimals in 5 to 8, every
        // cell boxed by thin borders, the heading row bold.
        for (int r = 2; r <= 40; ++r)
            for (int col = 1; col <= 8; ++col) {
                workbook::Worksheet& ws = book.sheet(0);
                if (col <= 4)
                    workbook::enterText(book, ws, {r, col}, QStringLiteral("数据%1").arg(r * col));
                else
                    workbook::enterText(book, ws, {r, col}, QString::number(r * 1000 + col * 7.125, 'f', 3));
                workbook::updateStyle(book, ws, {r, col}, [&](workbook::CellStyle& style) {
                    if (col > 4)
                        style.numberFormat = QStringLiteral("0.000");
                    style.font.bold = r == 2;
                    for (workbook::BorderSide* side : {&style.border.left, &style.border.right, &style.border.top,
                                                       &style.border.bottom})
                        side->style = QStringLiteral("thin");
                });
            }
        (void)workbook::saveWorkbook(book, dir.filePath(QStringLiteral("日报.xlsx")));
        reports::PrintTask t;
        t.copies = 1;
        t.reports = {QStringLiteral("日报")};
        (void)reports::writePrintTask(dir.path(), QStringLiteral("日常"), t);
    }

    std::unique_ptr<printing::FormPrint> dialog()
    {
        printing::PrintEnvironment env;
        env.programFolder = dir.path();
        env.workbookPassword = QStringLiteral("quivmelt");
        env.workPath = workPath;
        env.mainBatch = kBatch;
        env.formatVersion = 5;
        env.defaultTask = QStringLiteral("日常");
        env.currentKey = kBatch;
        auto f = std::make_unique<printing::FormPrint>(env, printing::PrintObjects {task, script, state, printMode, {}});
        f->load();
        return f;
    }
};

World& world()
{
    static World w;
    return w;
}

// The filled report workbook and its sheet, as the run leaves it.
std::unique_ptr<workbook::Workbook> filledBook()
{
    auto opened = workbook::openWorkbook(world().dir.filePath(QStringLiteral("日报.xlsx")), QStringLiteral("quivmelt"));
    return opened ? std::move(opened.book) : std::make_unique<workbook::Workbook>();
}

void closePreview()
{
    delete printing::previewWindow();
}

// The print dialog opened on the document and shown with its first task
// loaded. Goal: under 300 ms, the first opening of the run (nothing read
// before) and the median of the openings after it.
void BM_OpenPrintDialog(benchmark::State& st)
{
    world();
    benchratio::Samples opens;
    for (auto _ : st) {
        std::unique_ptr<printing::FormPrint> f;
        opens.time([&] {
            f = world().dialog();
            f->show();
            QApplication::processEvents();
        });
        f->unload();
    }
    if (opens.empty())
        return;
    benchratio::putLimit("print_dialog_first_open", opens.first(), 300, "ms", "print dialog shown, first task loaded (first of the run)");
    benchratio::putLimit("print_dialog_open", opens.medianAfterFirst(), 300, "ms",
                         "print dialog shown, first task loaded (median after the first)");
}
BENCHMARK(BM_OpenPrintDialog)->Unit(benchmark::kMillisecond)->Iterations(7);

// The 100 filled sheets as 打印 leaves them without a printer.
std::unique_ptr<workbook::Workbook> hundredSheets()
{
    auto source = filledBook();
    auto book = std::make_unique<workbook::Workbook>();
    for (int i = 1; i <= kPages; ++i)
        (void)book->copySheet(*source, 0);
    (void)book->deleteSheet(0);
    for (int i = 0; i < kPages; ++i)
        workbook::enterText(*book, book->sheet(i), {0, 0}, QStringLiteral("T%1").arg(i + 1));
    return book;
}

// A page as a bare program keeps it: 41 rows of 9 cells, each its shown
// text, right-aligned for a number, its font's size and weight, and whether
// thin borders box it.
struct PlainCell {
    QString text;
    bool number = false;
    bool bold = false;
    double size = 12;
    bool boxed = false;
};
using PlainPage = std::vector<std::vector<PlainCell>>;

PlainPage plainPage(const workbook::Workbook& book, const workbook::Worksheet& ws)
{
    PlainPage page(41, std::vector<PlainCell>(9));
    for (int r = 0; r < 41; ++r)
        for (int c = 0; c < 9; ++c)
            if (const workbook::Cell* cell = ws.cell(r, c)) {
                const workbook::CellStyle& style = book.cellStyle(*cell);
                PlainCell& out = page[std::size_t(r)][std::size_t(c)];
                if (const QString* text = std::get_if<QString>(&cell->value))
                    out.text = *text;
                else if (const double* number = std::get_if<double>(&cell->value))
                    out.text = QString::number(*number, 'f', 3), out.number = true;
                out.bold = style.font.bold;
                out.size = style.font.size;
                out.boxed = !style.border.left.isNone();
            }
    return page;
}

// A page drawn by QPainter alone at `dpi`: the sheet's default cell box
// inside the default margins, each cell in its own font, a text left and a
// number right, a boxed cell's four sides as thin lines.
void paintPlainPage(QPainter& p, double dpi, const PlainPage& page)
{
    const double k = dpi / 72;
    const double left = 0.7 * 72 * k, top = 0.75 * 72 * k, w = 54 * k, h = 15.75 * k, pad = 2 * k;
    static const QString family = workbook::substituteFamily(QStringLiteral("宋体"));
    p.setPen(QPen(Qt::black, 0.75 * k));
    for (std::size_t r = 0; r < page.size(); ++r)
        for (std::size_t c = 0; c < page[r].size(); ++c) {
            const PlainCell& cell = page[r][c];
            const QRectF box(left + double(c) * w, top + double(r) * h, w, h);
            if (!cell.text.isEmpty()) {
                QFont font(family);
                font.setPointSizeF(cell.size);
                font.setBold(cell.bold);
                p.setFont(font);
                p.drawText(box.adjusted(pad, 0, -pad, 0), (cell.number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignBottom,
                           cell.text);
            }
            if (cell.boxed)
                p.drawRect(box);
        }
}

// Every sheet of the book as a page of a PDF drawn by QPainter alone.
void paintCellsPlainly(const workbook::Workbook& book, const QString& path)
{
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&writer);
    for (int s = 0; s < book.sheetCount(); ++s) {
        if (s > 0)
            writer.newPage();
        paintPlainPage(p, 600, plainPage(book, book.sheet(s)));
    }
}

// The bare preview: a window that shows the first of its pages drawn by
// QPainter at the screen's resolution, and how many pages there are.
class PlainPreview : public QWidget {
public:
    explicit PlainPreview(std::vector<PlainPage> pages) : m_pages(std::move(pages))
    {
        setWindowTitle(QStringLiteral("1 / %1").arg(m_pages.size()));
        resize(1000, 740);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::gray);
        p.fillRect(QRectF(20, 20, 8.27 * 96, 11.69 * 96), Qt::white);
        p.translate(20, 20);
        if (!m_pages.empty())
            paintPlainPage(p, 96, m_pages.front());
    }

private:
    std::vector<PlainPage> m_pages;
};

// 预览 of the 100 pages through the dialog, from the click to the preview
// window shown, in turn with a bare program doing the same visible work: the
// 100 tank names read through the sqlite3 C API, the template's page made
// 100 times with its name in A1, and a plain window showing the first page
// drawn by QPainter.
void PreviewAgainstPlainPreview(benchmark::State& st)
{
    auto f = world().dialog();
    const PlainPage pattern = [] {
        auto book = filledBook();
        return plainPage(*book, book->sheet(0));
    }();
    db::Connection conn;
    (void)conn.open(world().workPath, db::Connection::Mode::ReadOnly);
    benchratio::InTurn turn;
    for (auto _ : st) {
        turn.ours([&] {
            f->Command1[4]->click();
            QApplication::processEvents();
        });
        if (!printing::previewWindow() || printing::previewWindow()->currentWorkbook()->sheetCount() != kPages)
            st.SkipWithError("the preview does not show the pages");
        closePreview();
        std::unique_ptr<PlainPreview> window;
        turn.bare([&] {
            std::vector<PlainPage> pages;
            sqlite3_stmt* names = nullptr;
            sqlite3_prepare_v2(conn.handle(), "select 罐号 from 罐明细 where 明细号 like ? order by 明细号", -1, &names, nullptr);
            const QByteArray like = (kBatch + QStringLiteral("%")).toUtf8();
            sqlite3_bind_text(names, 1, like.constData(), int(like.size()), SQLITE_STATIC);
            while (sqlite3_step(names) == SQLITE_ROW) {
                pages.push_back(pattern);
                pages.back()[0][0].text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(names, 0)));
            }
            sqlite3_finalize(names);
            window = std::make_unique<PlainPreview>(std::move(pages));
            window->show();
            QApplication::processEvents();
        });
    }
    f->unload();
    turn.report(st, "preview_100_pages", 1.1, "the names read, 100 pages made, a plain window painting the first");
}
BENCHMARK(PreviewAgainstPlainPreview)->Unit(benchmark::kMillisecond)->Iterations(21);

// One PDF of the 100 pages (打印 without a printer writes the filled pages so)
// in turn with QPainter drawing the same cells into a PDF.
void OnePdfAgainstPlainPainter(benchmark::State& st)
{
    QTemporaryDir out;
    auto book = hundredSheets();
    QList<int> sheets;
    for (int i = 0; i < kPages; ++i)
        sheets.append(i);
    const QString ours = out.filePath(QStringLiteral("ours.pdf")), bare = out.filePath(QStringLiteral("bare.pdf"));
    benchratio::InTurn turn;
    const double loadBefore = benchratio::loadAverage();
    for (auto _ : st) {
        turn.ours([&] {
            if (!workbook::exportPdf(*book, sheets, ours))
                st.SkipWithError("no PDF");
        });
        turn.bare([&] { paintCellsPlainly(*book, bare); });
    }
    st.counters["ours_kB"] = double(QFileInfo(ours).size()) / 1e3;
    st.counters["bare_kB"] = double(QFileInfo(bare).size()) / 1e3;
    char load[64];
    std::snprintf(load, sizeof load, " (load %.1f-%.1f)", loadBefore, benchratio::loadAverage());
    turn.report(st, "pdf_100_pages", 1.3,
                std::string("QPainter drawing the same cells, fonts, numbers and borders on a QPdfWriter") + load);
}
BENCHMARK(OnePdfAgainstPlainPainter)->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
