#include "velk6/documents/workcopy.h"

#include "platform/db/container.h"
#include "platform/db/recordtables.h"
#include "platform/text/seqfile.h"
#include "velk6/documents/recorddocuments.h"
#include "platform/winui/programfolder.h"

#include <QFile>
#include <QScopeGuard>
#include <QStringList>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace documents {

namespace {

constexpr int kLastNumber = 32767;

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// true when the file opens as a database whose schema holds the five record
// tables; an SQLite database of another program, or bytes that only begin
// like one, are no record document.
bool isRecordDatabase(const QString& path)
{
    sqlite3* db = nullptr;
    auto closeDb = qScopeGuard([&] { sqlite3_close_v2(db); });
    if (sqlite3_open_v2(native(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "select name from sqlite_master where type = 'table'", -1, &st, nullptr) != SQLITE_OK)
        return false;
    auto finalize = qScopeGuard([&] { sqlite3_finalize(st); });
    QStringList tables;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    if (rc != SQLITE_DONE)
        return false;
    const QStringList needed = db::recordTableNames();
    return std::all_of(needed.begin(), needed.end(),
                       [&](const QString& t) { return tables.contains(t, Qt::CaseInsensitive); });
}

struct SourceStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    struct timespec mtime {};
    bool operator==(const SourceStamp& o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec
            && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

SourceStamp stampOf(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }

// One prefetched image. The thread that copies it holds it too, so that it
// outlives the program's statics should velk6 end meanwhile.
struct Prefetch {
    QString source;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool ok = false;
    int fd = -1;              // the unnamed file, once written
    qint64 imageOffset = 0;
    qint64 imageSize = 0;
    SourceStamp stamp;        // the source as it was copied
    ~Prefetch()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

std::mutex prefetchMutex;
std::shared_ptr<Prefetch>& prefetched()
{
    static auto* p = new std::shared_ptr<Prefetch>;   // outlives a copy still running at exit
    return *p;
}

void runPrefetch(const std::shared_ptr<Prefetch>& p)
{
    auto finish = [&](bool ok, int fd) {
        const std::lock_guard<std::mutex> lock(p->mutex);
        p->ok = ok;
        p->fd = fd;
        p->done = true;
        p->finished.notify_all();
    };
    // Not blocking on a pipe or a device: only a regular file is read.
    const int in = ::open(native(p->source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return finish(false, -1);
    auto closeIn = qScopeGuard([&] { ::close(in); });
    struct stat before;
    if (::fstat(in, &before) != 0 || !S_ISREG(before.st_mode))
        return finish(false, -1);
    // Read by name: should the name meanwhile stand for another file, the
    // stamps differ and no opening takes the copy.
    const auto header = db::readContainerHeader(p->source);
    if (!header)
        return finish(false, -1);
    const int out = ::open(native(winui::programFolder()).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (out < 0)
        return finish(false, -1);
    qint64 left = header->imageSize;
    loff_t from = header->imageOffset;
    while (left > 0) {
        const ssize_t n = ::copy_file_range(in, &from, out, nullptr, size_t(std::min<qint64>(left, qint64(1) << 30)), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(out);
            return finish(false, -1);
        }
        left -= n;
    }
    struct stat after;
    if (::fstat(in, &after) != 0 || !(stampOf(after) == stampOf(before))) {
        ::close(out);
        return finish(false, -1);
    }
    p->imageOffset = header->imageOffset;
    p->imageSize = header->imageSize;
    p->stamp = stampOf(before);
    finish(true, out);
}

// Gives path the prefetched image of source when it is that of the present
// file; false: nothing was given (path is not touched).
bool takePrefetched(const QString& source, const db::ContainerHeader& header, const QString& path)
{
    std::shared_ptr<Prefetch> p;
    {
        const std::lock_guard<std::mutex> lock(prefetchMutex);
        if (!prefetched() || prefetched()->source != source)
            return false;
        p = std::exchange(prefetched(), nullptr);
    }
    std::unique_lock<std::mutex> lock(p->mutex);
    p->finished.wait(lock, [&] { return p->done; });
    struct stat now;
    if (!p->ok || p->imageOffset != header.imageOffset || p->imageSize != header.imageSize
        || ::stat(native(source).constData(), &now) != 0 || !(stampOf(now) == p->stamp))
        return false;
    const QByteArray target = native(path);
    ::unlink(target.constData());
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(p->fd);
    return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0;
}

} // namespace

void prefetchWorkingCopy(const QString& source)
{
    auto p = std::make_shared<Prefetch>();
    p->source = source;
    {
        const std::lock_guard<std::mutex> lock(prefetchMutex);
        prefetched() = p;
    }
    std::thread([p] { runPrefetch(p); }).detach();
}

qint64 prefetchedBytes(const QString& source)
{
    const std::lock_guard<std::mutex> lock(prefetchMutex);
    const std::shared_ptr<Prefetch>& p = prefetched();
    if (!p || p->source != source)
        return 0;
    const std::lock_guard<std::mutex> held(p->mutex);
    struct stat st;
    return p->fd >= 0 && ::fstat(p->fd, &st) == 0 ? qint64(st.st_blocks) * 512 : 0;
}

void dropPrefetchedCopy()
{
    const std::lock_guard<std::mutex> lock(prefetchMutex);
    prefetched().reset();
}

Extraction extractWorkingCopy(const QString& source, const db::ContainerHeader& header, const QString& path,
                              const QString& headerCopyPath, int* error)
{
    if (!takePrefetched(source, header, path)) {
        const int in = ::open(native(source).constData(), O_RDONLY | O_CLOEXEC);
        if (in < 0 || ::lseek(in, header.imageOffset, SEEK_SET) < 0) {
            *error = errno;
            if (in >= 0)
                ::close(in);
            return Extraction::Failed;
        }
        text::FileBeside image(path);
        image.deferSync();
        const bool copied = image.copyFrom(in) && image.finish() && image.replace();
        ::close(in);
        if (!copied) {
            *error = image.error();
            return Extraction::Failed;
        }
    }
    if (!isRecordDatabase(path)) {
        ::unlink(native(path).constData());
        return Extraction::NotRecord;
    }
    text::FileBeside top(headerCopyPath);
    top.deferSync();
    if (!top.write(header.headerCopyBytes()) || !top.finish() || !top.replace()) {
        *error = top.error();
        ::unlink(native(path).constData());
        return Extraction::Failed;
    }
    return Extraction::Written;
}

WorkClaim::~WorkClaim() { giveUp(); }

WorkClaim::WorkClaim(WorkClaim&& o) noexcept
    : m_number(std::exchange(o.m_number, 0)), m_fd(std::exchange(o.m_fd, -1))
{
}

WorkClaim& WorkClaim::operator=(WorkClaim&& o) noexcept
{
    if (this != &o) {
        giveUp();
        m_number = std::exchange(o.m_number, 0);
        m_fd = std::exchange(o.m_fd, -1);
    }
    return *this;
}

WorkClaim WorkClaim::claim(int* error)
{
    WorkClaim c;
    for (int n = 1; n <= kLastNumber; ++n) {
        const QByteArray path = native(RecordDocuments::workCopyPath(n));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            if (error)
                *error = errno;
            return c;
        }
        // Taken before anybody can see the file unlocked and empty.
        (void)::flock(fd, LOCK_EX | LOCK_NB);
        c.m_number = n;
        c.m_fd = fd;
        return c;
    }
    if (error)
        *error = ENOSPC;
    return c;
}

QString WorkClaim::path() const { return m_number ? RecordDocuments::workCopyPath(m_number) : QString(); }

QString WorkClaim::stagingPath() const { return m_number ? path() + QStringLiteral(".new") : QString(); }

bool WorkClaim::putInPlace()
{
    const QByteArray staged = native(stagingPath());
    const QByteArray claimed = native(path());
    if (::renameat2(AT_FDCWD, staged.constData(), AT_FDCWD, claimed.constData(), RENAME_EXCHANGE) == 0) {
        ::unlink(staged.constData());   // the empty claimed file, now under the staging name
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        const int e = errno;
        ::unlink(staged.constData());
        errno = e;
        return false;
    }
    // A file system without exchange: the copy is renamed over the claim.
    if (::rename(staged.constData(), claimed.constData()) == 0)
        return true;
    const int e = errno;
    ::unlink(staged.constData());
    errno = e;
    return false;
}

void WorkClaim::keep()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_number = 0;
}

void WorkClaim::giveUp()
{
    if (m_fd < 0)
        return;
    ::unlink(native(stagingPath()).constData());
    // Only the empty file this claim made goes.
    struct stat mine, named;
    const QByteArray path = native(this->path());
    if (::fstat(m_fd, &mine) == 0 && ::stat(path.constData(), &named) == 0 && mine.st_ino == named.st_ino
        && mine.st_dev == named.st_dev && named.st_size == 0)
        ::unlink(path.constData());
    ::close(m_fd);
    m_fd = -1;
    m_number = 0;
}

WorkCopyState workCopyState(const QString& path)
{
    const QByteArray p = native(path);
    struct stat st;
    if (::stat(p.constData(), &st) != 0)
        return WorkCopyState::Missing;
    if (st.st_size > 0)
        return WorkCopyState::Written;
    const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return WorkCopyState::NeverWritten;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held ? WorkCopyState::Claimed : WorkCopyState::NeverWritten;
}

} // namespace documents
