// planbay started as velk6 starts it, against the bare Qt window program
// with one Chinese menu (bench/shell/minimal_window.cpp), started in turn:
//   BM_PlanbayProcess     the 60 KB settings block on standard input to the
//                         filled options dialog
//   each start followed by one of the bare window (in turn, so that the
//                         machine's load falls on both)
// Both run on X and are counted from the start of the process to the first
// drawing into their window (bench/common/processstart.h). The ratio of the
// medians is printed after the table, and as planbay_start for
// scripts/bench.sh.
#include "bench/common/processstart.h"
#include "common/ddeclient.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString bigBlock()
{
    QString block(189, u'1');
    block += u',';
    for (int i = 0; i < 45; ++i) {
        if (i == 9)
            block += QString(250 * 80, u'说').replace(QRegularExpression(QStringLiteral("(.{80})")), QStringLiteral("\\1\x04"));
        else if (i >= 10 && i <= 14)
            block += QStringLiteral("0//-2147483633//10.5//宋体//False//False//False//False");
        else
            block += QStringLiteral("文本%1").arg(i);
        block += u',';
    }
    return block + QStringLiteral("/d/a.rcdf,A");
}

// planbay started as velk6 starts it: the settings block on its standard
// input, each start followed by one of the bare window.
void BM_PlanbayProcess(benchmark::State& st)
{
    static QTemporaryDir folder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(common::commandLineVariable), QString::fromLatin1(common::commandLineOnStdin));
    const QByteArray block = bigBlock().toUtf8();
    st.counters["block_kb"] = double(block.size()) / 1024;
    benchwindow::startCompanion(st, QStringLiteral(PLANBAY_PROGRAM), folder.path(), QString(), "planbay", {}, block, env);
}
BENCHMARK(BM_PlanbayProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv)
{
    return benchwindow::runAgainstBareWindow(argc, argv, "planbay", QStringLiteral(MINIMAL_WINDOW_PROGRAM));
}
