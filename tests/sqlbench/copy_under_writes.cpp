// copy_under_writes [rounds] [megabytes] [pause ms]: sqlbench's private copy
// of a large working copy taken while another process (as velk6 does) writes
// to it. The writer adds ten rows to 罐明细 per transaction, with the given
// pause between transactions (0: none at all; a copy may then wait in vain
// for its read lock and fail, with the system's message). Each copy
// must pass SQLite's integrity check and hold only committed rows (a multiple
// of ten of them, never fewer than the writer had committed before the copy
// began), and once the copy is done this process must hold no lock on the
// working copy.
//
// Takes minutes, so it is a tool and not part of the test command:
//     build/tests/copy_under_writes 20 100
#include "sqlbench/privatecopy.h"

#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/recordtables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kRowsPerCommit = 10;

int writer(const QString& path, int pauseMs)
{
    db::Connection conn;
    if (!conn.open(path))
        return 2;
    for (qint64 k = 0;; ++k) {
        if (!conn.beginTransaction())
            continue;
        for (int i = 0; i < kRowsPerCommit; ++i)
            (void)conn.execute(QStringLiteral("insert into 罐明细 (明细号, 罐号) values (?, 'W')"),
                               {QStringLiteral("W%1-%2").arg(k).arg(i)});
        if (conn.commit()) {
            std::printf("%lld\n", k + 1);
            std::fflush(stdout);
        } else {
            (void)conn.rollback();
        }
        if (pauseMs > 0)
            QThread::msleep(pauseMs);
    }
}

qint64 scalar(const QString& path, const char* sql, QString* integrity = nullptr)
{
    sqlite3* db = nullptr;
    qint64 v = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            v = sqlite3_column_int64(st, 0);
            if (integrity)
                *integrity = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return v;
}

// Locks this process holds on the file, from /proc/locks.
int locksHeld(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    QFile f(QStringLiteral("/proc/locks"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray inode = ':' + QByteArray::number(qulonglong(st.st_ino)) + ' ';
    const QByteArray pid = ' ' + QByteArray::number(::getpid()) + ' ';
    int n = 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        n += line.contains(pid) && line.contains(inode);
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "writer")
        return writer(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 20;
    const int megabytes = argc > 2 ? QByteArray(argv[2]).toInt() : 100;
    const int pauseMs = argc > 3 ? QByteArray(argv[3]).toInt() : 5;

    QTemporaryDir dir;
    const QString modl = dir.filePath(QStringLiteral("rcdf.modl")), work = dir.filePath(QStringLiteral("1.tmp"));
    if (!db::writeTemplate(modl) || !db::extractContainer(modl, work))
        return 2;
    {
        db::Connection conn;
        if (!conn.open(work) || !conn.beginTransaction())
            return 2;
        const QString remark(1000, u'备');
        const int rows = megabytes * 330;   // about 3 kB a row in UTF-8
        for (int i = 0; i < rows; ++i)
            (void)conn.execute(QStringLiteral("insert into 汇总 (汇总号, 备注) values (?, ?)"),
                               {QStringLiteral("2401%1").arg(i, 11, 10, QLatin1Char('0')), remark});
        if (!conn.commit())
            return 2;
    }
    std::printf("working copy %lld bytes\n", qlonglong(QFileInfo(work).size()));

    QProcess w;
    w.start(QCoreApplication::applicationFilePath(), {QStringLiteral("writer"), work, QString::number(pauseMs)});
    if (!w.waitForStarted())
        return 2;
    qint64 committed = 0;
    auto readCommits = [&] {
        while (w.canReadLine())
            committed = std::max(committed, QByteArray(w.readLine()).trimmed().toLongLong());
    };

    int bad = 0, refused = 0, partial = 0, older = 0, locked = 0;
    for (int round = 1; round <= rounds; ++round) {
        w.waitForReadyRead(2000);
        readCommits();
        const qint64 before = committed;
        QString error;
        const QString target = sqlbench::claimPrivateCopy(dir.path(), &error);
        if (target.isEmpty())
            return 2;
        const db::Status copied = sqlbench::backupDatabase(work, target);
        const int locks = locksHeld(work);
        if (!copied) {
            std::printf("round %d: the copy failed: %s\n", round, qPrintable(copied.message()));
            ++refused;
        } else {
            QString integrity;
            scalar(target, "PRAGMA integrity_check", &integrity);
            const qint64 rows = scalar(target, "select count(*) from 罐明细");
            if (integrity != QLatin1String("ok")) {
                ++bad;
                std::printf("round %d: the copy is damaged: %s\n", round, qPrintable(integrity));
            }
            if (rows % kRowsPerCommit != 0) {
                ++partial;
                std::printf("round %d: %lld rows, not whole transactions\n", round, rows);
            }
            if (rows / kRowsPerCommit < before) {
                ++older;
                std::printf("round %d: %lld transactions, %lld were committed before\n", round, rows / kRowsPerCommit, before);
            }
        }
        if (locks != 0) {
            ++locked;
            std::printf("round %d: %d locks held after the copy\n", round, locks);
        }
        QFile::remove(target);
    }
    w.kill();
    w.waitForFinished();
    std::printf("rounds %d (writer pausing %d ms): damaged %d, uncommitted rows %d, older than committed %d,"
                " locks held after the copy %d, copies refused as busy %d; %lld transactions written meanwhile\n",
                rounds, pauseMs, bad, partial, older, locked, refused, committed);
    return bad + partial + older + locked == 0 ? 0 : 1;
}
