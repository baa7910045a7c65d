// planbay started as velk6 starts it, against a bare Qt dialog program
// started the same way (run in one go):
//   BM_PlanbayProcess     the 60 KB settings block on standard input to the
//                         filled options dialog
//   BM_MinimalDialogProcess  one label in a dialog
// Each is counted from the start of the process until its ToolClosed reply
// arrives: SIGTERM goes out as soon as the process catches it, and the
// program takes it from its event loop, that is once its window is up and
// filled; the close and the reply are the same small step for both.
//   BM_InTurn             the two started in turn, 30 of each
// The ratios of the medians are printed after the table; the one in turn
// also as planbay_start for scripts/bench.sh.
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

// planbay's settings block on standard input, the command channel taking
// the replies.
class Starter {
public:
    bool ready()
    {
        shellbench::ensureApplication<QCoreApplication>();
        static QTemporaryDir channel, folder;
        qputenv("VELK_CHANNEL_DIR", QFile::encodeName(channel.path()));
        if (!m_replies.claim())
            return false;
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("VELK_PROGRAM_FOLDER"), folder.path());
        m_env.insert(QString::fromLatin1(common::commandLineVariable), QString::fromLatin1(common::commandLineOnStdin));
        m_block = bigBlock().toUtf8();
        return true;
    }
    // One start until the reply; its time goes to times. False without a reply.
    bool start(const QString& program, benchwindow::StartTimes& times, benchratio::Samples* samples = nullptr)
    {
        QProcess process;
        process.setProcessEnvironment(m_env);
        const int before = m_replies.replies();
        QElapsedTimer clock;
        clock.start();
        process.start(program, {});
        process.write(m_block);
        process.closeWriteChannel();
        const bool replied = m_replies.waitForReply(process, before, clock);
        times.add(clock);
        if (samples)
            samples->add(double(clock.nsecsElapsed()) / 1e6);
        process.waitForFinished();
        return replied;
    }
    double blockKb() const { return double(m_block.size()) / 1024; }

private:
    benchwindow::ReplyCounter m_replies;
    QProcessEnvironment m_env;
    QByteArray m_block;
};

void startToFilled(benchmark::State& st, const QString& program, const std::string& name)
{
    Starter starter;
    if (!starter.ready()) {
        st.SkipWithError("the command channel is taken");
        return;
    }
    st.counters["block_kb"] = starter.blockKb();
    benchwindow::StartTimes times(st, name);
    for (auto _ : st)
        if (!starter.start(program, times)) {
            st.SkipWithError("no reply");
            break;
        }
}

void BM_PlanbayProcess(benchmark::State& st) { startToFilled(st, QStringLiteral(PLANBAY_PROGRAM), "planbay"); }
void BM_MinimalDialogProcess(benchmark::State& st)
{
    startToFilled(st, QStringLiteral(MINIMAL_DIALOG_PROGRAM), "bare dialog");
}

// The two in turn, start after start: a busy spell of the machine falls on
// both alike. An iteration is one start of each.
void BM_InTurn(benchmark::State& st)
{
    Starter starter;
    if (!starter.ready()) {
        st.SkipWithError("the command channel is taken");
        return;
    }
    benchwindow::StartTimes planbay(st, "planbay in turn"), bare(st, "bare dialog in turn");
    benchratio::Samples ours, yardstick;
    for (auto _ : st)
        if (!starter.start(QStringLiteral(PLANBAY_PROGRAM), planbay, &ours)
            || !starter.start(QStringLiteral(MINIMAL_DIALOG_PROGRAM), bare, &yardstick)) {
            st.SkipWithError("no reply");
            break;
        }
    if (!st.error_occurred() && yardstick.median() > 0)
        benchratio::putRatio("planbay_start", ours.median() / yardstick.median(), 1.1,
                             "bare Qt dialog with one label, started in turn the same way");
}

BENCHMARK(BM_PlanbayProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_MinimalDialogProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_InTurn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char** argv)
{
    return benchwindow::runStartBenchmarks(argc, argv, {{"planbay", "bare dialog"}, {"planbay in turn", "bare dialog in turn"}});
}
