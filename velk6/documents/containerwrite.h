#pragma once
// Writing record-document files so that the file on disk is always either
// the old document or the new one.
//
// A document is written into a temporary file beside it (header bytes, then
// the working copy's database image streamed in chunks under a read lock, so
// the image is never held in memory whole), flushed to disk, checked once more
// by the caller just before it replaces the old file (another user may have
// saved meanwhile), given the old file's mode and renamed over it; then the
// folder is flushed so the rename itself survives a power failure. Any error
// removes the temporary file and leaves the old file as it was.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

namespace documents {

struct FileWrite {
    enum class Outcome { Written, Abandoned, Failed };
    Outcome outcome = Outcome::Failed;
    int errorNumber = 0;      // Failed: the runtime's error number (61 磁盘已满 ...)
    QString description;      // Failed: the runtime's description of it
    // Written with the folder's flush left to the caller: the file that took
    // the target's place (links followed), for text::flushFolderOf.
    QString placedFile;
    bool ok() const { return outcome == Outcome::Written; }
};

// target = head + the database image of workPath. beforeReplace runs when
// the temporary file is complete and flushed; false abandons the write.
// With leaveFolderFlush the caller flushes the folder once the file is in
// place (placedFile), ordered with what it writes next.
FileWrite writeDocumentFile(const QString& target, const QByteArray& head, const QString& workPath,
                            const std::function<bool()>& beforeReplace = {}, bool leaveFolderFlush = false);

// A byte copy of a file (the backup before a save), through a temporary file
// renamed over the target.
FileWrite copyFileReplacing(const QString& source, const QString& target);

// A byte copy of a working copy's consistent database image (save as).
FileWrite copyWorkingCopy(const QString& workPath, const QString& target);

// The runtime's description for an errno value of a failed file operation.
FileWrite failureFromErrno(int error);

// The temporary files that interrupted writes left in the folder of target
// (text::removeLeftTemps): this host's at once when their process is gone,
// other hosts' when nobody wrote them for ten minutes. Returns how many went.
int removeStaleSaveFiles(const QString& target);

// A large file replaced by one of the writes above keeps a second name
// until freeReplacedFiles hands it to a thread of its own, which frees it
// while the user goes on; waitForReplacedFiles returns once all are gone.
void freeReplacedFiles();
void waitForReplacedFiles();

} // namespace documents
