#include "velk6/documents/workcopy.h"

#include "platform/db/container.h"
#include "platform/db/recordtables.h"
#include "platform/text/seqfile.h"
#include "velk6/documents/recorddocuments.h"

#include <QFile>
#include <QScopeGuard>
#include <QStringList>
#include <algorithm>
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

} // namespace

Extraction extractWorkingCopy(const QString& source, const db::ContainerHeader& header, const QString& path,
                              const QString& headerCopyPath, int* error)
{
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
