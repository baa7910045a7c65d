// Record sets as the programs use them: position, fields, Find, changes,
// lock types, and other connections writing meanwhile.
#include "dbfixture.h"

#include "platform/db/container.h"
#include "platform/db/schema.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

using db::CursorType;
using db::LockType;
using dbtest::rows;

namespace {

class RecordsetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 1; i <= 4; ++i)
            dbtest::addTankRow(d.conn, QStringLiteral("B1-000%1").arg(i), i == 2 ? QVariant("作废") : QVariant(),
                               QStringLiteral("2007-1-%1 8:00").arg(i), QStringLiteral("T%1").arg(i % 2),
                               i % 2 ? "柴油" : "汽油", QString::number(i * 1.5));
        ASSERT_TRUE(other.open(d.path).ok());
        other.setBusyTimeout(0);
    }

    // Rows C1-0010 onward, n of them, each with its number as tank suffix
    // and level, in one transaction.
    void addNumberedRows(int n)
    {
        db::Transaction tx(d.conn);
        for (int i = 10; i < 10 + n; ++i)
            dbtest::addTankRow(d.conn, QStringLiteral("C1-%1").arg(i, 4, 10, QChar(u'0')), QVariant(),
                               QStringLiteral("2007-2-1 8:00"), QStringLiteral("T%1").arg(i), "柴油", QString::number(i));
        ASSERT_TRUE(tx.commit().ok());
    }

    QString keysOf(db::Recordset& rs)
    {
        QStringList out;
        for (auto st = rs.moveFirst(); !rs.eof(); st = rs.moveNext())
            out << rs.text("明细号");
        return out.join(u',');
    }

    dbtest::RecordDb d;
    db::Connection other;   // a second user of the same file
};

TEST_F(RecordsetTest, PositionBookmarksAndErrors)
{
    db::Recordset rs(d.conn);
    EXPECT_EQ(rs.moveNext().number(), db::err::ObjectClosed);
    EXPECT_EQ(rs.field("明细号").read().number(), db::err::ObjectClosed);
    ASSERT_TRUE(rs.open("select * from 罐明细 order by 明细号 desc").ok());
    EXPECT_EQ(rs.recordCount(), 4);
    EXPECT_FALSE(rs.bof());
    EXPECT_EQ(rs.bookmark(), 1);
    EXPECT_EQ(rs.text("明细号"), "B1-0004");
    ASSERT_TRUE(rs.move(2).ok());
    EXPECT_EQ(rs.text("明细号"), "B1-0002");
    const double mark = rs.bookmark();
    ASSERT_TRUE(rs.moveLast().ok());
    ASSERT_TRUE(rs.moveNext().ok());
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(rs.moveNext().number(), db::err::NoCurrentRecord);
    EXPECT_EQ(rs.field("明细号").read().number(), db::err::NoCurrentRecord);
    EXPECT_EQ(rs.field("没有").read().number(), db::err::ItemNotFound);
    EXPECT_FALSE(rs.field("没有").isValid());
    ASSERT_TRUE(rs.movePrevious().ok());
    EXPECT_EQ(rs.text(0), "B1-0001");
    ASSERT_TRUE(rs.move(-10).ok());
    EXPECT_TRUE(rs.bof());
    EXPECT_EQ(rs.movePrevious().number(), db::err::NoCurrentRecord);

    // A bookmark is the position; it still names the row after a requery of the same rows.
    ASSERT_TRUE(rs.requery().ok());
    EXPECT_EQ(rs.bookmark(), 1);
    ASSERT_TRUE(rs.setBookmark(mark).ok());
    EXPECT_EQ(rs.text("明细号"), "B1-0002");
    EXPECT_EQ(rs.setBookmark(9).number(), db::err::ArgumentWrongType);

    db::Recordset empty(d.conn);
    ASSERT_TRUE(empty.open("select * from 罐明细 where 明细号 = 'x'").ok());
    EXPECT_TRUE(empty.bof());
    EXPECT_TRUE(empty.eof());
    EXPECT_EQ(empty.recordCount(), 0);
    EXPECT_TRUE(empty.moveFirst().ok());
    rs.close();
    EXPECT_EQ(rs.state(), 0);
    EXPECT_EQ(rs.recordCount(), -1);
}

TEST_F(RecordsetTest, FieldsValuesAndSizes)
{
    ASSERT_TRUE(d.conn.execute("create table 历史 (文件全名 text, 文件打开时间 datetime, 缓存字节 double)").ok());
    ASSERT_TRUE(d.conn.execute("insert into 历史 values ('a', #2008-1-2 3:04:05#, 5)").ok());
    ASSERT_TRUE(d.conn.execute("create table tk (tkname text(50), Vb1 memo, enable yesno, id counter)").ok());
    const QString packed = QString::fromUtf16(u"\u0000\u0001ab\u0000\u007f", 6);
    ASSERT_TRUE(d.conn.execute("insert into tk (tkname, Vb1, enable) values (?, ?, ?)", {"T1", packed, true}).ok());

    db::Recordset rs(d.conn);
    ASSERT_TRUE(rs.open("select * from 罐明细 where 明细号 = 'B1-0001'").ok());
    EXPECT_EQ(rs.fieldCount(), 37);
    EXPECT_EQ(rs.field(30).name(), "f值");
    EXPECT_EQ(rs.field(29).name(), "F值");
    EXPECT_EQ(rs.field("明细号").definedSize(), 20);
    EXPECT_EQ(rs.field("备注").definedSize(), db::kLongTextSize);
    EXPECT_EQ(rs.field("备注").type(), db::adtype::LongVarWChar);
    EXPECT_GT(rs.field("时间").definedSize(), 0);
    EXPECT_TRUE(rs.value("★").isNull());          // Null, not ""
    EXPECT_EQ(rs.text("★"), "");
    EXPECT_EQ(rs.value("时间"), QVariant("2007-1-1 8:0:0"));
    EXPECT_EQ(rs.value("液位_m"), QVariant("1.5"));
    EXPECT_EQ(rs.field("液位_m").value(), rs.value(5));

    db::Recordset list(d.conn);
    ASSERT_TRUE(list.open("select 缓存字节, 文件打开时间, 缓存字节 / 2 from 历史").ok());
    EXPECT_EQ(list.text(0), "5");                   // a REAL reads as VB text
    EXPECT_EQ(list.value(1), QVariant(QDateTime(QDate(2008, 1, 2), QTime(3, 4, 5))));
    EXPECT_EQ(list.field(1).type(), db::adtype::Date);
    EXPECT_EQ(list.text(2), "2.5");
    EXPECT_EQ(list.field(2).name(), "Expr1002");

    db::Recordset tank(d.conn);
    ASSERT_TRUE(tank.open("tk").ok());
    EXPECT_EQ(tank.value("Vb1").toString(), packed);   // text holding NUL round-trips
    EXPECT_EQ(tank.value("enable"), QVariant(true));
}

