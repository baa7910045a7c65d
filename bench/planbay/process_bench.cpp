// planbay started as velk6 starts it, against a bare Qt dialog program
// started the same way (run in one go):
//   BM_PlanbayProcess     the 60 KB settings block on standard input to the
//                         filled options dialog
//   BM_MinimalDialogProcess  one label in a dialog
// Each is counted from the start of the process until its ToolClosed reply
// arrives: SIGTERM goes out as soon as the process catches it, and the
// program takes it from its event loop, that is once its window is up and
// filled; the close and the reply are the same small step for both. The
// ratio of their medians is printed after the table.
#include "bench/common/processstart.h"
#include "bench/shell/benchapp.h"
#include "common/ddeclient.h"
#include "platform/ipc/commandserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <csignal>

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

void startToFilled(benchmark::State& st, const QString& program, const std::string& name)
{
    shellbench::ensureApplication<QCoreApplication>();
    static QTemporaryDir channel, folder;
    qputenv("VELK_CHANNEL_DIR", QFile::encodeName(channel.path()));
    benchwindow::ReplyCounter replies;
    if (!replies.claim()) {
        st.SkipWithError("the command channel is taken");
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELK_PROGRAM_FOLDER"), folder.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QString::fromLatin1(common::commandLineVariable), QString::fromLatin1(common::commandLineOnStdin));
    const QByteArray block = bigBlock().toUtf8();
    st.counters["block_kb"] = double(block.size()) / 1024;
    benchwindow::StartTimes times(st, name);
    for (auto _ : st) {
        QProcess process;
        process.setProcessEnvironment(env);
        const int before = replies.replies();
        QElapsedTimer clock;
        clock.start();
        process.start(program, {});
        process.write(block);
        process.closeWriteChannel();
        const bool replied = replies.waitForReply(process, before, clock);
        times.add(clock);
        process.waitForFinished();
        if (!replied) {
            st.SkipWithError("no reply");
            break;
        }
    }
}

void BM_PlanbayProcess(benchmark::State& st) { startToFilled(st, QStringLiteral(PLANBAY_PROGRAM), "planbay"); }
void BM_MinimalDialogProcess(benchmark::State& st)
{
    startToFilled(st, QStringLiteral(MINIMAL_DIALOG_PROGRAM), "bare dialog");
}

BENCHMARK(BM_PlanbayProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_MinimalDialogProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv) { return benchwindow::runStartBenchmarks(argc, argv, "planbay", "bare dialog"); }
