// computeRecord on a working copy: refusals, the failure report, the
// write-back and its commit, receipts, the summary question, loading.
#include "tests/velk6/computation/recordfixture.h"
#include "velk6/computation/pipelinelist.h"

#include <QFile>
#include <sqlite3.h>

using namespace recordtest;
using namespace computation;

namespace {

// Inserts measurement records into a working copy of the database, runs computeRecord or
// loadRecordValues on one of them through a probe host, and checks what came of it. The host takes
// the replies to message boxes from a list and keeps the boxes, log lines and events for the
// checks. A run needs the options set and the record shown first. Stored results are read back by
// file path and key, so the tests see what was committed and not what is still pending in the
// host's recordset.
QString s(const char* utf8) { return QString::fromUtf8(utf8); }

const QString tankTable = s("罐明细");
const QString batch = s("B20240601000001");
const QString key1 = batch + s("-0001");
const QString key2 = batch + s("-0002");

// The plain tank record, which computes to a gross mass of 2451.945; tests change single fields of
// it. The gross mass is left out because the run fills it in.
Row dieselRow(const QString& key, const char* mark = "首次", const char* time = "2024-6-1 8:00:00")
{
    return {{s("明细号"), key}, {s("时间"), s(time)}, {s("罐号"), s("1#罐")}, {s("首／末"), s(mark)},
            {s("品名"), s("柴油")}, {s("液位_m"), s("8.5")}, {s("明水高_m"), s("0.05")}, {s("油温_℃"), s("25.3")},
            {s("视温度_℃"), s("22.5")}, {s("视密度_g／cm3"), s("0.8412")}, {s("含水率％"), s("0.05")}};
}

class Driver : public ::testing::Test {
protected:
    Driver()
        : host(f.folder)
    {
        host.createCapacityTables();
        // EXPECT, because the fatal ASSERT macros return from the function and cannot stand in a
        // constructor.
        EXPECT_TRUE(host.openDocument(f.workPath).ok());
        // The first list holds method rows counted from 1, the second input rows counted from 0.
        // WriteBackColumns shows it: opt gets its ones at characters 4, 5, 14 and 18, io at its
        // first six.
        options = recordprobe::optionItems({4, 5, 14, 18}, {0, 1, 2, 3, 4, 5});
    }

    // Computes the record with the given key of table k (currentTable -k).
    void compute(const QString& key, int table = -1, const QString& schemeName = s("当前方案"))
    {
        host.setOptions(options, 0);
        ASSERT_TRUE(host.showRecord(table, key).ok());
        ASSERT_FALSE(host.recordset.eof());
        computeRecord(host, schemeName, 0);
    }
    // Goes to the file and not through the host's recordset. A Null column comes back as a marker
    // text, so it can be told from an empty one.
    std::map<QString, QString> record(const QString& key, const QString& table = tankTable)
    {
        return recordprobe::recordColumns(f.workPath, table, key);
    }
    QStringList boxTexts() const
    {
        QStringList out;
        for (const auto& b : host.boxes)
            out << b.text;
        return out;
    }

    RecordFixture f;
    recordprobe::ProbeHost host;
    QStringList options;
};

} // namespace

TEST_F(Driver, RefusalsLeaveTheRecordAsItWas)
{
    f.insert(tankTable, dieselRow(key1));
    const auto before = record(key1);

    host.selected = 1;
    compute(key1);
    EXPECT_EQ(boxTexts(), QStringList{s("每次只能计算一条记录！")});
    host.selected = -1;

    host.slotState.rangeFirstRow = host.slotState.rangeLastRow = 3;   // a range within one row: silently
    compute(key1);
    // Rows 2 to 3 are refused with the box, so the list holds two texts, one from the selection
    // and one from here. The range 3 to 3 added none.
    host.slotState.rangeFirstRow = 2;
    compute(key1);
    EXPECT_EQ(boxTexts(), (QStringList{s("每次只能计算一条记录！"), s("每次只能计算一条记录！")}));
    host.slotState.rangeLastRow = -1;

    QFile::remove(f.folder + s("/d3.dll"));
    compute(key1);
    EXPECT_EQ(boxTexts().last(), s("缺文件d3.dll"));
    EXPECT_EQ(host.boxes.last().title, s("罐明细计算——当前方案"));
    // One comparison covers the four refusals, since nothing restored the record in between.
    EXPECT_EQ(record(key1), before);
    EXPECT_TRUE(host.lines.isEmpty());
}

