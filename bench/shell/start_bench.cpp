// Start to the first painted main window: velk6 against a bare Qt main
// window (and the same with one Chinese menu, also in turn with velk6, with
// their ratio), each started as a process on X and counted from the start to
// the first drawing into its window (bench/common/processstart.h); velk6
// started with a 100 MB document in turn with a bare Qt program that copies
// the document and shows 30 of its rows in a QTableView, both to their first
// painted window (velk6 opens the document before its window first shows);
// and, in process, the loading of Qt's Chinese translations that every
// program does at start.
#include "common/qttranslations.h"
#include "bench/common/processstart.h"
#include "bench/common/ratio.h"
#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/recordtables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>

#include "benchapp.h"
#include "benchprogram.h"

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A program folder velk6 starts in (shellbench::startableProgramFolder).
QString programFolder()
{
    return shellbench::startableProgramFolder(folder().filePath(QStringLiteral("program")), QStringLiteral(VELK_PROGRAM_DIR),
                                              QStringLiteral(VELK_SHELL_DATA));
}

void setUpStarts()
{
    shellbench::ensureApplication<QCoreApplication>();
    const QString channel = folder().filePath(QStringLiteral("channel"));
    qputenv("VELK_CHANNEL_DIR", QFile::encodeName(channel));
    qputenv("VELK_PROGRAM_FOLDER", QFile::encodeName(programFolder()));
    qputenv("VELK_SETTINGS_FOLDER", QFile::encodeName(folder().filePath(QStringLiteral("settings"))));
}

// One start of a program to its first painted window, then closed.
double startOnce(const QString& executable, const QStringList& arguments, const QString& name)
{
    return benchwindow::startToFirstPaint({executable, arguments, QProcessEnvironment::systemEnvironment(), {}, {}, name});
}

