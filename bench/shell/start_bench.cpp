// Start to an idle main window: velk6 against a bare Qt main window (and the
// same with one Chinese menu, also in turn with velk6, with their ratio), each
// started as a process and counted from the start until its event loop
// acknowledges an empty command on the channel (velk6 takes commands only
// once its main window has loaded); and, in process, the loading of Qt's
// Chinese translations that every program does at start.
#include "common/qttranslations.h"
#include "platform/ipc/commandclient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <vector>
#include <QTranslator>

#include "benchapp.h"

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A program folder velk6 starts in: the capacity-table library and the tank
// database of the build, the shell's data files, and empty stand-ins for the
// companions and tables. (An empty tkdt6.tkb would stop the start at its
// warning box.)
QString programFolder()
{
    const QString program = folder().filePath(QStringLiteral("program"));
    if (QDir(program).exists())
        return program;
    QDir().mkpath(program);
    for (const char* name : {"rptcraft", "safekeep", "docshelf", "planbay", "d1.dll", "d2.dll", "d3.dll", "d4.dll",
                             "d5.dll", "d6.dll"}) {
        QFile f(program + QLatin1Char('/') + QString::fromLatin1(name));
        f.open(QIODevice::WriteOnly);
    }
    QFile::copy(QStringLiteral(VELK_SHELL_DATA "/d0.dll"), program + QStringLiteral("/d0.dll"));
    QFile::copy(QStringLiteral(VELK_SHELL_DATA "/Options0.dat"), program + QStringLiteral("/Options.dat"));
    QFile::copy(QStringLiteral(VELK_PROGRAM_DIR "/tkdt6.tkb"), program + QStringLiteral("/tkdt6.tkb"));
    QFile::link(QStringLiteral(VELK_PROGRAM_DIR "/gaugetab.so"), program + QStringLiteral("/gaugetab.so"));
    return program;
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

// One start until the event loop answers, in seconds; below 0 when the
// program did not come up.
double startOnce(const QString& executable, const QStringList& arguments)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(executable, arguments);
    bool idle = false;
    while (!idle && clock.elapsed() < 20000 && process.state() != QProcess::NotRunning) {
        idle = ipc::sendCommand(QStringLiteral("velkX|MDIFDDE"), QString(), 5000) == ipc::SendResult::Accepted;
        if (!idle)
            QThread::usleep(200);
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    process.kill();
    process.waitForFinished();
    return idle ? seconds : -1;
}

void startToIdle(benchmark::State& state, const QString& executable, const QStringList& arguments = {})
{
    setUpStarts();
    for (auto _ : state) {
        const double seconds = startOnce(executable, arguments);
        if (seconds < 0) {
            state.SkipWithError("the program did not come up (is gaugetab.so built?)");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// velk6 and the bare window with one Chinese menu started in turn, so that a
// change of the machine's load falls on both alike: the iteration time is
// velk6's, the counters the medians of both and their ratio.
void BM_StartVelk6AgainstBareWithAMenu(benchmark::State& state)
{
    setUpStarts();
    std::vector<double> velk6, bare;
    for (auto _ : state) {
        const double v = startOnce(QStringLiteral(VELK6_PROGRAM), {});
        const double b = startOnce(QStringLiteral(MINIMAL_WINDOW_PROGRAM), {QStringLiteral("--menu")});
        if (v < 0 || b < 0) {
            state.SkipWithError("a program did not come up (is gaugetab.so built?)");
            break;
        }
        velk6.push_back(v);
        bare.push_back(b);
        state.SetIterationTime(v);
    }
    state.counters["velk6_ms"] = median(velk6) * 1e3;
    state.counters["bare_ms"] = median(bare) * 1e3;
    state.counters["ratio"] = median(bare) > 0 ? median(velk6) / median(bare) : 0;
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
BENCHMARK(BM_StartVelk6)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_StartBareMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_StartBareMainWindowWithAMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

BENCHMARK_MAIN();
