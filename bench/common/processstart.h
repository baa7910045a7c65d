#pragma once
// Programs started as processes and timed until their window is up, for the
// companions' start benchmarks: a companion until its closing reply on the
// command channel (SIGTERM as soon as it catches it), the bare Qt window
// program (bench/shell/minimal_window.cpp) until its event loop answers.
// The caller has set VELK_CHANNEL_DIR.
#include "common/ddeclient.h"
#include "platform/ipc/commandclient.h"
#include "platform/ipc/commandserver.h"
#include "tests/common/terminate.h"

#include <QCoreApplication>

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QThread>

#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>
#include <csignal>

namespace benchwindow {

// velk6's channel in this process, counting the replies that come in.
class ReplyCounter {
public:
    // False when another process holds the channel.
    bool claim()
    {
        if (m_server.claim(common::ddeService()) != ipc::CommandServer::Claim::Owner)
            return false;
        m_server.setHandler([this](const ipc::ReceivedCommand&) {
            ++m_replies;
            return true;
        });
        return true;
    }
    int replies() const { return m_replies; }
    // From the process's start (clock) until a reply past before comes in:
    // SIGTERM goes out as soon as the process catches it, and the program
    // takes it from its event loop, once its window is up. False after 20 s.
    bool waitForReply(QProcess& process, int before, const QElapsedTimer& clock)
    {
        bool signalled = false;
        while (m_replies == before && clock.elapsed() < 20000) {
            if (!signalled && testsupport::catchesTerminate(process.processId()))
                signalled = ::kill(pid_t(process.processId()), SIGTERM) == 0;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (!signalled)
                QThread::usleep(100);
        }
        return m_replies != before;
    }
    ~ReplyCounter() { m_server.close(); }

private:
    ipc::CommandServer m_server;
    int m_replies = 0;
};

// One start of the bare window until its event loop answers, in seconds;
// below 0 when it did not come up.
inline double startBareWindowOnce(const QString& program)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(program, {QStringLiteral("--menu")});
    bool idle = false;
    while (!idle && clock.elapsed() < 20000 && process.state() != QProcess::NotRunning) {
        idle = ipc::sendCommand(QStringLiteral("velkX|MDIFDDE"), QString(), 5000) == ipc::SendResult::Accepted;
        if (!idle)
            QThread::usleep(200);
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    process.kill();
    process.waitForFinished();
    return idle ? seconds : -1;
}

inline void startBareWindow(benchmark::State& state, const QString& program)
{
    for (auto _ : state) {
        const double seconds = startBareWindowOnce(program);
        if (seconds < 0) {
            state.SkipWithError("the bare window did not come up");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

} // namespace benchwindow
