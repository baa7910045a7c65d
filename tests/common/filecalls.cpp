#include "tests/common/filecalls.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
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

// A call made while a watch is being shown one goes straight through.
thread_local bool inside = false;

template <typename F>
F next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

int shownTo(const Seen& seen, Call call, int fd);

// 0 to make the call, else the errno to fail it with.
int shown(Call call, int fd)
{
    if (inside)
        return 0;
    const int before = errno;
    Watching& w = watching();
    Seen seen;
    {
        const std::lock_guard<std::mutex> lock(w.mutex);
        if (!w.seen)
            return 0;
        seen = w.seen;
        ++w.showing;
    }
    const int e = shownTo(seen, call, fd);
    const std::lock_guard<std::mutex> lock(w.mutex);
    if (--w.showing == 0)
        w.idle.notify_all();
    errno = before;
    return e;
}

int shownTo(const Seen& seen, Call call, int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    char link[64];
    char path[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path);
    if (n <= 0)
        return 0;
    const qint64 offset = call == Call::Write ? qint64(::lseek(fd, 0, SEEK_CUR)) : -1;
    inside = true;
    const int e = seen(call, QFile::decodeName(QByteArray(path, int(n))), offset);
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
    w.seen = {};
    w.idle.wait(lock, [&] { return w.showing == 0; });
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
