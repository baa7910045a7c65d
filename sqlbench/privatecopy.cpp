#include "sqlbench/privatecopy.h"

#include "platform/db/errordetail.h"
#include "platform/text/seqfile.h"

#include <QCoreApplication>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sqlbench {

QString claimNumberedFile(const QString& folder, const QString& prefix, const QString& suffix, QString* error)
{
    for (qint64 n = 1;; ++n) {
        const QString path = folder + u'/' + prefix + QString::number(n) + suffix;
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) {
            if (error)
                *error = text::fileErrorText(errno, path);
            return {};
        }
    }
}

QString claimPrivateCopy(const QString& programFolder, QString* error)
{
    return claimNumberedFile(programFolder, QString(), QStringLiteral(".tmp"), error);
}

namespace {

struct Handle {
    sqlite3* db = nullptr;
    ~Handle() { sqlite3_close_v2(db); }
};

db::Status sqliteFailure(sqlite3* db, int rc, const QString& path)
{
    return db::fileEngineError(rc, path, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

// The pages of from, through SQLite's online backup, into the file at target.
db::Status onlineBackup(sqlite3* from, const QString& source, const QString& target)
{
    Handle to;
    int rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &to.db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK)
        return sqliteFailure(to.db, rc, target);
    // The target is a scratch file of this program alone, deleted at its
    // close: it needs no journal and no waits for the disk.
    sqlite3_exec(to.db, "pragma journal_mode=off; pragma synchronous=off", nullptr, nullptr, nullptr);
    sqlite3_backup* backup = sqlite3_backup_init(to.db, "main", from, "main");
    if (!backup)
        return sqliteFailure(to.db, sqlite3_errcode(to.db), target);
    // All pages in one step, under one read lock of the source: a writer of
    // the source waits for the copy instead of restarting it.
    // A source locked by its writer is waited for about five seconds.
    int waits = 0;
    do {
        rc = sqlite3_backup_step(backup, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(20);
    } while (rc == SQLITE_OK || ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++waits < 250));
    const int done = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        return sqliteFailure(from, rc, source);
    if (done != SQLITE_OK)
        return sqliteFailure(to.db, done, target);
    return {};
}

// Bytes read and written at a time by the whole-file copy.
constexpr int kCopyChunk = 1 << 20;

// The file of from, byte for byte, into the empty file at target. The caller
// holds a read transaction on from: with a rollback journal no writer can
// change the file until it ends, so the bytes are one committed state, the
// same pages the online backup would copy one by one. The kernel copies the
// bytes from own, a descriptor of the same file that the caller closes only
// after the transaction (closing a second descriptor of this process would
// drop every lock SQLite holds on the file); what it does not copy is read
// through SQLite's own handle.
db::Status copyLockedFile(sqlite3* from, int own, const QString& source, const QString& target)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(from, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return db::Error::make(db::err::UnspecifiedError, source, QString());
    sqlite3_int64 size = 0;
    if (const int rc = file->pMethods->xFileSize(file, &size); rc != SQLITE_OK)
        return sqliteFailure(nullptr, rc, source);
    const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return db::Error::make(db::err::ContainerIo, text::fileErrorText(errno, target), QString());
    sqlite3_int64 copied = 0;
    struct stat ownInfo {}, pathInfo {};
    if (own >= 0 && ::fstat(own, &ownInfo) == 0 && ::stat(QFile::encodeName(source).constData(), &pathInfo) == 0
        && ownInfo.st_dev == pathInfo.st_dev && ownInfo.st_ino == pathInfo.st_ino) {
        loff_t in = 0;
        loff_t out = 0;
        while (in < size) {
            const ssize_t n = ::copy_file_range(own, &in, fd, &out, size_t(size - in), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;   // not here (another file system, an old kernel): the loop below
        }
        copied = in;
        if (copied > 0 && copied < size && ::lseek(fd, out, SEEK_SET) != out)
            copied = 0;
    }
    std::vector<char> buffer(size_t(std::max<sqlite3_int64>(0, std::min<sqlite3_int64>(size - copied, kCopyChunk))));
    db::Status st;
    for (sqlite3_int64 at = copied; at < size && st;) {
        const int n = int(std::min<sqlite3_int64>(kCopyChunk, size - at));
        if (const int rc = file->pMethods->xRead(file, buffer.data(), n, at); rc != SQLITE_OK) {
            st = sqliteFailure(nullptr, rc, source);
            break;
        }
        for (int done = 0; done < n;) {
            const ssize_t w = ::write(fd, buffer.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                st = db::Error::make(db::err::ContainerIo, text::fileErrorText(w < 0 ? errno : ENOSPC, target), QString());
                break;
            }
            done += int(w);
        }
        at += n;
    }
    // A copy that failed leaves the target empty, as it was.
    if (!st && ::ftruncate(fd, 0) != 0) {
        // the error already reported stands
    }
    ::close(fd);
    return st;
}

} // namespace

SnapshotCopy::~SnapshotCopy()
{
    end();
}

void SnapshotCopy::end()
{
    if (m_db) {
        sqlite3_exec(m_db, "commit", nullptr, nullptr, nullptr);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    // Only after the connection: closing this descriptor drops every lock of
    // the process on the file.
    if (m_own >= 0) {
        ::close(m_own);
        m_own = -1;
    }
}

db::Status SnapshotCopy::begin(const QString& source)
{
    end();
    m_source = source;
    m_own = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        const db::Status st = sqliteFailure(m_db, rc, source);
        end();
        return st;
    }
    sqlite3_busy_timeout(m_db, 5000);
    // The read transaction: a source that is not a database shows at its
    // first read (an empty file is a database too), and a writer in the
    // middle of its commit is waited for.
    rc = sqlite3_exec(m_db, "begin; select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const db::Status st = sqliteFailure(m_db, rc, source);
        end();
        return st;
    }
    // A database in WAL mode keeps committed pages outside its file: those
    // only the online backup collects. The working copies never are.
    sqlite3_stmt* mode = nullptr;
    m_wal = false;
    if (sqlite3_prepare_v2(m_db, "pragma journal_mode", -1, &mode, nullptr) == SQLITE_OK && sqlite3_step(mode) == SQLITE_ROW)
        m_wal = qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal") == 0;
    sqlite3_finalize(mode);
    return {};
}

db::Status SnapshotCopy::copyTo(const QString& target)
{
    if (!m_db)
        return db::Error::make(db::err::UnspecifiedError, m_source, QString());
    db::Status st = m_wal ? db::Status() : copyLockedFile(m_db, m_own, m_source, target);
    sqlite3_exec(m_db, "commit", nullptr, nullptr, nullptr);
    if (m_wal)
        st = onlineBackup(m_db, m_source, target);
    end();
    return st;
}

db::Status backupDatabase(const QString& source, const QString& target)
{
    SnapshotCopy snapshot;
    const db::Status begun = snapshot.begin(source);
    return begun ? snapshot.copyTo(target) : begun;
}

QString templateCopyPathFor(const QString& programFolder)
{
    return programFolder + QStringLiteral("/rcdf.modl.%1.tmp").arg(QCoreApplication::applicationPid());
}

} // namespace sqlbench
