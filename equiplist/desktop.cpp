/*
 * Launches xdg-open detached, so true means only that it started.
 */
#include "equiplist/desktop.h"

#include <QProcess>

namespace equiplist {

bool openInDesktop(const QString& path)
{
    return QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}

} // namespace equiplist
