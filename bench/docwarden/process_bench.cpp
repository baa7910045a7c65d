// docwarden started as velk6's File > 管理员 starts it, against the bare Qt
// window program with one Chinese menu (bench/shell/minimal_window.cpp), run
// in one go:
//   BM_DocwardenProcess   mode 0, nobody logged in, a table of five
//                         administrators, to the filled window
//   each start followed by one of the bare window (in turn, so that the
//                         machine's load falls on both)
// velk6 hands docwarden its line on standard input; here it is the one
// argument, which the program reads the same way.
// Both run on X and are counted from the start of the process to the first
// drawing into their window (bench/common/processstart.h). The ratio of the
// medians is printed after the table.
#include "bench/common/processstart.h"

#include "docwarden/admintable.h"
#include "velk6/shell/companions.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString programFolder()
{
    static QTemporaryDir dir;
    return dir.path();
}

QString line()
{
    docwarden::AdminTable table = docwarden::AdminTable::defaults();
    const QString names[] = {QStringLiteral("计量员甲"), QStringLiteral("计量员乙"), QStringLiteral("库主任"),
                             QStringLiteral("调度")};
    for (int i = 0; i < 4; ++i)
        table.create(QChar(u'B' + i), names[i]);
    return velk6::adminArgs(QStringLiteral("0"), QStringLiteral(" "), table.toText());
}

void BM_DocwardenProcess(benchmark::State& state)
{
    benchwindow::startCompanion(state, QStringLiteral(DOCWARDEN_PROGRAM), programFolder(), line(), "docwarden");
}
BENCHMARK(BM_DocwardenProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv)
{
    return benchwindow::runAgainstBareWindow(argc, argv, "docwarden", QStringLiteral(MINIMAL_WINDOW_PROGRAM));
}