TEST_F(Driver, RunTimeFaultFailsThatRecordAlone)
{
    Row bad = dieselRow(key1);
    bad[s("油温_℃")] = s("1E999");
    f.insert(tankTable, bad);
    f.insert(tankTable, dieselRow(key2));
    const auto before = record(key1);

    host.answers = QStringList{s("1")};
    compute(key1);
    ASSERT_EQ(host.boxes.size(), 1);
    EXPECT_EQ(host.boxes[0].style, 17);
    EXPECT_EQ(host.boxes[0].text, s("\n罐明细") + key1 + s("数据不全，无法完成计算。\n或许因为当前计算公式所需数据不全，改变算法试一下......\n错误类型：溢出\n\n需要打开记录信息吗？"));
    EXPECT_EQ(record(key1), before);

    host.boxes.clear();
    compute(key2);
    EXPECT_TRUE(host.boxes.isEmpty());
    EXPECT_EQ(record(key2)[s("毛油量_t")], s("2451.945"));

}

TEST_F(Driver, DivisionByZeroGoesToTheFailureReport)
{
    // The gross mass back from the net mass with a water content of 100 %.
    Row r = dieselRow(key1);
    // Going from net to gross divides by 1 - 100/100, which is 0.
    r[s("含水率％")] = s("100");
    r[s("净油量_t")] = s("5");
    f.insert(tankTable, r);
    // Input row 13 takes the place of rows 3 and 4: the net mass is given and the gross mass has
    // to be found from it.
    options = recordprobe::optionItems({4, 5, 14, 18}, {0, 1, 2, 5, 13});
    compute(key1);
    ASSERT_FALSE(host.boxes.isEmpty());
    EXPECT_TRUE(host.boxes.last().text.contains(s("错误类型：除数为零"))) << host.boxes.last().text.toStdString();
    // The write-back fills io, so an empty one shows that it did not take place.
    EXPECT_EQ(record(key1)[s("io")], s(""));
}

// A value its column will not take (decimals too long for io) is not lost
// in silence: the record is not written and the failure report says so.
TEST_F(Driver, AValueItsColumnWillNotTakeIsReportedAndNothingIsWritten)
{
    f.insert(tankTable, dieselRow(key1));
    const auto before = record(key1);
    host.setOptions(options, 0);
    // compute() is not used here, as it applies the options right before the run and leaves no
    // place for this change. Both the stored decimals and those of the current scheme get the 54
    // digits.
    host.schemeOptions.decimals[0] = host.schemeOptions.scheme.decimals = QString(54, u'2');
    ASSERT_TRUE(host.showRecord(-1, key1).ok());
    computeRecord(host, s("当前方案"), 0);
    ASSERT_FALSE(host.boxes.isEmpty());
    EXPECT_TRUE(host.boxes.last().text.contains(s("记录集更新失败"))) << host.boxes.last().text.toStdString();
    EXPECT_FALSE(host.lines.join(u'|').contains(s("记录计算完毕")));
    EXPECT_EQ(record(key1), before);
}

TEST_F(Driver, CommitWaitsForALockedFileAndReportsAFailure)
{
    f.insert(tankTable, dieselRow(key1));
    const auto before = record(key1);

    // Another process holds the working copy locked past the wait.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(f.workPath.toUtf8().constData(), &other), SQLITE_OK);
    // Takes the write lock at once but still lets others read, so the record can be loaded and
    // computed and it is the write that fails.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Bounds the wait, so that the run gives up while the lock is still held.
    host.connection.setBusyTimeout(200);
    host.answers = QStringList{s("2")};
    compute(key1);
    ASSERT_FALSE(host.boxes.isEmpty());
    EXPECT_TRUE(host.boxes.last().text.contains(s("记录集更新失败"))) << host.boxes.last().text.toStdString();
    EXPECT_FALSE(host.lines.join(u'|').contains(s("记录计算完毕")));
    EXPECT_NE(host.recordset.editMode(), db::EditMode::None);   // the changes are still pending
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(record(key1), before);

    // Once the lock is gone the pending changes can be written.
    ASSERT_TRUE(host.recordset.update().ok());
    EXPECT_EQ(record(key1)[s("毛油量_t")], s("2451.945"));
}

