#pragma once
// The yardstick of reading and writing a whole file: the system's own
// /bin/cp run as a process, with the copy flushed to the disk (fsync) when
// asked, as a save flushes its file.
#include <QFile>
#include <QProcess>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

namespace benchcopy {

// False when cp did not copy the file.
inline bool runCp(const QString& from, const QString& to, bool sync)
{
    QProcess cp;
    cp.start(QStringLiteral("/bin/cp"), {from, to});
    if (!cp.waitForFinished(600000) || cp.exitStatus() != QProcess::NormalExit || cp.exitCode() != 0)
        return false;
    if (!sync)
        return true;
    const int fd = ::open(QFile::encodeName(to).constData(), O_WRONLY);
    if (fd < 0)
        return false;
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return flushed;
}

} // namespace benchcopy
