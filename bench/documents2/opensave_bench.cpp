// Opening and saving record documents of the two shapes a depot has, each in
// turn with /bin/cp of the same file (the ratio of the medians); and the
// memory a save needs. The shapes: "long" (1,000 batches of 100 KB remarks,
// an image of about 100 MB) and "depot" (30,000 short summary rows, the
// shape of a year of ordinary metering).
//
//   OpenAgainstCp        loadDocument exclusively (container checks, lock
//                        file, working copy and header copy, fopen.use,
//                        document list) against /bin/cp of the document
//   Velk6OpenAgainstCp   velk6 started as a process on X with the document
//                        to its first painted window (the document open, its
//                        grid filled) against a bare Qt program started the
//                        same way that copies the document's image and shows
//                        30 of its rows (and against /bin/cp of the document)
//   FirstOpenAgainstCp   the same opening as the first of a fresh process
//                        (this program started again as velk6 starts: its
//                        fonts and heap made ready as velk6's main makes
//                        them, the program folder swept, its main window
//                        shown, the document list read for the File menu
//                        and what velk6 makes ready after its first paint
//                        made ready; then the document opened, timing
//                        loadDocument alone) against /bin/cp
//   SaveAgainstCpSync    saveDocument in place (header, image streamed under
//                        a read lock into a file beside the document, flushed,
//                        renamed over) against /bin/cp and fsync of the copy
//
// SaveAgainstCpSync reports peak_rss_MB (the resident high-water mark during
// the save, reset before it) next to image_MB.
#include "bench/common/copyfile.h"
#include "bench/common/processstart.h"
#include "bench/common/procmemory.h"
#include "bench/common/ratio.h"
#include "bench/shell/benchprogram.h"
#include "common/fontconfigstart.h"
#include "common/aside.h"
#include "common/heapwarmup.h"
#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/recordtables.h"
#include "velk6/documents/containerwrite.h"
#include "velk6/documents/doclist.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/documentshost.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/documents/workcopy.h"
#include "velk6/documents/openingwarmup.h"
#include "platform/winui/programfolder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <QProcess>

namespace {

struct Shape {
    const char* name;
    int batches;        // summary rows
    int remarkBytes;    // the remark of each
    int tankRows;       // short tank rows, spread over the batches
};
const Shape kShapes[] = {{"100mb", 1000, 100 * 1000, 0}, {"depot_30000_rows", 1500, 0, 30000}};

class BenchHost : public documents::DocumentsHost {
public:
    BenchHost() : m_area(new QMdiArea) {}
    ~BenchHost() override { delete m_area; }
    QWidget* mainWindow() const override { return nullptr; }
    QMdiArea* mdiArea() const override { return m_area; }
    documents::DocumentSettings documentSettings() const override { return m_settings; }
    void setDocumentSettings(const documents::DocumentSettings& s) override { m_settings = s; }
    bool optionFlag(int) const override { return false; }
    QString userName() const override { return QStringLiteral("张三"); }
    void setPanelText(int, const QString&) override {}
    void setProgressVisible(bool) override {}
    void setProgress(int v) override { m_progress = v; }
    int progress() const override { return m_progress; }
    void appendCommonDocument(const QString&) override {}
    // A document opened and saved alone: nothing else of velk6 is there.
    QString previousUserName() const override { return userName(); }
    void refreshCommands() override {}
    bool queryToolRunning() const override { return false; }
    bool customFunctionEditing() const override { return false; }
    bool administratorRoute() const override { return false; }
    void startAdministratorVerification(const QString&) override {}
    void startAdministratorChange() override {}
    void closeCompanions() override {}
    void stopRecordsetWatcher() override {}
    void documentClosed(bool) override {}
    void closeDocumentViews(const QString&) override {}
    bool batchCopyPasteAvailable() const override { return false; }
    int batchCopyPaste(int, int) override { return 0; }
    void exportWorkbook(const QString&, int) override {}

private:
    QMdiArea* m_area;
    documents::DocumentSettings m_settings;
    int m_progress = 0;
};

struct Application {
    Application()
    {
        static int argc = 1;
        static char name[] = "documents2_bench";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }
};

struct World {
    explicit World(const Shape& shape) : shape(shape)
    {
        prog = dir.path() + QStringLiteral("/prog");
        QDir().mkpath(prog);
        winui::setProgramFolder(prog);
        (void)documents::createListDatabase(documents::listDatabasePath());
        (void)db::writeTemplate(db::templatePath(prog));
        common::scriptAnswers({});
        doc = dir.path() + QStringLiteral("/大文档.rcdf");
        copy = dir.path() + QStringLiteral("/copy.bin");

        // The template's tables with the shape's batches and remarks.
        const QString work = dir.path() + QStringLiteral("/build.tmp");
        (void)db::extractContainer(db::templatePath(prog), work);
        {
            db::Connection conn;
            (void)conn.open(work);
            db::Transaction t(conn);
            const QString remark(shape.remarkBytes, u'x');
            const QDateTime start(QDate(2008, 1, 1), QTime(12, 0));
            auto batch = [](int i) { return QStringLiteral("0801011200%1").arg(i, 5, 10, QLatin1Char('0')); };
            for (int i = 0; i < shape.batches; ++i)
                (void)conn.execute(QStringLiteral("insert into 汇总 (汇总号, 结束时间, 船名, 品名, 合计毛量_t, 合计净量_t, 备注) "
                                                  "values (?, ?, ?, ?, ?, ?, ?)"),
                                   {batch(i), start.addSecs(i * 3600), QStringLiteral("长江%1号").arg(i % 40),
                                    QStringLiteral("0#柴油"), QStringLiteral("1523.417"), QStringLiteral("1519.226"), remark});
            // Tank readings: a first and a last one of each tank of a batch.
            for (int i = 0; i < shape.tankRows; ++i)
                (void)conn.execute(
                    QStringLiteral("insert into 罐明细 (明细号, 时间, 罐号, 品名, 液位_m, 首／末, 油温_℃, 视温度_℃, 视密度_g／cm3, "
                                   "表载体积_m3, 标准密度_g／cm3, VCF, 标准体积_m3, 毛油量_t, 净油量_t) "
                                   "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {batch(i % std::max(shape.batches, 1)) + QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')),
                     start.addSecs(i * 120), QStringLiteral("T%1").arg(i % 24 + 1, 2, 10, QLatin1Char('0')),
                     QStringLiteral("0#柴油"), QStringLiteral("12.345"), i % 2 ? QStringLiteral("末") : QStringLiteral("首"),
                     QStringLiteral("23.5"), QStringLiteral("22.0"), QStringLiteral("0.8395"), QStringLiteral("4876.231"),
                     QStringLiteral("0.8432"), QStringLiteral("0.99123"), QStringLiteral("4833.465"),
                     QStringLiteral("4075.648"), QStringLiteral("4071.571")});
            (void)t.commit();
        }
        (void)db::writeContainer(doc, db::makeHeader(5, db::templateHeaderText(), QByteArray(8, ' ')), work);
        QFile::remove(work);
        imageBytes = QFileInfo(doc).size();
    }

