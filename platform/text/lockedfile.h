#pragma once
// Small files that several programs change at the same time, on one machine
// or over a network folder (the lock files beside the documents, fopen.use,
// the settings store).
//
// Every change is read-modify-write under an exclusive open-file-description
// lock (F_OFD_SETLK) on the file itself, and the new content replaces the
// file through text::FileBeside, so a reader sees either the old or the new
// content, never a half-written file. A rename or a delete gives the path a
// new inode (or none): after taking the lock a writer checks that the locked
// inode is still the one the path names and starts over when it is not. A
// file that does not exist yet is made by linking a complete file to the
// path (FileBeside::placeNew), which fails when another process made it
// first; so "find it missing and create it" is one step.
//
// Waits for a lock are bounded (kLockWaitMs); a lock that cannot be had in
// time, like a file that cannot be opened, is a failure with a message, never
// an endless wait. Locks are held only for the few system calls of one
// change, never while a window is shown.
#include <QByteArray>
#include <QString>
#include <functional>

namespace text::lockedfile {

inline constexpr int kLockWaitMs = 3000;

struct Content {
    enum class State { Missing, Read, Unreadable };
    State state = State::Missing;
    QByteArray bytes;
    QString error;         // Unreadable: why
    bool exists() const { return state != State::Missing; }
};

// Reads the file under a shared lock.
Content read(const QString& path, int waitMs = kLockWaitMs);

// What an edit does with the file it was given.
struct Change {
    enum class Action { Keep, Write, Delete };
    Action action = Action::Keep;
    QByteArray bytes;      // Write: the new content
    static Change keep() { return {}; }
    static Change write(QByteArray b) { return {Action::Write, std::move(b)}; }
    static Change remove() { return {Action::Delete, {}}; }
};

struct EditResult {
    bool ok = false;
    bool existed = false;     // the file existed when the edit saw it
    bool changed = false;     // the edit wrote, made or deleted the file
    QString error;            // !ok: the system's description
};

// When a written file reaches the disk: before the call returns, or soon
// after on a thread of its own (FileBeside::syncLater), for files whose
// writer should not wait on a busy disk.
enum class Flush { Now, Later };

// Runs edit on the file's content under an exclusive lock and carries out
// the change it returns. A missing file reaches edit as State::Missing; a
// Write then makes the file (and when another process made it meanwhile, the
// edit runs again on that file's content). edit may run more than once and
// must have no other effect.
EditResult edit(const QString& path, const std::function<Change(const Content&)>& edit,
                int waitMs = kLockWaitMs, Flush flush = Flush::Now);

// Makes the file with the bytes only when no file of that name exists.
enum class Made { Created, Exists, Failed };
Made create(const QString& path, const QByteArray& bytes, QString* error = nullptr, Flush flush = Flush::Now);

// Replaces the file with the bytes (atomically, without a lock: the last
// writer wins). Used for files that are only ever replaced whole.
bool replace(const QString& path, const QByteArray& bytes, QString* error = nullptr, Flush flush = Flush::Now);

} // namespace text::lockedfile
