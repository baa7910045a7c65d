#pragma once
// A program folder as the build fills it, for a new clerk's first start:
// programs and libraries linked, data files copied (the programs write some
// of them), and nothing a run leaves behind.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace freshfolder {

// What a run leaves in a program folder; a fresh installation has none of it.
inline bool leftByARun(const QString& name)
{
    static const QStringList exact{QStringLiteral("Options.dat"), QStringLiteral("flist.dat"), QStringLiteral("fopen.use"),
                                   QStringLiteral("tool.tmp"), QString::fromUtf8("对话记录.txt")};
    static const QStringList suffixes{QStringLiteral(".tmp"), QStringLiteral(".top"), QStringLiteral(".ing"),
                                      QStringLiteral(".svd"), QStringLiteral(".rcdf")};
    if (exact.contains(name))
        return true;
    for (const QString& x : suffixes)
        if (name.endsWith(x))
            return true;
    return false;
}

// Fills program (emptied first) from the build's program folder; the name of
// the first file that could not be put there, or an empty text.
inline QString fill(const QString& program, const QString& built)
{
    QDir(program).removeRecursively();
    QDir().mkpath(program);
    QDirIterator it(built, QDir::Files);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        if (leftByARun(f.fileName()))
            continue;
        const QString to = program + u'/' + f.fileName();
        const bool linked = f.isExecutable() || f.fileName().endsWith(QStringLiteral(".so"));
        if (!(linked ? QFile::link(f.absoluteFilePath(), to) : QFile::copy(f.absoluteFilePath(), to)))
            return f.fileName();
    }
    return {};
}

} // namespace freshfolder
