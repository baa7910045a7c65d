// New records and their keys, through the commands that add them.
#include "tests/velk6/editing/editingfixture.h"

#include "platform/db/recordset.h"
#include "velk6/program/recordkeys.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/serialnumbers.h"

#include <QAction>
#include <QLabel>

using namespace editingtest;
using tablewindow::Form12;

namespace {

// Keys written straight into a table, in one transaction.
void insertKeys(const QString& workPath, const QString& table, const QStringList& keys)
{
    // These rows go in through a connection of their own, not the window's. An ASSERT that fails
    // here returns from this helper alone, so the calling test runs on with the keys missing. An
    // empty list of keys just commits nothing.
    db::Connection conn;
    ASSERT_TRUE(conn.open(workPath));
    db::Transaction t(conn);
    // 汇总 has its key in 汇总号; any other table passed here is taken to be a detail table with 明细号.
    const QString column = table == "汇总" ? "汇总号" : "明细号";
    for (const QString& key : keys)
        ASSERT_TRUE(conn.execute("insert into " + table + " (" + column + ", ★) values (?, '')", {key}));
    ASSERT_TRUE(t.commit());
}

// Both ends are included and the counter is padded to three digits: 0 to 999 gives the thousand
// keys prefix000 to prefix999.
QStringList counters(const QString& prefix, int from, int to)
{
    QStringList keys;
    for (int i = from; i <= to; ++i)
        keys << prefix + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
    return keys;
}

} // namespace

TEST_F(EditingTest, BatchesAddedInOneSecondGetDistinctKeysOfThatSecond)
{
    // The clock stands still, so the three batches can't differ by their time. The one that comes
    // with the new document takes 500, the millisecond itself, and the two commands then find 500
    // and 501 taken and move on to 501 and 502.
    fixClock("2008-05-01T08:00:00.500");
    start();
    Form12* w = newDocument();
    ASSERT_TRUE(w);
    trigger("Edit_新建记录");
    trigger("Edit_新建记录");
    const QStringList keys = stored(1, "汇总", "汇总号");
    EXPECT_EQ(keys, (QStringList {"080501080000500", "080501080000501", "080501080000502"}));
    // every one is committed, marked 新, with the present as its times
    EXPECT_EQ(stored(1, "汇总", "★"), (QStringList {"新", "新", "新"}));
    // The times are written without leading zeros and without the milliseconds: 08:00:00.500
    // becomes 8:0:0.
    EXPECT_EQ(stored(1, "汇总", "结束时间"), (QStringList(3, "2008-5-1 8:0:0")));
    // the grid stands on the last one, the window follows its rows again
    EXPECT_EQ(w->DataGrid1->cellText(0, 0), "080501080000502");
    EXPECT_TRUE(w->DataGrid1->isVisible());
    EXPECT_TRUE(w->Label25->text().isEmpty());
    EXPECT_EQ(slot(1).statusText, "新添记录");
    EXPECT_EQ(app->mainWindow().panelText(4), "新添记录");
}

