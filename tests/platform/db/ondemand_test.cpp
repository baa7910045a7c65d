// A record set that reads its keys on demand against one that reads them all
// when it opens, each on its own copy of the same database: the same seeded
// random moves, bookmarks, finds, edits, additions, deletions and requeries,
// while another user (a second connection, or another process) inserts,
// deletes, updates and holds the files locked at random points. After every
// step both sets give the same count, current record and values (also of the
// rows keyed zero or below, and the error of a row whose conversion fails,
// which fails alone), the current record reads as the file holds it, a step
// that failed left its set as it was, and the two files stay alike (neither
// set wrote to another record than the other).
#include "dbfixture.h"
#include "dbwriterprocess.h"

#include "platform/db/recordset.h"
#include "platform/db/rowstate.h"

#include <QFile>
#include <QDeadlineTimer>
#include <QThread>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int kRows = 5000;   // well past the keys a set reads at once

// The other user of both files: each statement runs on both.
class Writer {
public:
    virtual ~Writer() = default;
    virtual bool run(const QByteArray& sql) = 0;
};

class SecondConnection : public Writer {
public:
    SecondConnection(const QString& a, const QString& b)
    {
        for (const QString& path : {a, b}) {
            sqlite3* db = nullptr;
            sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_busy_timeout(db, 5000);
            sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
            m_files.push_back(db);
        }
    }
    ~SecondConnection() override
    {
        for (sqlite3* db : m_files)
            sqlite3_close_v2(db);
    }
    bool run(const QByteArray& sql) override
    {
        bool ok = true;
        for (sqlite3* db : m_files)
            ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK && ok;
        return ok;
    }

private:
    std::vector<sqlite3*> m_files;
};

class OtherProcess : public Writer {
public:
    OtherProcess(const QString& a, const QString& b) : m_process({a, b}) {}
    bool started() const { return m_process.started(); }
    bool run(const QByteArray& sql) override { return m_process.run(sql); }

private:
    DbWriterProcess m_process;
};

// What a set shows: its count, position and current record.
QString shown(db::Recordset& rs)
{
    QStringList out {QString::number(rs.recordCount()), QString::number(rs.bookmark()), QString::number(rs.bof()),
                     QString::number(rs.eof()), QString::number(int(rs.editMode()))};
    if (rs.bookmark() > 0) {
        out << QString::number(rs.currentKey());
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const auto v = rs.field(i).read();
            out << (!v ? QStringLiteral("!%1").arg(v.error().number) : v->isNull() ? QStringLiteral("~") : rs.text(i));
        }
    }
    return out.join(u'|');
}

// Every row of a file by its key.
QString fileRows(db::Connection& conn)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(conn.handle(), "select rowid, 明细号, 罐号 from 罐明细 order by rowid", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QStringLiteral("%1 %2 %3")
                   .arg(sqlite3_column_int64(st, 0))
                   .arg(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))))
                   .arg(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))));
    sqlite3_finalize(st);
    return out.join(u',');
}

