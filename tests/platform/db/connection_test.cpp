// Opening a database that a killed writer left with its journal.
#include "platform/db/connection.h"
#include "platform/db/connectionimpl.h"
#include "platform/db/recordset.h"
#include "platform/db/rowstate.h"
#include "tests/common/midtransaction.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace {

// A file system on which a deleted journal stays: each rollback leaves the
// journal hot again.
sqlite3_vfs* realVfs = nullptr;
int keepJournals(sqlite3_vfs*, const char* name, int syncDir)
{
    if (QByteArray(name).endsWith("-journal"))
        return SQLITE_OK;
    return realVfs->xDelete(realVfs, name, syncDir);
}

} // namespace

TEST(Connection, AKilledWritersJournalIsRolledBackOnceAtAReadOnlyOpening)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.db"));
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(source).constData(), &h), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(h,
                               "CREATE TABLE t (v TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < 2000) INSERT INTO t SELECT printf('%0100d', i) FROM n;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(h);
    }
    const QByteArray change = "UPDATE t SET v = v || 'changed'; INSERT INTO t SELECT v FROM t;";
    const QString crashed = dir.filePath(QStringLiteral("crashed.db"));

    // Rolled back, and read as the last commit left it.
    testsupport::copyMidTransaction(source, crashed, change);
    ASSERT_GT(QFile(crashed + QStringLiteral("-journal")).size(), 0);
    {
        db::Connection c;
        ASSERT_TRUE(c.open(crashed, db::Connection::Mode::ReadOnly));
        EXPECT_FALSE(QFile::exists(crashed + QStringLiteral("-journal")));
    }

    // A journal that is hot again after its rollback: the opening fails
    // once, with the journal's error, instead of trying on.
    testsupport::copyMidTransaction(source, crashed, change);
    realVfs = sqlite3_vfs_find(nullptr);
    sqlite3_vfs keeping = *realVfs;
    keeping.zName = "keepjournals";
    keeping.xDelete = keepJournals;
    ASSERT_EQ(sqlite3_vfs_register(&keeping, 1), SQLITE_OK);
    db::Connection c;
    const db::Status st = c.open(crashed, db::Connection::Mode::ReadOnly);
    sqlite3_vfs_unregister(&keeping);
    sqlite3_vfs_register(realVfs, 1);
    EXPECT_FALSE(st);
    EXPECT_EQ(st.number(), db::err::HotJournal);
    EXPECT_FALSE(c.isOpen());
}

// A connection that writes and reads its file mapped reads what a plain one
// reads while another connection shrinks the file (deletions and a VACUUM),
// grows it with long texts, and a killed writer's journal is rolled back
// under it; what it writes the others read.
TEST(Connection, AMappedWriterReadsWhatAPlainReaderReadsAsTheFileShrinksAndGrows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mapped.db"));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    auto otherRuns = [&](const char* sql) { ASSERT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; };
    otherRuns("CREATE TABLE t (v TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
              "INSERT INTO t SELECT printf('%0200d', i) FROM n;");
    db::Connection mapped, plain;
    ASSERT_TRUE(mapped.open(path));
    mapped.mapForScanning();
    ASSERT_TRUE(plain.open(path, db::Connection::Mode::ReadOnly));
    auto sameRead = [&](const char* what) {
        const QString sql = QStringLiteral("select count(*) & ':' & sum(len(v)) & ':' & max(right(v, 12)) from t");
        const auto m = mapped.scalar(sql);
        const auto p = plain.scalar(sql);
        ASSERT_TRUE(m.ok() && p.ok()) << what;
        EXPECT_EQ(m->toString(), p->toString()) << what;
    };
    sameRead("at first");
    otherRuns("DELETE FROM t WHERE rowid > 100; VACUUM;");
    sameRead("after the file shrank");
    otherRuns("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
              "INSERT INTO t SELECT printf('%0100000d', i) FROM n;");
    sameRead("after long texts");
    ASSERT_TRUE(mapped.execute(QStringLiteral("insert into t (v) values ('from the mapped one')")).ok());
    sameRead("after its own insert");
    const QString copy = dir.filePath(QStringLiteral("before.db"));
    ASSERT_TRUE(QFile::copy(path, copy));
    sqlite3_close(other);
    // A writer killed while it grew the file: its journal takes the file
    // back to the last commit under the mapped connection.
    testsupport::copyMidTransaction(copy, path, "INSERT INTO t SELECT v || v FROM t;");
    ASSERT_GT(QFile(path + QStringLiteral("-journal")).size(), 0);
    sameRead("after a killed writer");
    EXPECT_EQ(mapped.scalar(QStringLiteral("select count(*) from t where v = 'from the mapped one'"))->toInt(), 1);
}

