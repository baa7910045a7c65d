#include "velk6/documents/workcopy.h"

#include "common/aside.h"

#include "platform/db/container.h"
#include "platform/db/recordtables.h"
#include "platform/text/scratchplaces.h"
#include "platform/text/seqfile.h"
#include "velk6/documents/doclist.h"
#include "velk6/documents/recorddocuments.h"
#include "platform/winui/programfolder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QScopeGuard>
#include <QStringList>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <optional>
#include <mutex>
#include <thread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <limits>
#include <vector>

namespace documents {

namespace {

constexpr int kLastNumber = 32767;
// The head of an image read to find its schema: the template's tables are
// defined on its first few pages, and so are those of every document made
// from it.
constexpr qint64 kSchemaBytes = 64 * 1024;

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// true when the database open as db holds the record tables; nullopt when
// its schema cannot be read.
std::optional<bool> holdsRecordTables(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "select name from sqlite_master where type = 'table'", -1, &st, nullptr) != SQLITE_OK)
        return std::nullopt;
    auto finalize = qScopeGuard([&] { sqlite3_finalize(st); });
    QStringList tables;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    if (rc != SQLITE_DONE)
        return std::nullopt;
    const QStringList needed = db::recordTableNames();
    return std::all_of(needed.begin(), needed.end(),
                       [&](const QString& t) { return tables.contains(t, Qt::CaseInsensitive); });
}

