#pragma once
// Programs started as processes and timed as the user sees them start: on a
// real X server (bench/common/xdesktop.h: DISPLAY, or an Xvfb of this
// process's own with openbox), from the start of the process to the first
// drawing into one of its top-level windows, seen from outside through the X
// server's damage reports. A program and its bare yardstick (the bare Qt
// window program, bench/shell/minimal_window.cpp, with its one Chinese
// menu) stop at the same point. After its timing a program is closed as the
// desktop closes it (SIGTERM), a companion's closing reply taken by this
// process's command channel.
// StartTimes keeps each program's median start, and printStartRatio prints
// one over the other after the run (the median, as a start now and then
// waits for the machine's other work). Every figure says the load it ran at.
#include "bench/common/ratio.h"
#include "bench/common/xdesktop.h"
#include "bench/shell/benchapp.h"
#include "common/ddeclient.h"
#include "platform/ipc/commandclient.h"
#include "platform/ipc/commandserver.h"

#include <QCoreApplication>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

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

// One start of a program to its first painted window, in seconds (below 0
// when it ended or painted nothing within limitMs); the program is then
// closed (benchx::endProgram), outside the time. input, when not null, goes
// to its standard input at the start (planbay's settings block); name names
// the window's picture under VELK_BENCH_SHOTS.
struct Start {
    QString program;
    QStringList arguments;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString folder;
    QByteArray input;
    QString name;
};

inline double startToFirstPaint(const Start& start, int limitMs = 60000)
{
    QProcess process;
    process.setProcessEnvironment(benchx::onDesktop(start.environment));
    if (!start.folder.isEmpty())
        process.setWorkingDirectory(start.folder);
    QElapsedTimer clock;
    clock.start();
    process.start(start.program, start.arguments);
    if (!start.input.isNull()) {
        process.write(start.input);
        process.closeWriteChannel();
        while (process.bytesToWrite() > 0 && process.waitForBytesWritten(limitMs)) {
        }
    }
    const double seconds = benchx::firstPaint().wait(process, clock, limitMs, start.name);
    benchx::endProgram(process);
    return seconds;
}

// The bare window program that a companion's starts are timed against, in
// turn; empty: the companion alone.
inline QString& bareWindowInTurn()
{
    static QString program;
    return program;
}

// One start of the bare window (with its one Chinese menu), closed on
// SIGTERM afterwards as a companion is.
inline double startBareWindowOnce(const QString& program)
{
    return startToFirstPaint({program, {QStringLiteral("--menu"), QStringLiteral("--end-on-term")},
                              QProcessEnvironment::systemEnvironment(), {}, {}, QStringLiteral("bare")});
}

// The text a start figure carries after its yardstick: how it is timed and
// the machine's load through the run.
inline std::string firstPaintNote(const benchx::LoadSeen& load)
{
    return ", in turn, to the first paint on X (" + load.text() + ")";
}

// A companion started as velk6 starts it (the program folder in its
// environment and as its working folder, its line as the one argument; a
// null line: no argument, for a program started without one; input, when
// not null, on its standard input), each start to its first painted window
// and then closed, on this process's own command channel (which takes its
// closing reply). beforeEach, when given, runs before each start, outside
// its clock (to put back what the program's last start changed in its
// folder). With a bare window program set (bareWindowInTurn), each start of
// the companion is followed by one of the bare window, so that a change of
// the machine's load falls on both alike; the iteration time is the
// companion's, and the ratio of the medians goes to scripts/bench.sh as
// <name>_start against its goal of 1.1.
inline void startCompanion(benchmark::State& state, const QString& program, const QString& folder, const QString& line,
                           const std::string& name, const std::function<void()>& beforeEach = {},
                           const QByteArray& input = QByteArray(),
                           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    shellbench::ensureApplication<QCoreApplication>();
    useOwnChannel();
    if (!benchx::firstPaint().ok()) {
        state.SkipWithError(qPrintable(QStringLiteral("no X display: ") + benchx::firstPaint().why()));
        return;
    }
    const QString bareProgram = bareWindowInTurn();
    Start start;
    start.program = program;
    start.environment = environment;
    start.environment.insert(QStringLiteral("VELK_PROGRAM_FOLDER"), folder);
    start.environment.insert(QStringLiteral("VELK_CHANNEL_DIR"), qEnvironmentVariable("VELK_CHANNEL_DIR"));
    start.environment.insert(QStringLiteral("VELK_SETTINGS_FOLDER"), qEnvironmentVariable("VELK_SETTINGS_FOLDER"));
    start.folder = folder;
    start.input = input;
    start.name = QString::fromStdString(name);
    start.arguments = line.isNull() ? QStringList() : QStringList {line};
    StartTimes times(state, name);
    StartTimes bareTimes(state, "bare window");
    benchratio::Samples ours, bare;
    benchx::LoadSeen load;
    for (auto _ : state) {
        if (beforeEach)
            beforeEach();
        load.look();
        double seconds = -1;
        {
            // The channel is this process's only while the companion runs:
            // the bare window takes it next.
            ReplyCounter replies;
            if (!replies.claim()) {
                state.SkipWithError("the command channel is taken");
                break;
            }
            seconds = startToFirstPaint(start);
        }
        if (seconds < 0) {
            state.SkipWithError("no window painted");
            break;
        }
        times.add(seconds);
        ours.add(seconds * 1000);
        if (bareProgram.isEmpty())
            continue;
        const double b = startBareWindowOnce(bareProgram);
        if (b < 0) {
            state.SkipWithError("the bare window did not come up");
            break;
        }
        bareTimes.keep(b);
        bare.add(b * 1000);
    }
    load.look();
    state.counters["load"] = load.high();
    if (!state.error_occurred() && !bare.empty() && bare.median() > 0)
        benchratio::putRatio(name + "_start", ours.median() / bare.median(), 1.1,
                             "bare Qt window with one Chinese menu" + firstPaintNote(load));
}

// main() of a start benchmark: the benchmarks (on the X display, which the
// programs started inherit), then the ratio of each program over its
// yardstick.
inline int runStartBenchmarks(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& ratios)
{
    QString why;
    if (benchx::desktop(&why).isEmpty()) {
        std::fprintf(stderr, "no X display for the starts: %s\n", qPrintable(why));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [program, yardstick] : ratios)
        printStartRatio(program, yardstick);
    return 0;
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

// main() of a companion's start benchmark: its benchmarks, each start of
// the companion followed by one of the bare window program, then the ratio
// of the companion's median start over the bare window's.
inline int runAgainstBareWindow(int argc, char** argv, const std::string& program, const QString& bareWindowProgram)
{
    bareWindowInTurn() = bareWindowProgram;
    return runStartBenchmarks(argc, argv, {{program, "bare window"}});
}

} // namespace benchwindow
