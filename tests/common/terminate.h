#pragma once
// True once a process catches SIGTERM: its window's close handler is in
// place, so a SIGTERM now closes the window instead of killing the process.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>

#include <csignal>

namespace testsupport {

inline bool catchesTerminate(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

// SIGTERM to a started process as soon as it catches it; true once it has
// ended on it of itself, with exit code 0, within limitMs.
inline bool endsCleanlyOnTerminate(QProcess& process, int limitMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!catchesTerminate(process.processId()) && clock.elapsed() < limitMs && process.state() == QProcess::Running)
        QThread::msleep(1);
    return catchesTerminate(process.processId()) && ::kill(pid_t(process.processId()), SIGTERM) == 0
        && process.waitForFinished(limitMs) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace testsupport
