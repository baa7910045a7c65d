#include "common/filehold.h"

#include <QFile>
#include <string>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

namespace {

// SQLite locks the bytes from 0x40000000 on, 512 of them; ours lies well past.
constexpr off_t holdByte = 0x40010000;

struct flock holdRange(short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = holdByte;
    range.l_len = 1;
    range.l_pid = 0;   // required for open-file-description locks
    return range;
}

int openForLock(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    return ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

} // namespace

FileHold::FileHold(const QString& path)
{
    const int fd = openForLock(path);
    if (fd < 0)
        return;
    struct flock range = holdRange(F_RDLCK);
    if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
}

FileHold FileHold::exclusive(const QString& path)
{
    FileHold hold;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0)
        return hold;
    struct flock range = holdRange(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
        ::close(fd);
        return hold;
    }
    hold.m_fd = fd;
    return hold;
}

FileHold::~FileHold()
{
    release();
}

FileHold::FileHold(FileHold&& other) noexcept : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

FileHold& FileHold::operator=(FileHold&& other) noexcept
{
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void FileHold::release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool fileHeld(const QString& path)
{
    const int fd = openForLock(path);
    if (fd < 0)
        return false;
    // Would a writer's lock on the byte conflict? Only with someone's hold.
    struct flock range = holdRange(F_WRLCK);
    const bool held = ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

namespace {

// Whether a descriptor of some process lists the file (device, inode). The
// processes of other users cannot be looked into; their locks are seen by
// the caller's lock tests.
bool openInSomeProcess(dev_t device, ino_t inode)
{
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return false;
    bool open = false;
    while (!open) {
        const dirent* p = ::readdir(proc);
        if (!p)
            break;
        if (p->d_name[0] < '0' || p->d_name[0] > '9')
            continue;
        const int fds = ::openat(::dirfd(proc), (std::string(p->d_name) + "/fd").c_str(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fds < 0)
            continue;
        DIR* list = ::fdopendir(fds);
        if (!list) {
            ::close(fds);
            continue;
        }
        while (const dirent* f = ::readdir(list)) {
            if (f->d_name[0] == '.')
                continue;
            struct stat st;
            if (::fstatat(::dirfd(list), f->d_name, &st, 0) == 0 && st.st_dev == device && st.st_ino == inode) {
                open = true;
                break;
            }
        }
        ::closedir(list);
    }
    ::closedir(proc);
    return open;
}

} // namespace

bool fileInUse(const QString& path)
{
    if (fileHeld(path))
        return true;
    const int fd = openForLock(path);
    if (fd < 0)
        return false;
    struct stat st;
    bool inUse = ::fstat(fd, &st) != 0;
    if (!inUse) {
        // A record lock of anyone's on any byte (SQLite's among them).
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        whole.l_start = 0;
        whole.l_len = 0;
        whole.l_pid = 0;
        inUse = ::fcntl(fd, F_OFD_GETLK, &whole) == 0 && whole.l_type != F_UNLCK;
    }
    if (!inUse) {
        // flock: taken for a moment and given back, or refused while another holds it.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            (void)::flock(fd, LOCK_UN);
        else
            inUse = errno == EWOULDBLOCK;
    }
    ::close(fd);
    return inUse || openInSomeProcess(st.st_dev, st.st_ino);
}

} // namespace common
