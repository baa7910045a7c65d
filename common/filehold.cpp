#include "common/filehold.h"

#include <QFile>
#include <fcntl.h>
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

} // namespace common
