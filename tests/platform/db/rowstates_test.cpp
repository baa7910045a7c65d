// Rows as a record set tells them, in both key modes (every key read at
// opening, keys on demand): a row keyed zero or negative is a row like any
// other; a row whose values fail to convert fails alone; a painted row that
// another process changes, deletes or holds locked shows so.
#include "dbfixture.h"
#include "dbwriterprocess.h"

#include "platform/db/recordset.h"
#include "platform/db/rowstate.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using db::RowState;

constexpr int kRows = 3000;   // past the keys a set reads at once

class RowStatesTest : public ::testing::TestWithParam<bool> {
protected:
    db::Recordset openSet(const QString& sql)
    {
        db::Recordset rs(d.conn);
        rs.setKeysOnDemand(GetParam());
        const db::Status st = rs.open(sql);
        EXPECT_TRUE(st.ok()) << st;
        return rs;
    }

    // Runs raw SQL on the file, past the layer.
    void raw(const QString& sql)
    {
        char* message = nullptr;
        const int rc = sqlite3_exec(d.conn.handle(), sql.toUtf8().constData(), nullptr, nullptr, &message);
        EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
    }

    dbtest::RecordDb d;
};

// A table whose INTEGER PRIMARY KEY holds -3 to 2 (a random AutoNumber
// becomes such a key): each row reads its own values, and an edit of row -2
// or 0 writes that row, no other, and adds none.
TEST_P(RowStatesTest, ZeroAndNegativeKeysAreRowsLikeAnyOther)
{
    raw(QStringLiteral("create table 编号 (id integer primary key, 名称 text)"));
    for (int k : {-3, -2, -1, 0, 1, 2})
        raw(QStringLiteral("insert into 编号 values (%1, 'n%1')").arg(k));
    db::Recordset rs = openSet(QStringLiteral("select * from 编号 order by id"));
    for (int k : {-3, -2, -1, 0, 1, 2}) {
        ASSERT_FALSE(rs.eof());
        EXPECT_EQ(rs.text("id"), QString::number(k));
        EXPECT_EQ(rs.text("名称"), QStringLiteral("n%1").arg(k));
        EXPECT_EQ(db::showRow(rs, rs.bookmark()).state, RowState::Present);
        ASSERT_TRUE(rs.moveNext().ok());
    }
    for (int k : {-2, 0}) {
        ASSERT_TRUE(rs.moveFirst().ok());
        ASSERT_TRUE(rs.find(QStringLiteral("id = %1").arg(k)).ok());
        ASSERT_FALSE(rs.eof());
        ASSERT_TRUE(rs.setValue("名称", QStringLiteral("e%1").arg(k)).ok());
        ASSERT_TRUE(rs.update().ok());
        EXPECT_EQ(rs.currentKey(), k);
        EXPECT_EQ(dbtest::storedValue(d.path, QStringLiteral("select 名称 from 编号 where id = %1").arg(k)),
                  QStringLiteral("e%1").arg(k));
    }
    EXPECT_EQ(dbtest::storedValue(d.path, "select count(*) from 编号"), "6");
    EXPECT_EQ(dbtest::storedValue(d.path, "select max(id) from 编号"), "2");
    // A new row is marked apart from the keys: written, it takes the next
    // rowid, and the rows keyed below zero stay as they were.
    ASSERT_TRUE(rs.addNew().ok());
    EXPECT_EQ(db::showRow(rs, rs.bookmark()).state, RowState::New);
    EXPECT_EQ(rs.currentKey(), 0);
    ASSERT_TRUE(rs.setValue("名称", "new").ok());
    ASSERT_TRUE(rs.update().ok());
    EXPECT_EQ(rs.currentKey(), 3);
    EXPECT_EQ(dbtest::storedValue(d.path, "select group_concat(x, ',') from (select id || ':' || 名称 as x from 编号 order by id)"),
              "-3:n-3,-2:e-2,-1:n-1,0:e0,1:n1,2:n2,3:new");
    // Deleted by the set, row -1 goes from the file and from the set.
    ASSERT_TRUE(rs.find("id = -1", 0, db::SearchDirection::Backward).ok());
    ASSERT_TRUE(rs.deleteRecord().ok());
    ASSERT_TRUE(rs.moveFirst().ok());
    EXPECT_EQ(rs.recordCount(), 6);
    EXPECT_EQ(dbtest::storedValue(d.path, "select count(*) from 编号 where id = -1"), "0");
}

