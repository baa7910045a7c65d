#include "platform/winui/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace winui {
namespace {
QString& overrideFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString programFolder()
{
    QString folder = overrideFolder();
    if (folder.isEmpty())
        folder = qEnvironmentVariable("VELK_PROGRAM_FOLDER");
    if (folder.isEmpty()) {
        if (QCoreApplication::instance())
            folder = QCoreApplication::applicationDirPath();
        else
            folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    }
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString programFile(const QString& name)
{
    return programFolder() + QLatin1Char('/') + name;
}

void setProgramFolder(const QString& folder)
{
    overrideFolder() = folder;
}

QString executableName()
{
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), -1);
}

} // namespace winui
