// Start to an idle main window: velk6 against a bare Qt main window (and the
// same with one Chinese menu, also in turn with velk6, with their ratio), each
// started as a process and counted from the start until its event loop
// acknowledges an empty command on the channel (velk6 takes commands only
// once its main window has loaded); velk6 started with a 100 MB document in
// turn with a bare Qt program that copies the document and shows 30 of its
// rows in a QTableView; and, in process, the loading of Qt's Chinese
// translations that every program does at start.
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

void startToIdle(benchmark::State& state, const QString& executable, const QStringList& arguments = {})
{
    setUpStarts();
    for (auto _ : state) {
        const double seconds = benchwindow::startUntilIdle(executable, arguments);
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
    for (auto _ : state) {
        const double v = benchwindow::startUntilIdle(QStringLiteral(VELK6_PROGRAM), {});
        const double b = benchwindow::startBareWindowOnce(QStringLiteral(MINIMAL_WINDOW_PROGRAM));
        if (v < 0 || b < 0) {
            state.SkipWithError("a program did not come up (is gaugetab.so built?)");
            break;
        }
        velk6.add(v);
        bare.keep(b);
    }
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

// One start of a program with the document until its event loop answers
// (startUntilIdle), then a close as the desktop asks for it (SIGTERM), so
// that velk6 leaves no opening behind for the next start; below 0 when it
// did not come up.
double startWithDocument(const QString& program, const QString& document)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(program, {document});
    bool idle = false;
    while (!idle && clock.elapsed() < 60000 && process.state() != QProcess::NotRunning) {
        idle = ipc::sendCommand(QStringLiteral("velkX|MDIFDDE"), QString(), 5000) == ipc::SendResult::Accepted;
        if (!idle)
            QThread::usleep(200);
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    process.terminate();
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
    }
    return idle ? seconds : -1;
}

// velk6 started with the 100 MB document named on its command line, to its
// main window with the document's window shown, in turn with the bare
// program doing the same visible work. Goal: at most 1.3x.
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
    for (auto _ : state) {
        const double v = startWithDocument(QStringLiteral(VELK6_PROGRAM), doc);
        const double b = startWithDocument(QStringLiteral(BARE_DOCUMENT_PROGRAM), doc);
        if (v < 0 || b < 0) {
            state.SkipWithError("a program did not come up with the document");
            return;
        }
        velk6.add(v * 1000);
        bare.add(b * 1000);
        state.SetIterationTime(v);
    }
    state.counters["velk6_ms"] = velk6.median();
    state.counters["bare_ms"] = bare.median();
    if (bare.median() > 0)
        benchratio::putRatio("start_with_100mb_document", velk6.median() / bare.median(), 1.3,
                             "bare Qt program: the document copied, 30 rows in a QTableView");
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
