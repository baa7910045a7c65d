#include "platform/db/jetreader.h"

#include "platform/text/syserror.h"
#include "platform/winui/programfolder.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>


namespace db {

namespace {

const QByteArray kJetMagic = QByteArray("\x00\x01\x00\x00Standard Jet DB", 19);

Error refused(const QString& detail) { return jetRefusal(detail); }

} // namespace

Error jetRefusal(const QString& detail)
{
    return Error::make(err::UnrecognizedFormat, QStringLiteral("不可识别的数据库格式：旧版系统的数据库无法读取。"), detail);
}

Error jetDamage(const QString& detail)
{
    return Error::make(err::JetDamaged, QStringLiteral("旧版系统的数据库已损坏，无法完整读取。"), detail);
}

bool writeJetReport(int fd, const Result<QStringList>& read)
{
    const QByteArray report = read.ok() ? QByteArray("1") + read->join(u'\n').toUtf8()
                                        : QByteArray(read.error().number == err::JetDamaged ? "2" : "0")
                                              + (read.error().description + u'\n' + read.error().detail).toUtf8();
    for (qsizetype done = 0; done < report.size();) {
        const ssize_t n = ::write(fd, report.constData() + done, size_t(report.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool looksLikeJet(const QByteArray& firstBytes)
{
    return firstBytes.startsWith(kJetMagic);
}

bool jetImageAt(const QString& path, qint64 offset)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return false;
    return looksLikeJet(f.read(kJetMagic.size()));
}

QString jetDateText(double serial)
{
    if (!std::isfinite(serial) || serial < -657434.0 || serial >= 2958466.0)
        return {};
    const double days = std::trunc(serial);
    qint64 seconds = qint64(std::llround(std::fabs(serial - days) * 86400.0));
    QDate date = QDate(1899, 12, 30).addDays(qint64(days));
    if (seconds >= 86400) {   // rounded up to the next midnight
        seconds -= 86400;
        date = date.addDays(1);
    }
    if (date.year() < 100 || date.year() > 9999)
        return {};
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

namespace {

// The reader program, in the program folder only.
QString readerProgram()
{
    const QString program = winui::programFile(QStringLiteral("jetread"));
    return QFileInfo(program).isExecutable() ? program : QString();
}

qint64 nowMillis()
{
    timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// A Jet database is never larger than 2 GB: an image read from a pipe, whose
// size is not known ahead, stops there.
constexpr qint64 kLargestImage = qint64(2) << 30;

// How long the loops below wait at most before they look at the stop and the
// deadline again.
constexpr int kLookMillis = 50;

enum class CopyEnd { Copied, Failed, Stopped, TimedOut, TooLarge };

// The image, bytes from offset to the end of fd, into a memory file of its
// own: the reader reads it at its pace, and this process holds no copy. A
// file goes in by pieces, with a look at the stop and the clock between
// them; a pipe (or any other file that is not a plain one) is read as it
// comes, waited for a moment at a time, to its end. *deadline is the
// reading's bound from the image's size (for a pipe, from what came so far).
CopyEnd imageMemoryFile(int fd, qint64 offset, const std::stop_token& stop, qint64 started, qint64* deadline,
                        int* image, qint64* size, int* error)
{
    *image = ::memfd_create("jetimage", MFD_CLOEXEC);
    if (*image < 0) {
        *error = errno;
        return CopyEnd::Failed;
    }
    auto fail = [&](CopyEnd end, int e) {
        *error = e;
        ::close(*image);
        *image = -1;
        return end;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(CopyEnd::Failed, errno);
    auto late = [&] {
        *deadline = started + jetReadBounds(*size).millis;
        return nowMillis() >= *deadline;
    };
    if (S_ISREG(st.st_mode)) {
        *size = std::max<qint64>(0, qint64(st.st_size) - offset);
        off_t from = off_t(offset);
        for (qint64 done = 0; done < *size;) {
            if (stop.stop_requested())
                return fail(CopyEnd::Stopped, 0);
            if (late())
                return fail(CopyEnd::TimedOut, 0);
            const ssize_t n = ::sendfile(*image, fd, &from, size_t(std::min<qint64>(*size - done, 1 << 22)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return fail(CopyEnd::Failed, n < 0 ? errno : EIO);   // the file got shorter meanwhile
            done += n;
        }
        return CopyEnd::Copied;
    }
    // A pipe: the bytes before offset are passed over, the rest taken up to
    // its end (the writer closing it).
    *size = 0;
    qint64 skipped = 0;
    std::vector<char> buf(size_t(1) << 16);
    for (;;) {
        if (stop.stop_requested())
            return fail(CopyEnd::Stopped, 0);
        if (late())
            return fail(CopyEnd::TimedOut, 0);
        pollfd p {fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, kLookMillis);
        if (ready < 0 && errno != EINTR)
            return fail(CopyEnd::Failed, errno);
        if (ready <= 0)
            continue;
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            return fail(CopyEnd::Failed, errno);
        if (n == 0)
            return CopyEnd::Copied;
        qint64 at = 0;
        if (skipped < offset) {
            at = std::min<qint64>(n, offset - skipped);
            skipped += at;
        }
        if (*size + (n - at) > kLargestImage)
            return fail(CopyEnd::TooLarge, 0);
        for (qint64 k = at; k < n;) {
            const ssize_t w = ::write(*image, buf.data() + k, size_t(n - k));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return fail(CopyEnd::Failed, w < 0 ? errno : EIO);
            k += w;
        }
        *size += n - at;
    }
}

void removeDatabase(const QString& target)
{
    QFile::remove(target);
    QFile::remove(target + QStringLiteral("-journal"));
}

} // namespace

JetReadBounds jetReadBounds(qint64 imageBytes)
{
    const qint64 mb = qint64(1) << 20;
    return {256 * mb + 4 * imageBytes, 64 * mb + 8 * imageBytes, 60000 + imageBytes * 2000 / mb};
}

Result<QStringList> readJetDatabase(const QString& file, qint64 offset, const QString& target, std::stop_token stop)
{
    // Not blocking: a pipe with no writer is no wait, but an empty image.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return refused(text::systemErrorText(errno));
    auto closeFd = qScopeGuard([&] { ::close(fd); });
    return readJetDatabase(fd, offset, target, std::move(stop));
}

namespace {

Error cancelled() { return Error::make(err::JetReadCancelled, QStringLiteral("读取已取消。"), QString()); }

Error timedOut(qint64 millis)
{
    return Error::make(err::JetReadTimedOut,
                       QStringLiteral("读取超过 %1 秒仍未完成，已中止。文件可能并无损坏，可以稍后再试一次。")
                           .arg((millis + 999) / 1000),
                       QString());
}

} // namespace

// libmdb trusts the pages it reads: a damaged file can make it read past its
// buffers, loop over its pages for good or ask for gigabytes. The reading
// runs in a process of its own, the reader program (a fork alone would
// inherit the locks other threads of this process hold at that moment,
// SQLite's and the allocator's, and could wait on them for good), which
// bounds its own address space and the file it writes before it reads. The
// image goes in as its standard input, what it found comes back through a
// pipe as its descriptor 3, its standard output and error (where libmdb
// talks, a line a value on some damaged files) go nowhere; a crash, a hang
// or a bound met is a refusal of the file, never of the program. The time
// bound is there for a reader gone round in circles only: a sound file on
// a loaded machine comes well within it, and the user's 取消 ends any
// reading, the copy of the image included, at the next look (a twentieth of
// a second).
Result<QStringList> readJetDatabase(int fd, qint64 offset, const QString& target, std::stop_token stop)
{
    if (offset < 0)
        return refused(QStringLiteral("文件中没有数据库"));
    const QString program = readerProgram();
    if (program.isEmpty())
        return refused(QStringLiteral("读取程序jetread不在程序文件夹中：") + winui::programFolder());
    const qint64 started = nowMillis();
    qint64 deadline = 0, size = 0;
    int error = 0, imageFd = -1;
    switch (imageMemoryFile(fd, offset, stop, started, &deadline, &imageFd, &size, &error)) {
    case CopyEnd::Copied: break;
    case CopyEnd::Stopped: return cancelled();
    case CopyEnd::TimedOut: return timedOut(deadline - started);
    case CopyEnd::TooLarge: return refused(QStringLiteral("文件超过 2 GB"));
    case CopyEnd::Failed: return refused(text::systemErrorText(error));
    }
    auto closeImage = qScopeGuard([&] { ::close(imageFd); });
    if (size <= 0)
        return refused(QStringLiteral("文件中没有数据库"));
    deadline = started + jetReadBounds(size).millis;
    QByteArray head(32, '\0');
    const bool jet = ::pread(imageFd, head.data(), size_t(head.size()), 0) == head.size() && looksLikeJet(head);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return refused(text::systemErrorText(errno));
    // Above the descriptors the reader is given, so that each is a copy
    // (and loses its close-on-exec mark) in the reader.
    const int imageIn = ::fcntl(imageFd, F_DUPFD_CLOEXEC, 10);
    const int reportOut = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
    ::close(fds[1]);
    if (imageIn < 0 || reportOut < 0) {
        const int e = errno;
        for (int d : {imageIn, reportOut, fds[0]})
            if (d >= 0)
                ::close(d);
        return refused(text::systemErrorText(e));
    }
    const JetReadBounds bounds = jetReadBounds(size);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, imageIn, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, reportOut, 3);
    const QByteArray programPath = QFile::encodeName(program);
    const QByteArray targetPath = QFile::encodeName(target);
    // The reader is told who asks (it ends at once when that one is gone)
    // and its bounds.
    const QByteArray asking = QByteArray::number(::getpid());
    const QByteArray addressSpace = QByteArray::number(bounds.addressSpace);
    const QByteArray written = QByteArray::number(bounds.written);
    char* argv[] = {const_cast<char*>(programPath.constData()), const_cast<char*>(targetPath.constData()),
                    const_cast<char*>(asking.constData()),      const_cast<char*>(addressSpace.constData()),
                    const_cast<char*>(written.constData()),     nullptr};
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, programPath.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(imageIn);
    ::close(reportOut);
    if (spawned != 0) {
        ::close(fds[0]);
        return refused(text::systemErrorText(spawned));
    }
    closeImage.dismiss();
    ::close(imageFd);   // the reader holds the only copy now
    QByteArray report;
    enum { Read, TimedOut, Stopped, TooLong } end = Read;
    for (;;) {
        if (stop.stop_requested()) {
            end = Stopped;
            break;
        }
        const qint64 left = deadline - nowMillis();
        if (left <= 0) {
            end = TimedOut;
            break;
        }
        pollfd p {fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, int(std::min<qint64>(left, kLookMillis)));
        if (ready <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        report.append(buf, n);
        if (report.size() > (1 << 20)) {   // table names: never a megabyte
            end = TooLong;
            break;
        }
    }
    ::close(fds[0]);
    if (end != Read)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    auto failed = [&](Error e) {
        removeDatabase(target);
        return e;
    };
    if (end == Stopped)
        return failed(cancelled());
    if (end == TimedOut)
        return failed(timedOut(deadline - started));
    if (WIFSIGNALED(status)) {
        // A Jet file that makes the reader crash or meet a bound is damaged.
        const int sig = WTERMSIG(status);
        return failed((jet ? jetDamage : refused)(sig == SIGXFSZ ? QStringLiteral("转换后的数据库超过 %1 MB").arg(bounds.written >> 20)
                              : QStringLiteral("读取时异常终止（信号 %1），文件可能已损坏或超过 %2 MB 内存")
                                    .arg(sig)
                                    .arg(bounds.addressSpace >> 20)));
    }
    if (end == TooLong || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.isEmpty())
        return failed(refused(QStringLiteral("读取进程没有完成")));
    const QString body = QString::fromUtf8(report.mid(1));
    if (report[0] == '1')
        return body.isEmpty() ? QStringList() : body.split(u'\n');
    const qsizetype cut = body.indexOf(u'\n');
    return failed(Error::make(report[0] == '2' ? err::JetDamaged : err::UnrecognizedFormat, body.left(cut),
                              cut < 0 ? QString() : body.mid(cut + 1)));
}

} // namespace db