    Shape shape;
    Application app;
    QTemporaryDir dir;
    QString prog, doc, copy;
    qint64 imageBytes = 0;
    BenchHost host;
    documents::DocTable docs;
    documents::RecordDocuments rd {docs, host};
};

// One world at a time: the program folder is the process's. It ends before
// main returns (see below): the documents layer waits for its writes in its
// destructor, on threads and locks that are gone once static objects are
// being destroyed, and its folders must not outlive the run.
std::unique_ptr<World> g_world;

World& world(const benchmark::State& state)
{
    const Shape& shape = kShapes[state.range(0)];
    if (!g_world || g_world->shape.name != shape.name) {
        g_world.reset();
        g_world = std::make_unique<World>(shape);
    }
    return *g_world;
}

std::string named(const World& w, const char* what) { return std::string(what) + '_' + w.shape.name; }

// Closes the document of slot 1 and drops its working copy.
void closeAndClean(World& w)
{
    const QString work = w.docs.slot(1).workPath;
    w.docs.slot(1).modified = false;
    w.rd.closeWindow(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QFile::remove(work);
    QFile::remove(work.chopped(4) + QStringLiteral(".top"));
    // The opening's quick check, on a thread of its own, is done before the
    // next copy (cp's or ours) is timed: neither shares the machine with it.
    documents::waitForDamageChecks();
}

void OpenAgainstCp(benchmark::State& state)
{
    World& w = world(state);
    benchratio::InTurn turn;
    for (auto _ : state) {
        int r = 0;
        turn.ours([&] { r = w.rd.loadDocument(w.doc, QString(), false, false); });
        if (r != documents::Opened)
            state.SkipWithError("not opened");
        closeAndClean(w);
        if (!benchcopy::runCp(w.doc, w.copy, false))
            state.SkipWithError("cp failed");
        QFile::remove(w.copy);
        turn.bare([&] { benchcopy::runCp(w.doc, w.copy, false); });
        QFile::remove(w.copy);
    }
    turn.report(state, named(w, "open"), 1.5, "/bin/cp of the document");
}

// The opening as the first of a process: this program started again with
// --open-once, which opens the document in a fresh process and prints the
// time of loadDocument alone (openOnce below), in turn with /bin/cp of the
// document. Nothing read by an earlier opening helps it.
void FirstOpenAgainstCp(benchmark::State& state)
{
    World& w = world(state);
    benchratio::Samples ours, second, cp;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open-once"), w.doc, w.prog});
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            state.SkipWithError("the fresh process did not open the document");
            break;
        }
        const QList<QByteArray> times = child.readAllStandardOutput().trimmed().split('\n');
        const double ms = times.value(0).toDouble();
        ours.add(ms);
        second.add(times.value(1).toDouble());
        state.SetIterationTime(ms / 1000);
        QElapsedTimer t;
        t.start();
        benchcopy::runCp(w.doc, w.copy, false);
        cp.add(double(t.nsecsElapsed()) / 1e6);
        QFile::remove(w.copy);
    }
    state.counters["ours_ms"] = ours.median();
    state.counters["second_ms"] = second.median();
    state.counters["cp_ms"] = cp.median();
    if (!state.error_occurred() && cp.median() > 0)
        benchratio::putRatio(named(w, "first_open"), ours.median() / cp.median(), 1.5,
                             "/bin/cp of the document; the opening the first of a fresh process");
}

