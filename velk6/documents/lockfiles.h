#pragma once
// The lock file and the saver file beside each record document.
//
// Lock file: document path + ".ing", one InUseLine per registered opening
// (format, reading, registration and rewriting in common/lockfile.h, which
// docshelf shares); an opening finds the document free and registers itself
// in one step, so two openings at the same moment never both register.
//
// An existing empty lock file counts as in use; so does one that cannot be
// read in time or whose bytes are not text (a NUL or undecodable GBK): the
// in-use test then lists nobody, refuses an exclusive opening and offers a
// shared one read-only.
//
// Saver file: document path + ".svd". One line, the user name of the last
// successful full save, CR LF; readers take the text up to the first comma
// or the end of the first line. Missing or empty reads as "".
#include "common/lockfile.h"

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace documents {

struct DocSlot;

QString saverFilePath(const QString& docPath);

// The lock file itself is common to velk6 and docshelf (common/lockfile.h).
using common::HeldLockFile;
using common::inUseLine;
using common::LockFileRead;
using common::lockFilePath;
using common::LockRewrite;
using common::readLockFile;
using common::registerOpening;
using common::Registration;
using common::rewriteLockFile;

// ---- the in-use test --------------------------------------------------------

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

// ---- registration and rewriting -------------------------------------------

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