TEST_F(RecordsetTest, FindForwardFromTheCurrentRow)
{
    for (const char* sql : {"select * from 罐明细 order by 明细号", "select distinct 明细号, 罐号, 时间, 液位_m from 罐明细 order by 明细号"}) {
        SCOPED_TRACE(sql);
        db::Recordset rs(d.conn);
        ASSERT_TRUE(rs.open(sql).ok());
        ASSERT_TRUE(rs.find("明细号 ='B1-0001'").ok());     // the current row counts
        EXPECT_EQ(rs.bookmark(), 1);
        ASSERT_TRUE(rs.find("罐号 = 't0'").ok());            // without regard to case
        EXPECT_EQ(rs.text("明细号"), "B1-0002");
        ASSERT_TRUE(rs.find("罐号 = 'T1'").ok());            // forward only
        EXPECT_EQ(rs.text("明细号"), "B1-0003");
        ASSERT_TRUE(rs.find("明细号 = 'B1-0001'").ok());
        EXPECT_TRUE(rs.eof());
        ASSERT_TRUE(rs.moveFirst().ok());
        ASSERT_TRUE(rs.find("明细号 like 'B1-000%'", 1).ok());
        EXPECT_EQ(rs.bookmark(), 2);
        ASSERT_TRUE(rs.find("液位_m like '4%'").ok());
        EXPECT_EQ(rs.bookmark(), 3);
        // Jet's wildcards * and ? work on the keyed and on the whole-read set alike
        ASSERT_TRUE(rs.moveFirst().ok());
        ASSERT_TRUE(rs.find("明细号 like 'B1-000*'", 1).ok());
        EXPECT_EQ(rs.bookmark(), 2);
        ASSERT_TRUE(rs.find("明细号 like 'B?-0004'").ok());
        EXPECT_EQ(rs.bookmark(), 4);
        ASSERT_TRUE(rs.moveFirst().ok());
        ASSERT_TRUE(rs.find("时间 >= #2007-1-3#").ok());
        EXPECT_EQ(rs.text("明细号"), "B1-0003");
        ASSERT_TRUE(rs.find("明细号 = 'B1-0001'", 0, db::SearchDirection::Backward).ok());
        EXPECT_EQ(rs.bookmark(), 1);
        EXPECT_EQ(rs.find("明细号 === 1").number(), db::err::ArgumentWrongType);
    }
}

// Find through the column's index (a set with nothing pending) gives the
// rows of the row-by-row look at each row (a set in batch mode with a change
// pending on another row finds so), for = and like, in both directions, in a
// column that orders its texts as written (BINARY) and one that reads A-Z as
// a-z (NOCASE). The keys are a caseless start and then every ASCII sign or a
// letter of either case (A-Z, those folding to them: the long s and the
// Kelvin sign, full-width, accented, Greek, the Ohm sign, Cyrillic, beyond
// the 16 bits), then nothing or one of the characters next to a raised end.
TEST_F(RecordsetTest, EveryFindGivesTheRowsOfTheRowByRowFind)
{
    QStringList tails;
    for (char ch = 0x20; ch < 0x7f; ++ch)
        if (!QChar(ch).isLetterOrNumber())
            tails << QString(QChar(ch));
    for (const char* t : {"0", "9", "a", "A", "k", "K", "s", "S", "z", "Z", "ſ", "\u212A", "ａ", "Ａ", "é", "É", "ß", "ẞ",
                          "ω", "Ω", "\u2126", "д", "Д", "ё", "Ё", "中", "\U00010400", "\U00010428"})
        tails << QString::fromUtf8(t);
    const QStringList after = {QString(), QStringLiteral("["), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("é")};
    sqlite3* h = d.conn.handle();
    ASSERT_EQ(sqlite3_exec(h, "CREATE TABLE 按字节 (明细号 TEXT(20), 罐号 TEXT(20))", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, "CREATE INDEX 按字节_明细号 ON 按字节 (明细号)", nullptr, nullptr, nullptr), SQLITE_OK);
    int n = 0;
    for (const QString& t : tails)
        for (const QString& a : after)
            for (const char* table : {"罐明细", "按字节"})
                ASSERT_TRUE(d.conn.execute(QStringLiteral("insert into %1 (明细号, 罐号) values (?, ?)").arg(QString::fromUtf8(table)),
                                           {u'1' + t + a, QStringLiteral("T%1").arg(++n / 2, 4, 10, QChar(u'0'))}));
    QStringList criteria;
    for (const QString& t : tails) {
        const QString quotedTail = t == QStringLiteral("'") ? QStringLiteral("''") : t;
        criteria << QStringLiteral("明细号 like '1%1*'").arg(quotedTail) << QStringLiteral("明细号 like '*%1'").arg(quotedTail)
                 << QStringLiteral("明细号 = '1%1'").arg(quotedTail) << QStringLiteral("明细号 like '1?%1*'").arg(quotedTail);
    }
    for (const char* table : {"罐明细", "按字节"}) {
        const QString view = QStringLiteral("select 明细号, 罐号 from %1 order by 明细号, 罐号").arg(QString::fromUtf8(table));
        db::Recordset fast(d.conn), plain(d.conn);
        ASSERT_TRUE(fast.open(view).ok());
        ASSERT_TRUE(plain.open(view, CursorType::Keyset, LockType::BatchOptimistic).ok());
        ASSERT_TRUE(plain.moveLast().ok());
        ASSERT_TRUE(plain.setValue(QStringLiteral("罐号"), QStringLiteral("改")).ok());
        for (const QString& criterion : criteria) {
            for (auto dir : {db::SearchDirection::Forward, db::SearchDirection::Backward}) {
                SCOPED_TRACE(QStringLiteral("%1: %2 %3").arg(QString::fromUtf8(table), criterion,
                                                               dir == db::SearchDirection::Forward ? "forward" : "backward")
                                 .toStdString());
                QStringList found[2];
                int i = 0;
                for (db::Recordset* rs : {&fast, &plain}) {
                    ASSERT_TRUE((dir == db::SearchDirection::Forward ? rs->moveFirst() : rs->moveLast()).ok());
                    for (int skip = 0; !rs->eof() && !rs->bof(); skip = 1) {
                        ASSERT_TRUE(rs->find(criterion, skip, dir).ok());
                        if (!rs->eof() && !rs->bof())
                            found[i] << rs->text(0);
                    }
                    ++i;
                }
                EXPECT_EQ(found[0].join(u'|').toStdString(), found[1].join(u'|').toStdString());
                // The row-by-row find ignores the case of every letter, the
                // Ohm sign's ω included, and reads @ as itself.
                if (criterion == QStringLiteral("明细号 like '1ω*'")) {
                    EXPECT_EQ(found[1].size(), 15);
                }
                if (criterion == QStringLiteral("明细号 like '1@*'")) {
                    EXPECT_EQ(found[1].size(), 5);
                }
            }
        }
    }
}