void startToIdle(benchmark::State& state, const QString& executable, const QStringList& arguments = {})
{
    setUpStarts();
    for (auto _ : state) {
        const double seconds = startOnce(executable, arguments, QFileInfo(executable).fileName());
        if (seconds < 0) {
            state.SkipWithError("the program did not come up (is gaugetab.so built?)");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

// velk6 and the bare window with one Chinese menu started in turn, so that a
// change of the machine's load falls on both alike: the iteration time is
// velk6's; the medians of both, and their ratio after the table.
void BM_StartVelk6AgainstBareWithAMenu(benchmark::State& state)
{
    setUpStarts();
    benchwindow::StartTimes velk6(state, "velk6 in turn");
    benchwindow::StartTimes bare(state, "bare window with a menu in turn");
    benchx::LoadSeen load;
    for (auto _ : state) {
        load.look();
        const double v = startOnce(QStringLiteral(VELK6_PROGRAM), {}, QStringLiteral("velk6"));
        const double b = benchwindow::startBareWindowOnce(QStringLiteral(MINIMAL_WINDOW_PROGRAM));
        if (v < 0 || b < 0) {
            state.SkipWithError("a program did not come up (is gaugetab.so built?)");
            break;
        }
        velk6.add(v);
        bare.keep(b);
    }
    load.look();
    state.counters["load"] = load.high();
}

// A record document of about 100 MB (50,000 罐明细 rows in 5 batches, each
// row with a long 备注), made once beside the program folder.
QString bigDocument()
{
    static const QString path = [] {
        const QString docs = folder().filePath(QStringLiteral("docs"));
        QDir().mkpath(docs);
        const QString modl = folder().filePath(QStringLiteral("big.modl"));
        const QString work = folder().filePath(QStringLiteral("big.image"));
        if (!db::writeTemplate(modl) || !db::extractContainer(modl, work))
            return QString();
        {
            db::Connection c;
            if (!c.open(work))
                return QString();
            db::Transaction t(c);
            const QString remark(480, u'备');
            for (int i = 0; i < 50000; ++i) {
                const QString batch = QStringLiteral("24010112000000%1").arg(i / 10000);
                if (i % 10000 == 0)
                    (void)c.execute(QStringLiteral("insert into 汇总 (汇总号, ★) values (?, '')"), {batch});
                (void)c.execute(QStringLiteral("insert into 罐明细 (明细号, ★, 罐号, 备注) values (?, '', 'T1', ?)"),
                                {batch + QStringLiteral("-%1").arg(i % 10000, 4, 10, QLatin1Char('0')), remark});
            }
            if (!t.commit())
                return QString();
        }
        const QString doc = docs + QStringLiteral("/大文档.rcdf");
        if (!db::writeContainer(doc, db::makeHeader(5, db::templateHeaderText(), QByteArray(8, ' ')), work))
            return QString();
        QFile::remove(work);
        return doc;
    }();
    return path;
}

// velk6 started with the 100 MB document named on its command line, to its
// first painted window (the document's window in it), in turn with the bare
// program doing the same visible work, both closed after each start (velk6
// as the desktop asks, so that it leaves no opening behind). Goal: at most
// 1.3x.
void BM_StartVelk6WithDocumentAgainstBare(benchmark::State& state)
{
    setUpStarts();
    const QString doc = bigDocument();
    if (doc.isEmpty()) {
        state.SkipWithError("the document could not be made");
        return;
    }
    state.counters["document_MB"] = double(QFileInfo(doc).size()) / 1e6;
    benchratio::Samples velk6, bare;
    benchx::LoadSeen load;
    for (auto _ : state) {
        load.look();
        const double v = startOnce(QStringLiteral(VELK6_PROGRAM), {doc}, QStringLiteral("velk6-document"));
        const double b = startOnce(QStringLiteral(BARE_DOCUMENT_PROGRAM), {doc}, QStringLiteral("bare-document"));
        if (v < 0 || b < 0) {
            state.SkipWithError("a program did not come up with the document");
            return;
        }
        velk6.add(v * 1000);
        bare.add(b * 1000);
        state.SetIterationTime(v);
    }
    load.look();
    state.counters["velk6_ms"] = velk6.median();
    state.counters["bare_ms"] = bare.median();
    state.counters["load"] = load.high();
    if (bare.median() > 0)
        benchratio::putRatio("start_with_100mb_document", velk6.median() / bare.median(), 1.3,
                             "bare Qt program: the document copied, 30 rows in a QTableView"
                                 + benchwindow::firstPaintNote(load));
}

void BM_StartVelk6(benchmark::State& state)
{
    startToIdle(state, QStringLiteral(VELK6_PROGRAM));
}
void BM_StartBareMainWindow(benchmark::State& state)
{
    startToIdle(state, QStringLiteral(MINIMAL_WINDOW_PROGRAM));
}

void BM_StartBareMainWindowWithAMenu(benchmark::State& state)
{
    startToIdle(state, QStringLiteral(MINIMAL_WINDOW_PROGRAM), {QStringLiteral("--menu")});
}

// What every program adds to its start for Qt's Chinese translations, in
// process: against BM_StartVelk6 it is the share of the start they cost.
void BM_LoadQtTranslations(benchmark::State& state)
{
    shellbench::ensureApplication<QCoreApplication>();
    for (auto _ : state) {
        QCoreApplication* app = QCoreApplication::instance();
        const QList<QTranslator*> before = app->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly);
        benchmark::DoNotOptimize(common::loadQtTranslations(*app));
        state.PauseTiming();
        for (QTranslator* t : app->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly))
            if (!before.contains(t)) {
                QCoreApplication::removeTranslator(t);
                delete t;
            }
        state.ResumeTiming();
    }
}

BENCHMARK(BM_LoadQtTranslations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartVelk6AgainstBareWithAMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);
BENCHMARK(BM_StartVelk6WithDocumentAgainstBare)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_StartVelk6)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_StartBareMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_StartBareMainWindowWithAMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv)
{
    return benchwindow::runStartBenchmarks(argc, argv, {{"velk6 in turn", "bare window with a menu in turn"}});
}
