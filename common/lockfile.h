#pragma once
// The lock file beside each record document, as velk6 and docshelf use it.
//
// Lock file: document path + ".ing". GBK text, CR LF after every line, one
// InUseLine per registered opening in the order of registration:
//     " " + user name + " " + open time "yyyy-mm-dd hh:nn:ss" [+ Chr(1) when exclusive]
// The file exists only while it holds a line. Every change is a locked
// read-modify-write with an atomic replace (platform/text/lockedfile.h), and
// a registration finds the document free and registers itself in one step:
// the file is made with its line only when no file of that name exists, so
// two registrations at the same moment never both succeed.
//
// An existing empty lock file counts as in use; so does one that cannot be
// read in time or whose bytes are not text (a NUL or undecodable GBK).
#include <QString>
#include <QStringList>

namespace common {

QString lockFilePath(const QString& docPath);
QString inUseLine(const QString& userName, const QString& openTime, bool exclusive);

// The handle a registration keeps on its lock file until it ends. It takes
// no lock: others read and rewrite the file while it is held.
class HeldLockFile {
public:
    HeldLockFile() = default;
    ~HeldLockFile();
    HeldLockFile(HeldLockFile&& o) noexcept;
    HeldLockFile& operator=(HeldLockFile&& o) noexcept;
    HeldLockFile(const HeldLockFile&) = delete;
    HeldLockFile& operator=(const HeldLockFile&) = delete;

    bool open(const QString& path);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    const QString& path() const { return m_path; }

private:
    int m_fd = -1;
    QString m_path;
};

struct LockFileRead {
    enum class State { Missing, Lines, Unknown };   // Unknown: unreadable or garbled
    State state = State::Missing;
    QStringList lines;
    QString error;
};
// waitMs bounds the wait for another process's change in progress.
LockFileRead readLockFile(const QString& lockPath, int waitMs = 3000);

struct Registration {
    enum class Outcome { Registered, InUse, Failed };
    Outcome outcome = Outcome::Failed;
    HeldLockFile held;      // Registered: the handle kept until the registration ends
    QString error;          // Failed: the system's description
};
// Writes line as the lock file's only line when the document has no lock
// file; otherwise changes nothing and answers InUse.
Registration registerOpening(const QString& lockPath, const QString& line);

struct LockRewrite {
    bool ok = false;
    bool linesLeft = false;     // the file still exists with kept lines
    QString error;
};
// rename: every " " + previousUserName + " " becomes " " + userName + " ";
// otherwise the lines that begin with " " + userName + " " and hold openTime
// (or every such line with allEntries) are dropped; no line left deletes the
// file. A file without such lines is left as it is.
LockRewrite rewriteLockFile(const QString& lockPath, bool allEntries, bool rename,
                            const QString& openTime, const QString& userName,
                            const QString& previousUserName);

} // namespace common
