/*
 * Registers an opening by creating its lock file, reads the lines held there, and later drops or
 * renames them. The lockedfile functions do the file work and report a state, which is mapped here
 * to the callers' outcomes, while encodeSharedLines and decodeSharedLines turn lines into bytes
 * and back. rewriteLockFile finds a user's lines by the space, name, space that inUseLine puts
 * first, so the two must change together.
 */
#include "common/lockfile.h"

#include "common/fopenuse.h"
#include "platform/text/lockedfile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace common {
namespace lf = text::lockedfile;

QString lockFilePath(const QString& docPath) { return docPath + QStringLiteral(".ing"); }

QString inUseLine(const QString& userName, const QString& openTime, bool exclusive)
{
    QString line = u' ' + userName + u' ' + openTime;
    if (exclusive)
        line += QChar(1);
    return line;
}

// ---- HeldLockFile ---------------------------------------------------------

HeldLockFile::~HeldLockFile() { close(); }

HeldLockFile::HeldLockFile(HeldLockFile&& o) noexcept : m_fd(o.m_fd), m_path(std::move(o.m_path))
{
    // The source gives up the descriptor, so its destructor does not close the one now held here.
    o.m_fd = -1;
}

HeldLockFile& HeldLockFile::operator=(HeldLockFile&& o) noexcept
{
    // Without this test, moving an object onto itself would close its descriptor and clear its
    // path.
    if (this != &o) {
        close();
        m_fd = o.m_fd;
        m_path = std::move(o.m_path);
        o.m_fd = -1;
    }
    return *this;
}

bool HeldLockFile::open(const QString& path)
{
    // An earlier handle goes first, so a failed open leaves the object closed with an empty path.
    close();
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd >= 0)
        m_path = path;
    return m_fd >= 0;
}

void HeldLockFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

// ---- reading --------------------------------------------------------------

LockFileRead readLockFile(const QString& lockPath, int waitMs)
{
    const lf::Content c = lf::read(lockPath, waitMs);
    LockFileRead r;
    switch (c.state) {
    case lf::Content::State::Missing:
        return r;
    case lf::Content::State::Unreadable:
        r.state = LockFileRead::State::Unknown;
        r.error = c.error;
        return r;
    case lf::Content::State::Read:
        break;
    }
    bool garbled = false;
    r.lines = decodeSharedLines(c.bytes, &garbled);
    r.state = garbled ? LockFileRead::State::Unknown : LockFileRead::State::Lines;
    if (garbled)
        r.lines.clear();
    return r;
}

// ---- registration -------------------------------------------------------

// Lock lines tell the programs that run now who has a document open; after a
// power failure nobody has, so the writer never waits for the disk to take
// them (the flush follows on a thread of its own).

Registration registerOpening(const QString& lockPath, const QString& line)
{
    Registration r;
    switch (lf::create(lockPath, encodeSharedLines({line}), &r.error, lf::Flush::Later)) {
    case lf::Made::Created:
        r.outcome = Registration::Outcome::Registered;
        // The outcome stays Registered even when this open fails; held.isOpen() tells whether
        // there is a handle.
        r.held.open(lockPath);
        break;
    case lf::Made::Exists:
        r.outcome = Registration::Outcome::InUse;
        break;
    case lf::Made::Failed:
        // A create that failed while a file of that name exists counts as in use, so the document
        // is not taken for free.
        r.outcome = QFileInfo::exists(lockPath) ? Registration::Outcome::InUse : Registration::Outcome::Failed;
        break;
    }
    return r;
}

// ---- rewriting ------------------------------------------------------------

LockRewrite rewriteLockFile(const QString& lockPath, bool allEntries, bool rename, const QString& openTime,
                            const QString& userName, const QString& previousUserName)
{
    // The spaces on both sides keep names apart: for user "li" this is " li ", which a line
    // beginning " lin " does not match.
    const QString mine = u' ' + userName + u' ';
    const QString old = u' ' + previousUserName + u' ';
    LockRewrite r;
    const lf::EditResult e = lf::edit(lockPath, [&](const lf::Content& c) {
        r.linesLeft = false;
        if (!c.exists())
            return lf::Change::keep();
        const QStringList lines = decodeSharedLines(c.bytes);
        QStringList kept;
        bool changed = false;
        for (const QString& line : lines) {
            if (rename) {
                QString renamed = line;
                renamed.replace(old, mine);
                changed = changed || renamed != line;
                kept << renamed;
            } else if (line.startsWith(mine) && (allEntries || line.contains(openTime))) {
                // The open time is searched for within the line, so the mark that ends an
                // exclusive line does not prevent a match.
                changed = true;
            } else {
                kept << line;
            }
        }
        // A file from which no line was decoded ends here too, even in a rename.
        if (kept.isEmpty())
            return lf::Change::remove();
        r.linesLeft = true;
        return changed ? lf::Change::write(encodeSharedLines(kept)) : lf::Change::keep();
    }, lf::kLockWaitMs, lf::Flush::Later);
    r.ok = e.ok;
    r.error = e.error;
    // After a failed edit the callback's value may describe a change that was not made, so the
    // file's existence decides.
    if (!e.ok)
        r.linesLeft = QFileInfo::exists(lockPath);
    return r;
}

} // namespace common
