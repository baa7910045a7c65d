// The print dialog's preview and print of a task of 100 pages (a 报告单 over
// 100 tank rows): the preview in turn with the filled sheets copied into the
// preview window, one PDF of the pages in turn with plain QPainter drawing the
// same cells; and the opening of the dialog against its limit.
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
        for (int r = 2; r <= 40; ++r)
            for (int col = 1; col <= 8; ++col)
                workbook::enterText(book, book.sheet(0), {r, col}, QStringLiteral("数据%1").arg(r * col));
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

// 预览 of the 100 pages through the dialog, from the click to the preview
// window shown, in turn with the filled sheet copied 100 times into a new
// workbook and shown in the preview window.
void PreviewAgainstCopies(benchmark::State& st)
{
    auto f = world().dialog();
    auto source = filledBook();
    benchratio::InTurn turn;
    for (auto _ : st) {
        turn.ours([&] {
            f->Command1[4]->click();
            QApplication::processEvents();
        });
        if (!printing::previewWindow() || printing::previewWindow()->currentWorkbook()->sheetCount() != kPages)
            st.SkipWithError("the preview does not show the pages");
        closePreview();
        workbook_ui::PreviewWindow* window = nullptr;
        turn.bare([&] {
            auto out = std::make_unique<workbook::Workbook>();
            for (int i = 1; i <= kPages; ++i)
                (void)out->copySheet(*source, 0, QStringLiteral("%1 . T%1").arg(i));
            (void)out->deleteSheet(0);
            window = new workbook_ui::PreviewWindow;
            window->addWorkbook(std::move(out), QStringLiteral("日常"));
            window->show();
            QApplication::processEvents();
        });
        delete window;
    }
    f->unload();
    turn.report(st, "preview_100_pages", 1.1, "the filled sheet copied 100 times and shown in the preview window");
}
BENCHMARK(PreviewAgainstCopies)->Unit(benchmark::kMillisecond)->Iterations(7);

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

// The same cells drawn by QPainter alone on a PDF writer of the same
// resolution: each page the sheet's texts in its default font, one cell
// box each (the sheet's default width and height), inside the default margins.
void paintCellsPlainly(const workbook::Workbook& book, const QString& path)
{
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&writer);
    const double k = 600.0 / 72;
    QFont font(workbook::substituteFamily(QStringLiteral("宋体")));
    font.setPointSizeF(12);
    p.setFont(font);
    const double left = 0.7 * 72 * k, top = 0.75 * 72 * k, w = 54 * k, h = 15.75 * k;
    for (int s = 0; s < book.sheetCount(); ++s) {
        if (s > 0)
            writer.newPage();
        const workbook::Worksheet& ws = book.sheet(s);
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < 8; ++c)
                if (const workbook::Cell* cell = ws.cell(r, c); cell && std::holds_alternative<QString>(cell->value))
                    p.drawText(QRectF(left + c * w, top + r * h, w, h), Qt::AlignLeft | Qt::AlignBottom,
                               std::get<QString>(cell->value));
    }
}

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
    for (auto _ : st) {
        turn.ours([&] {
            if (!workbook::exportPdf(*book, sheets, ours))
                st.SkipWithError("no PDF");
        });
        turn.bare([&] { paintCellsPlainly(*book, bare); });
    }
    st.counters["ours_kB"] = double(QFileInfo(ours).size()) / 1e3;
    st.counters["bare_kB"] = double(QFileInfo(bare).size()) / 1e3;
    turn.report(st, "pdf_100_pages", 1.5, "QPainter drawing the same cells on a QPdfWriter");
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
