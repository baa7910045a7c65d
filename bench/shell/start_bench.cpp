// Start to an idle main window: velk6 against a bare Qt main window (and the
// same with one Chinese menu, also in turn with velk6, with their ratio), each
// started as a process and counted from the start until its event loop
// acknowledges an empty command on the channel (velk6 takes commands only
// once its main window has loaded); and, in process, the loading of Qt's
// Chinese translations that every program does at start.
#include "common/qttranslations.h"
#include "bench/common/processstart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

int main(int argc, char** argv)
{
    return benchwindow::runStartBenchmarks(argc, argv, {{"velk6 in turn", "bare window with a menu in turn"}});
}
