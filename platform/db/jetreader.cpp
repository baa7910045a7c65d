#include "platform/db/jetreader.h"

#include "platform/db/schema.h"
#include "platform/text/gbk.h"
#include "platform/text/syserror.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sqlite3.h>
#include <vector>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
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

std::function<QString(const QByteArray&)>& standInHook()
{
    static std::function<QString(const QByteArray&)> hook;
    return hook;
}

QString standInFor(const QByteArray& image)
{
    return standInHook() && looksLikeJet(image) ? standInHook()(image) : QString();
}

Result<QStringList> standInTables(const QString& path)
{
    sqlite3* db = nullptr;
    auto closeDb = qScopeGuard([&] { sqlite3_close_v2(db); });
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid", -1, &st, nullptr)
               != SQLITE_OK)
        return refused(QString::fromUtf8(sqlite3_errmsg(db)));
    QStringList names;
    while (sqlite3_step(st) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return names;
}

} // namespace

void setJetStandInForTest(std::function<QString(const QByteArray& image)> standIn)
{
    standInHook() = std::move(standIn);
}


namespace {

// A stand-in database put in place of the reading, for the tests.
Result<QStringList> readStandIn(const QString& standIn, const QString& target)
{
    QFile::remove(target);
    if (!QFile::copy(standIn, target))
        return refused(standIn);
    QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return standInTables(target);
}

// The reader program: beside the program that asks, or where the build put it.
QString readerProgram()
{
    const QString beside = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path()
        + QStringLiteral("/jetread");
    if (QFileInfo(beside).isExecutable())
        return beside;
#ifdef VELK_BUILT_PROGRAM_DIR
    const QString built = QStringLiteral(VELK_BUILT_PROGRAM_DIR "/jetread");
    if (QFileInfo(built).isExecutable())
        return built;
#endif
    return QString();
}

} // namespace

// libmdb trusts the pages it reads: a damaged file can make it read past its
// buffers and crash. The reading runs in a process of its own, the reader
// program (a fork alone would inherit the locks other threads of this
// process hold at that moment, SQLite's and the allocator's, and could wait
// on them for good). The image goes in as its standard input, what it found
// comes back through a pipe as its descriptor 3, and a crash or a hang is a refusal of the file,
// never of the program.
Result<QStringList> readJetDatabase(const QByteArray& image, const QString& target)
{
    if (const QString standIn = standInFor(image); !standIn.isEmpty())
        return readStandIn(standIn, target);
    const QString program = readerProgram();
    if (program.isEmpty())
        return refused(QStringLiteral("读取程序jetread不在程序文件夹中"));
    // The image in a memory file of its own: the reader reads it at its pace.
    const int imageFd = ::memfd_create("jetimage", MFD_CLOEXEC);
    if (imageFd < 0)
        return refused(text::systemErrorText(errno));
    auto closeImage = qScopeGuard([&] { ::close(imageFd); });
    for (qsizetype done = 0; done < image.size();) {
        const ssize_t n = ::write(imageFd, image.constData() + done, size_t(image.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return refused(text::systemErrorText(n < 0 ? errno : ENOSPC));
        done += n;
    }
    if (::lseek(imageFd, 0, SEEK_SET) != 0)
        return refused(text::systemErrorText(errno));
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
        for (int fd : {imageIn, reportOut, fds[0]})
            if (fd >= 0)
                ::close(fd);
        return refused(text::systemErrorText(e));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, imageIn, 0);
    posix_spawn_file_actions_adddup2(&actions, reportOut, 3);   // libmdb talks on 1 and 2
    const QByteArray programPath = QFile::encodeName(program);
    const QByteArray targetPath = QFile::encodeName(target);
    // The reader is told who asks: it ends at once when that one is gone.
    const QByteArray asking = QByteArray::number(::getpid());
    char* argv[] = {const_cast<char*>(programPath.constData()), const_cast<char*>(targetPath.constData()),
                    const_cast<char*>(asking.constData()), nullptr};
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, programPath.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(imageIn);
    ::close(reportOut);
    if (spawned != 0) {
        ::close(fds[0]);
        return refused(text::systemErrorText(spawned));
    }
    // A bound for a reading that hangs: a minute, and a second per megabyte.
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + 60000 + image.size() / 1000;
    QByteArray report;
    bool timedOut = false;
    for (;;) {
        const qint64 left = deadline - QDateTime::currentMSecsSinceEpoch();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p {fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, int(std::min<qint64>(left, 1000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        report.append(buf, n);
    }
    ::close(fds[0]);
    if (timedOut)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    auto failed = [&](const QString& why) {
        QFile::remove(target);
        QFile::remove(target + QStringLiteral("-journal"));
        return refused(why);
    };
    if (timedOut)
        return failed(QStringLiteral("读取超时"));
    if (WIFSIGNALED(status))
        return failed(QStringLiteral("读取时异常终止（信号 %1），文件可能已损坏").arg(WTERMSIG(status)));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.isEmpty())
        return failed(QStringLiteral("读取进程没有完成"));
    const QString body = QString::fromUtf8(report.mid(1));
    if (report[0] == '1')
        return body.isEmpty() ? QStringList() : body.split(u'\n');
    const qsizetype cut = body.indexOf(u'\n');
    QFile::remove(target);
    QFile::remove(target + QStringLiteral("-journal"));
    return Error::make(err::UnrecognizedFormat, body.left(cut), cut < 0 ? QString() : body.mid(cut + 1));
}

} // namespace db