TEST_F(Driver, BatchLockingWritesEveryPendingRowInOneCommit)
{
    f.insert(tankTable, dieselRow(key1));
    f.insert(tankTable, dieselRow(key2));
    host.setOptions(options, 0);
    // Batch locking keeps changes to several rows until one commit. The remark is set on key1 and
    // the recordset then moves to key2, so key1 is still pending when key2 is computed.
    ASSERT_TRUE(host.showRecord(-1, key2, db::LockType::BatchOptimistic).ok());
    ASSERT_TRUE(host.recordset.moveFirst().ok());
    ASSERT_TRUE(host.recordset.setValue(s("备注"), s("先改的一行")).ok());
    ASSERT_TRUE(host.recordset.find(s("明细号 = '") + key2 + s("'")).ok());
    computeRecord(host, s("当前方案"), 0);
    EXPECT_EQ(record(key1)[s("备注")], s("先改的一行"));
    EXPECT_EQ(record(key2)[s("毛油量_t")], s("2451.945"));
    EXPECT_EQ(host.recordset.pendingCount(), 0);
}

TEST_F(Driver, ReceiptsPairTheLatestEarlierFirstMeasurement)
{
    auto first = [&](const char* key, const char* mark, const char* time, const char* gross, const char* star = "") {
        Row r = dieselRow(batch + s(key), mark, time);
        r[s("毛油量_t")] = s(gross);
        r[s("★")] = s(star);
        f.insert(tankTable, r);
    };
    first("-0001", "首次", "2024-6-1 6:00:00", "1000.000");
    first("-0002", "首次", "2024-6-1 7:00:00", "1200.500");              // the latest earlier one
    first("-0003", "首次", "2024-6-1 7:30:00", "1300.000", "作废");      // void
    first("-0004", "首次", "2024-6-1 9:00:00", "1400.000");              // later
    // The receipt is 2451.945 - 1200.500 = 1251.445. The other candidates would give 1451.945 for
    // 6:00, 1151.945 for the void one and 1051.945 for 9:00, so the number tells which record was
    // paired.
    f.insert(tankTable, dieselRow(batch + s("-0005"), "末次", "2024-6-1 8:00:00"));
    compute(batch + s("-0005"));
    EXPECT_EQ(record(batch + s("-0005"))[s("收付毛量_t")], s("1251.445"));

    // 末次2 falls back to a plain first measurement; 末次 never does.
    f.insert(tankTable, dieselRow(batch + s("-0006"), "末次2", "2024-6-1 8:00:00"));
    compute(batch + s("-0006"));
    EXPECT_EQ(record(batch + s("-0006"))[s("收付毛量_t")], s("1251.445"));

    // A vessel name with an apostrophe is a value like any other.
    Row q = dieselRow(batch + s("-0007"), "首次", "2024-6-1 6:00:00");
    // The apostrophe would end the literal early if the name were pasted into the query's text.
    q[s("罐号")] = s("O'Neil");
    q[s("毛油量_t")] = s("1");
    f.insert(tankTable, q);
    Row closing = dieselRow(batch + s("-0008"), "末次", "2024-6-1 8:00:00");
    closing[s("罐号")] = s("O'Neil");
    closing[s("毛油量_t")] = s("3");
    f.insert(tankTable, closing);
    // Input row 12 is added, so the gross mass entered as 3 is used as it stands and the receipt
    // is 3 - 1.
    options = recordprobe::optionItems({4, 5, 14, 18}, {0, 1, 2, 3, 4, 5, 12});
    host.boxes.clear();
    compute(batch + s("-0008"));
    EXPECT_EQ(record(batch + s("-0008"))[s("收付毛量_t")], s("2.000"));
}

