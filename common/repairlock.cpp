#include "common/repairlock.h"

#include "common/filehold.h"
#include "common/fopenuse.h"
#include "common/lockfile.h"
#include "platform/text/lockedfile.h"
#include "platform/text/seqfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <unistd.h>

namespace common {
namespace lf = text::lockedfile;

QString repairMark() { return QStringLiteral("文档修复:"); }

QString repairLine(const QString& userName, const QString& openTime)
{
    return inUseLine(userName, openTime, true) + repairMark() + QString::number(::getpid()) + u'@'
        + QSysInfo::machineHostName();
}

bool deadRepairLine(const QString& line)
{
    const qsizetype at = line.indexOf(QChar(1) + repairMark());
    if (at < 0)
        return false;
    const QString owner = line.mid(at + 1 + repairMark().size());
    const qsizetype sep = owner.indexOf(u'@');
    bool ok = false;
    const qint64 pid = owner.left(sep).toLongLong(&ok);
    if (!ok || pid <= 0 || sep < 0 || owner.mid(sep + 1) != QSysInfo::machineHostName())
        return false;
    return text::processGone(pid);
}

DeadRepairs clearDeadRepairs(const QString& lockPath)
{
    DeadRepairs r;
    const lf::EditResult e = lf::edit(lockPath, [&](const lf::Content& c) {
        r.cleared = 0;
        if (c.state != lf::Content::State::Read)
            return lf::Change::keep();
        bool garbled = false;
        const QStringList lines = decodeSharedLines(c.bytes, &garbled);
        if (garbled)
            return lf::Change::keep();
        QStringList kept;
        for (const QString& line : lines)
            if (deadRepairLine(line))
                ++r.cleared;
            else
                kept << line;
        if (r.cleared == 0)
            return lf::Change::keep();
        return kept.isEmpty() ? lf::Change::remove() : lf::Change::write(encodeSharedLines(kept));
    });
    if (!e.ok)
        r.cleared = 0;
    r.fileGone = !QFileInfo::exists(lockPath);
    return r;
}

void removeRepairLeftovers(const QString& programFolder, bool holdingWork)
{
    const QDir dir(programFolder);
    const QString work = dir.filePath(QStringLiteral("rcdf.tmp"));
    FileHold hold;
    if (!holdingWork && QFileInfo::exists(work)) {
        hold = FileHold::exclusive(work);
        if (!hold.held())
            return;   // a repair runs
    }
    const QStringList names = dir.entryList({QStringLiteral("被修复文件*.tmp*"), QStringLiteral("被压缩文件*.tmp*")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        if (!fileHeld(dir.filePath(name)))
            QFile::remove(dir.filePath(name));
    QFile::remove(work + QStringLiteral("-journal"));
}

DeadRepairs clearKilledRepairs(const QString& documentPath, const QString& programFolder)
{
    const DeadRepairs dead = clearDeadRepairs(lockFilePath(documentPath));
    if (dead.cleared > 0) {
        removeRepairLeftovers(programFolder);
        (void)text::removeLeftTemps(QFileInfo(documentPath).absolutePath());
    }
    return dead;
}

} // namespace common
