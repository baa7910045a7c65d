// welcome started as the first run starts it, against the bare Qt window
// program with one Chinese menu (bench/shell/minimal_window.cpp), started in
// turn:
//   BM_WelcomeProcess     a program folder with the shipped Options0.dat and
//                         no Options.dat, no command line, to the welcome
//                         window with Options.dat built
//   each start followed by one of the bare window (in turn, so that the
//                         machine's load falls on both)
// Both run on X and are counted from the start of the process to the first
// drawing into their window (bench/common/processstart.h). The ratio of the
// medians is printed after the table.
#include "bench/common/processstart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The program folder with the shipped Options0.dat.
QString programFolder()
{
    static const QString folder = benchwindow::startFolder([](const QString& prog) {
        return QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/Options0.dat"), prog + QStringLiteral("/Options0.dat"))
            ? QString()
            : QStringLiteral("no Options0.dat in the build's program folder");
    });
    return folder;
}

void BM_WelcomeProcess(benchmark::State& state)
{
    const QString folder = programFolder();
    benchwindow::startCompanion(state, QStringLiteral(WELCOME_PROGRAM), folder, QString(), "welcome",
                                [&folder] { QFile::remove(folder + QStringLiteral("/Options.dat")); });
}
BENCHMARK(BM_WelcomeProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv)
{
    return benchwindow::runAgainstBareWindow(argc, argv, "welcome", QStringLiteral(MINIMAL_WINDOW_PROGRAM));
}
