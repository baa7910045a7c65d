#pragma once
// The lock file and the saver file beside each record document.
//
// Lock file: document path + ".ing". GBK text, CR LF after every line, one
// InUseLine per registered opening in the order of registration:
//     " " + user name + " " + open time "yyyy-mm-dd hh:nn:ss" [+ Chr(1) when exclusive]
// The file exists only while it holds a line. Every change goes through
// sharedtextfile.h (exclusive lock on the file, atomic replace), and an
// opening finds the document free and registers itself in one step: the
// file is made with its line only when no file of that name exists, so two
// openings at the same moment never both register.
//
// An existing empty lock file counts as in use; so does one that cannot be
// read in time or whose bytes are not text (a NUL or undecodable GBK): the
// in-use test then lists nobody, refuses an exclusive opening and offers a
// shared one read-only.
//
// Saver file: document path + ".svd". One line, the user name of the last
// successful full save, CR LF; readers take the text up to the first comma
// or the end of the first line. Missing or empty reads as "".
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace documents {

struct DocSlot;

QString lockFilePath(const QString& docPath);
QString saverFilePath(const QString& docPath);
QString inUseLine(const QString& userName, const QString& openTime, bool exclusive);

// The handle a registering opening keeps on its lock file until its window
// closes (lockFileNo). It takes no lock: others read and rewrite the file
// while it is held.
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

// ---- reading and the in-use test ---------------------------------------

struct LockFileRead {
    enum class State { Missing, Lines, Unknown };   // Unknown: unreadable or garbled
    State state = State::Missing;
    QStringList lines;
    QString error;
};
// waitMs bounds the wait for another process's change in progress.
LockFileRead readLockFile(const QString& lockPath, int waitMs = 3000);

// The box the in-use test shows; result 1 when the user answers "1", else 2.
struct InUseBox {
    QString text;
    int style = 16;
    QString caption1;
    int resultOnOk = 2;
};
struct InUseDecision {
    int result = 0;                // 0 go ahead, 1 others listed and the user went on, 2 refused
    std::optional<InUseBox> box;   // when set, the result comes from the box
};
// The user list of the in-use test: the last line first, entries parted by an empty line.
QString inUseUserList(const QStringList& lines);
InUseDecision decideInUse(const QString& docPath, const LockFileRead& lock, bool sharedRequest,
                          bool saving, const QString& userName);
// inUseTest: reads the lock file, decides, and shows the box through
// myMsgBox (title "文档运行测试"). 0 go ahead, 1 go on alongside, 2 refused.
int inUseTest(QWidget* owner, const QString& docPath, bool sharedRequest, bool saving,
              const QString& userName);

// ---- registration -------------------------------------------------------

struct Registration {
    enum class Outcome { Registered, InUse, Failed };
    Outcome outcome = Outcome::Failed;
    HeldLockFile held;      // Registered: the handle kept until the window closes
    QString error;          // Failed: the system's description
};
// Writes line as the lock file's only line when the document has no lock
// file; otherwise changes nothing and answers InUse.
Registration registerOpening(const QString& lockPath, const QString& line);

// An opening's lock step: registers when the document is free (result 0),
// otherwise runs the in-use test (1 alongside others, nothing registered;
// 2 refused). A registration that fails for a file error lets the opening
// go on (result 0) without a held file, as a failed lock-line write always
// did; error then holds the reason.
struct OpeningLock {
    int result = 2;
    HeldLockFile held;
    QString error;
};
OpeningLock lockForOpening(QWidget* owner, const QString& docPath, bool shared,
                           const QString& userName, const QString& openTime);

// Save as: adds line to the lock file of the new name (making the file when
// missing) and gives the handle to hold.
Registration appendToLockFile(const QString& lockPath, const QString& line);

// ---- rewriting ------------------------------------------------------------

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
// updateLockFile for a slot: closes its held handle, rewrites, holds the
// rewritten file again when lines remain, and reports a failure with
// myMsgBox (lock file path + LF + reason, title "文档运行信息处理").
void updateLockFile(QWidget* owner, const QString& lockPath, bool allEntries, bool rename,
                    DocSlot& slot, const QString& userName, const QString& previousUserName);

// ---- saver file -----------------------------------------------------------

bool writeSaverFile(const QString& docPath, const QString& userName);
QString readSaverName(const QString& docPath);
void deleteSaverFile(const QString& docPath);

} // namespace documents
