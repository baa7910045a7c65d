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

// A program folder velk6 starts in as a process, made once at `program`:
// the capacity-table library, tank database and template of the build
// (programDir), the shell's data files (shellData), and empty stand-ins for
// the companions and tables. (An empty tkdt6.tkb would stop the start at its
// warning box.)
inline QString startableProgramFolder(const QString& program, const QString& programDir, const QString& shellData)
{
    if (QDir(program).exists())
        return program;
    QDir().mkpath(program);
    for (const char* name : {"rptcraft", "safekeep", "docshelf", "planbay", "d1.dll", "d2.dll", "d3.dll", "d4.dll",
                             "d5.dll", "d6.dll"}) {
        QFile f(program + QLatin1Char('/') + QString::fromLatin1(name));
        (void)f.open(QIODevice::WriteOnly);
    }
    QFile::copy(shellData + QStringLiteral("/d0.dll"), program + QStringLiteral("/d0.dll"));
    QFile::copy(shellData + QStringLiteral("/Options0.dat"), program + QStringLiteral("/Options.dat"));
    QFile::copy(programDir + QStringLiteral("/tkdt6.tkb"), program + QStringLiteral("/tkdt6.tkb"));
    QFile::copy(programDir + QStringLiteral("/rcdf.modl"), program + QStringLiteral("/rcdf.modl"));
    QFile::link(programDir + QStringLiteral("/gaugetab.so"), program + QStringLiteral("/gaugetab.so"));
    return program;
}

} // namespace shellbench
