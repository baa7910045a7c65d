#pragma once
// A text read as a truth value, as CBool reads it: "True" or "False" in any
// case, or a number (0 is False); nullopt when it is neither.
#include "platform/text/vbconv.h"

#include <QString>
#include <optional>

namespace reports {

inline std::optional<bool> truthOf(const QString& s)
{
    const QString t = s.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (const auto n = text::parseNumber(t))
        return *n != 0;
    return std::nullopt;
}

} // namespace reports
