/*
 * Turns a NUL-separated Windows filter string into Qt name filters, taking descriptions and
 * patterns in pairs.
 */
#include "common/filefilters.h"

namespace common {

QStringList qtNameFilters(const QString& windowsFilter)
{
    const QStringList parts = windowsFilter.split(QChar(0));
    QStringList out;
    // A last description without patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        out << parts[i] + QStringLiteral(" (") + patterns + u')';
    }
    return out;
}

} // namespace common
