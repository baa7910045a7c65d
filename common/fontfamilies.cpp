/*
 * Filters a family list through Qt's font database, which needs the application object to exist
 * first.
 */
#include "common/fontfamilies.h"

#include <QFontDatabase>

namespace common {

QStringList installedFamilies(const QStringList& families)
{
    QStringList installed;
    for (const QString& family : families)
        if (QFontDatabase::hasFamily(family))
            installed << family;
    return installed.isEmpty() ? families : installed;
}

} // namespace common
