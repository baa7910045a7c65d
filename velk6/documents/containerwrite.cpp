#include "velk6/documents/containerwrite.h"

#include "platform/db/dberror.h"
#include "platform/db/errordetail.h"
#include "platform/text/seqfile.h"
#include "platform/text/syserror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace documents {

namespace {

constexpr qint64 kChunk = 4 << 20;
// The piece a copy through memory reads and writes at a time: small enough
// to stay in the processor's cache between the read and the write.
constexpr qint64 kMemoryPiece = 256 << 10;
// How much a save writes between the flushes made while it copies.
constexpr qint64 kFlushStep = 16 << 20;
// Numbers of the second names of replaced files, apart from those of the
// temporary files themselves; a replaced file smaller than this is freed
// by the rename itself (a few pages: freeing them costs less than the
// second name).
constexpr unsigned kOldNumbers = 1000000000u;
constexpr qint64 kLargeOldFile = 256 << 10;

// The second names of replaced files not yet removed.
struct Removals {
    std::mutex mutex;
    std::condition_variable done;
    std::vector<QByteArray> kept;   // not handed to a thread yet
    int pending = 0;                // handed to threads, not removed yet
};

Removals& removals()
{
    static Removals* r = new Removals;   // outlives the threads still running at exit
    return *r;
}
// A save writes its temporary file without pause; one of another machine
// left alone this long is not being written.
constexpr int kStaleSeconds = 600;

FileWrite failure(int number, const QString& detail = {})
{
    FileWrite w;
    w.outcome = FileWrite::Outcome::Failed;
    w.errorNumber = number;
    w.description = db::errorDescription(number);
    if (!detail.isEmpty())
        w.description += QStringLiteral("（") + detail + QStringLiteral("）");
    return w;
}

// A failure that the database engine reported on the working copy: the box
// shows the runtime's words for it, and the engine's own message goes to the
// dialog log beside them.
FileWrite engineFailure(int sqliteCode, const QString& path, sqlite3* db)
{
    const db::Error e = db::fileEngineError(sqliteCode, path, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(sqliteCode)));
    FileWrite w;
    w.outcome = FileWrite::Outcome::Failed;
    w.errorNumber = e.number;
    w.description = e.description;
    return w;
}

// Flushes a file being written, on a thread of its own, each time another
// kFlushStep bytes are in it: the disk (its cache included) takes the file
// while the rest is still being copied, so the flush at the end waits for
// the last step only. An error of such a flush is kept for the end: the
// system reports a failed write-back to one flush only.
class StepFlusher {
public:
    explicit StepFlusher(int fd) : m_fd(fd) {}
    // A destructor has no one to tell: a failed flush matters only to a write that ran to its end, which stops it itself.
    ~StepFlusher() { (void)stop(); }
    StepFlusher(const StepFlusher&) = delete;
    StepFlusher& operator=(const StepFlusher&) = delete;

    void written(qint64 total)
    {
        if (m_fd < 0 || total - m_asked < kFlushStep)
            return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_asked = total;
            m_wanted = true;
        }
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        else
            m_wake.notify_one();
    }
    // Ends the thread; the errno of a failed flush, or 0.
    int stop()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
        return m_error;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_wanted || m_stopping; });
            if (m_stopping)
                return;
            m_wanted = false;
            lock.unlock();
            const int failed = ::fdatasync(m_fd) == 0 ? 0 : errno;
            lock.lock();
            if (failed != 0 && m_error == 0)
                m_error = failed;
        }
    }

    const int m_fd;
    qint64 m_asked = 0;   // writing thread only
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_wanted = false;
    bool m_stopping = false;
    int m_error = 0;
    std::thread m_thread;
};

// A temporary file beside target, written chunk by chunk, then put in place. What is written
// goes to the disk as it comes (the flush at the end then waits only for
// the last of it), and is flushed whole before the file takes its place.
class TempBeside {
public:
    explicit TempBeside(const QString& target, bool leaveFolderFlush = false)
        : m_file(target, QStringLiteral("saving")), m_flusher(m_file.handle())
    {
        if (leaveFolderFlush)
            m_file.leaveFolderFlush();
    }
    QString targetFile() const { return m_file.targetFile(); }

    int error() const { return m_file.error(); }

    bool write(const char* data, qint64 size)
    {
        while (size > 0 && m_file.error() == 0) {
            const qint64 n = std::min(size, kChunk);
            if (!m_file.write(data, n))
                return false;
            data += n;
            size -= n;
            written(n);
        }
        return m_file.error() == 0;
    }