// A wait of the owner's own in place of the busy timeout: asked each time a
// statement finds the file locked, it decides how often the statement tries
// again; it stays through a new opening, and an empty one gives the timeout back.
TEST(Connection, AnOwnersBusyWaitDecidesHowLongALockedFileIsWaitedFor)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w.db"));
    db::Connection conn;
    ASSERT_TRUE(conn.open(path, db::Connection::Mode::Create));
    ASSERT_TRUE(conn.execute(QStringLiteral("create table t (a integer)")));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    int asked = 0;
    conn.impl()->setBusyWait([&asked](int tries) {
        EXPECT_EQ(tries, asked);
        return ++asked < 3;
    });
    EXPECT_FALSE(conn.scalar(QStringLiteral("select count(*) from t")));
    EXPECT_EQ(asked, 3);
    // Kept across a new opening.
    conn.close();
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    ASSERT_TRUE(conn.open(path));
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    asked = 0;
    EXPECT_FALSE(conn.execute(QStringLiteral("insert into t values (1)")));
    EXPECT_EQ(asked, 3);
    // The lock let go while the wait goes on: the statement runs.
    conn.impl()->setBusyWait([&](int tries) {
        if (tries == 1)
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        return tries < 5;
    });
    EXPECT_TRUE(conn.execute(QStringLiteral("insert into t values (2)")));
    // Without it, the connection's own busy timeout again: a lock let go
    // a little later than the first try is waited out, not failed at once.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    conn.impl()->setBusyWait({});
    std::thread letGo([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    EXPECT_EQ(conn.scalar(QStringLiteral("select count(*) from t"))->toInt(), 1);
    letGo.join();
    sqlite3_close_v2(other);
}

// Another program changes the schema and takes the file while this
// connection reads the schema anew, between two statements of the reading
// (its version, then the list of tables): the statement being translated
// fails for the lock, and once the file is free the tables are read whole,
// the new one too, where the schema read in part was kept as the schema of
// its version (no table at all) until the next change of the schema.
TEST(Connection, ASchemaReadInPartIsNeverKept)
{
    {
        const char* step = "FROM sqlite_master";
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.db"));
        db::Connection conn;
        ASSERT_TRUE(conn.open(path, db::Connection::Mode::Create));
        ASSERT_TRUE(conn.execute(QStringLiteral("create table t (a text)")));
        ASSERT_TRUE(conn.execute(QStringLiteral("insert into t values ('x')")));
        ASSERT_EQ(conn.scalar(QStringLiteral("select a from t"))->toString(), QStringLiteral("x"));

        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "create table 新表 (b text)", nullptr, nullptr, nullptr), SQLITE_OK);
        struct Trigger {
            const char* step;
            sqlite3* other;
            int locked = -1;
        } trigger {step, other};
        sqlite3_trace_v2(
            conn.impl()->db(), SQLITE_TRACE_STMT,
            [](unsigned, void* ctx, void*, void* x) {
                auto* t = static_cast<Trigger*>(ctx);
                if (t->locked < 0 && QByteArray(static_cast<const char*>(x)).contains(t->step))
                    t->locked = sqlite3_exec(t->other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
                return 0;
            },
            &trigger);
        conn.impl()->setBusyWait([](int) { return false; });
        const auto during = conn.scalar(QStringLiteral("select count(*) from t"));
        EXPECT_EQ(trigger.locked, SQLITE_OK);
        if (trigger.locked == SQLITE_OK) {
            ASSERT_FALSE(during);
            EXPECT_TRUE(db::isBusy(during.error())) << during.error();
            ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3_trace_v2(conn.impl()->db(), 0, nullptr, nullptr);
        sqlite3_close_v2(other);

        db::Recordset rs;
        ASSERT_TRUE(rs.open(conn, QStringLiteral("select * from t"))) << step;
        ASSERT_EQ(rs.fieldCount(), 1);
        EXPECT_EQ(rs.text(QStringLiteral("a")), QStringLiteral("x"));
        EXPECT_TRUE(conn.tableNames().contains(QStringLiteral("新表"))) << conn.tableNames().join(u',').toStdString();
        EXPECT_TRUE(conn.execute(QStringLiteral("insert into 新表 (b) values ('y')")));
    }
}