// true when the file opens as a database whose schema holds the five record
// tables; an SQLite database of another program, or bytes that only begin
// like one, are no record document.
bool isRecordDatabase(const QString& path)
{
    sqlite3* db = nullptr;
    auto closeDb = qScopeGuard([&] { sqlite3_close_v2(db); });
    if (sqlite3_open_v2(native(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return false;
    return holdsRecordTables(db).value_or(false);
}

// Copies left bytes of in from *from to out's position without a pipe: by
// the kernel where the file systems allow it, else through a buffer.
bool copyPlain(int in, loff_t from, qint64 left, int out)
{
    bool kernel = true;
    static thread_local std::vector<char> buffer;
    while (left > 0) {
        ssize_t n;
        if (kernel) {
            n = ::copy_file_range(in, &from, out, nullptr, size_t(std::min<qint64>(left, qint64(1) << 30)), 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                kernel = false;
                continue;
            }
        } else {
            buffer.resize(size_t(1) << 18);
            n = ::pread(in, buffer.data(), size_t(std::min<qint64>(left, qint64(buffer.size()))), from);
            for (ssize_t done = 0; n > 0 && done < n;) {
                const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                    return false;
                done += w;
            }
            if (n > 0)
                from += n;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;   // the file ends early: what there is
        left -= n;
    }
    return true;
}

constexpr qint64 kToTheEnd = std::numeric_limits<qint64>::max() / 2;

// Copies size bytes of in from offset to out's position, through a pipe of
// its own: the kernel moves the pages, never this process. An image that
// begins at an offset that is no multiple of the page size copies faster
// through a pipe of a megabyte than by copy_file_range (whose pipe is a
// sixteenth of that): by about a sixth for a large document. Copies what
// there is when the file ends early. false: errno.
bool copyRange(int in, qint64 offset, qint64 size, int out)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return copyPlain(in, offset, size, out);
    auto closePipe = qScopeGuard([&] {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
    });
    // A smaller pipe (the system's limit is lower) only copies slower.
    const int room = std::max({::fcntl(pipeFds[1], F_SETPIPE_SZ, 1 << 20), ::fcntl(pipeFds[1], F_GETPIPE_SZ), 4096});
    qint64 written = 0;
    // Files that cannot be spliced (EINVAL) are copied the plain way from
    // where the pipe left off; what is in the pipe then is dropped with it.
    auto plainFromHere = [&] { return copyPlain(in, offset + written, size - written, out); };
    while (written < size) {
        loff_t from = offset + written;
        const ssize_t got = ::splice(in, &from, pipeFds[1], nullptr, size_t(std::min<qint64>(size - written, room)), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno == EINVAL || errno == ENOSYS ? plainFromHere() : false;
        if (got == 0)
            return true;   // the file ends early: what there is
        for (ssize_t inPipe = got; inPipe > 0;) {
            const ssize_t put = ::splice(pipeFds[0], nullptr, out, nullptr, size_t(inPipe), 0);
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return errno == EINVAL || errno == ENOSYS ? plainFromHere() : false;
            if (put == 0) {
                errno = EIO;
                return false;
            }
            inPipe -= put;
            written += put;
        }
    }
    return true;
}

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
    FileStamp stamp;          // the source as it was copied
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
    const auto header = db::readContainerHeader(in, p->source);
    if (!header)
        return finish(false, -1);
    const int out = ::open(native(winui::programFolder()).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (out < 0)
        return finish(false, -1);
    if (!copyRange(in, header->imageOffset, header->imageSize, out) || stampOfDescriptor(in) != stampOf(before)) {
        ::close(out);
        return finish(false, -1);
    }
    p->imageOffset = header->imageOffset;
    p->imageSize = header->imageSize;
    p->stamp = stampOf(before);
    finish(true, out);
}

// Gives path the prefetched image of source when it was copied from the very
// file the opening reads (stamp); false: nothing was given (path is not touched).
bool takePrefetched(const QString& source, const FileStamp& stamp, const db::ContainerHeader& header,
                    const QString& path)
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
    if (!p->ok || p->imageOffset != header.imageOffset || p->imageSize != header.imageSize || p->stamp != stamp)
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
    // Counted among the works aside, which the program's end waits for:
    // the copy reads the program folder's name.
    (void)common::startDetached([p] { runPrefetch(p); });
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

RecordCheck recordSchemaAtTheStart(const SourceFile& source, const db::ContainerHeader& header)
{
    // The page size is the two bytes at 16 of the database header (1 stands for 65536).
    unsigned char head[100];
    if (source.fd < 0 || header.imageSize < qint64(sizeof head)
        || ::pread(source.fd, head, sizeof head, header.imageOffset) != ssize_t(sizeof head))
        return RecordCheck::Unknown;
    const int size = head[16] << 8 | head[17];
    const qint64 pageSize = size == 1 ? 65536 : size;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || pageSize > header.imageSize)
        return RecordCheck::Unknown;
    // The first pages alone, as a database of that many pages: the page
    // count in the header (28) cleared, so that the engine takes the size of
    // what it is given. A schema that reaches a page beyond them makes the
    // engine read a page it has not got, which it finds damaged (no page of
    // a table is all zeros, nor ends a chain of overflow pages early): the
    // query ends with an error then, and nothing is known.
    const qint64 bytes = std::min(header.imageSize, std::max<qint64>(kSchemaBytes, pageSize)) / pageSize * pageSize;
    auto* image = static_cast<unsigned char*>(sqlite3_malloc64(sqlite3_uint64(bytes)));
    if (!image)
        return RecordCheck::Unknown;
    if (::pread(source.fd, image, size_t(bytes), header.imageOffset) != ssize_t(bytes)) {
        sqlite3_free(image);
        return RecordCheck::Unknown;
    }
    std::memset(image + 28, 0, 4);
    sqlite3* db = nullptr;
    auto closeDb = qScopeGuard([&] { sqlite3_close_v2(db); });
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_free(image);
        return RecordCheck::Unknown;
    }
    // The engine frees the pages from here on, whatever the outcome.
    if (sqlite3_deserialize(db, "main", image, bytes, bytes, SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY)
        != SQLITE_OK)
        return RecordCheck::Unknown;
    const std::optional<bool> record = holdsRecordTables(db);
    return !record ? RecordCheck::Unknown : *record ? RecordCheck::Record : RecordCheck::NotRecord;
}

Extraction extractWorkingCopy(const SourceFile& source, const db::ContainerHeader& header, const QString& path,
                              std::future<RecordCheck>& checked, int* error)
{
    if (!takePrefetched(source.path, source.stamp, header, path)) {
        text::FileBeside image(path);
        image.deferSync();
        // To the end of the file, whatever size the header gave (a database
        // converted from a Windows document is not the size of its original).
        if (image.error() == 0 && !copyRange(source.fd, header.imageOffset, kToTheEnd, image.handle()))
            image.setError(errno);
        if (!(image.finish() && image.replace())) {
            *error = image.error();
            return Extraction::Failed;
        }
    }
    const RecordCheck known = checked.valid() ? checked.get() : RecordCheck::Unknown;
    if (known == RecordCheck::NotRecord || (known == RecordCheck::Unknown && !isRecordDatabase(path))) {
        ::unlink(native(path).constData());
        return Extraction::NotRecord;
    }
    return Extraction::Written;
}

Extraction extractWorkingCopy(const SourceFile& source, const db::ContainerHeader& header, const QString& path,
                              RecordCheck known, int* error)
{
    std::promise<RecordCheck> check;
    check.set_value(known);
    std::future<RecordCheck> checked = check.get_future();
    return extractWorkingCopy(source, header, path, checked, error);
}

bool writeHeaderCopy(const db::ContainerHeader& header, const QString& path, int* error)
{
    text::FileBeside top(path);
    top.deferSync();
    if (!top.write(header.headerCopyBytes()) || !top.finish() || !top.replace()) {
        *error = top.error();
        return false;
    }
    return true;
}

SourceFile::SourceFile(const QString& p) : path(p)
{
    // Not blocking on a pipe or a device.
    fd = ::open(native(p).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return;
    }
    stamp = stampOfDescriptor(fd);
}

SourceFile::~SourceFile()
{
    if (fd >= 0)
        ::close(fd);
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

namespace {

// Makes the file of number n locked from its first moment: an unnamed file,
// locked, then linked under the name (which fails when the name is taken).
// Nobody can see the claim empty and unlocked. -1 with errno; EEXIST: taken.
// *unnamed keeps an unnamed file for the next number; ENOTSUP-like errors
// in *noTmpFile: the file system has no unnamed files.
int claimLocked(int n, int* unnamed, bool* noTmpFile)
{
    if (*unnamed < 0) {
        *unnamed = ::open(native(winui::programFolder()).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (*unnamed < 0) {
            *noTmpFile = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT;
            return -1;
        }
        // A new unnamed file no one else can reach yet: the lock cannot be held by another.
        (void)::flock(*unnamed, LOCK_EX | LOCK_NB);
    }
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(*unnamed);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, native(RecordDocuments::workCopyPath(n)).constData(),
                 AT_SYMLINK_FOLLOW)
        != 0) {
        // Anything but a taken name (no /proc, say): the plain way.
        *noTmpFile = errno != EEXIST;
        return -1;
    }
    return std::exchange(*unnamed, -1);
}

// The file of number n, made and locked: by claimLocked, or where the file
// system has no unnamed files, by an exclusive create locked at once. -1 with
// errno (EEXIST: taken).
int claimNumber(int n, int* unnamed, bool* noTmpFile)
{
    int fd = *noTmpFile ? -1 : claimLocked(n, unnamed, noTmpFile);
    if (fd < 0 && *noTmpFile) {
        fd = ::open(native(RecordDocuments::workCopyPath(n)).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    0666);
        if (fd >= 0)
            (void)::flock(fd, LOCK_EX | LOCK_NB);   // just made with O_EXCL: nobody else holds it
    }
    return fd;
}

} // namespace

WorkClaim WorkClaim::claim(int* error)
{
    WorkClaim c;
    int unnamed = -1;
    bool noTmpFile = false;
    auto closeUnnamed = qScopeGuard([&] {
        if (unnamed >= 0)
            ::close(unnamed);
    });
    for (int n = 1; n <= kLastNumber; ++n) {
        const int fd = claimNumber(n, &unnamed, &noTmpFile);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            if (error)
                *error = errno;
            return c;
        }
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

namespace {

// What the file under path is, judged from one descriptor of it (the name may
// change hands while it is looked at: an opening puts its copy in place by an
// exchange of names). *fd keeps the descriptor; with lockIfDead, a claim
// whose opening is gone is locked through it, so that of two sweeps only one
// takes it.
WorkCopyState judgeWorkCopy(const QByteArray& path, int* fd, bool lockIfDead)
{
    *fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (*fd < 0)
        return errno == ENOENT ? WorkCopyState::Missing : WorkCopyState::NeverWritten;
    struct stat st;
    if (::fstat(*fd, &st) != 0)
        return WorkCopyState::NeverWritten;
    if (st.st_size > 0)
        return WorkCopyState::Written;
    if (::flock(*fd, (lockIfDead ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? WorkCopyState::Claimed : WorkCopyState::NeverWritten;
    if (!lockIfDead)
        (void)::flock(*fd, LOCK_UN);   // only a look
    return WorkCopyState::NeverWritten;
}

// true while the name still stands for the file open as fd.
bool sameFile(const QByteArray& path, int fd)
{
    struct stat named, open;
    return ::stat(path.constData(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_ino == open.st_ino
           && named.st_dev == open.st_dev;
}

// The files an opening writes under its number besides the working copy:
// the image on its way and the older name of it, and the header copy.
const char* const kOnTheWay[] = {".tmp.new", ".tmp.part"};

} // namespace

WorkCopyState workCopyState(const QString& path)
{
    int fd = -1;
    const WorkCopyState state = judgeWorkCopy(native(path), &fd, false);
    if (fd >= 0)
        ::close(fd);
    return state;
}

int removeUnwrittenOpening(int n)
{
    // The files of number n are only taken while n is held: a claim left by
    // a dead opening is locked by this sweep first, a missing one is claimed
    // for the sweep, and a written copy is checked to be the same file before
    // each removal. An opening that claims or puts its copy in place meanwhile
    // keeps everything it wrote.
    const QByteArray work = native(RecordDocuments::workCopyPath(n));
    int fd = -1;
    WorkCopyState state = judgeWorkCopy(work, &fd, true);
    auto closeFd = qScopeGuard([&] {
        if (fd >= 0)
            ::close(fd);
    });
    if (state == WorkCopyState::Claimed)
        return 0;
    if (state == WorkCopyState::Missing) {
        // Held by a claim of the sweep's own; a number an opening took
        // meanwhile is that opening's.
        int unnamed = -1;
        bool noTmpFile = false;
        fd = claimNumber(n, &unnamed, &noTmpFile);
        if (unnamed >= 0)
            ::close(unnamed);
        if (fd < 0)
            return 0;
    } else if (fd < 0) {
        return 0;   // unreadable: not ours to judge
    }
    int removed = 0;
    const QString base = winui::programFolder() + u'/' + QString::number(n);
    // Beside a written copy, the number is not held: the copy may be deleted
    // and the number claimed by a new opening between this look and a
    // removal. Its image on the way is new then, so only files left for a
    // minute go (the empty claim a kill left after the exchange, say).
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-60);
    for (const char* suffix : kOnTheWay) {
        const QFileInfo onTheWay(base + QLatin1String(suffix));
        if (state == WorkCopyState::Written && (!onTheWay.exists() || onTheWay.lastModified().toUTC() > settled))
            continue;
        if (!sameFile(work, fd))
            return removed;
        removed += QFile::remove(onTheWay.filePath()) ? 1 : 0;
    }
    if (state == WorkCopyState::NeverWritten && sameFile(work, fd)) {
        removed += QFile::remove(base + QStringLiteral(".top")) ? 1 : 0;
        // The opening may have written its 历史 row (it does so before its
        // copy takes the number): the row names no cache, and goes too.
        struct stat claimed;
        if (::fstat(fd, &claimed) == 0 && !windowsListDatabase())
            (void)removeUnwrittenHistory(n, QDateTime::fromSecsSinceEpoch(claimed.st_mtim.tv_sec));
    }
    if (state != WorkCopyState::Written && sameFile(work, fd)) {
        const bool gone = ::unlink(work.constData()) == 0;
        removed += gone && state == WorkCopyState::NeverWritten ? 1 : 0;
    }
    return removed;
}

int sweepWorkFolder()
{
    // <n>.tmp.new, <n>.tmp.part and an empty <n>.tmp; the names of other
    // programs in the folder do not match.
    static const QRegularExpression pattern(QStringLiteral("^([1-9][0-9]{0,4})\\.tmp(\\.new|\\.part)?$"));
    QSet<int> numbers;
    const QDir folder(winui::programFolder());
    for (const QFileInfo& f : folder.entryInfoList({QStringLiteral("*.tmp"), QStringLiteral("*.tmp.new"),
                                                    QStringLiteral("*.tmp.part")},
                                                   QDir::Files | QDir::NoSymLinks)) {
        const QRegularExpressionMatch m = pattern.match(f.fileName());
        if (m.hasMatch() && (!m.captured(2).isEmpty() || f.size() == 0))
            numbers.insert(m.captured(1).toInt());
    }
    int removed = 0;
    for (const int n : numbers)
        removed += removeUnwrittenOpening(n);
    return removed + removeOlderScratchNames();
}

void sweepWorkingFiles()
{
    (void)text::sweepScratchPlaces(winui::programFolder());
    (void)text::removeLeftTemps(winui::programFolder());
    (void)sweepWorkFolder();
}

void sweepAtStart()
{
    // The history caches (written working copies and their header copies)
    // stay: only the shutdown's pruning and the document manager remove them.
    sweepWorkingFiles();
}

bool markOpeningTime(const QString& workPath, const QString& openTime)
{
    const QDateTime t = dateTimeFromText(openTime);
    if (!t.isValid()) {
        errno = EINVAL;
        return false;
    }
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(t.toSecsSinceEpoch());
    times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, native(workPath).constData(), times, 0) == 0;
}

int removeOlderScratchNames(int staleSeconds)
{
    // The saved image on its way to restoreCell.tmp (and its journal), named
    // before the name carried its process: it goes once nobody wrote it for
    // a while, as no restore takes that long.
    const QDir folder(winui::programFolder());
    const QDateTime before = QDateTime::currentDateTime().addSecs(-staleSeconds);
    int removed = 0;
    for (const QString& name : {QStringLiteral("restoreCell.tmp.part"), QStringLiteral("restoreCell.tmp.part-journal")}) {
        const QFileInfo f(folder.filePath(name));
        if (f.isFile() && !f.isSymLink() && f.lastModified() <= before && QFile::remove(f.filePath()))
            ++removed;
    }
    return removed;
}

} // namespace documents