// A closing record at the time of its first measurement (a copy keeps the
// time of its original): no receipts, and the box says which time to correct.
TEST_F(Driver, AClosingRecordNotAfterItsFirstMeasurementSaysWhy)
{
    Row r = dieselRow(key1, "首次", "2024-6-1 6:00:00");
    r[s("毛油量_t")] = s("1000.000");
    f.insert(tankTable, r);
    f.insert(tankTable, dieselRow(key2, "末次", "2024-6-1 6:00:00"));
    host.boxes.clear();
    compute(key2);
    EXPECT_TRUE(record(key2)[s("收付毛量_t")].isEmpty());
    QStringList texts;
    for (const auto& b : host.boxes)
        texts << b.text;
    const QStringList why = texts.filter(s("没有首次数据，收付量为空！"));
    ASSERT_EQ(why.size(), 1) << texts.join(s("\n--\n")).toStdString();
    EXPECT_TRUE(why[0].contains(s("首次计量时间（2024-6-1 6:0:0）不早于本记录的时间（2024-6-1 6:0:0）")))
        << why[0].toStdString();

    // Without any first measurement the box says only that.
    f.insert(tankTable, [&] {
        Row other = dieselRow(batch + s("-0009"), "末次", "2024-6-1 8:00:00");
        // Another tank, so that key1 does not count as its first measurement.
        other[s("罐号")] = s("2#罐");
        return other;
    }());
    host.boxes.clear();
    compute(batch + s("-0009"));
    texts.clear();
    for (const auto& b : host.boxes)
        texts << b.text;
    // contains() on the list wants a whole text to be equal, while filter() above accepts a part,
    // so this proves that no times were added.
    EXPECT_TRUE(texts.contains(s("没有首次数据，收付量为空！"))) << texts.join(s("\n--\n")).toStdString();
}

// An entered oil temperature left empty is computed as 0: the record's ★
// says so next to the user's marks, once however often it is computed, and
// no longer once the temperature is there.
TEST_F(Driver, AMeasurementComputedAsZeroIsMarkedInTheRecord)
{
    Row r = dieselRow(key1);
    r[s("油温_℃")] = QString();
    r[s("★")] = s("00012 书签");
    f.insert(tankTable, r);
    const QString note = s("★油温_℃未输入，已按0计算，请补足已知条件。");
    // The second run reads the ★ that the first one wrote, so a note that was simply appended
    // would show up twice.
    for (int run = 0; run < 2; ++run) {
        compute(key1);
        EXPECT_EQ(record(key1)[s("★")], s("00012 书签 ") + note) << run;
        EXPECT_FALSE(record(key1)[s("毛油量_t")].isEmpty()) << run;
    }
    // Written through the fixture's own connection; compute() shows the record again and so reads
    // the new value.
    ASSERT_TRUE(f.conn.execute(s("update 罐明细 set 油温_℃ = ? where 明细号 = ?"), {s("25.3"), key1}).ok());
    compute(key1);
    EXPECT_EQ(record(key1)[s("★")], s("00012 书签"));
}

TEST_F(Driver, AFailingReceiptsQueryIsReportedAsSuch)
{
    f.insert(tankTable, dieselRow(key1, "首次", "2024-6-1 6:00:00"));
    f.insert(tankTable, dieselRow(key2, "末次"));
    host.setOptions(options, 0);
    ASSERT_TRUE(host.showRecord(-1, key2).ok());
    // Changed after showRecord(), so the record itself loads and the lookup of the first
    // measurement is what fails.
    host.slotState.tableName = s("罐明细 where");   // a table name the query cannot take
    computeRecord(host, s("当前方案"), 0);
    ASSERT_FALSE(host.boxes.isEmpty());
    EXPECT_EQ(host.boxes[0].title, s("收付计算"));
    EXPECT_TRUE(host.boxes[0].text.startsWith(s("查询首次数据失败，收付量为空！"))) << host.boxes[0].text.toStdString();
}

