// The print dialog's preview and print of a task of 100 pages (a 报告单 over
// 100 tank rows), each side by side with the workbook layer doing the same
// output directly from the filled report workbook.
#include "bench/common/ratio.h"
#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/recordtables.h"
#include "platform/winui/programfolder.h"
#include "platform/workbook/cellops.h"
#include "platform/workbook/printing.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsx.h"
#include "platform/workbook_ui/previewwindow.h"
#include "rptcraft/scripteditor/reportscript.h"
#include "velk6/printing/formprint.h"
#include "velk6/printing/pageoutput.h"

#include <QApplication>
#include <QDir>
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

void BM_PreviewThroughDialog(benchmark::State& st)
{
    auto f = world().dialog();
    for (auto _ : st) {
        f->Command1[4]->click();
        st.PauseTiming();
        closePreview();
        st.ResumeTiming();
    }
    f->unload();
}
BENCHMARK(BM_PreviewThroughDialog)->Unit(benchmark::kMillisecond);

void BM_PreviewCopyAndOpenDirectly(benchmark::State& st)
{
    auto source = filledBook();
    for (auto _ : st) {
        auto out = std::make_unique<workbook::Workbook>();
        for (int i = 1; i <= kPages; ++i)
            (void)out->copySheet(*source, 0, QStringLiteral("%1 . T%1").arg(i));
        (void)out->deleteSheet(0);
        auto* window = new workbook_ui::PreviewWindow;
        window->addWorkbook(std::move(out), QStringLiteral("日常"));
        window->show();
        st.PauseTiming();
        delete window;
        st.ResumeTiming();
    }
}
BENCHMARK(BM_PreviewCopyAndOpenDirectly)->Unit(benchmark::kMillisecond);

void BM_PrintThroughSeam(benchmark::State& st)
{
    QTemporaryDir out;
    auto f = world().dialog();
    for (auto _ : st) {
        printing::setPrintSeam(printing::numberedPdfSeam(out.path()));
        f->Command1[1]->click();
    }
    printing::setPrintSeam({});
    f->unload();
}
BENCHMARK(BM_PrintThroughSeam)->Unit(benchmark::kMillisecond);

void BM_PrintOnePdfDirectly(benchmark::State& st)
{
    QTemporaryDir out;
    auto source = filledBook();
    auto book = std::make_unique<workbook::Workbook>();
    for (int i = 1; i <= kPages; ++i)
        (void)book->copySheet(*source, 0);
    (void)book->deleteSheet(0);
    QList<int> sheets;
    for (int i = 0; i < kPages; ++i)
        sheets.append(i);
    for (auto _ : st) {
        workbook::PrintOptions o;
        o.outputFile = out.filePath(QStringLiteral("all.pdf"));
        (void)workbook::printSheets(*book, sheets, o);
    }
}
BENCHMARK(BM_PrintOnePdfDirectly)->Unit(benchmark::kMillisecond);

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