// A text SQLite would keep as other characters (U+FFFE, U+FFFF, a lone
// surrogate) is refused whole, bound or written in the statement, and
// through a record set; every other text, the neighbours of those included,
// is stored as written and found again by its own key.
TEST_F(RecordsetTest, TextTheFileCannotHoldAsWrittenIsRefusedNeverChanged)
{
    const QString before = rows(d.conn, "select 明细号, 罐号 from 罐明细 order by 明细号");
    for (const char16_t* bad : {u"B9-\uffff", u"B9-\ufffe1", u"B9-\xd83d", u"B9-\xde00x", u"B9-\xde00\xd83d"}) {
        const QString key = QString::fromUtf16(bad);
        SCOPED_TRACE(key.toUtf8().toHex().toStdString());
        const auto bound = d.conn.execute("insert into 罐明细 (明细号) values (?)", {key});
        ASSERT_FALSE(bound.ok());
        EXPECT_TRUE(bound.error().description.contains("不能照原样保存")) << bound.error();
        EXPECT_FALSE(d.conn.execute("insert into 罐明细 (明细号) values ('" + key + "')").ok());
        EXPECT_FALSE(d.conn.execute("update 罐明细 set 罐号 = ? where 明细号 = 'B1-0001'", {key}).ok());
        db::Recordset rs(d.conn);
        ASSERT_TRUE(rs.open("select 明细号, 罐号 from 罐明细 order by 明细号").ok());
        EXPECT_FALSE(rs.setValue("罐号", key).ok());
    }
    EXPECT_EQ(rows(d.conn, "select 明细号, 罐号 from 罐明细 order by 明细号"), before);

    for (const char16_t* good : {u"B8-\ufffd", u"B8-\ufdd0", u"B8-\U0001F600", u"B8-\U0010FFFF"}) {
        const QString key = QString::fromUtf16(good);
        SCOPED_TRACE(key.toUtf8().toHex().toStdString());
        ASSERT_TRUE(d.conn.execute("insert into 罐明细 (明细号, 罐号) values (?, 'T8')", {key}).ok());
        EXPECT_EQ(d.conn.scalar("select 明细号 from 罐明细 where 明细号 = ?", {key}).value().toString(), key);
        db::Recordset rs(d.conn);
        ASSERT_TRUE(rs.open("select 明细号 from 罐明细 where 罐号 = 'T8' order by 明细号").ok());
        ASSERT_TRUE(rs.find("明细号 = '" + key + "'").ok());
        EXPECT_FALSE(rs.eof());
        ASSERT_TRUE(d.conn.execute("delete from 罐明细 where 明细号 = ?", {key}).ok());
    }
}

TEST_F(RecordsetTest, DetailKeySearchFindsTheFirstFreeCandidate)
{
    db::Recordset rs(d.conn);
    ASSERT_TRUE(rs.open("select * from 罐明细 where 明细号 like ?", {"B1%"}).ok());
    QString free;
    for (int i = 0; i < 100 && free.isEmpty(); ++i) {
        const QString candidate = QStringLiteral("B1-%1").arg(i, 4, 10, QChar(u'0'));
        ASSERT_TRUE(rs.moveFirst().ok());
        ASSERT_TRUE(rs.find("明细号 ='" + candidate + "'").ok());
        if (rs.eof())
            free = candidate;
    }
    EXPECT_EQ(free, "B1-0000");
    ASSERT_TRUE(d.conn.execute("insert into 罐明细 (明细号) values ('B1-0000')").ok());
    ASSERT_TRUE(rs.requery().ok());
    ASSERT_TRUE(rs.find("明细号 ='B1-0005'").ok());
    EXPECT_TRUE(rs.eof());
}

TEST_F(RecordsetTest, AddNewUpdateCancelAndDelete)
{
    ASSERT_TRUE(d.conn.execute("create table tk (tkname text(50), dateA datetime, enable yesno, id counter)").ok());
    db::Recordset tk(d.conn);
    ASSERT_TRUE(tk.open("select * from tk where enable=true").ok());
    ASSERT_TRUE(tk.addNew().ok());
    EXPECT_EQ(tk.editMode(), db::EditMode::Add);
    ASSERT_TRUE(tk.setValue("tkname", "T9").ok());
    ASSERT_TRUE(tk.setValue("dateA", "2008-1-2").ok());
    ASSERT_TRUE(tk.setValue("enable", 1).ok());
    ASSERT_TRUE(tk.update().ok());
    EXPECT_EQ(tk.value("id"), QVariant(qint64(1)));   // the key of the new row
    EXPECT_EQ(tk.currentKey(), 1);
    EXPECT_EQ(rows(other, "select tkname, dateA from tk where enable = true").toStdString(), "T9|2008-1-2");
    EXPECT_EQ(tk.setValue("id", 5).number(), db::err::NotSupported);

    db::Recordset rs(d.conn);
    ASSERT_TRUE(rs.open("select * from 罐明细 order by 明细号").ok());
    ASSERT_TRUE(rs.addNew().ok());
    ASSERT_TRUE(rs.setValue("明细号", "B1-0009").ok());
    ASSERT_TRUE(rs.cancelUpdate().ok());
    EXPECT_EQ(rs.recordCount(), 4);
    EXPECT_EQ(rs.text("明细号"), "B1-0001");

    // A date-time field takes a recognised date or "", nothing else.
    EXPECT_EQ(rs.setValue("时间", "下午").number(), db::err::TypeMismatch);
    ASSERT_TRUE(rs.setValue("时间", "").ok());
    ASSERT_TRUE(rs.update().ok());
    EXPECT_EQ(rows(other, "select 时间 from 罐明细 where 明细号 = 'B1-0001'").toStdString(), "~");

    // Delete: the row stays current until the set moves on; MoveNext reaches the next row.
    ASSERT_TRUE(rs.moveNext().ok());
    ASSERT_TRUE(rs.deleteRecord().ok());
    EXPECT_EQ(rs.recordCount(), 3);
    EXPECT_EQ(rs.field("明细号").read().number(), db::err::NoCurrentRecord);
    ASSERT_TRUE(rs.moveNext().ok());
    EXPECT_EQ(rs.text("明细号"), "B1-0003");
    EXPECT_EQ(keysOf(rs), "B1-0001,B1-0003,B1-0004");
    EXPECT_EQ(rows(other, "select count(*) from 罐明细").toStdString(), "3");

    db::Recordset ro(d.conn);
    ASSERT_TRUE(ro.open("select * from 罐明细", CursorType::Static, LockType::ReadOnly).ok());
    EXPECT_EQ(ro.setValue("品名", "x").number(), db::err::NotSupported);
    db::Recordset grouped(d.conn);
    ASSERT_TRUE(grouped.open("select 品名, count(*) from 罐明细 group by 品名").ok());
    EXPECT_EQ(grouped.setValue("品名", "x").number(), db::err::NotSupported);
}

TEST_F(RecordsetTest, OptimisticWritesTheRowWhenMovingOff)
{
    db::Recordset rs(d.conn);
    ASSERT_TRUE(rs.open("select * from 罐明细 order by 明细号").ok());
    ASSERT_TRUE(rs.setValue("品名", "原油").ok());
    EXPECT_EQ(rs.text("品名"), "原油");
    EXPECT_EQ(rows(other, "select 品名 from 罐明细 where 明细号 = 'B1-0001'").toStdString(), "柴油");
    ASSERT_TRUE(rs.moveNext().ok());
    EXPECT_EQ(rows(other, "select 品名 from 罐明细 where 明细号 = 'B1-0001'").toStdString(), "原油");
}