TEST_F(Driver, SummaryQuestionAndUnsummarisedBatches)
{
    f.insert(tankTable, dieselRow(key1, "首次", "2024-6-1 6:00:00"));
    f.insert(tankTable, dieselRow(key2, "末次"));

    compute(key2);
    // A space follows each batch. The second run below adds the same batch again: the list keeps
    // duplicates.
    EXPECT_EQ(host.slotState.unsummarisedBatches, batch + s(" "));
    EXPECT_EQ(host.lines.filter(s("执行了")).last(), s("执行了当前方案，罐明细") + key2 + s("记录计算完毕，汇总未更新。"));
    compute(key2);
    EXPECT_EQ(host.slotState.unsummarisedBatches, batch + s(" ") + batch + s(" "));

    // 立即汇总 on: a 末次 record asks; 汇总 runs the summary with the total mode.
    options = recordprobe::optionItems({4, 5, 14, 18, 21}, {0, 1, 2, 3, 4, 5}, 0, s("30001000000000000000"));
    host.boxes.clear();
    host.answers = QStringList{s("1")};
    compute(key2, -1, s(" 常用方案 "));
    ASSERT_EQ(host.boxes.size(), 1);
    EXPECT_EQ(host.boxes[0].style, 65);
    EXPECT_EQ(host.boxes[0].title, s("罐明细计算—— 常用 方案"));
    EXPECT_EQ(host.boxes[0].text, s("执行了常用方案，\n罐明细") + key2 + s("记录计算完毕。\n\n汇总吗？"));
    EXPECT_TRUE(host.events.contains(s("summaryCalc(1,2)")));
    EXPECT_EQ(host.lines.filter(s("执行了")).last(),
              s("执行了常用方案，罐明细") + key2 + s("记录计算完毕，并且记录算法也被锁定 ，汇总更新完毕。"));

    // 不汇总 and a 首次 record: nothing noted.
    host.events.clear();
    host.answers = QStringList{s("2")};
    compute(key2);
    compute(key1);
    EXPECT_FALSE(host.events.contains(s("summaryCalc(1,2)")));
    // One box from the run before and one for key2; the 首次 record asked nothing.
    EXPECT_EQ(host.boxes.size(), 2);

    // A stock batch asks at its 盘点 record.
    Row stock = dieselRow(s("B20240601000001-0009"), "盘点");
    f.insert(tankTable, stock);
    host.slotState.batchSummaryText = s(" 主线 动向:存");
    compute(s("B20240601000001-0009"));
    EXPECT_EQ(host.boxes.size(), 3);
}

TEST_F(Driver, WriteBackColumns)
{
    Row r = dieselRow(key1);
    // M refers to the level given in the remark. Of the two markers there the last one counts,
    // 0.05-0.12/0.30-0.35, and the column itself keeps its M.
    r[s("明水高_m")] = s("M");
    r[s("备注")] = s("☆各层水杂m：0.01-0.02) 旧\r\n ☆各层水杂m：0.05-0.12/0.30-0.35)\t");
    r[s("★")] = s("新 作废");
    // Empty here, so it is filled from 品名:柴油 in the batch text.
    r[s("品名")] = s("");
    r[s("环境温度_℃")] = QVariant();   // Null stays Null
    r[s("保温")] = s("有");
    f.insert(tankTable, r);
    host.slotState.batchSummaryText = s(" 主线 品名:柴油 货主:一厂");
    compute(key1);
    const auto after = record(key1);
    EXPECT_EQ(host.values[WorkIndex::waterLevel], s("0.05-0.12/0.30-0.35"));
    EXPECT_EQ(after.at(s("明水高_m")), s("M"));
    EXPECT_EQ(after.at(s("★")), s("作废"));
    EXPECT_EQ(after.at(s("品名")), s("柴油"));
    EXPECT_EQ(after.at(s("环境温度_℃")), s("<Null>"));
    EXPECT_EQ(after.at(s("保温")), s("有"));
    // The line break and the space after it became one space, and the tab at the end is gone.
    EXPECT_EQ(after.at(s("备注")), s("☆各层水杂m：0.01-0.02) 旧 ☆各层水杂m：0.05-0.12/0.30-0.35)"));
    EXPECT_EQ(after.at(s("io")).left(14), s("11111100000000"));
    EXPECT_EQ(after.at(s("opt")).left(27), s("000110000000010001000000000"));
    EXPECT_TRUE(host.slotState.modified);
}

