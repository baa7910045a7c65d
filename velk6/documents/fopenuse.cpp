#include "velk6/documents/fopenuse.h"

#include "velk6/documents/sharedtextfile.h"

#include "platform/winui/programfolder.h"

#include <QFile>

namespace documents {
namespace {

const QChar kSep(1);

// The lines are flushed to the disk on a thread of their own: an opening
// does not wait for it, and a working copy holds nothing of its own before
// its first edit, whose commit takes far longer than that flush.
bool editLines(const std::function<QStringList(const QStringList&)>& change, QString* error)
{
    const sharedfile::EditResult r = sharedfile::edit(fopenUsePath(), [&](const sharedfile::Content& c) {
        const QStringList before = sharedfile::decodeLines(c.bytes);
        const QStringList after = change(before);
        if (after == before)
            return sharedfile::Change::keep();
        // The last line gone: the file goes too, as after 全部关闭.
        if (after.isEmpty())
            return sharedfile::Change::remove();
        return sharedfile::Change::write(sharedfile::encodeLines(after));
    }, sharedfile::kLockWaitMs, sharedfile::Flush::Later);
    if (!r.ok && error)
        *error = r.error;
    return r.ok;
}

} // namespace

QString openDocLine(const QString& lockPath, const QString& workFileName, const QString& openTime)
{
    return lockPath + kSep + workFileName + kSep + openTime;
}

bool appendOpenDocLine(const QString& line, QString* error)
{
    return editLines([&](QStringList lines) { return lines << line; }, error);
}

bool removeOpenDocLines(const QString& workPath, QString* error)
{
    const QString folder = winui::programFolder() + u'/';
    if (!QFile::exists(fopenUsePath()))
        return true;
    return editLines(
        [&](const QStringList& lines) {
            QStringList kept;
            for (const QString& line : lines) {
                const QStringList parts = line.split(kSep);
                if (parts.size() < 2 || folder + parts[1] != workPath)
                    kept << line;
            }
            return kept;
        },
        error);
}

bool moveOpenDocLine(int m, int n, const QString& newLockPath, const QString& openTime, QString* error)
{
    const QString oldName = QString::number(m) + QStringLiteral(".tmp");
    const QString newName = QString::number(n) + QStringLiteral(".tmp");
    return editLines(
        [&](const QStringList& lines) {
            QStringList kept;
            bool found = false;
            for (const QString& line : lines) {
                QStringList parts = line.split(kSep);
                while (parts.size() < 3)
                    parts << QString();
                if (parts[1] == oldName) {
                    parts[0] = newLockPath;
                    parts[1] = newName;
                    found = true;
                }
                kept << parts[0] + kSep + parts[1] + kSep + parts[2];
            }
            if (!found)
                kept << openDocLine(newLockPath, newName, openTime);
            return kept;
        },
        error);
}

void deleteOpenDocFile() { QFile::remove(fopenUsePath()); }

} // namespace documents
