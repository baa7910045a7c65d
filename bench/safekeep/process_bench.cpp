// safekeep started as velk6 starts it (Tools > 数据备份 > 数据导出), against
// the bare Qt window program with one Chinese menu
// (bench/shell/minimal_window.cpp), started in turn:
//   BM_SafekeepProcess    a program folder with the list, 60 record
//                         documents, 20 history caches and the name lists,
//                         to the filled export window
//   each start followed by one of the bare window (in turn, so that the
//                         machine's load falls on both)
// Both run on X and are counted from the start of the process to the first
// drawing into their window (bench/common/processstart.h). The ratio of the
// medians is printed after the table.
#include "bench/common/processstart.h"
#include "bench/shell/benchapp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString programFolder()
{
    static QTemporaryDir dir;
    static const QString folder = [] {
        const QString prog = dir.filePath(QStringLiteral("prog"));
        QDir().mkpath(prog);
        QStringList names = {QStringLiteral("flist.dat"), QStringLiteral("Options.dat"), QStringLiteral("sqr.dat"),
                             QStringLiteral("sqd.dat"), QStringLiteral("name.dat"), QStringLiteral("oil1.dat"),
                             QStringLiteral("ship1.dat"), QStringLiteral("工作手册.txt"), QStringLiteral("tkdt6.tkb")};
        for (int i = 0; i < 60; ++i)
            names << QStringLiteral("油库计量%1.rcdf").arg(i);
        for (int i = 0; i < 20; ++i)
            names << QStringLiteral("%1.tmp").arg(i) << QStringLiteral("%1.top").arg(i);
        for (const QString& name : names) {
            QFile f(prog + u'/' + name);
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray(2048, 'x'));
        }
        return prog;
    }();
    return folder;
}

void BM_SafekeepProcess(benchmark::State& state)
{
    const QString folder = programFolder();
    benchwindow::startCompanion(state, QStringLiteral(SAFEKEEP_PROGRAM), folder, QStringLiteral("数据导出"), "safekeep");
}
BENCHMARK(BM_SafekeepProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv)
{
    return benchwindow::runAgainstBareWindow(argc, argv, "safekeep", QStringLiteral(MINIMAL_WINDOW_PROGRAM));
}