TEST_F(EditingTest, TheBatchCounterWrapsAndMovesOnToTheNextSecond)
{
    start();
    Form12* w = newDocument();
    // Year, month, day, hour, minute and second, two digits each; the three digits of the counter
    // make it a key of 15.
    const QString stamp = "080501080000";
    // The counter starts at the millisecond of now and goes round within the second. At .999 with
    // 999 and 000 taken it wraps to 001 and the stamp stays 080501080000. With all thousand taken
    // it returns to 998, its start, and the search goes on in the next second, which gives
    // 080501080001998.
    struct Case {
        const char* name;
        const char* now;
        QStringList taken;
        QString expected;
    } cases[] = {
        {"free at its millisecond", "2008-05-01T08:00:00.042", {}, stamp + "042"},
        {"999 and 000 taken", "2008-05-01T08:00:00.999", {stamp + "999", stamp + "000"}, stamp + "001"},
        {"all thousand taken", "2008-05-01T08:00:00.998", counters(stamp, 0, 999), "080501080001998"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        insertKeys(slot(1).workPath, "汇总", c.taken);
        // The time is passed in, so the expected key depends on the case's own now and not on the
        // clock.
        const auto key = velk6::newSummaryKey(w->connection(), QDateTime::fromString(c.now, Qt::ISODateWithMs));
        ASSERT_TRUE(key) << key.error();
        EXPECT_EQ(*key, c.expected);
        EXPECT_EQ(key->size(), 15);
        db::Connection conn;
        ASSERT_TRUE(conn.open(slot(1).workPath));
        // Ten digits of the stamp leave the seconds open, so keys of 08:00:00 and 08:00:01 are
        // both cleared and the next case starts with nothing taken.
        ASSERT_TRUE(conn.execute("delete from 汇总 where 汇总号 like ?", {stamp.left(10) + "%"}));
    }
}

TEST_F(EditingTest, ADetailKeyIsTheFirstFreeOneOfTheWholeTable)
{
    start();
    Form12* w = newDocument();
    const QString batch = "080501080000001";
    // The 26 keys -Caaa to -Caaz use up the last place, so the next free key carries into the
    // place before it: -Caba.
    QStringList letters;
    for (char c = 'a'; c <= 'z'; ++c)
        letters << batch + "-Caa" + QChar(c);
    // With the blank letter a key ends in four digits, and these are all of them, -0000 to -9999.
    QStringList digits;
    for (int i = 0; i < 10000; ++i)
        digits << batch + QStringLiteral("-%1").arg(i, 4, 10, QLatin1Char('0'));
    struct Case {
        const char* name;
        QChar letter;
        QStringList taken;
        std::optional<QString> expected;
    } cases[] = {
        {"first of a batch", u'B', {}, batch + "-Baaa"},
        {"the last letter runs fastest", u'C', letters, batch + "-Caba"},
        {"a freed key is given again", u' ', {batch + "-0000", batch + "-0001", batch + "-0003"}, batch + "-0002"},
        {"another batch's keys do not count", u' ', {"080501080000002-0000"}, batch + "-0000"},
        {"a full batch", u' ', digits, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        insertKeys(slot(1).workPath, "罐明细", c.taken);
        // The result has two layers: the outer one fails when the query fails, the inner one is
        // empty when the batch has no free key. A full batch therefore passes the ASSERT and is
        // compared with nullopt.
        const auto key = velk6::newDetailKey(w->connection(), "罐明细", batch, c.letter);
        ASSERT_TRUE(key) << key.error();
        EXPECT_EQ(*key, c.expected);
        db::Connection conn;
        ASSERT_TRUE(conn.open(slot(1).workPath));
        // The whole table is emptied, since one case writes a key of another batch.
        ASSERT_TRUE(conn.execute("delete from 罐明细"));
    }
}

TEST_F(EditingTest, AVoidDetailTheViewHidesKeepsItsKey)
{
    start();
    newDocument();
    const QString batch = "080501080000001";
    addBatch(1, batch, "2008-5-1 9:00:00", "海丰6");
    addDetail(1, "罐明细", batch + "-0000", "作废");
    addDetail(1, "罐明细", batch + "-0001");
    // The flag and the filter are set before the view is opened. The ASSERT below makes sure that
    // -0000 is really hidden; without that the test would prove nothing.
    app->options.optionFlags[31] = true;
    app->options.voidFilter = " and not ★ like '%作废%'";
    Form12* w = detailView(1, batch);
    ASSERT_EQ(shownKeys(w), QStringList {batch + "-0001"});
    EXPECT_EQ(app->services.editing->addRecord(0, false), 1);
    // Judged by the shown rows alone, -0000 would look free. The search covers the table itself,
    // finds -0000 and -0001 taken and gives -0002.
    EXPECT_EQ(stored(1, "罐明细", "明细号"), (QStringList {batch + "-0000", batch + "-0001", batch + "-0002"}));
    EXPECT_EQ(w->DataGrid1->cellText(0, 0), batch + "-0002");
}

TEST_F(EditingTest, ANewDetailTakesItsBatchesShipAndTheCommonSchemesInputs)
{
    fixClock("2008-05-01T10:30:05.000");
    start();
    newDocument();
    velk6::OptionStore& o = app->options;
    // Column 1 is the common scheme, column 0 the current one. The current inputs start out all
    // false, so any true found there at the end was copied from the common scheme.
    for (int r = 0; r < velk6::inputRows; ++r) {
        o.schemeInputs[size_t(velk6::OptionStore::element(r, 1))] = r % 3 == 0;
        o.schemeInputs[size_t(velk6::OptionStore::element(r, 0))] = false;
    }
    o.schemeMethods[size_t(velk6::OptionStore::element(21, 0))] = true;
    o.optionTexts[42] = QString(53, u'2');
    // Table 4 is 车船明细 and table 1 is 罐明细. A null vehicle means 车船号 is not looked at for that case.
    struct Case {
        const char* batch;
        const char* movement;
        int table;
        const char* mark;
        const char* vehicle;
        const char* firstLast;
    } cases[] = {
        {"080501080000001", "收", 4, "海丰6", "海丰6", ""},
        {"080501080000002", "存", 1, "海丰6", nullptr, "盘点"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = c.table == 4 ? "车船明细" : "罐明细";
        addBatch(1, c.batch, "2008-5-1 9:00:00", "海丰6", c.movement);
        // The row already there takes -0000, so the added one is found under -0001.
        addDetail(1, table, QString(c.batch) + "-0000");
        detailView(c.table, c.batch);
        ASSERT_EQ(app->services.editing->addRecord(0, false), 1);
        const QString key = QString(c.batch) + "-0001";
        const QString where = "明细号 = ?";
        EXPECT_EQ(stored(1, table, "★", where, {key}), QStringList {c.mark});
        if (c.vehicle) {
            EXPECT_EQ(stored(1, table, "车船号", where, {key}), QStringList {c.vehicle});
        }
        EXPECT_EQ(stored(1, table, "首／末", where, {key}), QStringList {c.firstLast});
        // The time is the clock's 10:30:05, not the 9:00:00 of the batch.
        EXPECT_EQ(stored(1, table, "时间", where, {key}), QStringList {"2008-5-1 10:30:5"});
        // IO is one digit for each input row, 1 for rows 0, 3, 6, 9 and 12 of the 14, followed by
        // the decimals of option text 42: 14 + 53 = 67 characters.
        EXPECT_EQ(stored(1, table, "IO", where, {key}), QStringList {"10010010010010" + QString(53, u'2')});
        EXPECT_EQ(stored(1, table, "品名", where, {key}), QStringList {""});
    }
    // the current scheme takes the common scheme's inputs and is unlocked
    for (int r = 0; r < velk6::inputRows; ++r)
        EXPECT_EQ(o.schemeInputs[size_t(velk6::OptionStore::element(r, 0))], r % 3 == 0) << r;
    EXPECT_FALSE(o.schemeMethods[size_t(velk6::OptionStore::element(21, 0))]);
}

// The toolbar's 添加记录, clicked, adds a committed batch and its grid window
// numbers it; the menu's 添加记录 numbers nothing.
TEST_F(EditingTest, TheToolbarAddsACommittedBatchAndNumbersIt)
{
    // The new document's own batch takes 007, the menu's 008 and the toolbar's 009.
    fixClock("2008-05-01T08:00:00.007");
    start();
    Form12* w = newDocument();
    trigger("Edit_新建记录");
    EXPECT_TRUE(w->serialNumbers().settings.serialFormat.isEmpty()) << "the menu numbers nothing";
    clickButton("添加记录");
    EXPECT_EQ(stored(1, "汇总", "汇总号"),
              (QStringList {"080501080000007", "080501080000008", "080501080000009"}));
    EXPECT_EQ(w->DataGrid1->cellText(0, 0), "080501080000009");
    EXPECT_EQ(w->serialNumbers().settings.serialFormat, "00000");   // the numbering ran on this window
    // only the toolbar's batch carries a serial number before its 新: the
    // step of 10 after the two rows before it
    EXPECT_EQ(stored(1, "汇总", "★"), (QStringList {"新", "新", "00030 新"}));
}

TEST_F(EditingTest, NothingIsAddedWhenNoKeyCanBeGiven)
{
    start();
    newDocument();
    const QString batch = "080501080000001";
    addBatch(1, batch, "2008-5-1 9:00:00");
    QStringList keys;
    for (int i = 0; i < 10000; ++i)
        keys << batch + QStringLiteral("-%1").arg(i, 4, 10, QLatin1Char('0'));
    // All 10000 numbers of the batch are taken, so the first case fails for want of a key. The
    // second fails earlier, because the query names a table that doesn't exist.
    insertKeys(slot(1).workPath, "管线明细", keys);
    Form12* w = detailView(2, batch);
    struct Case {
        const char* name;
        QString tableName;   // the table the key is looked for in
        QString text;
    } cases[] = {
        {"a full batch", "管线明细", "记录过多，无法新增。\n可以先删除不需要的记录后再试。"},
        {"a key query that fails", "管线明细没有", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        common::scriptAnswers({});
        // Only the name kept in the slot is changed; the window still shows 管线明细, which is why the
        // row counts below are the same for both cases.
        slot(1).tableName = c.tableName;
        EXPECT_EQ(app->services.editing->addRecord(0, false), 0);
        ASSERT_EQ(common::shownBoxes().size(), 1);
        EXPECT_EQ(common::shownBoxes()[0].title, "新建记录");
        // The database words its own error, so for the failing query just the prefix is compared.
        if (!c.text.isEmpty())
            EXPECT_EQ(common::shownBoxes()[0].text, c.text);
        else
            EXPECT_TRUE(common::shownBoxes()[0].text.startsWith("错误：")) << common::shownBoxes()[0].text.toStdString();
        EXPECT_EQ(rowCount(1, "管线明细"), 10000);
        EXPECT_EQ(w->DataGrid1->recordCount(), 10000);
        EXPECT_TRUE(w->DataGrid1->isVisible());
        EXPECT_TRUE(w->Label25->text().isEmpty());
        // A refused add has to leave the window usable: the grid shown, the label empty and the
        // recordset on optimistic locking. The second case runs on the same window and depends on
        // this.
        EXPECT_EQ(w->recordset()->lockType(), db::LockType::Optimistic);
    }
}

// A value the new row cannot take (decimals too long for IO) ends the add:
// the row is not written half filled and the user is told why.
TEST_F(EditingTest, ANewRowThatCannotTakeItsValuesIsNotWritten)
{
    start();
    newDocument();
    const QString batch = "080501080000001";
    addBatch(1, batch, "2008-5-1 9:00:00", "海丰6");
    addDetail(1, "罐明细", batch + "-0000");
    // One decimal more than the 53 that still fit in the test above, so IO would need 68
    // characters.
    app->options.optionTexts[42] = QString(54, u'2');
    Form12* w = detailView(1, batch);
    common::scriptAnswers({});
    trigger("Edit_新建记录");
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].title, "新建记录");
    EXPECT_EQ(common::shownBoxes()[0].text, "错误：字段太小而不能接受所要添加的数据的数量。试着插入或粘贴较少的数据。");
    EXPECT_EQ(stored(1, "罐明细", "明细号"), QStringList {batch + "-0000"});
    EXPECT_EQ(w->DataGrid1->recordCount(), 1);
    // Nothing may stay pending, or a later update of this recordset could still write the half
    // filled row.
    EXPECT_EQ(w->recordset()->pendingCount(), 0);
    EXPECT_EQ(w->recordset()->lockType(), db::LockType::Optimistic);
    EXPECT_TRUE(w->DataGrid1->isVisible());
    EXPECT_TRUE(w->Label25->text().isEmpty());
    EXPECT_NE(slot(1).statusText, "新添记录");
}