void Velk6OpenAgainstCp(benchmark::State& state)
{
    World& w = world(state);
    const QString program = shellbench::startableProgramFolder(w.dir.filePath(QStringLiteral("velk6")),
                                                               QStringLiteral(VELK_PROGRAM_DIR), QStringLiteral(VELK_SHELL_DATA));
    qputenv("VELK_PROGRAM_FOLDER", QFile::encodeName(program));
    qputenv("VELK_CHANNEL_DIR", QFile::encodeName(w.dir.filePath(QStringLiteral("channel"))));
    qputenv("VELK_SETTINGS_FOLDER", QFile::encodeName(w.dir.filePath(QStringLiteral("settings"))));
    // The document in a folder of its own: velk6 leaves its lock file beside
    // it, and its working copy, header copy and fopen.use line in the program
    // folder (it is killed once up); all removed after each start, so that
    // every start finds the folders as the first did and no 100 MB copies
    // pile up on the disk.
    const QString folder = w.dir.filePath(QStringLiteral("opened"));
    QDir().mkpath(folder);
    const QString doc = folder + QStringLiteral("/大文档.rcdf");
    QFile::copy(w.doc, doc);
    auto clean = [&] {
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            if (folder + u'/' + name != doc)
                QFile::remove(folder + u'/' + name);
        QDir prog(program);
        for (const QString& name : prog.entryList({QStringLiteral("*.tmp"), QStringLiteral("*.top"), QStringLiteral("*.new"),
                                                   QStringLiteral("fopen.use")},
                                                  QDir::Files))
            QFile::remove(prog.filePath(name));
    };
    clean();
    // In turn, a bare Qt program started the same way that copies the image
    // and shows 30 rows (the same visible work), and /bin/cp of the document.
    // The time of each program is its own, from its start to the first
    // drawing into its window; the close after it is outside.
    auto startOnce = [&w](const QString& program, const QString& document, const char* name) {
        return benchwindow::startToFirstPaint({program, {document}, QProcessEnvironment::systemEnvironment(), {}, {},
                                               QString::fromLatin1(name) + u'-' + QString::fromLatin1(w.shape.name)});
    };
    benchx::LoadSeen load;
    benchratio::Samples ours, yardstick, cp;
    for (auto _ : state) {
        load.look();
        // A loaded machine starts a program slowly: up to a minute before
        // the start counts as failed.
        const double seconds = startOnce(QStringLiteral(VELK6_PROGRAM), doc, "velk6");
        clean();
        if (seconds < 0) {
            state.SkipWithError("velk6 did not come up");
            break;
        }
        const double bare = startOnce(QStringLiteral(BARE_DOCUMENT_PROGRAM), doc, "bare");
        if (bare < 0) {
            state.SkipWithError("the bare program did not come up");
            break;
        }
        ours.add(seconds * 1000);
        yardstick.add(bare * 1000);
        QElapsedTimer t;
        t.start();
        benchcopy::runCp(doc, w.copy, false);
        cp.add(double(t.nsecsElapsed()) / 1e6);
        QFile::remove(w.copy);
    }
    load.look();
    state.counters["load"] = load.high();
    state.counters["ours_ms"] = ours.median();
    state.counters["bare_ms"] = yardstick.median();
    if (!cp.empty())
        state.counters["cp_ms"] = cp.median();
    if (!state.error_occurred() && yardstick.median() > 0)
        benchratio::putRatio(named(w, "open_velk6_process"), ours.median() / yardstick.median(), 1.3,
                             "a bare Qt program started the same way that copies the document and shows 30 rows"
                                 + benchwindow::firstPaintNote(load));
}