TEST_F(Driver, LoadingDefaultsAndEntryCells)
{
    // 明水高 "M" without the marker: empty; a Null column reads the entry
    // cell of its category, or nothing when the category has no cell.
    Row r = dieselRow(key1);
    r[s("明水高_m")] = s("M");
    r[s("视温度_℃")] = QVariant();
    r[s("视密度_g／cm3")] = QVariant();
    f.insert(tankTable, r);
    // The test temperature's category takes its default from cell 5. The test density gets no
    // cell, so it comes out as zero with four decimals.
    host.fieldSlots[3] = 5;
    host.cells[5] = s("22.5");
    host.cells[0] = s("0.9999");   // the hidden cell 0 is not read
    host.setOptions(options, 0);
    ASSERT_TRUE(host.showRecord(-1, key1).ok());
    loadRecordValues(host, 0);
    EXPECT_EQ(host.values[WorkIndex::waterLevel], s(""));
    EXPECT_EQ(host.values[WorkIndex::testTemp], s("22.5"));
    EXPECT_EQ(host.values[WorkIndex::testDensity], s("0.0000"));
    // The record has no ambient temperature, so the oil temperature 25.3 is taken.
    EXPECT_EQ(host.values[WorkIndex::ambientTemp], s("25.3"));
    EXPECT_EQ(host.values[WorkIndex::correctionFactor], s("1"));
    EXPECT_EQ(host.values[WorkIndex::pressure], s("0"));

    // An empty 罐号: the tank named in the vessel item's entry cell.
    ASSERT_TRUE(f.conn.execute(s("update 罐明细 set 罐号 = '' where 明细号 = ?"), {key1}).ok());
    host.fieldSlots[15] = 2;
    host.cells[2] = s("2#罐");
    ASSERT_TRUE(host.showRecord(-1, key1).ok());
    loadRecordValues(host, 0);
    EXPECT_EQ(host.vesselState.vesselName, s("2#罐"));
    // Shows that the tank's data was loaded for the name from the cell, not just the name taken
    // over.
    EXPECT_EQ(host.vesselState.tankRoofWeight, 42600);
}

TEST_F(Driver, FlowMeterFirstReadingFromTheLatestEarlierRecord)
{
    const QString table = s("流量计明细");
    auto meterRow = [&](const QString& key, const char* time, const char* last, const char* first, const char* star) {
        f.insert(table, {{s("明细号"), key}, {s("时间"), s(time)}, {s("流量计号"), s("FM1")}, {s("品名"), s("柴油")},
                         {s("末次读数_m3"), s(last)}, {s("首次读数_m3"), s(first)}, {s("★"), s(star)},
                         {s("油温_℃"), s("15")}, {s("标准密度_g／cm3"), s("0.85")}});
    };
    meterRow(batch + s("-0001"), "2024-6-1 6:00:00", "900", "800", "");
    meterRow(batch + s("-0002"), "2024-6-1 7:00:00", "950", "900", "作废");
    // Without a first reading of its own, this record takes the last reading of the latest earlier
    // one that is not void, 900. The void one at 7:00 would give 950.
    meterRow(batch + s("-0003"), "2024-6-1 8:00:00", "1000", "", "");
    options = recordprobe::optionItems({4, 5, 14}, {0, 1, 2, 8});
    host.setOptions(options, 0);
    ASSERT_TRUE(host.showRecord(-3, batch + s("-0003")).ok());
    loadRecordValues(host, 0);
    // For a flow-meter record this working value holds the first reading.
    EXPECT_EQ(host.values[WorkIndex::waterLevel], s("900.000"));
    EXPECT_EQ(host.values[WorkIndex::correctionFactor], s("1"));

    ASSERT_TRUE(host.showRecord(-3, batch + s("-0001")).ok());
    // The meter's earliest record now lacks its first reading, so the search has nothing to find.
    ASSERT_TRUE(f.conn.execute(s("update 流量计明细 set 首次读数_m3 = '' where 明细号 = ?"), {batch + s("-0001")}).ok());
    ASSERT_TRUE(host.showRecord(-3, batch + s("-0001")).ok());
    loadRecordValues(host, 0);
    ASSERT_FALSE(host.boxes.isEmpty());
    EXPECT_EQ(host.boxes.last().text, s("没找到流量计号是“FM1”的较早的记录"));
    EXPECT_EQ(host.boxes.last().title, s("流量计首次读数默认值"));
}