TEST_F(RecordsetTest, BatchEditsStayPendingUntilWrittenInOneTransaction)
{
    db::Recordset rs(d.conn);
    ASSERT_TRUE(rs.open("select * from 罐明细 order by 明细号").ok());
    ASSERT_TRUE(rs.setLockType(LockType::BatchOptimistic).ok());
    for (int i = 0; !rs.eof(); (void)rs.moveNext(), ++i)
        ASSERT_TRUE(rs.setValue("★", QStringLiteral("%1 新").arg(i + 1)).ok());
    ASSERT_TRUE(rs.addNew().ok());
    ASSERT_TRUE(rs.setValue("明细号", "B1-0005").ok());
    ASSERT_TRUE(rs.moveFirst().ok());
    ASSERT_TRUE(rs.deleteRecord().ok());
    EXPECT_EQ(rs.pendingCount(), 5);
    EXPECT_EQ(rows(other, "select count(*) from 罐明细 where ★ like '%新'").toStdString(), "0");

    // Another user holds the file: the batch fails and stays pending.
    ASSERT_TRUE(other.beginTransaction().ok());
    ASSERT_TRUE(other.execute("update 汇总 set ★ = 'x'").ok());
    d.conn.setBusyTimeout(50);
    EXPECT_FALSE(rs.setLockType(LockType::Optimistic).ok());
    EXPECT_EQ(rs.lockType(), LockType::BatchOptimistic);
    EXPECT_EQ(rs.pendingCount(), 5);
    ASSERT_TRUE(other.rollback().ok());

    // Switching back to optimistic writes all of it.
    ASSERT_TRUE(rs.setLockType(LockType::Optimistic).ok());
    EXPECT_EQ(rs.pendingCount(), 0);
    EXPECT_EQ(rows(other, "select 明细号, ★ from 罐明细 order by 明细号").toStdString(),
              "B1-0002|2 新;B1-0003|3 新;B1-0004|4 新;B1-0005|~");
    EXPECT_EQ(keysOf(rs), "B1-0002,B1-0003,B1-0004,B1-0005");
}

TEST_F(RecordsetTest, HoldsNothingOpenBetweenCalls)
{
    db::Recordset rs(d.conn);
    ASSERT_TRUE(rs.open("select * from 罐明细 where 品名 = ? order by 时间", {"柴油"}).ok());
    EXPECT_EQ(rs.text("明细号"), "B1-0001");
    ASSERT_TRUE(rs.setValue("液位_m", "2").ok());   // an edit in progress holds no lock either
    // busy timeout 0: the write succeeds only if no lock is held
    auto n = other.execute("update 罐明细 set 液位_m = '9' where 明细号 = 'B1-0003'");
    ASSERT_TRUE(n.ok()) << n.message().toStdString();
    EXPECT_TRUE(db::databaseImage(d.path).ok());
    ASSERT_TRUE(rs.moveNext().ok());
    EXPECT_EQ(rs.text("液位_m"), "9");             // rows are read by key when needed
    ASSERT_TRUE(other.execute("insert into 罐明细 (明细号, 品名, 时间) values ('B1-0000', '柴油', #2006-1-1#)").ok());
    EXPECT_EQ(rs.recordCount(), 2);
    ASSERT_TRUE(rs.requery().ok());
    EXPECT_EQ(rs.recordCount(), 3);
    EXPECT_EQ(rs.text("明细号"), "B1-0000");
}

TEST_F(RecordsetTest, RowsReadAheadNeverHideAnotherWriter)
{
    addNumberedRows(200);
    db::Recordset rs(d.conn);
    ASSERT_TRUE(rs.open("select 明细号, 液位_m from 罐明细 where 明细号 like 'C1-%' order by 明细号").ok());
    ASSERT_EQ(rs.recordCount(), 200);
    EXPECT_EQ(rs.text("液位_m"), "10");   // rows after it are read with it
    ASSERT_TRUE(other.execute("update 罐明细 set 液位_m = 'x' where 明细号 = 'C1-0011'").ok());
    ASSERT_TRUE(other.execute("delete from 罐明细 where 明细号 = 'C1-0012'").ok());
    ASSERT_TRUE(d.conn.execute("update 罐明细 set 液位_m = 'y' where 明细号 = 'C1-0013'").ok());
    QStringList seen;
    for (int i = 0; i < 4; ++i, (void)rs.moveNext())
        seen << rs.text("液位_m");
    EXPECT_EQ(seen.join(u','), "10,x,,y");
    // Forward and backward over every batch: each row is its own.
    ASSERT_TRUE(rs.moveLast().ok());
    int mismatches = 0;
    for (int i = 209; !rs.bof(); --i, (void)rs.movePrevious())
        if (i != 12 && i != 11 && i != 13 && rs.text("液位_m") != QString::number(i))
            ++mismatches;
    ASSERT_TRUE(rs.moveFirst().ok());
    for (int i = 10; !rs.eof(); ++i, (void)rs.moveNext())
        if (i != 12 && i != 11 && i != 13 && rs.text("液位_m") != QString::number(i))
            ++mismatches;
    EXPECT_EQ(mismatches, 0);
    // An own transaction rolled back leaves no trace in rows read meanwhile.
    ASSERT_TRUE(rs.moveFirst().ok());
    {
        db::Transaction tx(d.conn);
        ASSERT_TRUE(d.conn.execute("update 罐明细 set 液位_m = 'z' where 明细号 = 'C1-0020'").ok());
        ASSERT_TRUE(rs.move(10).ok());
        EXPECT_EQ(rs.text("液位_m"), "z");
        ASSERT_TRUE(rs.moveFirst().ok());
    }
    ASSERT_TRUE(rs.move(10).ok());
    EXPECT_EQ(rs.text("液位_m"), "20");
}

// Our own write of the current row keeps the rows read with it only while
// no other connection wrote in between; the written row reads back as stored.
TEST_F(RecordsetTest, OwnWritesKeepRowsReadAheadOnlyWhileNoOneElseWrote)
{
    addNumberedRows(70);
    db::Recordset rs(d.conn);
    ASSERT_TRUE(rs.open("select 明细号, 液位_m, 油温_℃ from 罐明细 where 明细号 like 'C1-%' order by 明细号").ok());
    auto levelAt = [&](int bm) { return rs.valueAt(bm, 1).value().toString(); };
    auto write = [&](const QVariant& v) {
        EXPECT_TRUE(rs.setValue("油温_℃", v).ok());
        EXPECT_TRUE(rs.update().ok());
    };
    EXPECT_EQ(levelAt(2), "11");
    // another writer before our write, another after it, and after a write of
    // ours that changed nothing
    ASSERT_TRUE(other.execute("update 罐明细 set 液位_m = 'a' where 明细号 = 'C1-0014'").ok());
    write(QStringLiteral("20.5"));
    EXPECT_EQ(levelAt(5), "a");
    write(QStringLiteral("21.5"));
    ASSERT_TRUE(other.execute("update 罐明细 set 液位_m = 'b' where 明细号 = 'C1-0015'").ok());
    EXPECT_EQ(levelAt(6), "b");
    write(QStringLiteral("21.5"));
    ASSERT_TRUE(other.execute("update 罐明细 set 液位_m = 'c' where 明细号 = 'C1-0016'").ok());
    EXPECT_EQ(levelAt(7), "c");
    // a number into a text column reads back as stored
    write(22.25);
    EXPECT_EQ(rs.value("油温_℃"), QVariant(QStringLiteral("22.25")));
    EXPECT_EQ(levelAt(8), "17");
}

} // namespace

