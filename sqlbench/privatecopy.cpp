#include "sqlbench/privatecopy.h"

#include "platform/text/seqfile.h"

#include <QCoreApplication>
#include <QFile>

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace sqlbench {

QString claimNumberedFile(const QString& folder, const QString& prefix, const QString& suffix, QString* error)
{
    for (qint64 n = 1;; ++n) {
        const QString path = folder + u'/' + prefix + QString::number(n) + suffix;
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) {
            if (error)
                *error = text::fileErrorText(errno, path);
            return {};
        }
    }
}

QString claimPrivateCopy(const QString& programFolder, QString* error)
{
    return claimNumberedFile(programFolder, QString(), QStringLiteral(".tmp"), error);
}

namespace {

struct Handle {
    sqlite3* db = nullptr;
    ~Handle() { sqlite3_close_v2(db); }
};

db::Status sqliteFailure(sqlite3* db, int rc, const QString& path)
{
    if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT)
        return db::Status::failure(db::err::UnrecognizedFormat, path);
    const QString detail = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    return db::Error::make(db::err::UnspecifiedError, detail + QStringLiteral("：") + path, detail);
}

} // namespace

db::Status backupDatabase(const QString& source, const QString& target)
{
    Handle from;
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &from.db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK)
        return sqliteFailure(from.db, rc, source);
    sqlite3_busy_timeout(from.db, 5000);
    // An empty file is a database too; a source that is none shows at its
    // first read.
    rc = sqlite3_exec(from.db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return sqliteFailure(from.db, rc, source);
    Handle to;
    rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &to.db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK)
        return sqliteFailure(to.db, rc, target);
    // The target is a scratch file of this program alone, deleted at its
    // close: it needs no journal and no waits for the disk.
    sqlite3_exec(to.db, "pragma journal_mode=off; pragma synchronous=off", nullptr, nullptr, nullptr);
    sqlite3_backup* backup = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!backup)
        return sqliteFailure(to.db, sqlite3_errcode(to.db), target);
    // All pages in one step, under one read lock of the source: a writer of
    // the source waits for the copy instead of restarting it.
    // A source locked by its writer is waited for about five seconds.
    int waits = 0;
    do {
        rc = sqlite3_backup_step(backup, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(20);
    } while (rc == SQLITE_OK || ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++waits < 250));
    const int done = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        return sqliteFailure(from.db, rc, source);
    if (done != SQLITE_OK)
        return sqliteFailure(to.db, done, target);
    return {};
}

QString templateCopyPathFor(const QString& programFolder)
{
    return programFolder + QStringLiteral("/rcdf.modl.%1.tmp").arg(QCoreApplication::applicationPid());
}

} // namespace sqlbench