QString storedTank(db::Connection& conn, qint64 key)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(conn.handle(), "select 罐号 from 罐明细 where rowid = ?", -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, key);
    QString out = QStringLiteral("(gone)");
    if (sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

class OnDemandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The keys sort otherwise than the rows were added; some rows are
        // keyed zero or below (as a random AutoNumber makes them), and the
        // level of a few overflows CInt.
        db::Transaction tx(d.conn);
        for (int i = 0; i < kRows; ++i) {
            const int k = (i * 7919) % kRows;
            dbtest::addTankRow(d.conn, QStringLiteral("K%1").arg(k, 5, 10, QLatin1Char('0')), QVariant(),
                               QStringLiteral("2007-2-1 8:00"), QStringLiteral("T%1").arg(k % 7), "柴油",
                               QString::number(k % 611 == 7 ? 40000 : k));
        }
        ASSERT_EQ(sqlite3_exec(d.conn.handle(), "update 罐明细 set rowid = -rowid where rowid % 97 = 3", nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(d.conn.handle(), "update 罐明细 set rowid = 0 where rowid = 5", nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_TRUE(tx.commit().ok());
        pathB = d.file(QStringLiteral("b.db"));
        ASSERT_TRUE(QFile::copy(d.path, pathB));
        ASSERT_TRUE(connB.open(pathB).ok());
        // A step meeting the other user's lock fails at once.
        d.conn.setBusyTimeout(0);
        connB.setBusyTimeout(0);
    }

    // One step, the same on either set; its outcome as text.
    struct Step {
        int op;
        int n;
        int field;
        int i;
    };
    QString step(db::Recordset& rs, db::Connection& conn, const Step& s)
    {
        auto outcome = [&rs](const db::Status& st) {
            return QStringLiteral("%1@%2").arg(st.ok() ? 0 : st.number()).arg(rs.bookmark());
        };
        switch (s.op) {
        case 0: return outcome(rs.moveNext());
        case 1: return outcome(rs.movePrevious());
        case 2: return outcome(rs.moveFirst());
        case 3: return outcome(rs.moveLast());
        case 4: return outcome(rs.move(s.n - 3000));
        case 5: return outcome(rs.setBookmark(double(s.n % (kRows + 100))));
        case 6: {
            const QString key = QStringLiteral("K%1").arg(s.n % kRows, 5, 10, QLatin1Char('0'));
            return outcome(rs.find(QStringLiteral("明细号 = '%1'").arg(key)));
        }
        case 7: {
            const QString prefix = QStringLiteral("K%1").arg(s.n % 50, 2, 10, QLatin1Char('0'));
            return outcome(rs.find(QStringLiteral("明细号 like '%1*'").arg(prefix), 0, db::SearchDirection::Backward));
        }
        case 8: {   // an edit, written: the file holds it under the set's key
            const QString tank = QStringLiteral("E%1").arg(s.i);
            db::Status st = rs.setValue(QStringLiteral("罐号"), tank);
            if (st)
                st = rs.update();
            if (!st) {
                (void)rs.cancelUpdate();
                return outcome(st);
            }
            EXPECT_EQ(storedTank(conn, rs.currentKey()), tank) << "the edit landed on another record";
            return outcome(st);
        }
        case 9: {
            db::Status st = rs.addNew();
            if (st)
                st = rs.setValue(QStringLiteral("明细号"), QStringLiteral("N%1").arg(s.i));
            if (st)
                st = rs.setValue(QStringLiteral("罐号"), QStringLiteral("A%1").arg(s.i));
            if (st)
                st = rs.update();
            if (!st)
                (void)rs.cancelUpdate();
            else
                EXPECT_EQ(storedTank(conn, rs.currentKey()), QStringLiteral("A%1").arg(s.i));
            return outcome(st);
        }
        case 10: {
            const qint64 key = rs.currentKey();
            const db::Status st = rs.deleteRecord();
            if (st) {
                EXPECT_EQ(storedTank(conn, key), QStringLiteral("(gone)"));
            }
            return outcome(st);
        }
        case 11: return outcome(rs.requery());
        case 12: {
            auto v = rs.valueAt(double(s.n % (kRows + 100)), s.field % rs.fieldCount());
            return v ? v->toString() + u'@' + QString::number(rs.bookmark()) : QString::number(v.error().number);
        }
        case 13: {   // a row painted: read again after the other user's changes, it shows them
            const db::ShownRow row = db::showRow(rs, double(s.n % (kRows + 100)));
            QStringList texts {QString::number(int(row.state))};
            for (const QVariant& x : row.values)
                texts << x.toString();
            return texts.join(u',') + u'@' + QString::number(rs.bookmark());
        }
        default: {
            auto v = rs.columnValues(s.field % rs.fieldCount());
            if (!v)
                return QString::number(v.error().number);
            QStringList texts;
            for (const QVariant& x : v.value())
                texts << x.toString();
            return QString::number(qHash(texts.join(u','))) + u'/' + QString::number(v->size());
        }
        }
    }

    void runSeed(quint32 seed, Writer& other, int steps)
    {
        SCOPED_TRACE(seed);
        QRandomGenerator rng(seed);
        const QString query = seed % 2 ? QStringLiteral("select 明细号, 罐号, 品名, cint(液位_m) as n from 罐明细 order by 明细号")
                                       : QStringLiteral("select 明细号, 罐号, 品名, cint(液位_m) as n from 罐明细 where 1=1 ");
        db::Recordset a(d.conn), b(connB);
        a.setKeysOnDemand(true);
        ASSERT_TRUE(a.open(query).ok());
        ASSERT_TRUE(b.open(query).ok());
        qint64 topKey = kRows + 2000;   // the keys the other user picks from
        for (int i = 0; i < steps; ++i) {
            // The other user.
            const int u = int(rng.bounded(12));
            const qint64 key = qint64(rng.bounded(quint32(topKey + 200))) - 200;
            bool locked = false;
            if (u == 0) {   // sorts first
                ASSERT_TRUE(other.run(QStringLiteral("insert into 罐明细 (明细号, 罐号) values ('A%1', 'W')").arg(i).toUtf8()));
            } else if (u == 1) {
                ASSERT_TRUE(other.run(QStringLiteral("insert into 罐明细 (明细号, 罐号) values ('K%1x', 'W')").arg(i % kRows, 5, 10, QLatin1Char('0')).toUtf8()));
            } else if (u == 2 || u == 3) {
                ASSERT_TRUE(other.run(QStringLiteral("delete from 罐明细 where rowid = %1").arg(key).toUtf8()));
            } else if (u == 4) {
                ASSERT_TRUE(other.run(QStringLiteral("update 罐明细 set 罐号 = 'U%1' where rowid = %2").arg(i).arg(key).toUtf8()));
            } else if (u == 7) {   // a row that fails to convert, or no longer does
                ASSERT_TRUE(other.run(QStringLiteral("update 罐明细 set 液位_m = '%1' where rowid = %2")
                                          .arg(i % 2 ? 40000 : i).arg(key).toUtf8()));
            }
            const QString beforeA = shown(a), beforeB = shown(b);
            if (u == 5 || u == 6)
                locked = other.run("BEGIN EXCLUSIVE");
            // The same step on both sets; under the lock no step that reads
            // rows for its result (the rows one set read ahead may spare it
            // the file, where the other must read it).
            Step s {int(rng.bounded(15)), int(rng.bounded(6000)), int(rng.bounded(6)), i};
            if (locked && (s.op == 6 || s.op == 7 || s.op >= 12))
                s.op = 11;
            const QString ra = step(a, d.conn, s);
            const QString rb = step(b, connB, s);
            if (locked) {
                ASSERT_TRUE(other.run("COMMIT"));
                // A step that failed on the lock left its set as it was (an
                // addition that could not be written leaves the row it
                // started from, as any move does).
                if (!ra.startsWith(u'0') && s.op != 9) {
                    EXPECT_EQ(shown(a).toStdString(), beforeA.toStdString()) << "step " << i << " op " << s.op;
                }
                if (!rb.startsWith(u'0') && s.op != 9) {
                    EXPECT_EQ(shown(b).toStdString(), beforeB.toStdString()) << "step " << i << " op " << s.op;
                }
            }
            EXPECT_EQ(ra.toStdString(), rb.toStdString()) << "step " << i << " op " << s.op << " locked " << locked;
            EXPECT_EQ(shown(a).toStdString(), shown(b).toStdString()) << "step " << i << " op " << s.op;
            // The current record reads as the file holds it.
            if (b.bookmark() > 0 && b.editMode() == db::EditMode::None && db::showRow(b, b.bookmark()).state == db::RowState::Present) {
                EXPECT_EQ(storedTank(connB, b.currentKey()).toStdString(), b.text(QStringLiteral("罐号")).toStdString()) << "step " << i;
            }
            if (i % 50 == 49 || HasFailure()) {
                EXPECT_EQ(fileRows(d.conn), fileRows(connB)) << "step " << i;
            }
            if (HasFailure())
                return;
        }
        EXPECT_EQ(fileRows(d.conn), fileRows(connB));
    }

    dbtest::RecordDb d;
    QString pathB;
    db::Connection connB;
};

TEST_F(OnDemandTest, AgreesWithAllKeysReadWhileASecondConnectionWritesAndLocks)
{
    SecondConnection other(d.path, pathB);
    for (quint32 seed : {1u, 2u, 3u, 4u})
        runSeed(seed, other, 700);
}

TEST_F(OnDemandTest, AgreesWithAllKeysReadWhileAnotherProcessWritesAndLocks)
{
    OtherProcess other(d.path, pathB);
    ASSERT_TRUE(other.started());
    for (quint32 seed : {11u, 12u})
        runSeed(seed, other, 500);
}

} // namespace

namespace {

// Another process holds the file locked: a requery, and an opening that
// reads the first keys, give the error and leave the set as it stood; once
// the lock ends the set reads every row again, none lost.
TEST_F(OnDemandTest, ALockOfAnotherProcessFailsARequeryAndLeavesTheSet)
{
    OtherProcess other(d.path, pathB);
    ASSERT_TRUE(other.started());
    db::Recordset rs(d.conn);
    rs.setKeysOnDemand(true);
    ASSERT_TRUE(rs.open(QStringLiteral("select * from 罐明细 order by 明细号")).ok());
    ASSERT_TRUE(rs.setBookmark(100).ok());
    const QString before = shown(rs);
    ASSERT_TRUE(other.run("BEGIN EXCLUSIVE"));
    const db::Status requery = rs.requery();
    EXPECT_FALSE(requery.ok());
    EXPECT_EQ(requery.error().description, QStringLiteral("无法更新；当前被锁定。"));
    db::Recordset opened(d.conn);
    opened.setKeysOnDemand(true);
    EXPECT_FALSE(opened.open(QStringLiteral("select * from 罐明细")).ok());
    EXPECT_FALSE(opened.isOpen());
    ASSERT_TRUE(other.run("COMMIT"));
    EXPECT_EQ(shown(rs).toStdString(), before.toStdString());
    EXPECT_EQ(rs.recordCount(), kRows);
    ASSERT_TRUE(rs.moveLast().ok());
    EXPECT_EQ(rs.text("明细号"), QStringLiteral("K04999"));
    ASSERT_TRUE(rs.requery().ok());
    EXPECT_EQ(rs.recordCount(), kRows);
}

} // namespace

namespace {

// Rows read ahead with the current one are checked against the file's change
// counter, read from its mapped head: what another process writes between
// two moves is seen at the next move, each time.
TEST_F(OnDemandTest, RowsReadAheadShowWhatAnotherProcessWroteSinceTheLastMove)
{
    OtherProcess other(d.path, pathB);
    ASSERT_TRUE(other.started());
    for (bool onDemand : {false, true}) {
        SCOPED_TRACE(onDemand);
        db::Recordset rs(d.conn);
        rs.setKeysOnDemand(onDemand);
        ASSERT_TRUE(rs.open(QStringLiteral("select * from 罐明细 order by 明细号")).ok());
        (void)rs.text(QStringLiteral("罐号"));   // the rows after it are read with it
        for (int i = 1; i <= 20; ++i) {
            const QString key = QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0'));
            const QString tank = QStringLiteral("P%1%2").arg(int(onDemand)).arg(i);
            ASSERT_TRUE(other.run(QStringLiteral("update 罐明细 set 罐号 = '%1' where 明细号 = '%2'").arg(tank, key).toUtf8()));
            ASSERT_TRUE(rs.moveNext().ok());
            ASSERT_EQ(rs.text(QStringLiteral("明细号")), key);
            EXPECT_EQ(rs.text(QStringLiteral("罐号")), tank) << "step " << i;
        }
        ASSERT_TRUE(other.run("delete from 罐明细 where 明细号 = 'K00021'"));
        ASSERT_TRUE(rs.moveNext().ok());
        EXPECT_TRUE(rs.value(QStringLiteral("罐号")).isNull());
        EXPECT_TRUE(rs.isGoneAt(rs.bookmark()).value());
        ASSERT_TRUE(other.run("insert into 罐明细 (明细号, 罐号) values ('K00021', 'T0')"));
    }
}

} // namespace

namespace {

// kMany rows whose view sorted by 罐号 (which no index holds) stands
// otherwise than the rows were added.
constexpr int kMany = 200000;
// How long the other process's writes wait for a lock: on a loaded machine the
// key read may hold the file past the usual five seconds.
constexpr int kPatientWriterMs = 120000;

const QString kSortedView = QStringLiteral("select 罐号, 明细号 from 罐明细 order by 罐号");

// The sorted view opened by two sets: one that reads every key at opening
// and one that reads them on demand (the rest still read when it returns).
void openSortedTwice(db::Recordset& all, db::Recordset& onDemand)
{
    ASSERT_TRUE(all.open(kSortedView).ok());
    onDemand.setKeysOnDemand(true);
    ASSERT_TRUE(onDemand.open(kSortedView).ok());
    ASSERT_FALSE(onDemand.allRowsKnown());
}

void fillSortedView(dbtest::RecordDb& d, int rows = kMany)
{
    db::Transaction tx(d.conn);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(d.conn.handle(), "insert into 罐明细 (明细号, 罐号) values (?, ?)", -1, &st, nullptr);
    for (int i = 0; i < rows; ++i) {
        const QByteArray key = QStringLiteral("K%1").arg(i, 7, 10, QLatin1Char('0')).toUtf8();
        const QByteArray tank = QStringLiteral("T%1").arg((qint64(i) * 7919) % rows, 7, 10, QLatin1Char('0')).toUtf8();
        sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, tank.constData(), int(tank.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ASSERT_TRUE(tx.commit().ok());
}

// Right after a keys-on-demand opening of a large sorted view, while the
// rest of its keys is read, with the connections' real busy timeout: the
// set's own edit of a row's sort key is written, and another process's
// insert lands; the set then holds the keys of its opening, the edited row
// where it stood, as a set that read every key at opening does, and the
// file holds both writes.
TEST(OnDemandOpening, AnOwnEditAndAnotherProcessInsertDuringTheKeyRead)
{
    dbtest::RecordDb d;
    ASSERT_EQ(d.conn.busyTimeout(), 5000);
    ASSERT_NO_FATAL_FAILURE(fillSortedView(d));
    // The other process waits for the key read to end as long as it takes
    // on a loaded machine: its own wait is no part of what is tested.
    DbWriterProcess other({d.path}, kPatientWriterMs);
    ASSERT_TRUE(other.started());
    for (bool insertFirst : {false, true}) {
        SCOPED_TRACE(insertFirst);
        db::Recordset all(d.conn), rs(d.conn);
        ASSERT_NO_FATAL_FAILURE(openSortedTwice(all, rs));
        const QString inserted = QStringLiteral("T000100%1x").arg(int(insertFirst));   // sorts among the first rows
        const QByteArray insert = QStringLiteral("insert into 罐明细 (明细号, 罐号) values ('W%1', '%2')")
                                      .arg(int(insertFirst)).arg(inserted).toUtf8();
        if (insertFirst)
            other.send(insert);
        ASSERT_TRUE(rs.setBookmark(10).ok());
        const QString moved = QStringLiteral("Z%1").arg(int(insertFirst));
        ASSERT_TRUE(rs.setValue(QStringLiteral("罐号"), moved).ok());
        ASSERT_TRUE(rs.update().ok());
        if (!insertFirst)
            other.send(insert);
        ASSERT_TRUE(other.answered());
        EXPECT_EQ(rs.recordCount(), all.recordCount());
        EXPECT_EQ(rs.recordCount(), kMany + int(insertFirst));
        EXPECT_EQ(rs.text(QStringLiteral("罐号")), moved);
        const auto mine = rs.columnValues(0);
        const auto theirs = all.columnValues(0);
        ASSERT_TRUE(mine.ok()) << mine.error();
        ASSERT_TRUE(theirs.ok());
        EXPECT_TRUE(mine.value() == theirs.value());
        EXPECT_EQ(mine->value(9).toString(), moved);
        EXPECT_FALSE(mine->contains(inserted));
        EXPECT_EQ(dbtest::storedValue(d.path, QStringLiteral("select count(*) from 罐明细 where 罐号 = '%1'").arg(moved)), "1");
        EXPECT_EQ(dbtest::storedValue(d.path, QStringLiteral("select count(*) from 罐明细 where 明细号 like 'W%'")),
                  QString::number(1 + int(insertFirst)));
    }
}

// Whether another connection has begun a write on the file at path (holds
// it reserved), waiting up to a minute for it (the other process may be
// slow to get to it on a loaded machine).
bool writeWaits(const QString& path)
{
    sqlite3* probe = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &probe, SQLITE_OPEN_READWRITE, nullptr);
    bool waits = false;
    for (QDeadlineTimer limit(60000); !waits && !limit.hasExpired();) {
        waits = sqlite3_exec(probe, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_BUSY;
        if (!waits) {
            sqlite3_exec(probe, "ROLLBACK", nullptr, nullptr, nullptr);
            QThread::msleep(1);
        }
    }
    sqlite3_close(probe);
    return waits;
}

// The set's own deletion and batch write right after a keys-on-demand
// opening of a large sorted view, with the real busy timeout, while another
// process inserts (a row sorting among the first ones and one among the
// rest) and deletes a row among the rest, before the set's writes (its write
// holds the file reserved and waits for the key read to end; the set's own
// writes wait behind it) or after them: neither write takes the rest of the
// keys, and afterwards the set holds the keys of its opening less the rows it
// deleted itself, as a set that read every key at opening shows them, the
// rows added since aside; the file holds every write.
TEST(OnDemandOpening, OwnDeletionsAndBatchWritesDuringTheKeyRead)
{
    dbtest::RecordDb d;
    ASSERT_EQ(d.conn.busyTimeout(), 5000);
    // Enough rows that the rest of the keys is still read when the writes come.
    ASSERT_NO_FATAL_FAILURE(fillSortedView(d, 1000000));
    DbWriterProcess other({d.path}, kPatientWriterMs);
    ASSERT_TRUE(other.started());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const bool theirsFirst = round == 1;
        db::Recordset all(d.conn), rs(d.conn);
        ASSERT_NO_FATAL_FAILURE(openSortedTwice(all, rs));
        const QByteArray theirs = QStringLiteral("begin; insert into 罐明细 (明细号, 罐号) values ('W%1a', 'T000000%1'), ('W%1b', 'T1%1');"
                                                 " delete from 罐明细 where 罐号 = 'T050000%1'; commit")
                                      .arg(round).toUtf8();
        if (theirsFirst) {
            other.send(theirs);
            ASSERT_TRUE(writeWaits(d.path)) << "the other process's write did not start";
        }
        // Optimistic: one row deleted at once. Batch: a row edited, one deleted, written together.
        ASSERT_TRUE(rs.setBookmark(10).ok());
        const QString deleted = rs.text(QStringLiteral("明细号"));
        ASSERT_TRUE(rs.deleteRecord().ok());
        ASSERT_TRUE(rs.moveNext().ok());
        ASSERT_TRUE(rs.setLockType(db::LockType::BatchOptimistic).ok());
        ASSERT_TRUE(rs.setBookmark(20).ok());
        const QString edited = QStringLiteral("Z%1").arg(round);
        ASSERT_TRUE(rs.setValue(QStringLiteral("罐号"), edited).ok());
        ASSERT_TRUE(rs.setBookmark(30).ok());
        const QString deletedInBatch = rs.text(QStringLiteral("明细号"));
        ASSERT_TRUE(rs.deleteRecord().ok());
        if (theirsFirst) {
            ASSERT_TRUE(rs.updateBatch().ok());
        } else {
            ASSERT_TRUE(rs.setLockType(db::LockType::Optimistic).ok());
        }
        EXPECT_FALSE(rs.allRowsKnown()) << "a write took the rest of the keys";
        if (!theirsFirst)
            other.send(theirs);
        ASSERT_TRUE(other.answered());
        EXPECT_EQ(rs.recordCount(), all.recordCount() - 2);
        ASSERT_TRUE(rs.moveFirst().ok());   // the row deleted last leaves the set
        // The set that read every key, less the two rows deleted through rs.
        const auto mine = rs.columnValues(1);
        const auto theirsRead = all.columnValues(1);
        ASSERT_TRUE(mine.ok()) << mine.error();
        ASSERT_TRUE(theirsRead.ok());
        QVariantList expected = theirsRead.value();
        ASSERT_TRUE(expected.value(9).isNull());   // gone from the file: Null in the other set
        expected.removeAt(30);
        expected.removeAt(9);
        // A row another process deleted among the rest is kept (read Null)
        // by the set that read every key, and by the on-demand set, whose
        // keys are those of its opening. Checked: the on-demand set holds
        // every row the other holds, at most that one row fewer when the
        // other process wrote first, and the same rows in the same order
        // once the Null ones are set aside.
        EXPECT_GE(mine->size(), expected.size() - (theirsFirst ? 1 : 0));
        EXPECT_LE(mine->size(), expected.size());
        QVariantList mineNoGone = mine.value(), expectedNoGone = expected;
        mineNoGone.removeAll(QVariant());
        expectedNoGone.removeAll(QVariant());
        EXPECT_TRUE(mineNoGone == expectedNoGone);
        EXPECT_FALSE(mine->contains(QStringLiteral("W%1a").arg(round)));
        EXPECT_FALSE(mine->contains(QStringLiteral("W%1b").arg(round)));
        EXPECT_FALSE(mine->contains(deleted));
        EXPECT_FALSE(mine->contains(deletedInBatch));
        EXPECT_EQ(dbtest::storedValue(d.path, QStringLiteral("select count(*) from 罐明细 where 明细号 in ('%1', '%2')")
                                                  .arg(deleted, deletedInBatch)),
                  "0");
        EXPECT_EQ(dbtest::storedValue(d.path, QStringLiteral("select count(*) from 罐明细 where 罐号 = '%1'").arg(edited)), "1");
        EXPECT_EQ(dbtest::storedValue(d.path, QStringLiteral("select count(*) from 罐明细 where 明细号 like 'W%1_'").arg(round)), "2");
    }
}

} // namespace

namespace {

std::vector<qint64> plainKeys(sqlite3* db, const char* sql)
{
    std::vector<qint64> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        out.push_back(sqlite3_column_int64(st, 0));
    EXPECT_EQ(sqlite3_finalize(st), SQLITE_OK) << sql;
    return out;
}

// The keys of a view of 1,000,000 rows read on demand against SQLite's own
// answer at the view's opening (a plain connection's query of its keys, in a
// read of the file that lasts until the set has opened): right after opening,
// while the rest of the keys is read, the set edits a row of its own (the
// column of the view's order or filter) and another process adds rows at
// keys below, among and above those of the file, deletes rows and moves rows
// into the filter and across the order, its first write waiting for the key
// read. For a walk of the table, of an index, a filter, a sort and a
// descending sort the set then holds every key of the opening once, in its
// order, and no other: the count, and each row by the key it names (品名),
// a row since deleted read as Null in its place.
TEST(OnDemandOpening, KeysAreThoseOfTheOpeningWhileTheSetAndAnotherProcessWrite)
{
    constexpr int kRowsAtOpening = 1000000;
    dbtest::RecordDb d;
    // Keys 2, 4, ... 2,000,000; the other process adds odd ones (named
    // "new"). 明细号 (indexed), 罐号 and 液位_m each stand in an order of
    // their own.
    ASSERT_EQ(sqlite3_exec(d.conn.handle(),
                           "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999) "
                           "INSERT INTO 罐明细 (rowid, 明细号, 罐号, 品名, 液位_m) SELECT 2 * i + 2, printf('K%07d', (i * 7919) % 1000000), "
                           "printf('T%07d', (i * 104729) % 1000000), 'p' || (2 * i + 2), printf('%d.%03d', (i * 31) % 10, i % 1000) FROM n",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    DbWriterProcess other({d.path}, kPatientWriterMs);
    ASSERT_TRUE(other.started());
    sqlite3* plain = nullptr;
    ASSERT_EQ(sqlite3_open_v2(d.path.toUtf8().constData(), &plain, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closePlain(plain, sqlite3_close);
    struct View {
        const char* query;
        const char* keys;   // the same keys as a plain query gives them
        const char* edit;   // the set's own value for its second field
    };
    const View views[] = {
        {"select 品名, 罐号 from 罐明细 where 罐号 <> 'T3'", "SELECT rowid FROM 罐明细 WHERE 罐号 <> 'T3'", "A0"},
        {"select 品名, 明细号 from 罐明细 where  1=1 ", "SELECT rowid FROM 罐明细 WHERE 1=1", "Z0"},
        {"select 品名, 液位_m from 罐明细 where 液位_m > '5'", "SELECT rowid FROM 罐明细 WHERE 液位_m > '5'", "0"},
        {"select 品名, 罐号 from 罐明细 order by 罐号", "SELECT rowid FROM 罐明细 ORDER BY 罐号, rowid", "A0"},
        {"select 品名, 明细号 from 罐明细 where 液位_m > '5' order by 明细号 desc",
         "SELECT rowid FROM 罐明细 WHERE 液位_m > '5' ORDER BY 明细号 DESC, rowid", "A0"},
    };
    QRandomGenerator rng(94);
    for (const View& v : views) {
        SCOPED_TRACE(v.query);
        // The plain read holds the file until the set has opened and the
        // other process's first write waits.
        ASSERT_EQ(sqlite3_exec(plain, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
        const std::vector<qint64> atOpening = plainKeys(plain, v.keys);
        db::Recordset rs(d.conn);
        rs.setKeysOnDemand(true);
        ASSERT_TRUE(rs.open(v.query).ok());
        ASSERT_FALSE(rs.allRowsKnown());
        ASSERT_GT(atOpening.size(), size_t(kRowsAtOpening / 3));
        ASSERT_TRUE(rs.setBookmark(10).ok());
        const qint64 own = rs.currentKey();
        // The other process's writes, the first of them a row keyed below
        // the file's highest key, in the filter and first in either order.
        QList<QByteArray> writes {"insert or replace into 罐明细 (rowid, 明细号, 罐号, 品名, 液位_m) values (1001, 'K', 'T', 'new', '9')"};
        auto evenKey = [&] {
            qint64 k;
            do
                k = 2 * (qint64(rng.bounded(kRowsAtOpening)) + 1);
            while (k == own);
            return k;
        };
        for (int i = 0; i < 150; ++i) {
            const qint64 odd = 2 * (qint64(rng.bounded(kRowsAtOpening + 2000)) - 1000) + 1;
            const QString value = QStringLiteral("%1").arg(rng.bounded(kRowsAtOpening), 7, 10, QLatin1Char('0'));
            switch (rng.bounded(3)) {
            case 0:
                writes << QStringLiteral("insert or replace into 罐明细 (rowid, 明细号, 罐号, 品名, 液位_m) values (%1, 'K%2', 'T%2', 'new', '%3')")
                              .arg(odd).arg(value).arg(rng.bounded(10))
                              .toUtf8();
                break;
            case 1: writes << QStringLiteral("delete from 罐明细 where rowid = %1").arg(evenKey()).toUtf8(); break;
            default:
                writes << QStringLiteral("update 罐明细 set 明细号 = 'K%1x', 罐号 = 'T%1x', 液位_m = '%2' where rowid = %3")
                              .arg(value).arg(rng.bounded(10)).arg(evenKey())
                              .toUtf8();
            }
        }
        other.send(writes.first());
        ASSERT_TRUE(writeWaits(d.path)) << "the other process's write did not start";
        ASSERT_EQ(sqlite3_exec(plain, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        for (qsizetype i = 1; i < writes.size(); ++i)
            other.send(writes[i]);
        ASSERT_TRUE(rs.setValue(1, QString::fromUtf8(v.edit)).ok());
        ASSERT_TRUE(rs.update().ok());
        const qint64 count = rs.recordCount();
        // The rest of the keys taken while the other process writes; the
        // rows read once it has ended.
        ASSERT_TRUE(rs.moveLast().ok());
        for (qsizetype i = 0; i < writes.size(); ++i)
            ASSERT_TRUE(other.answered()) << writes[i].toStdString();
        EXPECT_EQ(count, qint64(atOpening.size()));
        EXPECT_EQ(rs.recordCount(), qint64(atOpening.size()));
        const auto names = rs.columnValues(0);
        ASSERT_TRUE(names.ok()) << names.error();
        const std::vector<qint64> now = plainKeys(plain, "SELECT rowid FROM 罐明细");
        const QSet<qint64> present(now.begin(), now.end());
        const QVariantList& got = names.value();
        EXPECT_EQ(size_t(got.size()), atOpening.size());
        for (size_t i = 0; i < std::min(atOpening.size(), size_t(got.size())); ++i) {
            const qint64 k = atOpening[i];
            const QString expected = !present.contains(k) ? QString() : k % 2 ? QStringLiteral("new") : QStringLiteral("p%1").arg(k);
            ASSERT_EQ(got[qsizetype(i)].toString().toStdString(), expected.toStdString()) << "at " << i + 1;
        }
    }
}

} // namespace
