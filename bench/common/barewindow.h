#pragma once
// The bare Qt window program (bench/shell/minimal_window.cpp) started as a
// process until its event loop answers on the command channel: the side a
// companion's start is measured against. The caller has claimed no channel
// of its own name and set VELK_CHANNEL_DIR.
#include "platform/ipc/commandclient.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QThread>

#include <benchmark/benchmark.h>

namespace benchwindow {

inline void startBareWindow(benchmark::State& state, const QString& program)
{
    for (auto _ : state) {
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
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        process.kill();
        process.waitForFinished();
        if (!idle) {
            state.SkipWithError("the bare window did not come up");
            break;
        }
    }
}

} // namespace benchwindow