TEST_F(RecordsetTest, ForEachRowGivesEveryRowOnceAsValueAtDoes)
{
    // a small set read by its keys and a large one read in one scan
    for (int extra : {0, 4200}) {
        ASSERT_TRUE(d.conn.beginTransaction().ok());
        for (int i = 0; i < extra; ++i)
            dbtest::addTankRow(d.conn, QStringLiteral("B2-%1").arg(i, 5, 10, QLatin1Char('0')), QVariant(),
                               QStringLiteral("2007-2-1 8:00"), QStringLiteral("T9"), "柴油", QString::number(i));
        ASSERT_TRUE(d.conn.commit().ok());
        db::Recordset rs(d.conn);
        ASSERT_TRUE(rs.open("select * from 罐明细 where 明细号 <> 'B1-0003' order by 明细号 desc", CursorType::Keyset,
                            LockType::BatchOptimistic).ok());
        // a pending change, a new unwritten row, a row another user deleted
        ASSERT_TRUE(rs.setBookmark(2).ok());
        ASSERT_TRUE(rs.setValue("罐号", "changed").ok());
        ASSERT_TRUE(rs.update().ok());
        ASSERT_TRUE(rs.addNew().ok());
        ASSERT_TRUE(rs.setValue("明细号", "NEW").ok());
        ASSERT_TRUE(rs.update().ok());
        ASSERT_TRUE(other.execute("delete from 罐明细 where 明细号 = 'B1-0001'").ok());
        const int vessel = rs.field("罐号").index(), key = rs.field("明细号").index();
        std::vector<int> visits(size_t(rs.recordCount() + 1), 0);
        QStringList mismatches;
        ASSERT_TRUE(rs.forEachRow({key, vessel}, [&](qint64 bm, const QVariantList& v) {
                          ++visits[size_t(bm)];
                          if (v != QVariantList({rs.valueAt(double(bm), key).value(), rs.valueAt(double(bm), vessel).value()}))
                              mismatches << QString::number(bm);
                      }).ok());
        EXPECT_EQ(std::count(visits.begin() + 1, visits.end(), 1), rs.recordCount()) << extra;
        EXPECT_TRUE(mismatches.isEmpty()) << mismatches.join(u',').toStdString();
        EXPECT_EQ(rs.forEachRow({99}, [](qint64, const QVariantList&) {}).error().number, 3265);
        rs.close();

        // fields out of their order, one twice, beside an item that takes a
        // parameter of its own
        ASSERT_TRUE(rs.open("select 罐号 & ? as tag, 液位_m, 明细号 from 罐明细 where 明细号 <> ?", {"+", "B1-0002"},
                            CursorType::Keyset, LockType::BatchOptimistic).ok());
        mismatches.clear();
        qint64 rows = 0;
        ASSERT_TRUE(rs.forEachRow({2, 1, 2}, [&](qint64 bm, const QVariantList& v) {
                          ++rows;
                          const QVariant k = rs.valueAt(double(bm), 2).value(), level = rs.valueAt(double(bm), 1).value();
                          if (v != QVariantList({k, level, k}) || k.isNull())
                              mismatches << QString::number(bm);
                      }).ok());
        EXPECT_EQ(rows, rs.recordCount());
        EXPECT_TRUE(mismatches.isEmpty()) << mismatches.join(u',').toStdString();
        rs.close();
        ASSERT_TRUE(d.conn.execute("delete from 罐明细 where 明细号 like 'B2-%'").ok());
    }
}

