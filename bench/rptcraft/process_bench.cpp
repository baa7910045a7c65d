// rptcraft started as velk6's Tools > 报表设计 starts it (Chr(1), no report),
// against the bare Qt window program with one Chinese menu
// (bench/shell/minimal_window.cpp), started in turn:
//   BM_RptcraftProcess    a program folder with the template rcdf.modl, to
//                         the designer's window with its empty line list
//   each start followed by one of the bare window (in turn, so that the
//                         machine's load falls on both)
// Both run on X and are counted from the start of the process to the first
// drawing into their window (bench/common/processstart.h). The ratio of the
// medians is printed after the table.
#include "bench/common/processstart.h"

#include "platform/db/recordtables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The program folder with the template.
QString programFolder()
{
    static const QString folder = benchwindow::startFolder([](const QString& prog) {
        return db::writeTemplate(db::templatePath(prog)) ? QString() : QStringLiteral("the template could not be written");
    });
    return folder;
}

void BM_RptcraftProcess(benchmark::State& state)
{
    const QString folder = programFolder();
    benchwindow::startCompanion(state, QStringLiteral(RPTCRAFT_PROGRAM), folder, QString(QChar(1)), "rptcraft");
}
BENCHMARK(BM_RptcraftProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv)
{
    return benchwindow::runAgainstBareWindow(argc, argv, "rptcraft", QStringLiteral(MINIMAL_WINDOW_PROGRAM));
}