// A view of a conversion that overflows on one row (CInt of 40000): that
// row is unreadable with its error, every row around it reads right, by
// walking, by bookmark, for showing and in one pass.
TEST_P(RowStatesTest, ARowThatFailsToConvertFailsAlone)
{
    {
        db::Transaction tx(d.conn);
        for (int i = 1; i <= kRows; ++i)
            dbtest::addTankRow(d.conn, QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0')), QVariant(),
                               QStringLiteral("2024-3-1 8:00"), QStringLiteral("T%1").arg(i), "柴油",
                               QString::number(i == 150 || i == 2900 ? 40000 : i));
        ASSERT_TRUE(tx.commit().ok());
    }
    const auto bad = [](int i) { return i == 150 || i == 2900; };
    db::Recordset rs = openSet(QStringLiteral("select 明细号, cint(液位_m) as n from 罐明细 order by 明细号"));
    for (int i = 1; i <= kRows; ++i) {
        ASSERT_FALSE(rs.eof()) << i;
        auto v = rs.field(1).read();
        if (bad(i)) {
            EXPECT_FALSE(v.ok()) << i;
            EXPECT_TRUE(rs.field(0).read().ok() == false) << i;
        } else {
            ASSERT_TRUE(v.ok()) << i << " " << v.error();
            EXPECT_EQ(v->toLongLong(), i);
            EXPECT_EQ(rs.text(0), QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0')));
        }
        ASSERT_TRUE(rs.moveNext().ok());
    }
    // Read backwards for showing, from a fresh set.
    db::Recordset shown = openSet(QStringLiteral("select 明细号, cint(液位_m) as n from 罐明细 order by 明细号"));
    for (int i = kRows; i >= 1; --i) {
        const db::ShownRow row = db::showRow(shown, i);
        if (bad(i)) {
            EXPECT_EQ(row.state, RowState::Unreadable) << i;
            EXPECT_NE(row.error.number, 0);
            EXPECT_TRUE(row.values.isEmpty());
            EXPECT_FALSE(shown.shownAt(i, 0).ok());
        } else {
            ASSERT_EQ(row.state, RowState::Present) << i;
            EXPECT_EQ(row.values.value(1).toLongLong(), i);
            EXPECT_EQ(shown.valueAt(i, 1).value().toLongLong(), i);
        }
    }
    // In one pass: every other row visited with its value, the failure told.
    QList<qint64> visited;
    const db::Status st = shown.forEachRow({1}, [&](qint64 bookmark, const QVariantList& values) {
        EXPECT_EQ(values.value(0).toLongLong(), bookmark);
        visited << bookmark;
    });
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(visited.size(), kRows - 2);
    EXPECT_FALSE(visited.contains(150));
    // Mended by another writer, the row reads.
    raw(QStringLiteral("update 罐明细 set 液位_m = '150' where 明细号 = 'K00150'"));
    EXPECT_EQ(db::showRow(shown, 150).state, RowState::Present);
    EXPECT_EQ(shown.valueAt(150, 1).value().toLongLong(), 150);
}

// Rows painted, then another process changes one, deletes one and at last
// holds the file under BEGIN EXCLUSIVE: the version moves with each commit,
// the rows read again show the change and the deletion, and under the lock
// a row not read since reads Busy (the connection's own busy timeout is
// the real one), never empty values; after the lock every row reads right.
TEST_P(RowStatesTest, PaintedRowsShowWhatAnotherProcessDidAndALockAsBusy)
{
    {
        db::Transaction tx(d.conn);
        for (int i = 1; i <= kRows; ++i)
            dbtest::addTankRow(d.conn, QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0')), QVariant(),
                               QStringLiteral("2024-3-1 8:00"), QStringLiteral("T%1").arg(i), "柴油", QString::number(i));
        ASSERT_TRUE(tx.commit().ok());
    }
    ASSERT_EQ(d.conn.busyTimeout(), 5000);
    DbWriterProcess other({d.path});
    ASSERT_TRUE(other.started());
    db::Recordset rs = openSet(QStringLiteral("select 明细号, 罐号 from 罐明细 order by 明细号 desc"));
    for (int b = 1; b <= 40; ++b)
        ASSERT_EQ(db::showRow(rs, b).state, RowState::Present);
    const auto painted = db::dataVersion(rs);
    ASSERT_TRUE(painted.has_value());
    EXPECT_EQ(db::dataVersion(rs), painted);
    // Bookmark b shows K(kRows + 1 - b).
    ASSERT_TRUE(other.run("update 罐明细 set 罐号 = 'changed' where 明细号 = 'K02995'"));
    ASSERT_TRUE(other.run("delete from 罐明细 where 明细号 = 'K02990'"));
    EXPECT_NE(db::dataVersion(rs), painted);
    EXPECT_EQ(db::showRow(rs, 6).values.value(1).toString(), "changed");
    EXPECT_EQ(db::showRow(rs, 11).state, RowState::Gone);
    EXPECT_TRUE(db::showRow(rs, 11).values.isEmpty());
    EXPECT_EQ(db::showRow(rs, 12).values.value(0).toString(), "K02989");
    EXPECT_TRUE(rs.isGoneAt(11).value());

    ASSERT_TRUE(other.run("BEGIN EXCLUSIVE"));
    const auto locked = db::dataVersion(rs);
    EXPECT_TRUE(locked.has_value());
    // Rows read under the version that still holds need no read of the file.
    EXPECT_EQ(db::showRow(rs, 7).state, RowState::Present);
    const db::ShownRow far = db::showRow(rs, 1500);
    EXPECT_EQ(far.state, RowState::Busy);
    EXPECT_TRUE(far.values.isEmpty());
    EXPECT_TRUE(db::isBusy(far.error));
    EXPECT_EQ(d.conn.busyTimeout(), 5000);
    ASSERT_TRUE(other.run("update 罐明细 set 罐号 = 'locked' where 明细号 = 'K01501'"));
    ASSERT_TRUE(other.run("COMMIT"));
    const db::ShownRow after = db::showRow(rs, 1500);
    ASSERT_EQ(after.state, RowState::Present);
    EXPECT_EQ(after.values.value(0).toString(), "K01501");
    EXPECT_EQ(after.values.value(1).toString(), "locked");
    for (int b = 1; b <= kRows; b += 7) {
        const db::ShownRow row = db::showRow(rs, b);
        if (b == 11)
            continue;
        ASSERT_EQ(row.state, RowState::Present) << b;
        EXPECT_EQ(row.values.value(0).toString(), QStringLiteral("K%1").arg(kRows + 1 - b, 5, 10, QLatin1Char('0')));
    }
}

INSTANTIATE_TEST_SUITE_P(KeyModes, RowStatesTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("KeysOnDemand") : std::string("AllKeysAtOpening");
                         });

} // namespace