    // Copies size bytes of the file fd from offset in the kernel. false with
    // error() 0: the file systems cannot, nothing of this call was written
    // (the caller copies the rest through memory).
    bool copyRange(int fd, qint64 offset, qint64 size)
    {
        while (size > 0 && m_file.error() == 0) {
            loff_t from = offset;
            const ssize_t n = ::copy_file_range(fd, &from, m_file.handle(), nullptr, size_t(std::min(size, kChunk)), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && m_written == m_kernelFrom
                && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
                return false;
            if (n <= 0) {
                m_file.setError(n < 0 ? errno : EIO);   // the file grew shorter meanwhile
                return false;
            }
            offset += n;
            size -= n;
            written(n);
        }
        return m_file.error() == 0;
    }
    // Where copyRange may still give up without an error: nothing copied by it yet.
    void startCopy() { m_kernelFrom = m_written; }
    // The kernel copies whole pages from one file's cache into the other's:
    // into a file at an offset within a page it splits every page in two and
    // takes twice as long as a copy through memory.
    bool pageAligned() const { return m_written % ::getpagesize() == 0; }

    bool finish()
    {
        if (const int failed = m_flusher.stop())
            m_file.setError(failed);
        return m_file.finish();
    }
    // The old file's blocks and cached pages are freed by the rename that
    // replaces it, which for a large document takes a good part of the
    // save, and the flushes that follow wait for the freeing too: a second
    // name keeps the old file while the new one takes its place, until
    // freeReplacedFiles. It is a name that removeStaleSaveFiles clears
    // should the process end first.
    bool replace()
    {
        const QByteArray real = QFile::encodeName(m_file.targetFile());
        struct stat st;
        if (::stat(real.constData(), &st) != 0 || st.st_size < kLargeOldFile)
            return m_file.replace();
        static std::atomic<unsigned> counter {0};
        const qsizetype slash = real.lastIndexOf('/');
        const QByteArray old = real.left(slash + 1) + '.' + real.mid(slash + 1) + '.' + text::hostToken() + '.'
                               + QByteArray::number(::getpid()) + '-' + QByteArray::number(kOldNumbers + counter++)
                               + ".saving";
        if (::link(real.constData(), old.constData()) != 0)
            return m_file.replace();
        const bool replaced = m_file.replace();
        Removals& r = removals();
        const std::lock_guard<std::mutex> lock(r.mutex);
        r.kept.push_back(old);
        return replaced;
    }

private:
    // Starts the disk writing the chunks written so far.
    void written(qint64 n)
    {
        m_written += n;
        if (m_written - m_flushedTo >= kChunk) {
            // Only starts the disk early; the flush at the end reports what did not reach it.
            (void)::sync_file_range(m_file.handle(), m_flushedTo, m_written - m_flushedTo, SYNC_FILE_RANGE_WRITE);
            m_flushedTo = m_written;
            m_flusher.written(m_written);
        }
    }

    text::FileBeside m_file;
    qint64 m_written = 0;
    qint64 m_flushedTo = 0;
    qint64 m_kernelFrom = 0;
    StepFlusher m_flusher;   // after m_file: its thread ends before the file closes
};

// The descriptor of the database file under SQLite's handle: the unix VFS
// keeps it after three pointers at the head of its file object. -1 when the
// VFS is another or the descriptor found is not the file at path.
int databaseDescriptor(sqlite3* db, sqlite3_file* file, const QByteArray& path)
{
    sqlite3_vfs* vfs = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK || !vfs || !vfs->zName
        || std::strcmp(vfs->zName, "unix") != 0)
        return -1;
    struct UnixFileHead {
        const sqlite3_io_methods* methods;
        sqlite3_vfs* vfs;
        void* inode;
        int fd;
    };
    const int fd = reinterpret_cast<const UnixFileHead*>(file)->fd;
    struct stat byFd, byName;
    if (fd < 0 || ::fstat(fd, &byFd) != 0 || ::stat(path.constData(), &byName) != 0 || !S_ISREG(byFd.st_mode)
        || byFd.st_dev != byName.st_dev || byFd.st_ino != byName.st_ino)
        return -1;
    return fd;
}

