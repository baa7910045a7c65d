/*
 * Records on disk which folders hold this process's temporaries, and sweeps the folders that ended
 * processes recorded. ScratchPlace counts its folders in a map shared by the process and guarded
 * by notesLock, and the note file is rewritten when a count leaves or reaches zero.
 * sweepScratchPlaces works from the note files: host and pid come from the file name, the folders
 * from its lines. The name built by notePath and the pattern in the sweep must therefore change
 * together.
 */
#include "platform/text/scratchplaces.h"

#include "platform/text/seqfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <mutex>

namespace text {

namespace {

// The folders this process has noted, per note folder, with how many
// places hold each.
std::mutex notesLock;
QMap<QString, QMap<QString, int>>& notes()
{
    static QMap<QString, QMap<QString, int>> n;
    return n;
}

QString notePath(const QString& noteFolder)
{
    return noteFolder + QStringLiteral("/.scratch.") + QString::fromLatin1(hostToken()) + u'.'
           + QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".places");
}

// Writes the note of noteFolder as it now stands (removes it when empty).
bool writeNote(const QString& noteFolder)
{
    // Callers hold notesLock through the file write too, so the note on disk follows the order of
    // the changes to the map.
    const QMap<QString, int>& folders = notes()[noteFolder];
    const QString path = notePath(noteFolder);
    if (folders.isEmpty())
        return QFile::remove(path) || !QFile::exists(path);
    QByteArray lines;
    for (auto it = folders.begin(); it != folders.end(); ++it)
        lines += it.key().toUtf8() + '\n';
    return replaceFileAtomically(path, lines);
}

// Gives a folder one spelling, or its count would split: "/a/b/../c/" and "/a/c" both become
// "/a/c".
QString cleanFolder(const QString& f)
{
    return QDir::cleanPath(QFileInfo(f).absoluteFilePath());
}

} // namespace

ScratchPlace::ScratchPlace(const QString& noteFolder, const QStringList& targets)
{
    if (noteFolder.isEmpty())
        return;
    m_noteFolder = cleanFolder(noteFolder);
    for (const QString& t : targets) {
        const QFileInfo target(t);
        QStringList folders {cleanFolder(target.absolutePath())};
        if (target.isSymLink())
            folders << cleanFolder(QFileInfo(target.symLinkTarget()).absolutePath());
        for (const QString& f : folders)
            if (f != m_noteFolder && !m_folders.contains(f))
                m_folders << f;
    }
    if (m_folders.isEmpty())
        return;
    const std::lock_guard<std::mutex> lock(notesLock);
    QMap<QString, int>& mine = notes()[m_noteFolder];
    bool added = false;
    // A count going from 0 to 1 changes the note; a second place on the same folder makes it 2 and
    // adds nothing.
    for (const QString& f : m_folders)
        added |= mine[f]++ == 0;
    if (added)
        m_noted = writeNote(m_noteFolder);
}

ScratchPlace::~ScratchPlace()
{
    if (m_folders.isEmpty())
        return;
    const std::lock_guard<std::mutex> lock(notesLock);
    QMap<QString, int>& mine = notes()[m_noteFolder];
    bool removed = false;
    // With two places on a folder, the first to go leaves the count at 1 and the entry in the
    // note; the second takes it out.
    for (const QString& f : m_folders)
        if (--mine[f] == 0) {
            mine.remove(f);
            removed = true;
        }
    if (removed)
        (void)writeNote(m_noteFolder);
}

int sweepScratchPlaces(const QString& noteFolder)
{
    static const QRegularExpression pattern(QStringLiteral("^\\.scratch\\.([A-Za-z0-9_-]{1,64})\\.(\\d{1,10})\\.places$"));
    const QString host = QString::fromLatin1(hostToken());
    int removed = 0;
    const QFileInfoList entries = QDir(noteFolder).entryInfoList({QStringLiteral(".scratch.*.places")},
                                                                 QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& note : entries) {
        const QRegularExpressionMatch m = pattern.match(note.fileName());
        // Notes of running processes are passed over, since their temporaries may still be in use.
        if (!m.hasMatch() || m.captured(1) != host || !processGone(m.captured(2).toLongLong()))
            continue;
        QFile f(note.filePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QStringList folders = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
        f.close();
        for (const QString& folder : folders)
            removed += removeLeftTemps(folder);
        // Comes last, so that a sweep cut short before this point finds the note again.
        QFile::remove(note.filePath());
    }
    return removed;
}

} // namespace text
