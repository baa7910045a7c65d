#include "platform/text/lockedfile.h"

#include "platform/text/seqfile.h"
#include "platform/text/syserror.h"

#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace text::lockedfile {
namespace {

QString systemError(int e) { return text::systemErrorText(e); }

QString timeoutError() { return QStringLiteral("文件正被其他程序使用，等待超时"); }

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& o) noexcept : m_fd(o.m_fd) { o.m_fd = -1; }
    int get() const { return m_fd; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
private:
    int m_fd;
};

struct Locked {
    enum class Outcome { Locked, Missing, Failed } outcome = Outcome::Failed;
    Fd fd;
    QString error;
};

// Opens path and takes an OFD lock on the whole file. When the path names
// another inode once the lock is ours (replaced meanwhile), starts over; when
// the path is gone (deleted meanwhile), reports it missing.
Locked lockFile(const QByteArray& path, bool exclusive, const QDeadlineTimer& deadline)
{
    for (;;) {
        const int raw = ::open(path.constData(), (exclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        if (raw < 0) {
            const int e = errno;
            if (e == EINTR)
                continue;
            if (e == ENOENT)
                return {Locked::Outcome::Missing, Fd(), {}};
            return {Locked::Outcome::Failed, Fd(), systemError(e)};
        }
        Fd fd(raw);
        struct flock fl {};
        fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
        fl.l_whence = SEEK_SET;
        int pauseUs = 200;
        bool locked = false;
        while (!locked) {
            if (::fcntl(fd.get(), F_OFD_SETLK, &fl) == 0) {
                locked = true;
                break;
            }
            const int e = errno;
            if (e == EINTR)
                continue;
            if (e == EINVAL || e == ENOLCK || e == EOPNOTSUPP)
                break;   // no byte-range locks on this file system: go on as the system always did
            if (e != EAGAIN && e != EACCES)
                return {Locked::Outcome::Failed, Fd(), systemError(e)};
            if (deadline.hasExpired())
                return {Locked::Outcome::Failed, Fd(), timeoutError()};
            ::usleep(static_cast<useconds_t>(pauseUs));
            pauseUs = std::min(pauseUs * 2, 10000);
        }
        struct stat held {}, named {};
        if (::fstat(fd.get(), &held) != 0)
            return {Locked::Outcome::Failed, Fd(), systemError(errno)};
        if (::stat(path.constData(), &named) != 0) {
            const int e = errno;
            if (e == ENOENT)
                return {Locked::Outcome::Missing, Fd(), {}};
            return {Locked::Outcome::Failed, Fd(), systemError(e)};
        }
        if (held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            return {Locked::Outcome::Locked, std::move(fd), {}};
        if (deadline.hasExpired())
            return {Locked::Outcome::Failed, Fd(), timeoutError()};
    }
}

bool readAll(int fd, QByteArray* out, QString* error)
{
    out->clear();
    char buf[8192];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = systemError(errno);
            return false;
        }
        if (n == 0)
            return true;
        out->append(buf, n);
        at += n;
    }
}

// Writes a complete file beside path; false with *error set when it fails.
bool writeBeside(FileBeside& file, const QByteArray& bytes, QString* error, Flush flush)
{
    if (flush == Flush::Later)
        file.syncLater();
    if (file.write(bytes) && file.finish())
        return true;
    *error = systemError(file.error());
    return false;
}

// Makes path with the bytes when no file of that name exists.
Made createNew(const QByteArray& path, const QByteArray& bytes, QString* error, Flush flush = Flush::Now)
{
    FileBeside file(QFile::decodeName(path));
    if (!writeBeside(file, bytes, error, flush))
        return Made::Failed;
    if (file.placeNew())
        return Made::Created;
    if (file.error() == EEXIST)
        return Made::Exists;
    *error = systemError(file.error());
    return Made::Failed;
}

} // namespace

Content read(const QString& path, int waitMs)
{
    Locked l = lockFile(QFile::encodeName(path), false, QDeadlineTimer(waitMs));
    Content c;
    switch (l.outcome) {
    case Locked::Outcome::Missing:
        return c;
    case Locked::Outcome::Failed:
        c.state = Content::State::Unreadable;
        c.error = l.error;
        return c;
    case Locked::Outcome::Locked:
        break;
    }
    c.state = readAll(l.fd.get(), &c.bytes, &c.error) ? Content::State::Read : Content::State::Unreadable;
    return c;
}

EditResult edit(const QString& path, const std::function<Change(const Content&)>& fn, int waitMs, Flush flush)
{
    const QByteArray p = QFile::encodeName(path);
    const QDeadlineTimer deadline(waitMs);
    EditResult r;
    for (int round = 0; round < 100; ++round) {
        Locked l = lockFile(p, true, deadline);
        if (l.outcome == Locked::Outcome::Failed) {
            r.error = l.error;
            return r;
        }
        if (l.outcome == Locked::Outcome::Missing) {
            const Change ch = fn(Content{});
            r.existed = false;
            if (ch.action != Change::Action::Write) {
                r.ok = true;
                return r;
            }
            switch (createNew(p, ch.bytes, &r.error, flush)) {
            case Made::Created:
                r.ok = r.changed = true;
                return r;
            case Made::Failed:
                return r;
            case Made::Exists:
                continue;   // made by another process meanwhile: edit that file
            }
        }

        Content c;
        c.state = Content::State::Read;
        if (!readAll(l.fd.get(), &c.bytes, &r.error))
            return r;
        r.existed = true;
        const Change ch = fn(c);
        switch (ch.action) {
        case Change::Action::Keep:
            r.ok = true;
            return r;
        case Change::Action::Delete:
            if (::unlink(p.constData()) != 0 && errno != ENOENT) {
                r.error = systemError(errno);
                return r;
            }
            r.ok = r.changed = true;
            return r;
        case Change::Action::Write: {
            FileBeside file(path);
            if (!writeBeside(file, ch.bytes, &r.error, flush))
                return r;
            if (!file.replace()) {
                r.error = systemError(file.error());
                return r;
            }
            r.ok = r.changed = true;
            return r;
        }
        }
    }
    r.error = timeoutError();
    return r;
}

Made create(const QString& path, const QByteArray& bytes, QString* error, Flush flush)
{
    QString ignored;
    return createNew(QFile::encodeName(path), bytes, error ? error : &ignored, flush);
}

bool replace(const QString& path, const QByteArray& bytes, QString* error, Flush flush)
{
    QString ignored;
    QString* err = error ? error : &ignored;
    FileBeside file(path);
    if (!writeBeside(file, bytes, err, flush))
        return false;
    if (!file.replace()) {
        *err = systemError(file.error());
        return false;
    }
    return true;
}

} // namespace text::lockedfile