void SaveAgainstCpSync(benchmark::State& state)
{
    World& w = world(state);
    if (w.rd.loadDocument(w.doc, QString(), false, false) != documents::Opened) {
        state.SkipWithError("not opened");
        return;
    }
    long before = 0, peak = 0;
    benchratio::InTurn turn;
    for (auto _ : state) {
        benchmemory::resetHighWater();
        before = std::max(before, benchmemory::residentHighWaterKb());
        bool saved = false;
        turn.ours([&] { saved = bool(w.rd.saveDocument(false, false)); });
        if (!saved)
            state.SkipWithError("not saved");
        peak = std::max(peak, benchmemory::residentHighWaterKb());
        // The old file, freed on a thread of its own, is gone before cp runs.
        documents::waitForReplacedFiles();
        turn.bare([&] { benchcopy::runCp(w.doc, w.copy, true); });
        QFile::remove(w.copy);
    }
    closeAndClean(w);
    state.counters["image_MB"] = double(w.imageBytes) / 1e6;
    state.counters["rss_before_MB"] = double(before) / 1e3;
    state.counters["peak_rss_MB"] = double(peak) / 1e3;
    turn.report(state, named(w, "save"), 1.0, "/bin/cp of the document + fsync");
}

} // namespace

BENCHMARK(OpenAgainstCp)->Unit(benchmark::kMillisecond)->Iterations(7)->DenseRange(0, 1);
BENCHMARK(Velk6OpenAgainstCp)->Unit(benchmark::kMillisecond)->Iterations(7)->DenseRange(0, 1);
BENCHMARK(SaveAgainstCpSync)->Unit(benchmark::kMillisecond)->Iterations(7)->DenseRange(0, 1);
BENCHMARK(FirstOpenAgainstCp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7)->DenseRange(0, 1);

namespace {

// --open-once <document> <program folder>: started as velk6 starts (its
// main's fonts and heap, the start's sweeps, the main window shown, the
// document list read and, after the first paint, what a first opening
// needs made ready), the document opened exclusively in this fresh
// process, the time of loadDocument printed in ms, the
// document closed and its working copy removed; then once more the same
// (the opening that is not the first, printed on a second line).
int openOnce(const QString& doc, const QString& prog)
{
    common::useSimplifiedChineseFonts();
    common::HeapWarmup heap(std::size_t(12) << 20);
    common::FontconfigStart fonts;
    Application app;
    winui::setProgramFolder(prog);
    common::scriptAnswers({});
    // The start's sweeps of the program folder, beside the main window's
    // building as velk6's start runs them.
    std::future<void> sweep = common::startAside(documents::sweepAtStart);
    BenchHost host;
    documents::DocTable docs;
    documents::RecordDocuments rd {docs, host};
    // The process as velk6's stands at its first opening: its main window
    // shown with its menus and their pictures, the document area inside,
    // and the document list read for the File menu as velk6's start reads
    // it (checked, its documents and their folders).
    QMainWindow main;
    QMenu* file = main.menuBar()->addMenu(QStringLiteral("文件(&F)"));
    file->addAction(main.style()->standardIcon(QStyle::SP_DialogOpenButton), QStringLiteral("打开(&O)"));
    main.setCentralWidget(host.mdiArea());
    main.resize(1024, 700);
    sweep.get();
    main.show();
    {
        documents::ListCheck check = documents::ensureListDatabase();
        documents::CommonFileMenus menus;
        menus.fileMenu = file;
        menus.owner = &main;
        menus.list = check.list ? &*check.list : nullptr;
        (void)documents::loadCommonFileList(true, false, QString(), menus);
        (void)documents::listedFolders(menus.list);
        if (check.list)
            (void)documents::readyListedLookup(std::move(*check.list));
    }
    // What velk6 makes ready after its first paint, made ready here the same
    // way: a clerk opens his first document well after the window showed.
    bool ready = false;
    documents::warmUpOpeningAfterFirstPaint(&main, [&ready] { ready = true; });
    QElapsedTimer waited;
    waited.start();
    while (!ready && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    // The first opening, then a second one for the counter beside it.
    for (int i = 0; i < 2; ++i) {
        QElapsedTimer clock;
        clock.start();
        const int result = rd.loadDocument(doc, QString(), false, false);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (result != documents::Opened)
            return 1;
        std::printf("%.3f\n", ms);
        const int slot = docs.currentSlot();
        const QString work = docs.slot(slot).workPath;
        docs.slot(slot).modified = false;
        rd.closeWindow(slot);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        documents::waitForDamageChecks();
        QFile::remove(work);
        QFile::remove(work.chopped(4) + QStringLiteral(".top"));
    }
    main.takeCentralWidget();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--open-once") == 0)
        return openOnce(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_world.reset();
    return 0;
}
