// infopane started as velk6's Help > 关于软件 starts it (velk6's version as
// its line), against the bare Qt window program with one Chinese menu
// (bench/shell/minimal_window.cpp), started in turn:
//   BM_InfopaneProcess    a program folder with the capacity-table library
//                         and the build's tank database, to the about box
//                         with the tanks' validity
//   each start followed by one of the bare window (in turn, so that the
//                         machine's load falls on both)
// Both run on X and are counted from the start of the process to the first
// drawing into their window (bench/common/processstart.h). The ratio of the
// medians is printed after the table.
#include "bench/common/processstart.h"

#include "velk6/shell/companions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The program folder with the capacity-table library and the tank database.
QString programFolder()
{
    static const QString folder = benchwindow::startFolder([](const QString& prog) {
        for (const char* f : {"gaugetab.so", "tkdt6.tkb"})
            if (!QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/") + QLatin1String(f), prog + u'/' + QLatin1String(f)))
                return QStringLiteral("no %1 in the build's program folder").arg(QLatin1String(f));
        return QString();
    });
    return folder;
}

void BM_InfopaneProcess(benchmark::State& state)
{
    const QString folder = programFolder();
    benchwindow::startCompanion(state, QStringLiteral(INFOPANE_PROGRAM), folder, velk6::aboutArgs(), "infopane");
}
BENCHMARK(BM_InfopaneProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv)
{
    return benchwindow::runAgainstBareWindow(argc, argv, "infopane", QStringLiteral(MINIMAL_WINDOW_PROGRAM));
}
