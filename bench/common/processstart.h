#pragma once
// Programs started as processes and timed until their window is up, for the
// companions' start benchmarks: a companion until its closing reply on the
// command channel (SIGTERM as soon as it catches it), or until it ends on that
// SIGTERM when it sends nothing back, the bare Qt window program
// (bench/shell/minimal_window.cpp) until its event loop answers, or, beside a
// companion timed until it ends, until it too ends on a SIGTERM sent as soon
// as it catches it.
// The caller has set VELK_CHANNEL_DIR. StartTimes keeps each program's
// median start, and printStartRatio prints one over the other after the run
// (the median, as a start now and then waits for the machine's other work).
#include "bench/common/ratio.h"
#include "bench/shell/benchapp.h"
#include "common/ddeclient.h"
#include "platform/ipc/commandclient.h"
#include "platform/ipc/commandserver.h"
#include "tests/common/terminate.h"

#include <QCoreApplication>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace benchwindow {

// How long the wait for a starting companion's SIGTERM handler pauses
// between two looks at it. Each look wakes this process, and looks every
// 0.1 ms took their share of the machine from the companion while it loaded
// (its starts timed 10-20 % longer than with a look each millisecond), while
// the bare window's wait wakes only until its socket is there. A signal sent
// up to a millisecond late can only lengthen the companion's time: it is
// read from the companion's event loop, once its window is up.
inline constexpr unsigned long kLookPauseUs = 1000;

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
            if (!signalled) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                QThread::usleep(kLookPauseUs);
                continue;
            }
            // Signalled: this process sleeps until the reply comes, as the
            // bare window's wait does in its socket, instead of spinning on
            // a core the companion may want (a tick bounds each sleep).
            QTimer tick;
            tick.setSingleShot(true);
            tick.start(20);
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        return m_replies != before;
    }
    // From the process's start (clock) until it ends on the SIGTERM sent as
    // soon as it catches it, for a companion that sends no reply: the close
    // and the end of the process are counted as well. False after 20 s.
    static bool waitForEnd(QProcess& process, const QElapsedTimer& clock)
    {
        bool signalled = false;
        while (!signalled && clock.elapsed() < 20000 && process.state() != QProcess::NotRunning) {
            signalled = testsupport::catchesTerminate(process.processId())
                && ::kill(pid_t(process.processId()), SIGTERM) == 0;
            if (!signalled)
                QThread::usleep(kLookPauseUs);
        }
        return signalled && process.waitForFinished(int(std::max<qint64>(1, 20000 - clock.elapsed())));
    }
    ~ReplyCounter() { m_server.close(); }

private:
    ipc::CommandServer m_server;
    int m_replies = 0;
};

// One program's starts: each adds to its iteration's time; the median is
// kept under the program's name when the benchmark ends (and shown as the
// counter name_median_ms).
class StartTimes {
public:
    StartTimes(benchmark::State& state, std::string name) : m_state(state), m_name(std::move(name)) {}
    ~StartTimes()
    {
        if (m_times.empty())
            return;
        std::sort(m_times.begin(), m_times.end());
        const size_t n = m_times.size();
        const double median = n % 2 ? m_times[n / 2] : (m_times[n / 2 - 1] + m_times[n / 2]) / 2;
        medians()[m_name] = median;
        std::string counter = m_name + "_median_ms";
        std::replace(counter.begin(), counter.end(), ' ', '_');
        m_state.counters[counter] = median * 1000;
    }
    void add(const QElapsedTimer& clock) { add(double(clock.nsecsElapsed()) / 1e9); }
    void add(double seconds)
    {
        m_state.SetIterationTime(seconds);
        keep(seconds);
    }
    // A start timed in the same iteration as another that gives its time.
    void keep(double seconds) { m_times.push_back(seconds); }
    static std::map<std::string, double>& medians()
    {
        static std::map<std::string, double> m;
        return m;
    }

private:
    benchmark::State& m_state;
    std::string m_name;
    std::vector<double> m_times;
};

inline void printStartRatio(const std::string& program, const std::string& yardstick)
{
    const auto& m = StartTimes::medians();
    if (m.count(program) && m.count(yardstick) && m.at(yardstick) > 0)
        std::printf("%s %.1f ms / %s %.1f ms (medians) = %.2fx\n", program.c_str(), m.at(program) * 1000,
                    yardstick.c_str(), m.at(yardstick) * 1000, m.at(program) / m.at(yardstick));
}

// A command channel folder of this process's own for the programs it starts
// (VELK_CHANNEL_DIR).
inline void useOwnChannel()
{
    static QTemporaryDir channel;
    qputenv("VELK_CHANNEL_DIR", QFile::encodeName(channel.path()));
}

// The program folder of this process's companion starts ("prog" in a
// temporary folder), filled once by fill, beside a settings store of its own
// (VELK_SETTINGS_FOLDER, what a program stores on closing); a fill that
// fails ends the benchmark with its text.
inline QString startFolder(const std::function<QString(const QString& prog)>& fill)
{
    static QTemporaryDir dir;
    const QString prog = dir.filePath(QStringLiteral("prog")), store = dir.filePath(QStringLiteral("store"));
    QDir().mkpath(prog);
    QDir().mkpath(store);
    qputenv("VELK_SETTINGS_FOLDER", QFile::encodeName(store));
    if (const QString failure = fill(prog); !failure.isEmpty())
        qFatal("%s", qPrintable(failure));
    return prog;
}

// How a companion's start is seen to be over: its closing reply, or the end
// of its process for one that sends none.
enum class StartSeen { Reply, End };

// The bare window program that a companion's starts are timed against, in
// turn; empty: the companion alone.
inline QString& bareWindowInTurn()
{
    static QString program;
    return program;
}

