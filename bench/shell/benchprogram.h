#pragma once
// A program folder of velk6 for a benchmark: the companion stand-ins, the
// password file, the template copied from the build, the command channel
// and the settings store inside the benchmark's own folder.
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace shellbench {

// Returns the program folder made under `root`.
inline QString prepareProgramFolder(const QString& root, const QString& templatePath)
{
    const QString prog = root + QStringLiteral("/program");
    QDir().mkpath(prog);
    qputenv("VELK_PROGRAM_FOLDER", QFile::encodeName(prog));
    qputenv("VELK_CHANNEL_DIR", QFile::encodeName(root + QStringLiteral("/channel")));
    winui::setProgramFolder(prog);
    winui::settings::setStoreFolder(root + QStringLiteral("/settings"));
    for (const char* name : {"rptcraft", "safekeep", "docshelf", "planbay", "d1.dll", "d2.dll", "d3.dll", "d4.dll",
                             "d5.dll", "d6.dll", "tkdt6.tkb"}) {
        QFile f(prog + u'/' + QString::fromLatin1(name));
        (void)f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    QFile d0(prog + QStringLiteral("/d0.dll"));
    (void)d0.open(QIODevice::WriteOnly);
    d0.write(QByteArray(1000, '\0'));
    d0.close();
    QFile::copy(templatePath, prog + QStringLiteral("/rcdf.modl"));
    return prog;
}

} // namespace shellbench
