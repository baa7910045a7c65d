#pragma once
// Helpers shared by the text layer's tests.
#include "text/vberror.h"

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
