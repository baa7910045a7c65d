#pragma once
// Helpers shared by the text layer's tests.
#include "platform/text/vberror.h"
#include "tests/common/filesizelimit.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <ostream>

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

using testfiles::withFileSizeLimit;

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