namespace {

// The column read at once gives what valueAt gives at every position: in the
// set's own order, with an unsaved edit of the current row, a pending batch
// change and a row another user changed meanwhile, and for an expression.
TEST_F(RecordsetTest, ColumnValuesMatchValueAtEveryPosition)
{
    db::Recordset rs(d.conn);
    ASSERT_TRUE(rs.open("select 明细号, 罐号, 液位_m, 液位_m & 'x' as e from 罐明细 order by 明细号 desc",
                        CursorType::Keyset, LockType::BatchOptimistic)
                    .ok());
    ASSERT_TRUE(rs.setValue("罐号", QStringLiteral("T9")).ok());
    ASSERT_TRUE(rs.update().ok());                                   // pending in the batch
    ASSERT_TRUE(rs.move(1).ok());
    ASSERT_TRUE(rs.setValue("罐号", QStringLiteral("T7")).ok());     // edit in progress
    ASSERT_TRUE(other.execute("update 罐明细 set 罐号 = 'T5' where 明细号 = 'B1-0001'").ok());
    for (int f = 0; f < rs.fieldCount(); ++f) {
        const auto all = rs.columnValues(f);
        ASSERT_TRUE(all.ok());
        ASSERT_EQ(all->size(), 4);
        for (int p = 1; p <= 4; ++p)
            EXPECT_EQ(all->at(p - 1), rs.valueAt(p, f).value()) << f << " " << p;
    }
    EXPECT_EQ(rs.columnValues(1)->at(0), QVariant("T9"));
    EXPECT_EQ(rs.columnValues(1)->at(1), QVariant("T7"));
    EXPECT_EQ(rs.columnValues(9).number(), db::err::ItemNotFound);
    // The values at some bookmarks, in any order, repeated, or no row's (Null).
    const QList<double> some {4, 1, 2, 0, 5, 2.5, 2};
    for (int f = 0; f < rs.fieldCount(); ++f) {
        const auto values = rs.valuesAt(some, f);
        ASSERT_TRUE(values.ok());
        ASSERT_EQ(values->size(), some.size());
        for (int i = 0; i < some.size(); ++i)
            EXPECT_EQ(values->at(i), rs.valueAt(some[i], f).valueOr(QVariant())) << "valuesAt " << f << " " << some[i];
    }
    EXPECT_EQ(rs.valuesAt({1}, 9).number(), db::err::ItemNotFound);
    rs.close();

    // A filtered set with a parameter, after another user moved one of its
    // rows elsewhere in its order and took another out of its filter.
    ASSERT_TRUE(rs.open("select 明细号, 罐号 from 罐明细 where 明细号 <> ? order by 罐号, 明细号", {"B1-0003"}).ok());
    ASSERT_EQ(rs.recordCount(), 3);
    ASSERT_TRUE(other.execute("update 罐明细 set 罐号 = 'A0' where 明细号 = 'B2-0001'").ok());
    ASSERT_TRUE(other.execute("update 罐明细 set 明细号 = 'B1-0003x', 罐号 = 'Z' where 明细号 = 'B1-0002'").ok());
    for (int f = 0; f < rs.fieldCount(); ++f) {
        const auto all = rs.columnValues(f);
        ASSERT_TRUE(all.ok());
        ASSERT_EQ(all->size(), 3);
        for (int p = 1; p <= 3; ++p)
            EXPECT_EQ(all->at(p - 1), rs.valueAt(p, f).value()) << "filtered " << f << " " << p;
    }
    rs.close();

    // Scattered rows of a set larger than one statement's stretch of rows.
    addNumberedRows(200);
    ASSERT_TRUE(rs.open("select 明细号, 罐号 from 罐明细 order by 罐号 desc").ok());
    QList<double> scattered;
    for (qint64 bm = rs.recordCount(); bm >= 1; bm -= 3)
        scattered << double(bm);
    const auto keys = rs.valuesAt(scattered, 0);
    ASSERT_TRUE(keys.ok());
    ASSERT_EQ(keys->size(), scattered.size());
    for (int i = 0; i < scattered.size(); ++i)
        ASSERT_EQ(keys->at(i), rs.valueAt(scattered[i], 0).value()) << scattered[i];
}

// The rows whose text begins with a prefix, found by the table: the same
// rows valueAt gives, with the set's own edits and another user's change.
TEST_F(RecordsetTest, PositionsStartingWithAPrefixAsValueAtShowsThem)
{
    db::Recordset rs(d.conn);
    ASSERT_TRUE(rs.open("select 明细号, 罐号, 时间, 罐号 & 'x' as e from 罐明细 order by 明细号 desc",
                        CursorType::Keyset, LockType::BatchOptimistic)
                    .ok());
    ASSERT_TRUE(rs.setValue("罐号", QStringLiteral("T9")).ok());     // position 1, pending in the batch
    ASSERT_TRUE(rs.update().ok());
    ASSERT_TRUE(rs.move(1).ok());
    ASSERT_TRUE(rs.setValue("罐号", QStringLiteral("T7")).ok());     // position 2, edit in progress
    ASSERT_TRUE(other.execute("update 罐明细 set 罐号 = 'T5' where 明细号 = 'B1-0001'").ok());   // position 4
    struct Case {
        const char* prefix;
        QList<qint64> positions;
    };
    const Case cases[] = {{"T", {1, 2, 3, 4}}, {"T9", {1}}, {"T7", {2}}, {"T0", {3}}, {"T5", {4}},
                          {"T1", {}}, {"t", {}}, {"", {}}, {"T0x", {}}};
    for (const Case& c : cases) {
        QHash<qint64, QString> texts;
        const auto found = rs.positionsStartingWith(1, QString::fromUtf8(c.prefix), &texts);
        ASSERT_TRUE(found.ok()) << c.prefix;
        EXPECT_EQ(found.value(), c.positions) << c.prefix;
        // Each found row's text is the one valueAt shows, the edits included.
        EXPECT_EQ(texts.size(), c.positions.size()) << c.prefix;
        for (const qint64 p : c.positions)
            EXPECT_EQ(texts.value(p), rs.valueAt(double(p), 1)->toString()) << c.prefix << " " << p;
    }
    // Times and expressions are read by the caller.
    EXPECT_EQ(rs.positionsStartingWith(2, "2007").number(), db::err::NotSupported);
    EXPECT_EQ(rs.positionsStartingWith(3, "T").number(), db::err::NotSupported);
    EXPECT_EQ(rs.positionsStartingWith(9, "T").number(), db::err::ItemNotFound);
}

// A set reads its rows in the order its query gives them, filtered as the
// query filters them, whichever way the keys are read: without a sort, a
// condition on an indexed column gives its rows in the index's order.
TEST_F(RecordsetTest, RowsComeInTheOrderOfTheQuery)
{
    // later rows with smaller keys, so the order of the rowids is not the
    // order of the keys
    for (int i = 9; i >= 5; --i)
        dbtest::addTankRow(d.conn, QStringLiteral("A1-000%1").arg(i), QVariant(), QStringLiteral("2007-3-1 8:00"),
                           QStringLiteral("T%1").arg(i % 2), "柴油", QString::number(i));
    auto stepped = [&](const char* sql) {
        QList<qint64> out;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(d.conn.handle(), sql, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            out << sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return out;
    };
    struct Case {
        const char* jet;
        db::Params params;
        const char* bare;
    } cases[] = {
        {"select * from 罐明细", {}, "select rowid from 罐明细"},
        {"select * from 罐明细 where 明细号 > 'A1-0006'", {}, "select rowid from 罐明细 where 明细号 > 'A1-0006'"},
        {"select 明细号 from 罐明细 where 罐号 = ?", {"T1"}, "select rowid from 罐明细 where 罐号 = 'T1'"},
        {"select * from 罐明细 where 明细号 like 'A%' order by 液位_m desc", {},
         "select rowid from 罐明细 where 明细号 like 'A%' order by 液位_m desc"},
        {"select top 3 * from 罐明细 where 明细号 > 'A1-0006'", {}, "select rowid from 罐明细 where 明细号 > 'A1-0006' limit 3"},
    };
    for (const Case& c : cases) {
        db::Recordset rs(d.conn);
        ASSERT_TRUE(rs.open(QString::fromUtf8(c.jet), c.params).ok()) << c.jet;
        QList<qint64> keys;
        for (; !rs.eof(); (void)rs.moveNext())
            keys << rs.currentKey();
        const QList<qint64> expected = stepped(c.bare);
        EXPECT_FALSE(expected.isEmpty()) << c.bare;
        EXPECT_EQ(keys, expected) << c.jet;
    }
}

// Rows whose keys lie far apart (a row inserted with a large rowid beside
// the usual small ones) are met at their positions like any other.
TEST_F(RecordsetTest, PositionsHoldForKeysFarApart)
{
    ASSERT_EQ(sqlite3_exec(d.conn.handle(), "update 罐明细 set rowid = 5000000000 where 明细号 = 'B1-0003'", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    db::Recordset rs(d.conn);
    ASSERT_TRUE(rs.open("select 明细号, 罐号 from 罐明细 order by 明细号 desc").ok());
    // B1-0004 T0, B1-0003 T1 (the far key), B1-0002 T0, B1-0001 T1
    EXPECT_EQ(rs.positionsContaining(1, "T1").value(), QList<qint64>({2, 4}));
    EXPECT_EQ(rs.positionsStartingWith(0, "B1-0003").value(), QList<qint64>({2}));
    ASSERT_TRUE(rs.find("明细号 = 'B1-0003'").ok());
    EXPECT_EQ(rs.bookmark(), 2);
}

} // namespace

namespace {

// A set that reads its keys on demand answers every call as a set that read
// them all at open, and shows its first rows having read only the first keys.
TEST_F(RecordsetTest, KeysOnDemandGiveTheResultsOfAllKeysRead)
{
    constexpr int kExtra = 3000;   // well past the keys read at open
    {
        db::Transaction tx(d.conn);
        for (int i = 0; i < kExtra; ++i)
            dbtest::addTankRow(d.conn, QStringLiteral("B3-%1").arg(i, 5, 10, QLatin1Char('0')), QVariant(),
                               QStringLiteral("2007-2-1 8:00"), QStringLiteral("T%1").arg(i % 7), "柴油", QString::number(i));
        ASSERT_TRUE(tx.commit().ok());
    }
    const QString query = "select 明细号, 罐号 from 罐明细 where 品名 = '柴油' order by 明细号 desc";
    db::Recordset all(d.conn);
    ASSERT_TRUE(all.open(query, CursorType::Static, LockType::ReadOnly).ok());
    const qint64 n = all.recordCount();
    ASSERT_EQ(n, kExtra + 2);
    auto onDemand = [&] {
        db::Recordset rs(d.conn);
        rs.setKeysOnDemand(true);
        EXPECT_TRUE(rs.open(query, CursorType::Static, LockType::ReadOnly).ok());
        return rs;
    };

    // The first rows, walked and read by bookmark, need no further keys.
    {
        db::Recordset rs = onDemand();
        EXPECT_FALSE(rs.allRowsKnown());
        const qint64 known = rs.knownRecordCount();
        EXPECT_GT(known, 100);
        EXPECT_LT(known, n);
        for (int i = 1; i <= 100; ++i, (void)rs.moveNext())
            ASSERT_EQ(rs.text("明细号"), all.valueAt(i, 0)->toString()) << i;
        EXPECT_EQ(rs.valueAt(double(known), 0).value(), all.valueAt(double(known), 0).value());
        ASSERT_TRUE(rs.setBookmark(double(known)).ok());
        EXPECT_FALSE(rs.allRowsKnown());
        // Stepping past them reads the rest, and the walk goes on to the end.
        qint64 walked = known;
        for (; !rs.eof(); (void)rs.moveNext())
            ++walked;
        EXPECT_TRUE(rs.allRowsKnown());
        EXPECT_EQ(walked, n + 1);
    }

    // The count comes from the opening's own read: the rest is not taken for it.
    {
        db::Recordset rs = onDemand();
        EXPECT_EQ(rs.recordCount(), all.recordCount());
        EXPECT_FALSE(rs.allRowsKnown());
        ASSERT_TRUE(rs.moveLast().ok());
        EXPECT_EQ(rs.bookmark(), double(all.recordCount()));
    }

    // Every call that needs the rows past the first ones.
    const QList<std::pair<const char*, std::function<QString(db::Recordset&)>>> calls = {
        {"moveLast", [](db::Recordset& rs) {
             (void)rs.moveLast();
             return QStringLiteral("%1 %2").arg(rs.bookmark()).arg(rs.text("明细号"));
         }},
        {"setBookmark", [n](db::Recordset& rs) {
             const bool ok = rs.setBookmark(double(n - 5)).ok();
             return QStringLiteral("%1 %2 %3").arg(ok).arg(rs.text("明细号")).arg(rs.setBookmark(double(n + 1)).number());
         }},
        {"valueAt", [n](db::Recordset& rs) { return rs.valueAt(double(n), 0)->toString(); }},
        {"move", [](db::Recordset& rs) {
             (void)rs.move(2500);
             return QStringLiteral("%1 %2").arg(rs.bookmark()).arg(rs.text("明细号"));
         }},
        {"find", [](db::Recordset& rs) {
             (void)rs.find("明细号 = 'B3-00007'");
             return QStringLiteral("%1 %2").arg(rs.bookmark()).arg(rs.eof());
         }},
        {"columnValues", [](db::Recordset& rs) {
             const QVariantList v = rs.columnValues(0).value();
             return QStringLiteral("%1 %2").arg(v.size()).arg(v.last().toString());
         }},
        {"forEachRow", [](db::Recordset& rs) {
             qint64 rows = 0, last = 0;
             (void)rs.forEachRow({0}, [&](qint64 bm, const QVariantList&) { ++rows; last = std::max(last, bm); });
             return QStringLiteral("%1 %2").arg(rows).arg(last);
         }},
    };
    for (const auto& [name, call] : calls) {
        db::Recordset rs = onDemand();
        const QString expected = call(all);
        EXPECT_EQ(call(rs).toStdString(), expected.toStdString()) << name;
        EXPECT_TRUE(rs.allRowsKnown()) << name;
        (void)all.moveFirst();
    }

    // Another user changes the rows before the rest is read: the set holds
    // the rows of its opening, as the set that read every key does; the row
    // deleted reads as deleted (Null), the one changed with its new values.
    db::Recordset rs = onDemand();
    EXPECT_EQ(rs.text("明细号"), "B3-02999");
    other.setBusyTimeout(5000);   // the rest of the keys is being read
    ASSERT_TRUE(other.execute("delete from 罐明细 where 明细号 = 'B3-02999'").ok());
    ASSERT_TRUE(other.execute("update 罐明细 set 罐号 = 'moved' where 明细号 = 'B3-02998'").ok());
    EXPECT_EQ(rs.recordCount(), n);
    ASSERT_TRUE(rs.moveFirst().ok());
    EXPECT_TRUE(rs.value("明细号").isNull());
    ASSERT_TRUE(rs.moveNext().ok());
    EXPECT_EQ(rs.text("明细号"), "B3-02998");
    EXPECT_EQ(rs.text("罐号"), "moved");
}

// A large view without an order (a scan of its table or of the key's
// index) is counted at opening, and a call that needs its last rows while
// the rest of the keys is still read in the background takes them: every
// call gives what the set with all keys gives, also when the search for a
// row must look among the keys not read.
TEST_F(RecordsetTest, KeysOnDemandReadTheLastRowsOfAViewWithoutOrder)
{
    constexpr int kExtra = 6000;
    {
        db::Transaction tx(d.conn);
        // Inserted out of key order, so that the key's index and the table
        // give the rows in different orders.
        for (int i = 0; i < kExtra; ++i) {
            const int k = (i * 7919) % kExtra;
            dbtest::addTankRow(d.conn, QStringLiteral("B3-%1").arg(k, 5, 10, QLatin1Char('0')), QVariant(),
                               QStringLiteral("2007-2-1 8:00"), QStringLiteral("T%1").arg(k % 7), "柴油", QString::number(k));
        }
        ASSERT_TRUE(tx.commit().ok());
    }
    const QStringList queries {
        "select * from 罐明细 where  1=1 ",           // the table or the key's index, as SQLite scans it
        "select 明细号, 罐号 from 罐明细",
        "select * from 罐明细 where 罐号 <> 'T3'",   // a scan with a filter
        "select * from 罐明细 where 明细号 > 'B3-01000'",   // a search of the index
    };
    for (const QString& query : queries) {
        db::Recordset all(d.conn);
        ASSERT_TRUE(all.open(query).ok()) << query.toStdString();
        const qint64 n = all.recordCount();
        ASSERT_GT(n, 4000) << query.toStdString();
        auto onDemand = [&] {
            db::Recordset rs(d.conn);
            rs.setKeysOnDemand(true);
            EXPECT_TRUE(rs.open(query).ok());
            return rs;
        };
        auto lastRows = [n](db::Recordset& rs) {
            QStringList out {QString::number(rs.recordCount())};
            for (qint64 bm = n; bm > n - 70; --bm)
                out << rs.valueAt(double(bm), 0)->toString();
            (void)rs.moveLast();
            for (int i = 0; i < 3 && !rs.bof(); ++i, (void)rs.movePrevious())
                out << rs.text(0) + u'@' + QString::number(rs.bookmark());
            return out.join(u',');
        };
        auto found = [](db::Recordset& rs, const QString& criterion, db::SearchDirection dir) {
            if (dir == db::SearchDirection::Backward)
                (void)rs.moveLast();
            else
                (void)rs.moveFirst();
            (void)rs.find(criterion, 0, dir);
            return QStringLiteral("%1 %2 %3").arg(rs.bookmark()).arg(rs.eof()).arg(rs.bof());
        };
        const QList<std::pair<const char*, std::function<QString(db::Recordset&)>>> calls = {
            {"last rows", lastRows},
            {"first and last", [n, lastRows](db::Recordset& rs) {
                 return rs.valueAt(1, 0)->toString() + u'|' + lastRows(rs) + u'|' + rs.valueAt(double(n / 2), 0)->toString();
             }},
            {"find among the last", [&](db::Recordset& rs) {
                 return found(rs, "明细号 = '" + all.valueAt(double(n - 3), 0)->toString() + "'", db::SearchDirection::Forward);
             }},
            {"find backward", [&](db::Recordset& rs) {
                 return found(rs, "明细号 like 'B3-0599%'", db::SearchDirection::Backward);
             }},
            {"find in the middle", [&](db::Recordset& rs) {
                 return found(rs, "明细号 = '" + all.valueAt(double(n / 2), 0)->toString() + "'", db::SearchDirection::Forward);
             }},
            {"find none", [&](db::Recordset& rs) { return found(rs, "明细号 = 'Z9'", db::SearchDirection::Forward); }},
            {"valuesAt", [n](db::Recordset& rs) {
                 QStringList out;
                 const QVariantList values = rs.valuesAt({double(n), 2, double(n - 100), double(n / 2), double(n + 1)}, 0).value();
                 for (const QVariant& v : values)
                     out << v.toString();
                 return out.join(u',');
             }},
            {"walk", [&](db::Recordset& rs) { return keysOf(rs); }},
        };
        for (const auto& [name, call] : calls) {
            db::Recordset rs = onDemand();
            const QString expected = call(all);
            EXPECT_EQ(call(rs).toStdString(), expected.toStdString()) << name << " in " << query.toStdString();
        }

        // Another user deletes a row and adds one after the set opened: the
        // set keeps the rows of its opening, the deleted one read as Null.
        db::Recordset rs = onDemand();
        other.setBusyTimeout(5000);   // the rest of the keys is being read
        ASSERT_TRUE(other.execute("delete from 罐明细 where 明细号 = 'B3-05999'").ok());
        ASSERT_TRUE(other.execute("insert into 罐明细 (明细号, 罐号) values ('B3-05999x', 'T9')").ok());
        EXPECT_EQ(rs.recordCount(), n) << query.toStdString();
        for (qint64 bm = n; bm > n - 5; --bm) {
            const QString was = all.valueAt(double(bm), 0)->toString();
            const QVariant v = rs.valueAt(double(bm), 0).value();
            EXPECT_EQ(v.toString(), was == "B3-05999" ? QString() : was) << bm << " in " << query.toStdString();
        }
        ASSERT_TRUE(other.execute("delete from 罐明细 where 明细号 = 'B3-05999x'").ok());
        dbtest::addTankRow(d.conn, QStringLiteral("B3-05999"), QVariant(), QStringLiteral("2007-2-1 8:00"), QStringLiteral("T1"), "柴油",
                           QStringLiteral("5999"));
        other.setBusyTimeout(0);
    }
}

// A long view (with or without an order) whose keys a call needs while they
// are still being read in the background (a find of a row near its end) waits
// for that read. The keys are those of one read at opening: each once, in the
// same order, also when another user deletes and adds rows meanwhile (the
// writer waits until the background read has ended).
TEST_F(RecordsetTest, KeysNeededDuringTheBackgroundReadAreTheKeysOfOneRead)
{
    // Added out of the key's order, some keyed zero or below.
    ASSERT_EQ(sqlite3_exec(d.conn.handle(),
                           "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 59999) "
                           "INSERT INTO 罐明细 (明细号, 罐号, 品名) SELECT printf('C%05d', (i * 7919) % 60000), 'T' || (i % 7), '柴油' FROM n",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(d.conn.handle(), "update 罐明细 set rowid = -rowid where rowid % 97 = 3", nullptr, nullptr, nullptr), SQLITE_OK);
    auto keysAndRows = [](db::Recordset& rs) {
        QList<qint64> out {qint64(rs.recordCount())};
        for (auto st = rs.moveFirst(); st && !rs.eof(); st = rs.moveNext())
            out << rs.currentKey();
        return out;
    };
    const QStringList queries {
        "select * from 罐明细 where  1=1 ",                               // the key's index walked
        "select 明细号, 罐号 from 罐明细 where 罐号 <> 'T3'",             // the table walked
        "select 明细号 from 罐明细 where 品名 = '柴油' order by 明细号 desc",   // sorted: read on from the first keys alone
    };
    for (const QString& query : queries) {
        for (const bool writing : {false, true}) {
            SCOPED_TRACE(query.toStdString() + (writing ? " with a writer" : ""));
            db::Recordset all(d.conn);
            ASSERT_TRUE(all.open(query).ok());
            const qint64 n = all.recordCount();
            ASSERT_GT(n, 50000);
            const QString nearTheEnd = all.valueAt(double(n - 2), 0)->toString();
            db::Recordset rs(d.conn);
            rs.setKeysOnDemand(true);
            ASSERT_TRUE(rs.open(query).ok());
            ASSERT_FALSE(rs.allRowsKnown());
            std::thread writer;
            if (writing)
                writer = std::thread([path = d.path] {
                    sqlite3* db = nullptr;
                    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
                    sqlite3_busy_timeout(db, 60000);
                    EXPECT_EQ(sqlite3_exec(db,
                                           "BEGIN IMMEDIATE; DELETE FROM 罐明细 WHERE 明细号 IN ('C59990', 'C00001'); "
                                           "INSERT INTO 罐明细 (明细号, 罐号) VALUES ('C59990x', 'T9'), ('A', 'T9'); COMMIT",
                                           nullptr, nullptr, nullptr),
                              SQLITE_OK);
                    sqlite3_close_v2(db);
                });
            ASSERT_TRUE(rs.find("明细号 = '" + nearTheEnd + "'").ok());
            EXPECT_EQ(rs.bookmark(), double(n - 2));
            EXPECT_EQ(keysAndRows(rs), keysAndRows(all));
            if (writer.joinable())
                writer.join();
            // The rows written go back for the next round.
            ASSERT_EQ(sqlite3_exec(d.conn.handle(),
                                   "DELETE FROM 罐明细 WHERE 明细号 IN ('C59990x', 'A'); "
                                   "INSERT OR IGNORE INTO 罐明细 (明细号, 罐号, 品名) SELECT 'C59990', 'T0', '柴油' WHERE NOT EXISTS "
                                   "(SELECT 1 FROM 罐明细 WHERE 明细号 = 'C59990'); "
                                   "INSERT INTO 罐明细 (明细号, 罐号, 品名) SELECT 'C00001', 'T0', '柴油' WHERE NOT EXISTS "
                                   "(SELECT 1 FROM 罐明细 WHERE 明细号 = 'C00001')",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
        }
    }
}

// A requery that fails leaves the view as it stood: counted, its first and
// last keys read, the same rows at the same bookmarks.
TEST_F(RecordsetTest, AFailedRequeryKeepsTheRowsAndKeysRead)
{
    addNumberedRows(5000);
    db::Recordset rs(d.conn);
    rs.setKeysOnDemand(true);
    ASSERT_TRUE(rs.open("select * from 罐明细 order by 明细号").ok());
    const qint64 n = rs.recordCount();
    ASSERT_EQ(n, 5004);
    ASSERT_TRUE(rs.moveLast().ok());
    const QString last = rs.text(0);
    EXPECT_EQ(rs.knownRecordCount(), n);
    EXPECT_TRUE(rs.allRowsKnown());   // counted
    ASSERT_EQ(sqlite3_exec(other.handle(), "alter table 罐明细 rename to 罐明细x", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(rs.requery().ok());
    ASSERT_EQ(sqlite3_exec(other.handle(), "alter table 罐明细x rename to 罐明细", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(rs.knownRecordCount(), n);
    EXPECT_TRUE(rs.allRowsKnown());
    EXPECT_EQ(rs.valueAt(double(n), 0)->toString(), last);
    EXPECT_EQ(rs.valueAt(1, 0)->toString(), QStringLiteral("B1-0001"));
    EXPECT_EQ(rs.valueAt(3000, 0)->toString(), QStringLiteral("C1-3005"));
}

} // namespace
