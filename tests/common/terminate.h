#pragma once
// True once a process catches SIGTERM: its window's close handler is in
// place, so a SIGTERM now closes the window instead of killing the process.
#include <QByteArray>
#include <QFile>
#include <QString>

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

} // namespace testsupport
