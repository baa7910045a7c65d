// What a grid shows of a record set (shownAt) against its values (valueAt):
// the same value, except that a text of more than 16 KB may come as its
// first 4,096 characters (the whole when the row was read whole already). Checked at every row after
// seeded random steps of the set (moves, edits of the current row, requeries)
// and of another user writing the file (long and short remarks, Null,
// deletions, insertions), with the rows shown first and read whole after,
// and the other way round.
#include "dbfixture.h"

#include "platform/db/jetvalue.h"
#include "platform/db/recordset.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

constexpr int kRows = 150;   // a few batches of rows read at once

// Remarks around the cut: short, at the limit in bytes, one byte over, long
// Chinese (3 bytes a character), long with pairs of surrogates falling on
// the cut, Null, empty, and long with a lone surrogate (kept as its bytes).
constexpr int kRemarkKinds = 9;
// The one row written with a text kept as bytes at first (its batches are
// read whole; the others by the starts of their long texts).
constexpr int kPackedRow = 143;
QVariant remark(int kind, int n)
{
    const QString tag = QString::number(n) + u':';
    switch (kind % kRemarkKinds) {
    case 7: return QStringLiteral("");
    case 8: return tag + QString(20000, u'f') + QChar(0xD800);
    case 0: return tag + QStringLiteral("短");
    case 1: return QString(16384 - 3, u'a') + QStringLiteral("末");   // 16,384 bytes: whole
    case 2: return QString(16385, u'b');
    case 3: return tag + QStringLiteral("备注").repeated(40000);
    case 4: return tag.left(1) + QStringLiteral("\U0001F600").repeated(30000);
    case 5: return QString(4095, u'c') + QStringLiteral("\U0001F600") + QString(20000, u'd');
    default: return QVariant();
    }
}

class ShownValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        db::Transaction tx(d.conn);
        for (int i = 0; i < kRows; ++i)
            ASSERT_TRUE(d.conn.execute(QStringLiteral("insert into 汇总 (汇总号, 备注, 船名) values (?, ?, ?)"),
                                       {QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0')), remark(i % kRemarkKinds == 8 ? 7 : i, i),
                                        QStringLiteral("船%1").arg(i)})
                            .ok());
        ASSERT_TRUE(tx.commit().ok());
        ASSERT_EQ(sqlite3_open_v2(d.path.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_busy_timeout(other, 5000);
        // The text with a lone surrogate as files written before kept it:
        // its UTF-16LE bytes (a write refuses it now).
        const QString packed = remark(kPackedRow, kPackedRow).toString();
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(other, "update 汇总 set 备注 = ?1 where 汇总号 = ?2", -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_blob(st, 1, packed.utf16(), int(packed.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, QStringLiteral("B%1").arg(kPackedRow, 4, 10, QLatin1Char('0')).toUtf8().constData(), -1,
                          SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }
    void TearDown() override { sqlite3_close_v2(other); }

    void otherWrites(QRandomGenerator& random, int step)
    {
        const int n = random.bounded(kRows);
        const QString key = QStringLiteral("B%1").arg(n, 4, 10, QLatin1Char('0'));
        sqlite3_stmt* st = nullptr;
        switch (random.bounded(3)) {
        case 0:
            sqlite3_prepare_v2(other, "update 汇总 set 备注 = ?1 where 汇总号 = ?2", -1, &st, nullptr);
            if (const QVariant r = remark(random.bounded(kRemarkKinds), step); r.isNull())
                sqlite3_bind_null(st, 1);
            else
                sqlite3_bind_text(st, 1, r.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
            break;
        case 1: sqlite3_prepare_v2(other, "delete from 汇总 where 汇总号 = ?2", -1, &st, nullptr); break;
        default:
            sqlite3_prepare_v2(other, "insert into 汇总 (汇总号, 备注) values (?2 || 'n', ?1)", -1, &st, nullptr);
            sqlite3_bind_text(st, 1, remark(random.bounded(kRemarkKinds), step).toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
            break;
        }
        sqlite3_bind_text(st, 2, key.toUtf8().constData(), -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }

    // Every row of the set, shown first or read whole first.
    void checkEveryRow(db::Recordset& rs, bool shownFirst, int step)
    {
        const int remarkField = rs.field(QStringLiteral("备注")).index();
        const int shipField = rs.field(QStringLiteral("船名")).index();
        ASSERT_GE(remarkField, 0);
        // Every row one way first, then every row the other way: read one
        // after the other, the next rows would come read whole already.
        auto firstWay = [&](qint64 b, int f) { return shownFirst ? rs.shownAt(double(b), f) : rs.valueAt(double(b), f); };
        auto otherWay = [&](qint64 b, int f) { return shownFirst ? rs.valueAt(double(b), f) : rs.shownAt(double(b), f); };
        QList<db::Result<QVariant>> first;
        for (qint64 b = 1; b <= rs.recordCount(); ++b)
            for (int f : {remarkField, shipField})
                first << firstWay(b, f);
        qsizetype at = 0;
        for (qint64 b = 1; b <= rs.recordCount(); ++b) {
            for (int f : {remarkField, shipField}) {
                const db::Result<QVariant> other = otherWay(b, f);
                const db::Result<QVariant>& shown = shownFirst ? first[at] : other;
                const db::Result<QVariant>& whole = shownFirst ? other : first[at];
                ++at;
                ASSERT_TRUE(shown.ok() && whole.ok()) << "step " << step << " row " << b;
                ASSERT_EQ(shown->isNull(), whole->isNull()) << "step " << step << " row " << b;
                const QString s = shown->toString(), w = whole->toString();
                // A row read whole already serves whole.
                if (w.toUtf8().size() <= 16384 || s.size() == w.size()) {
                    ASSERT_EQ(s, w) << "step " << step << " row " << b;
                } else {
                    ASSERT_TRUE(s.size() == 4096 || (s.size() == 4095 && w.at(4095).isHighSurrogate()))
                        << "step " << step << " row " << b << " shows " << s.size() << " characters";
                    ASSERT_TRUE(w.startsWith(s)) << "step " << step << " row " << b;
                }
            }
            ASSERT_EQ(rs.isGoneAt(double(b)).value(), rs.valueAt(double(b), 0)->isNull()) << "step " << step << " row " << b;
        }
    }

    dbtest::RecordDb d;
    sqlite3* other = nullptr;
};

TEST_F(ShownValues, AreTheValuesOrTheirStartUnderChangesOfBothUsers)
{
    for (const bool onDemand : {false, true}) {
        SCOPED_TRACE(onDemand);
        QRandomGenerator random(onDemand ? 7 : 11);
        db::Recordset rs(d.conn);
        rs.setKeysOnDemand(onDemand);
        ASSERT_TRUE(rs.open(QStringLiteral("select * from 汇总 order by 汇总号")).ok());
        for (int step = 0; step < 40; ++step) {
            switch (random.bounded(4)) {
            case 0: otherWrites(random, step); break;
            case 1: {
                ASSERT_TRUE(rs.setBookmark(double(1 + random.bounded(int(rs.recordCount())))).ok());
                if (!rs.isGoneAt(rs.bookmark()).value()) {
                    // (a remark with a lone surrogate is refused, the row kept)
                    const QVariant r = remark(random.bounded(kRemarkKinds), 1000 + step);
                    const bool storable = db::value::storableText(r).ok();
                    ASSERT_EQ(rs.setValue(QStringLiteral("备注"), r).ok(), storable);
                    if (storable) {
                        ASSERT_TRUE(rs.update().ok());
                    }
                }
                break;
            }
            case 2: ASSERT_TRUE(rs.requery().ok()); break;
            default: break;
            }
            // A move: what another user wrote since shows from here on.
            ASSERT_TRUE(rs.setBookmark(double(1 + random.bounded(int(rs.recordCount())))).ok());
            checkEveryRow(rs, step % 2 == 0, step);
            if (HasFatalFailure())
                return;
        }
    }
}

// Long remarks whose bytes are not all well-formed UTF-8, as another
// program may store them, each shown before its row is read whole: the
// start of what the value reads.
TEST_F(ShownValues, MalformedLongTextsShowTheStartOfTheirValues)
{
    const QByteArray a(100, 'a'), b(20000, 'b');
    const QByteArray texts[] = {a + "\xC3\x28" + b, a + "\xED\xA0\x80" + b, a + "\xE0\x80\xAF" + b,
                                a + "\xF4\x90\x80\x80" + b, QByteArray(4094, 'c') + "\xE4\xB8" + b, a + "\xFF" + b,
                                a + "\xC0\xAF" + b, a + "\xF0\x9F\x98" + b, QByteArray(16383, 'd') + "\xE4\xB8\x80" + b};
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.mid(98, 8).toHex().toStdString());
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(other, "update 汇总 set 备注 = ?1 where 汇总号 = 'B0010'", -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_text(st, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        db::Recordset rs(d.conn);
        ASSERT_TRUE(rs.open(QStringLiteral("select * from 汇总 order by 汇总号")).ok());
        const int f = rs.field(QStringLiteral("备注")).index();
        const QString shown = rs.shownAt(11, f)->toString();
        const QString whole = rs.valueAt(11, f)->toString();
        EXPECT_TRUE(shown.size() == 4096 || (shown.size() == 4095 && whole.at(4095).isHighSurrogate())) << shown.size();
        EXPECT_TRUE(whole.startsWith(shown));
    }
}

TEST_F(ShownValues, AGridReadsLongRemarksOnlyAsFarAsItShows)
{
    db::Recordset rs(d.conn);
    ASSERT_TRUE(rs.open(QStringLiteral("select * from 汇总 order by 汇总号")).ok());
    const int f = rs.field(QStringLiteral("备注")).index();
    // Row 4 holds 40,000 times 备注: shown, its start; read, the whole of it,
    // and shown again after the whole was read, the whole as it stands.
    const QString start = rs.shownAt(4, f)->toString();
    EXPECT_EQ(start.size(), 4096);
    const QString whole = rs.valueAt(4, f)->toString();
    EXPECT_EQ(whole.size(), 2 + 2 * 40000);
    EXPECT_TRUE(whole.startsWith(start));
    EXPECT_EQ(rs.shownAt(4, f)->toString().left(4096), start);
    // The current row is always read whole: its edit shows as it is.
    ASSERT_TRUE(rs.setBookmark(11).ok());
    ASSERT_TRUE(rs.setValue(QStringLiteral("备注"), QString(20000, u'e')).ok());
    EXPECT_EQ(rs.shownAt(11, f)->toString(), QString(20000, u'e'));
    EXPECT_EQ(rs.shownAt(99999, f).error().number, rs.valueAt(99999, f).error().number);
}

TEST_F(ShownValues, RowsShownBeforeAnotherUserWroteShowWhatHeWroteAfterAMove)
{
    db::Recordset rs(d.conn);
    ASSERT_TRUE(rs.open(QStringLiteral("select * from 汇总 order by 汇总号")).ok());
    const int f = rs.field(QStringLiteral("备注")).index();
    EXPECT_EQ(rs.shownAt(28, f)->toString(), QStringLiteral("27:短"));   // the rows from 28 on are read for showing
    EXPECT_FALSE(rs.isGoneAt(29).value());
    ASSERT_EQ(sqlite3_exec(other,
                           "update 汇总 set 备注 = '新的' || hex(zeroblob(10000)) where 汇总号 = 'B0027';"
                           "delete from 汇总 where 汇总号 = 'B0028'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(rs.setBookmark(1).ok());
    EXPECT_EQ(rs.shownAt(28, f)->toString().left(6), QStringLiteral("新的0000"));
    EXPECT_EQ(rs.shownAt(28, f)->toString().size(), 4096);
    EXPECT_TRUE(rs.shownAt(29, f)->isNull());
    EXPECT_TRUE(rs.isGoneAt(29).value());
}

TEST_F(ShownValues, ARowThatCannotBeReadFailsAsItsValueDoes)
{
    db::Recordset rs(d.conn);
    ASSERT_TRUE(rs.open(QStringLiteral("select * from 汇总 order by 汇总号")).ok());
    const int f = rs.field(QStringLiteral("备注")).index();
    d.conn.setBusyTimeout(0);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const db::Result<QVariant> shown = rs.shownAt(94, f);
    const db::Result<QVariant> whole = rs.valueAt(94, f);
    ASSERT_FALSE(shown.ok());
    ASSERT_FALSE(whole.ok());
    EXPECT_EQ(shown.error().number, whole.error().number);
    // Nothing was kept of the failed read: once the lock goes, the row shows.
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(rs.setBookmark(1).ok());
    EXPECT_EQ(rs.shownAt(94, f)->toString().left(3), QStringLiteral("93:"));
    EXPECT_EQ(rs.shownAt(94, f)->toString().size(), 4096);
    EXPECT_FALSE(rs.isGoneAt(94).value());
}

} // namespace