// One start of the bare window (with its one Chinese menu), defined below.
inline double startBareWindowOnce(const QString& program);
// The same, counted as a companion that sends no reply is: until it ends on
// the SIGTERM sent as soon as it catches it.
inline double startBareWindowToEndOnce(const QString& program);

// A companion started as velk6 starts it (the program folder in its
// environment and as its working folder, its line as the one argument; a
// null line: no argument, for a program started without one), each start
// until its reply (or its end), on this process's own command channel.
// beforeEach, when given, runs before each start, outside its clock (to
// put back what the program's last start changed in its folder). With a
// bare window program set (bareWindowInTurn), each start of the companion
// is followed by one of the bare window, so that a change of the machine's
// load falls on both alike; the iteration time is the companion's, and the
// ratio of the medians goes to scripts/bench.sh as <name>_start against its
// goal of 1.1.
inline void startCompanion(benchmark::State& state, const QString& program, const QString& folder, const QString& line,
                           const std::string& name, StartSeen seen = StartSeen::Reply,
                           const std::function<void()>& beforeEach = {})
{
    shellbench::ensureApplication<QCoreApplication>();
    useOwnChannel();
    const QString bareProgram = bareWindowInTurn();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELK_PROGRAM_FOLDER"), folder);
    StartTimes times(state, name);
    StartTimes bareTimes(state, "bare window");
    benchratio::Samples ours, bare;
    const QStringList arguments = line.isNull() ? QStringList() : QStringList {line};
    for (auto _ : state) {
        double seconds = -1;
        if (beforeEach)
            beforeEach();
        {
            // The channel is this process's only while the companion runs:
            // the bare window takes it next.
            ReplyCounter replies;
            if (!replies.claim()) {
                state.SkipWithError("the command channel is taken");
                break;
            }
            QProcess process;
            process.setProcessEnvironment(env);
            process.setWorkingDirectory(folder);
            const int before = replies.replies();
            QElapsedTimer clock;
            clock.start();
            process.start(program, arguments);
            const bool replied = seen == StartSeen::Reply ? replies.waitForReply(process, before, clock)
                                                          : ReplyCounter::waitForEnd(process, clock);
            seconds = double(clock.nsecsElapsed()) / 1e9;
            process.waitForFinished();
            if (!replied) {
                state.SkipWithError(seen == StartSeen::Reply ? "no reply" : "did not end");
                break;
            }
        }
        times.add(seconds);
        ours.add(seconds * 1000);
        if (bareProgram.isEmpty())
            continue;
        const double b = seen == StartSeen::Reply ? startBareWindowOnce(bareProgram)
                                                   : startBareWindowToEndOnce(bareProgram);
        if (b < 0) {
            state.SkipWithError("the bare window did not come up");
            break;
        }
        bareTimes.keep(b);
        bare.add(b * 1000);
    }
    if (!state.error_occurred() && !bare.empty() && bare.median() > 0)
        benchratio::putRatio(name + "_start", ours.median() / bare.median(), 1.1,
                             seen == StartSeen::Reply
                                 ? "bare Qt window with one Chinese menu, started in turn"
                                 : "bare Qt window with one Chinese menu, started in turn, until it ends on SIGTERM");
}

// main() of a start benchmark: the benchmarks (on the offscreen platform,
// which the programs started inherit), then the ratio of each program over
// its yardstick.
inline int runStartBenchmarks(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& ratios)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [program, yardstick] : ratios)
        printStartRatio(program, yardstick);
    return 0;
}

// One start of a program that takes velk6's command service (velk6 itself,
// or the bare window) until its event loop answers an empty command, in
// seconds; below 0 when it did not come up within limitMs.
inline double startUntilIdle(const QString& program, const QStringList& arguments, int limitMs = 20000)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    bool idle = false;
    while (!idle && clock.elapsed() < limitMs && process.state() != QProcess::NotRunning) {
        idle = ipc::sendCommand(QStringLiteral("velkX|MDIFDDE"), QString(), 5000) == ipc::SendResult::Accepted;
        if (!idle)
            QThread::usleep(200);
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    process.kill();
    process.waitForFinished();
    return idle ? seconds : -1;
}

// One start of the bare window (with its one Chinese menu).
inline double startBareWindowOnce(const QString& program)
{
    return startUntilIdle(program, {QStringLiteral("--menu")});
}

inline double startBareWindowToEndOnce(const QString& program)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(program, {QStringLiteral("--menu"), QStringLiteral("--end-on-term")});
    const bool ended = ReplyCounter::waitForEnd(process, clock);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    return ended ? seconds : -1;
}

inline void startBareWindow(benchmark::State& state, const QString& program, const std::string& name = "bare window")
{
    StartTimes times(state, name);
    for (auto _ : state) {
        const double seconds = startBareWindowOnce(program);
        if (seconds < 0) {
            state.SkipWithError("the bare window did not come up");
            break;
        }
        times.add(seconds);
    }
}

// The yardstick of a companion's start benchmark: the bare window on this
// process's own command channel.
inline void startBareWindowOnOwnChannel(benchmark::State& state, const QString& program)
{
    shellbench::ensureApplication<QCoreApplication>();
    useOwnChannel();
    startBareWindow(state, program);
}

// main() of a companion's start benchmark: its benchmarks, each start of
// the companion followed by one of the bare window program, then the ratio
// of the companion's median start over the bare window's.
inline int runAgainstBareWindow(int argc, char** argv, const std::string& program, const QString& bareWindowProgram)
{
    bareWindowInTurn() = bareWindowProgram;
    return runStartBenchmarks(argc, argv, {{program, "bare window"}});
}

} // namespace benchwindow