TEST_F(Driver, PipelinesAreFiledOnceAndOnlyWithASafeName)
{
    const QString table = s("管线明细");
    auto pipeRow = [&](const QString& key, const QString& name) {
        f.insert(table, {{s("明细号"), key}, {s("时间"), s("2024-6-1 8:00:00")}, {s("管线号"), name},
                         {s("品名"), s("柴油")}, {s("保温"), s("有")}, {s("管线长度_m"), s("500")},
                         {s("管线内径_m"), s("0.2")}, {s("油温_℃"), s("25.3")}, {s("视温度_℃"), s("22.5")},
                         {s("视密度_g／cm3"), s("0.8412")}});
    };
    pipeRow(key1, s("P2"));
    pipeRow(key2, s("P,3"));
    options = recordprobe::optionItems({4, 5, 14, 18}, {0, 2, 3, 4, 5});
    compute(key1, -2);
    // The same pipeline again: one line in the file and one vesselCellChanged event show that the
    // second run added nothing.
    compute(key1, -2);
    compute(key2, -2);
    QFile file(f.folder + s("/gxdat.dat"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Chr(1) separates the fields and the text is GBK. Length and diameter are written with three
    // decimals, so 500 and 0.2 become 500.000 and 0.200.
    EXPECT_EQ(text::fromGbk(bytes), s("P2\u0001" "500.000\u0001" "0.200\u0001柴油\u0001有保温\r\n"));
    EXPECT_EQ(host.events.count(s("vesselCellChanged")), 1);
    EXPECT_TRUE(host.lines.contains(s("★管线号含逗号、引号、Chr(1)或换行，未加入管线表：P,3")));
}

TEST_F(Driver, LoadingByRecordKind)
{
    // P1 as the list stores it, length 1200 and diameter 0.3. The same texts in the cases below,
    // without added decimals, therefore come from here.
    f.writeFile(s("gxdat.dat"), s("P1\u0001" "1200\u0001" "0.3\u0001柴油\u0001保温\r\n"));
    // Both volumes are given in each record, so the empty results below show that loading passes
    // them over for these kinds.
    const Row common{{s("时间"), s("2024-6-1 8:00:00")}, {s("品名"), s("柴油")}, {s("明水体积_m3"), s("3")},
                     {s("静压力修正值_m3"), s("4")}};
    auto with = [&](Row r, const Row& more) {
        r.insert(more.begin(), more.end());
        return r;
    };
    f.insert(s("管线明细"), with(common, {{s("明细号"), key1}, {s("管线号"), s("P1")}, {s("管线内径_m"), s("0.25")}}));
    f.insert(s("管线明细"), with(common, {{s("明细号"), key2}, {s("管线号"), s("P1")}}));
    f.insert(s("流量计明细"), with(common, {{s("明细号"), key1}, {s("流量计号"), s("FM1")}}));

    const struct {
        int table;
        QString key;
        QList<int> inputs;
        const char* level;
        const char* factor;
        // Loading rewrites the input rows. In all three cases row 1 ends up set and rows 7 and 9
        // clear; row 6 survives for the pipeline and is cleared for the flow meter. For {2, 7, 9}
        // that leaves rows 1 and 2, 01100000000000.
        const char* inputRows;   // schemeInputs rows 0..13 after loading
    } cases[] = {
        // length computed and a diameter given: the list is not read
        {-2, key1, {2, 7, 9}, "", "0.250", "01100000000000"},
        // an empty length that is an input and no diameter: both from the list, as stored
        {-2, key2, {0, 6, 7}, "1200", "0.3", "11000010000000"},
        {-3, key1, {0, 1, 6, 7, 9}, "0.000", "1", "11000000000000"},
    };
    for (const auto& c : cases) {
        options = recordprobe::optionItems({4, 5}, c.inputs);
        // Applied again for each case because the previous load changed the input rows.
        host.setOptions(options, 0);
        // The loop ends with the flow-meter case, so the check after it sees what that load did to
        // the flag.
        host.slotState.insulated = true;
        ASSERT_TRUE(host.showRecord(c.table, c.key).ok());
        loadRecordValues(host, 0);
        EXPECT_EQ(host.values[WorkIndex::level], s(c.level)) << c.table;
        EXPECT_EQ(host.values[WorkIndex::correctionFactor], s(c.factor)) << c.table;
        EXPECT_TRUE(host.values[WorkIndex::waterVolume].isEmpty()) << c.table;
        EXPECT_TRUE(host.values[WorkIndex::pressureVolume].isEmpty()) << c.table;
        QString rows;
        for (bool b : host.schemeOptions.scheme.inputs)
            rows += b ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(rows, s(c.inputRows)) << c.table;
    }
    // A flow-meter record leaves the insulation as it was.
    EXPECT_TRUE(host.slotState.insulated);
}
