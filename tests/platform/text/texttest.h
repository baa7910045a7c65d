#pragma once
// Helpers shared by the text layer's tests.
#include "platform/text/vberror.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <csignal>
#include <functional>
#include <ostream>
#include <sys/resource.h>

// Lets GoogleTest show QString values as text in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// The number of the VbError f raises, 0 when it raises none.
inline int vbErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const text::VbError& e) {
        return e.number();
    }
    return 0;
}

// Runs f while files of this process may grow to `bytes` at most (a full
// disk, without a mount): a write past it fails with EFBIG. f's result.
inline bool withFileSizeLimit(rlim_t bytes, const std::function<bool()>& f)
{
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit oldLimit;
    ::getrlimit(RLIMIT_FSIZE, &oldLimit);
    struct rlimit small = oldLimit;
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool result = f();
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldHandler);
    return result;
}

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}