// Streams the pages of the database at path into temp under a read lock,
// through SQLite's own file handle: another descriptor on the same file
// would drop this process's locks on it when closed. The kernel copies them
// from that handle's descriptor where the image starts on a page of temp
// (the bare copy of save as), else they pass through memory. Opened
// read-write so that a hot journal left by a crash is rolled back first.
FileWrite streamDatabaseImage(const QString& path, TempBeside& temp)
{
    if (!QFileInfo::exists(path))
        return failure(53);
    if (QFileInfo(path).size() == 0)
        return failure(3343, QStringLiteral("工作文件是空的"));
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_READONLY || rc == SQLITE_CANTOPEN || rc == SQLITE_PERM) {
        // A working copy that cannot be written (a read-only folder) is read as it is.
        sqlite3_close_v2(db);
        db = nullptr;
        rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    }
    auto closeDb = qScopeGuard([&] { sqlite3_close_v2(db); });
    if (rc != SQLITE_OK)
        return engineFailure(rc, path, db);
    sqlite3_busy_timeout(db, 5000);
    if (const int begun = sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
        begun != SQLITE_OK) {
        const FileWrite failed = engineFailure(begun, path, db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return failed;
    }
    auto endRead = qScopeGuard([&] { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); });
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return failure(57);
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        return failure(57);
    sqlite3_int64 off = 0;
    if (const int fd = temp.pageAligned() ? databaseDescriptor(db, file, name) : -1; fd >= 0) {
        temp.startCopy();
        if (temp.copyRange(fd, 0, size))
            off = size;
        else if (temp.error() != 0)
            return failureFromErrno(temp.error());
    }
    QByteArray buf;
    for (; off < size; off += buf.size()) {
        buf.resize(int(std::min<sqlite3_int64>(kMemoryPiece, size - off)));
        if (file->pMethods->xRead(file, buf.data(), int(buf.size()), off) != SQLITE_OK)
            return failure(57);
        if (!temp.write(buf.constData(), buf.size()))
            return failureFromErrno(temp.error());
    }
    FileWrite ok;
    ok.outcome = FileWrite::Outcome::Written;
    return ok;
}

FileWrite finishTemp(TempBeside& temp, const std::function<bool()>& beforeReplace)
{
    const bool finished = temp.finish();
    if (!finished)
        return failureFromErrno(temp.error());
    if (beforeReplace && !beforeReplace()) {
        FileWrite w;
        w.outcome = FileWrite::Outcome::Abandoned;
        return w;
    }
    if (!temp.replace())
        return failureFromErrno(temp.error());
    FileWrite ok;
    ok.outcome = FileWrite::Outcome::Written;
    return ok;
}

} // namespace

FileWrite failureFromErrno(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return failure(61);
    case EACCES:
    case EPERM:
        return failure(70);
    case ENOENT:
    case ENOTDIR:
        return failure(76);
    case EIO:
        return failure(57);
    default:
        return failure(75, text::systemErrorText(error));
    }
}

int removeStaleSaveFiles(const QString& target)
{
    QFileInfo info(target);
    if (info.isSymLink())
        info = QFileInfo(info.symLinkTarget());
    return text::removeLeftTemps(info.absolutePath(), kStaleSeconds);
}

FileWrite writeDocumentFile(const QString& target, const QByteArray& head, const QString& workPath,
                            const std::function<bool()>& beforeReplace, bool leaveFolderFlush)
{
    // Leftovers of cut-off saves; one that cannot go is tried again at the next save.
    (void)removeStaleSaveFiles(target);
    TempBeside temp(target, leaveFolderFlush);
    if (temp.error())
        return failureFromErrno(temp.error());
    if (!temp.write(head.constData(), head.size()))
        return failureFromErrno(temp.error());
    const FileWrite image = streamDatabaseImage(workPath, temp);
    if (!image.ok())
        return image;
    FileWrite written = finishTemp(temp, beforeReplace);
    if (written.ok() && leaveFolderFlush)
        written.placedFile = temp.targetFile();
    return written;
}

FileWrite copyWorkingCopy(const QString& workPath, const QString& target)
{
    return writeDocumentFile(target, QByteArray(), workPath);
}

FileWrite copyFileReplacing(const QString& source, const QString& target)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return failureFromErrno(errno);
    auto closeIn = qScopeGuard([&] { ::close(in); });
    // Leftovers of cut-off saves; one that cannot go is tried again at the next save.
    (void)removeStaleSaveFiles(target);
    TempBeside temp(target);
    if (temp.error())
        return failureFromErrno(temp.error());
    struct stat st;
    if (::fstat(in, &st) != 0)
        return failureFromErrno(errno);
    temp.startCopy();
    if (temp.copyRange(in, 0, st.st_size))
        return finishTemp(temp, {});
    if (temp.error())
        return failureFromErrno(temp.error());
    QByteArray buf(int(kChunk), Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in, buf.data(), size_t(buf.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failureFromErrno(errno);
        }
        if (n == 0)
            break;
        if (!temp.write(buf.constData(), n))
            return failureFromErrno(temp.error());
    }
    return finishTemp(temp, {});
}

void freeReplacedFiles()
{
    Removals& r = removals();
    std::vector<QByteArray> names;
    {
        const std::lock_guard<std::mutex> lock(r.mutex);
        names.swap(r.kept);
        r.pending += int(names.size());
    }
    for (QByteArray& name : names) {
        std::thread([old = std::move(name), &r] {
            ::unlink(old.constData());
            const std::lock_guard<std::mutex> lock(r.mutex);
            --r.pending;
            r.done.notify_all();
        }).detach();
    }
}

void waitForReplacedFiles()
{
    Removals& r = removals();
    std::unique_lock<std::mutex> lock(r.mutex);
    r.done.wait(lock, [&] { return r.pending == 0; });
}

} // namespace documents
