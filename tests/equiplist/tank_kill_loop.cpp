// tank_kill_loop [rounds]: the save of the tank record editor killed at
// random points. A writer process updates one row of tk in tkdt6.tkb over and
// over as FormGB's 确定 does (one record-set Update of the row with its
// capacity and hydrostatic tables, every field of version k); it is killed
// with SIGKILL at a random moment. The database is then opened as equiplist
// opens it and must pass SQLite's integrity check and hold one whole version
// of the row, never one older than the last seen (old or new tables, never
// torn, nothing lost).
//
// Takes minutes, so it is a tool and not part of the test command:
//     build/tests/tank_kill_loop 100
#include "gaugetab/tankdb.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>

namespace {

// The capacity table of version k: 32,766 values, as large as the editor takes.
QString table(qint64 k, int salt)
{
    QStringList values;
    values.reserve(32766);
    for (int i = 0; i < 32766; ++i)
        values << QString::number((k * 7 + i * 13 + salt) % 100000);
    return values.join(u',');
}

int writer(const QString& path)
{
    db::Connection conn;
    if (!conn.open(path))
        return 2;
    db::Recordset rs;
    for (qint64 k = QDateTime::currentMSecsSinceEpoch();; ++k) {
        if (!rs.open(conn, QStringLiteral("select * from tk where id=1"), {}, db::CursorType::Keyset,
                     db::LockType::Optimistic))
            return 3;
        (void)rs.setValue(QStringLiteral("msg"), QString::number(k));
        (void)rs.setValue(QStringLiteral("Vb1"), table(k, 1));
        (void)rs.setValue(QStringLiteral("Vb2"), table(k, 2));
        (void)rs.setValue(QStringLiteral("tkname"), QStringLiteral("T%1").arg(k % 1000));
        if (!rs.update())
            return 4;
        rs.close();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "writer")
        return writer(QString::fromLocal8Bit(argv[2]));
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 100;

    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(gaugetab::kTankDatabaseFile));
    {
        db::Connection conn;
        gaugetab::TankRow row;
        row.tkname = QStringLiteral("T0");
        row.msg = QStringLiteral("0");
        row.Vb1 = table(0, 1);
        row.Vb2 = table(0, 2);
        if (!conn.open(path, db::Connection::Mode::Create) || !gaugetab::createTankTable(conn)
            || !gaugetab::insertTankRow(conn, row)) {
            std::printf("cannot make %s\n", qPrintable(path));
            return 2;
        }
    }

    qint64 last = 0;
    int torn = 0, lost = 0, changed = 0;
    for (int round = 1; round <= rounds; ++round) {
        QProcess w;
        w.start(QCoreApplication::applicationFilePath(), {QStringLiteral("writer"), path});
        if (!w.waitForStarted())
            return 2;
        QThread::msleep(50 + QRandomGenerator::global()->bounded(450u));
        ::kill(pid_t(w.processId()), SIGKILL);
        w.waitForFinished(10000);

        db::Connection conn;
        const db::Status opened = conn.open(path);
        const db::Status sound = opened ? conn.checkIntegrity() : opened;
        db::Recordset rs;
        bool whole = sound && rs.open(conn, QStringLiteral("select * from tk where id=1"), {}, db::CursorType::Static,
                                      db::LockType::ReadOnly)
                     && !rs.eof();
        qint64 k = -1;
        if (whole) {
            k = rs.text(QStringLiteral("msg")).toLongLong();
            whole = rs.text(QStringLiteral("Vb1")) == table(k, 1) && rs.text(QStringLiteral("Vb2")) == table(k, 2)
                    && rs.text(QStringLiteral("tkname")) == QStringLiteral("T%1").arg(k % 1000);
        }
        if (!whole) {
            ++torn;
            std::printf("round %d: torn (%s)\n", round, qPrintable(sound ? QStringLiteral("row") : sound.message()));
            continue;
        }
        if (k < last) {
            ++lost;
            std::printf("round %d: version %lld after %lld\n", round, k, last);
        }
        changed += k != last;
        last = k;
    }
    std::printf("rounds %d: torn %d, lost %d (the row changed in %d rounds)\n", rounds, torn, lost, changed);
    return torn == 0 && lost == 0 ? 0 : 1;
}
