#pragma once
// Qt's pool threads of a running process, by the name Qt gives them.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <algorithm>

namespace testsupport {

inline int pooledThreads(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    int n = 0;
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "Thread (pooled)")
            ++n;
    }
    return n;
}

// The most pool threads pid showed while watched for ms (its window painting
// meanwhile); pool threads idle for 30 s before they end.
inline int mostPooledThreads(qint64 pid, int ms)
{
    int most = 0;
    QElapsedTimer watched;
    watched.start();
    do {
        most = std::max(most, pooledThreads(pid));
        QTest::qWait(50);
    } while (watched.elapsed() < ms);
    return most;
}

} // namespace testsupport
