/*
 * Defines write, fsync, fdatasync, link and statvfs for the whole program. The first four ask the
 * standing watch through shown(), then either fail with the errno it answers or go on to the
 * library's function, which next() finds. statvfs makes the real call first and then overwrites
 * the free room if the path lies under the folder set. The watch and the room are each one
 * process-wide slot behind a mutex: a second Watch or Room replaces the first, and the end of
 * either one empties the slot.
 */
#include "tests/common/filecalls.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace filecalls {

namespace {

// The watch standing, and how many calls are being shown to it.
struct Watching {
    std::mutex mutex;
    std::condition_variable idle;
    Seen seen;
    int showing = 0;
};

Watching& watching()
{
    static Watching* w = new Watching;   // threads may still write at exit
    return *w;
}

// The folder whose room a Room sets, and its free bytes.
struct Rooms {
    std::mutex mutex;
    QByteArray folder;
    std::function<qint64()> bytes;
};

Rooms& rooms()
{
    static Rooms* r = new Rooms;
    return *r;
}

// A call made while a watch is being shown one goes straight through.
thread_local bool inside = false;

template <typename F>
F next(const char* name)
{
    // RTLD_NEXT skips the definitions below; a plain lookup by name could find them again and
    // recurse without end.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

int shownTo(const Seen& seen, Call call, int fd);
int shownTo(const Seen& seen, Call call, const char* path);

// 0 to make the call, else the errno to fail it with. The file is a
// descriptor or a path.
template <typename File>
int shown(Call call, File file)
{
    if (inside)
        return 0;
    // Looking up the path and running the watch may change errno; a call that is let through must
    // leave the caller's value as it was.
    const int before = errno;
    Watching& w = watching();
    Seen seen;
    {
        const std::lock_guard<std::mutex> lock(w.mutex);
        if (!w.seen)
            return 0;
        // Copied so that it runs without the lock: calls of other threads can then be shown at the
        // same time.
        seen = w.seen;
        ++w.showing;
    }
    const int e = shownTo(seen, call, file);
    const std::lock_guard<std::mutex> lock(w.mutex);
    if (--w.showing == 0)
        w.idle.notify_all();
    errno = before;
    return e;
}

int shownTo(const Seen& seen, Call call, int fd)
{
    struct stat st;
    // Pipes, sockets and terminals pass unseen, and so does a bad descriptor, whose error the real
    // call reports.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    char link[64];
    char path[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink adds no terminating zero, so the path is built from the length n.
    const ssize_t n = ::readlink(link, path, sizeof path);
    if (n <= 0)
        return 0;
    const qint64 offset = call == Call::Write ? qint64(::lseek(fd, 0, SEEK_CUR)) : -1;
    inside = true;
    const int e = seen(call, QFile::decodeName(QByteArray(path, int(n))), offset);
    inside = false;
    return e;
}

int shownTo(const Seen& seen, Call call, const char* path)
{
    inside = true;
    // The name is passed as the caller gave it, possibly relative, unlike a descriptor's path from
    // /proc.
    const int e = seen(call, QFile::decodeName(QByteArray(path)), -1);
    inside = false;
    return e;
}

} // namespace

Watch::Watch(Seen seen)
{
    Watching& w = watching();
    const std::lock_guard<std::mutex> lock(w.mutex);
    w.seen = std::move(seen);
}

Watch::~Watch()
{
    Watching& w = watching();
    std::unique_lock<std::mutex> lock(w.mutex);
    // Emptied before the wait, so no new call can start being shown. Afterwards the callback no
    // longer runs and what it captured may go. A watch must not be ended from its own callback:
    // the wait would never finish.
    w.seen = {};
    w.idle.wait(lock, [&] { return w.showing == 0; });
}

Room::Room(const QString& folder, std::function<qint64()> bytes)
{
    Rooms& r = rooms();
    const std::lock_guard<std::mutex> lock(r.mutex);
    r.folder = QFile::encodeName(folder);
    r.bytes = std::move(bytes);
}

Room::~Room()
{
    Rooms& r = rooms();
    const std::lock_guard<std::mutex> lock(r.mutex);
    r.folder.clear();
    r.bytes = {};
}

} // namespace filecalls

using filecalls::Call;

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    static const auto real = filecalls::next<ssize_t (*)(int, const void*, size_t)>("write");
    if (const int e = filecalls::shown(Call::Write, fd)) {
        errno = e;
        return -1;
    }
    return real(fd, data, size);
}

namespace {

int flush(Call call, int (*real)(int), int fd)
{
    if (const int e = filecalls::shown(call, fd)) {
        errno = e;
        return -1;
    }
    return real(fd);
}

} // namespace

extern "C" int fsync(int fd)
{
    static const auto real = filecalls::next<int (*)(int)>("fsync");
    return flush(Call::Fsync, real, fd);
}

extern "C" int fdatasync(int fd)
{
    static const auto real = filecalls::next<int (*)(int)>("fdatasync");
    return flush(Call::Fdatasync, real, fd);
}

extern "C" int link(const char* from, const char* to)
{
    static const auto real = filecalls::next<int (*)(const char*, const char*)>("link");
    if (const int e = filecalls::shown(Call::Link, to)) {
        errno = e;
        return -1;
    }
    return real(from, to);
}

extern "C" int statvfs(const char* path, struct statvfs* fs)
{
    static const auto real = filecalls::next<int (*)(const char*, struct statvfs*)>("statvfs");
    const int rc = real(path, fs);
    if (rc != 0)
        return rc;
    filecalls::Rooms& r = filecalls::rooms();
    // Held while bytes() runs, so bytes() must not call statvfs or make or end a Room itself.
    const std::lock_guard<std::mutex> lock(r.mutex);
    const QByteArray p(path);
    // The added slash keeps a sibling out: with /tmp/a set, /tmp/a/x matches and /tmp/ab does not.
    if (!r.bytes || !(p == r.folder || p.startsWith(r.folder + '/')))
        return rc;
    const qint64 bytes = r.bytes();
    // Counted in whole blocks, rounded down: 10000 bytes in blocks of 4096 give 2. The other
    // fields stay the system's.
    fs->f_bavail = fs->f_frsize > 0 ? fsblkcnt_t(bytes / qint64(fs->f_frsize)) : 0;
    return rc;
}
