#pragma once
// What a file looks like at one moment: enough to see that somebody wrote or
// replaced it in between, also within the same second, and also when the
// writer put the modification time back afterwards (the change time, which
// nobody can set, moves with every write and every change of the times).
#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace documents {

struct FileStamp {
    bool exists = false;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    qint64 size = 0;
    quint64 inode = 0;
    quint64 device = 0;
    bool operator==(const FileStamp&) const = default;
};

inline FileStamp stampOf(const struct stat& st)
{
    FileStamp s;
    s.exists = true;
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    s.size = st.st_size;
    s.inode = st.st_ino;
    s.device = st.st_dev;
    return s;
}

// The file a name stands for now.
inline FileStamp stampOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? stampOf(st) : FileStamp {};
}

// The file an open descriptor reads, whatever name it has now.
inline FileStamp stampOfDescriptor(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? stampOf(st) : FileStamp {};
}

} // namespace documents
