#pragma once
// What a file looks like at one moment: enough to see that somebody wrote or
// replaced it in between, also within the same second.
#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace documents {

struct FileStamp {
    bool exists = false;
    qint64 mtimeNs = 0;
    qint64 size = 0;
    quint64 inode = 0;
    bool operator==(const FileStamp&) const = default;
};

inline FileStamp stampOf(const QString& path)
{
    FileStamp s;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        s.exists = true;
        s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        s.size = st.st_size;
        s.inode = st.st_ino;
    }
    return s;
}

} // namespace documents
