// The batch summary on a document made from the template: the summary row
// after each choice of kinds and total mode, compared with reviewed dumps in
// tests/data/summarycalc, and the faults that leave the row as it was.
#include "velk6/computation/summarycalc.h"

#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/recordset.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using computation::SummaryOutcome;
using computation::SummaryRequest;
using computation::sumBatch;

namespace {

// gtest messages stream into a std::ostream, which takes no QString; as std::string a failed
// comparison prints readable text.
std::string s(const QString& t) { return t.toStdString(); }

const QString R = QStringLiteral("200801010800001");   // receipt batch
const QString S = QStringLiteral("200801020800002");   // stock batch
const QString M = QStringLiteral("200801030800003");   // sub-groups 末次A and 末次B only
const QString X = QStringLiteral("200801040800004");   // a tank record without 罐号

// One detail row to insert. An empty string is stored as empty text while nullptr in mark or
// vessel is stored as Null, and the tests depend on that difference.
struct Detail {
    const char* table;
    QString key;
    const char* mark;        // ★ (nullptr: Null)
    const char* vessel;      // nullptr: Null
    const char* role;        // 首／末
    const char* own[4];      // 毛油量_t 净油量_t 毛桶 净桶
    const char* receipt[4];  // 收付毛量_t 收付净量_t 收付毛桶 收付净桶
};

QString n(const char* t) { return t ? QString::fromUtf8(t) : QString(); }
// Unlike n, this keeps nullptr apart from "": nullptr becomes an invalid QVariant, which is bound
// as Null.
QVariant v(const char* t) { return t ? QVariant(QString::fromUtf8(t)) : QVariant(); }

// The vessel column is named after its table, 罐明细 giving 罐号 and 流量计明细 giving 流量计号; 车船明细 alone
// breaks the pattern.
QString vesselColumn(const QString& table)
{
    if (table == QStringLiteral("车船明细"))
        return QStringLiteral("表号／舱号");
    QString c = table;
    return c.replace(QStringLiteral("明细"), QStringLiteral("号"));
}

class SummaryCalc : public ::testing::Test {
protected:
    // Each test gets its own copy of the template with the same rows, so a test may drop a column
    // or blank a mark without touching the others.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        work = dir.filePath(QStringLiteral("1.tmp"));
        ASSERT_TRUE(db::extractContainer(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/rcdf.modl"), work));
        ASSERT_TRUE(conn.open(work));
        // sumBatch receives only the path of the working copy, not this connection, so the rows
        // must be committed before a test body runs.
        db::Transaction fill(conn);
        // Each batch starts with the mark 新, an old note and empty text in the sixteen kind
        // columns, so a dump shows which of them a run wrote and what became of the note.
        for (const QString& batch : {R, S, M, X})
            ASSERT_TRUE(conn.execute(QStringLiteral("insert into 汇总 (汇总号, ★, 备注, 罐毛量_t, 罐净量_t, 罐毛桶, 罐净桶, "
                                                    "管线毛量_t, 管线净量_t, 管线毛桶, 管线净桶, 流量计毛量_t, 流量计净量_t, "
                                                    "流量计毛桶, 流量计净桶, 车船毛量_t, 车船净量_t, 车船毛桶, 车船净桶) "
                                                    "values (?, '新', '旧注', '', '', '', '', '', '', '', '', '', '', '', '', "
                                                    "'', '', '', '')"),
                                     {batch}));
        // Figures are chosen so that a wrongly picked row shifts a sum visibly. In R the plain 末次
        // tank rows give 100.1234 + 50.2 = 150.3234 for 收付毛量_t; taking in the 作废 row would make it
        // 1149.3234. In S the 末次 row carries 1000 beside counts of 200.55, 100 and 10. T1 and T11
        // share a batch because a plain text search for the first also hits the second.
        const Detail details[] = {
            {"罐明细", R + "-0001", "", "T1", "首次", {"90", "89", "630", "620"}, {"", "", "", ""}},
            {"罐明细", R + "-0002", "", "T11", "首次", {"80", "79", "560", "550"}, {"", "", "", ""}},
            {"罐明细", R + "-0003", "", "T1", "末次", {"190.1", "188.6", "1330.7", "1320.2"}, {"100.1234", "99.5", "700.15", "690.25"}},
            {"罐明细", R + "-0004", nullptr, "T11", "末次", {"130", "129", "910", "900"}, {"50.2", "49.9", "350.05", "340.5"}},
            {"罐明细", R + "-0005", "作废", "T2", "末次", {"1", "1", "1", "1"}, {"999", "999", "999", "999"}},
            {"罐明细", R + "-0006", "", "T2", "末次1", {"1", "1", "1", "1"}, {"3.5", "3.25", "24", "23"}},
            {"管线明细", R + "-0001", "", "P1", "首次", {"5", "5", "35", "35"}, {"", "", "", ""}},
            {"管线明细", R + "-0002", "", "P1", "末次", {"7", "7", "49", "49"}, {"2.005", "1.995", "14.05", "13.95"}},
            {"流量计明细", R + "-0001", "", "F1", "", {"", "", "", ""}, {"10.5", "10.4", "70", "69"}},
            {"流量计明细", R + "-0002", "", "F1", "首次", {"", "", "", ""}, {"1", "1", "7", "7"}},
            {"流量计明细", R + "-0003", "作废", "F1", "末次", {"", "", "", ""}, {"50", "50", "50", "50"}},
            {"车船明细", R + "-0001", "", "C1", "末次", {"", "", "", ""}, {"30", "29.5", "210", "205"}},
            {"罐明细", S + "-0001", "", "T11", "盘点", {"200.55", "199.45", "1400.5", "1390.5"}, {"", "", "", ""}},
            {"罐明细", S + "-0002", "", "T1", "盘点", {"100", "99", "700", "690"}, {"", "", "", ""}},
            {"罐明细", S + "-0003", "", "T3", "盘点1", {"10", "9.5", "70", "66.5"}, {"", "", "", ""}},
            {"罐明细", S + "-0004", "", "T3", "末次", {"1000", "1000", "1000", "1000"}, {"5", "5", "5", "5"}},
            {"罐明细", M + "-0001", "", "T1", "末次A", {"", "", "", ""}, {"5", "5", "35", "35"}},
            {"罐明细", M + "-0002", "", "T2", "末次B", {"", "", "", ""}, {"6", "6.5", "42", "45.5"}},
            {"罐明细", M + "-0003", "", "T1", "末次A", {"", "", "", ""}, {"1", "1.25", "7", "8.75"}},
            {"罐明细", X + "-0001", "", "T1", "末次", {"", "", "", ""}, {"1", "1", "7", "7"}},
            {"罐明细", X + "-0002", "", nullptr, "末次", {"", "", "", ""}, {"2", "2", "14", "14"}},
        };
        for (const Detail& d : details) {
            const QString table = QString::fromUtf8(d.table);
            // The insert for 流量计明细 leaves out the four own quantities, so the own values of those
            // rows are never bound.
            const bool flow = table == QStringLiteral("流量计明细");
            QString sql = QStringLiteral("insert into ") + table + QStringLiteral(" (明细号, ★, ") + vesselColumn(table)
                        + QStringLiteral(", 首／末, 收付毛量_t, 收付净量_t, 收付毛桶, 收付净桶");
            // Values are bound by position: key, mark, vessel and role, then the four receipts,
            // then the four own quantities. The column list in sql must keep the same order.
            db::Params params{d.key, v(d.mark), v(d.vessel), n(d.role)};
            for (const char* r : d.receipt)
                params << n(r);
            if (!flow) {
                sql += QStringLiteral(", 毛油量_t, 净油量_t, 毛桶, 净桶");
                for (const char* o : d.own)
                    params << n(o);
            }
            // One placeholder for each bound value: 8 for a flow meter row, 12 for the other
            // kinds.
            sql += QStringLiteral(") values (") + QStringList(params.size(), QStringLiteral("?")).join(u',') + u')';
            ASSERT_TRUE(conn.execute(sql, params)) << s(table) << ' ' << s(d.key);
        }
        ASSERT_TRUE(fill.commit());
    }

    // The decimals text has 31 + 4 + 4 + 14 = 53 digits, one per position. Counted from 0, the
    // totals take 31 to 34 and the tank columns 35 to 38. Their digits differ from column to
    // column, so a value rounded with its neighbour's setting shows up in the dump.
    SummaryRequest request(const QString& batch, int classIndex, int totalMode) const
    {
        SummaryRequest r;
        r.workPath = work;
        r.mainBatch = batch;
        r.classIndex = classIndex;
        r.totalMode = totalMode;
        r.stockBatch = batch == S;
        // Totals 4, 3, 2, 1 decimals; 罐 3, 2, 1, 0; the other kinds 2.
        r.decimals = QString(31, u'2') + QStringLiteral("4321") + QStringLiteral("3210") + QString(14, u'2');
        return r;
    }

    // The summary row of a batch, one column a line.
    QString dump(const QString& batch)
    {
        db::Recordset rs(conn);
        // ASSERT_TRUE needs a function returning void, so a failed query is recorded here and the
        // dump goes on.
        EXPECT_TRUE(rs.open(QStringLiteral("select * from 汇总 where 汇总号 = ?"), {batch}));
        QString out;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const QVariant value = rs.value(i);
            // Null is spelled out because toString would turn it into the same empty text as a
            // stored ''.
            out += rs.field(i).name() + QLatin1Char('=') + (value.isNull() ? QStringLiteral("<Null>") : value.toString())
                 + QLatin1Char('\n');
        }
        return out;
    }

    // The dump against its reviewed reference.
    void expectDump(const QString& batch, const char* reference)
    {
        const QString actual = dump(batch);
        QFile f(QStringLiteral(VELK_TEST_DATA_DIR "/summarycalc/") + QString::fromUtf8(reference) + QStringLiteral(".txt"));
        // With this variable set the dump becomes the new reference and nothing is compared, so
        // the written files have to be read through before they count as expected results.
        if (qEnvironmentVariableIsSet("VELK_WRITE_REFERENCES")) {
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(actual.toUtf8());
            return;
        }
        // A failed ASSERT leaves only this helper; the calling test carries on with its next step.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << reference;
        EXPECT_EQ(s(actual), s(QString::fromUtf8(f.readAll()))) << reference;
    }

    // Members are destroyed in reverse order, so conn goes before dir removes the folder holding
    // its file. Keep dir declared first.
    QTemporaryDir dir;
    QString work;
    db::Connection conn;
};

TEST_F(SummaryCalc, ReceiptBatchByKindChoiceAndTotalMode)
{
    // The runs work on the same row one after another, so each reference also holds what earlier
    // runs left. The second run, for example, adds the 管线 and 罐 figures stored by the first;
    // reordering or inserting a run changes the later references.
    const struct {
        int classIndex, totalMode;
        const char* reference;
    } runs[] = {
        {0, -1, "receipt_all_kinds"},       // totals and ★ stay, the note is appended
        {-1, 4, "receipt_total_tank_pipeline"},   // no detail query: 管线 + 罐 as stored
        {1, 0, "receipt_tank_total_tank"},
        {-1, 5, "receipt_total_pipeline_minus_vehicle"},
        {-1, 6, "receipt_total_flow_plus_pipeline"},
        {3, 2, "receipt_flow_total_flow"},
    };
    for (const auto& run : runs) {
        const SummaryOutcome out = sumBatch(request(R, run.classIndex, run.totalMode));
        // Stops the whole loop, since the later references assume that this run has written the
        // row.
        ASSERT_TRUE(out.ok()) << out.faultNumber << ' ' << s(out.faultDescription);
        EXPECT_TRUE(out.written);
        EXPECT_TRUE(out.stockHint.isEmpty());
        expectDump(R, run.reference);
    }
}

TEST_F(SummaryCalc, StockBatchSumsItsCountsWithTheHint)
{
    SummaryRequest r = request(S, 1, 0);
    r.listVessels = true;
    const SummaryOutcome out = sumBatch(r);
    ASSERT_TRUE(out.ok()) << s(out.faultDescription);
    EXPECT_EQ(s(out.stockHint), "算法提示：因为动向=存，所以汇总时将对各设备的“盘点”量求和。");
    expectDump(S, "stock_tank_total_tank_vessels");
}

TEST_F(SummaryCalc, SubGroupsOnlyGiveZerosAndTheNote)
{
    // Every figure of M stands under 末次A or 末次B. If those marks were counted as 末次, 收付毛量_t would
    // come to 5 + 6 + 1 = 12 instead of zero.
    const SummaryOutcome out = sumBatch(request(M, 1, -1));
    ASSERT_TRUE(out.ok()) << s(out.faultDescription);
    expectDump(M, "subgroups_tank");
}

TEST_F(SummaryCalc, VesselListReplacedOnARepeatedRun)
{
    SummaryRequest r = request(R, 0, -1);
    r.listVessels = true;
    // The second run meets a row that already carries the vessel list of the first; a list that
    // was added again instead of replaced would appear twice in the dump.
    ASSERT_TRUE(sumBatch(r).ok());
    ASSERT_TRUE(sumBatch(r).ok());
    expectDump(R, "receipt_all_kinds_vessels_twice");
}

TEST_F(SummaryCalc, DetailTableSumsItsOwnKindOnly)
{
    SummaryRequest r = request(R, -1, 3);
    // A classIndex of -1 made no detail query in the receipt test; here currentTable names the
    // pipeline detail table, and that picks the kind to sum.
    r.currentTable = -2;
    ASSERT_TRUE(sumBatch(r).ok());
    expectDump(R, "receipt_from_pipeline_table");
}

// A Null vessel while the list is asked for: the report, and the row as it was.
TEST_F(SummaryCalc, FaultsLeaveTheRowUnchanged)
{
    const QString before = dump(X);
    // X has one complete row and one with a Null vessel, so the fault must hold back the figures
    // of the complete row too.
    SummaryRequest r = request(X, 0, 0);
    r.listVessels = true;
    SummaryOutcome out = sumBatch(r);
    EXPECT_FALSE(out.written);
    // 94 is Visual Basic's run-time error for invalid use of Null; 3021, expected below, is the
    // data access error for no current record.
    EXPECT_EQ(out.faultNumber, 94);
    EXPECT_EQ(s(out.faultReport(X)), s(X + QStringLiteral("明细记录不全，请将各明细表查看一遍。\n错误内容：“无效使用 Null”")));
    EXPECT_EQ(s(dump(X)), s(before));

    // No summary row for the batch.
    out = sumBatch(request(QStringLiteral("209901010000009"), 0, 0));
    EXPECT_EQ(out.faultNumber, 3021);
    EXPECT_TRUE(out.faultReport(QStringLiteral("209901010000009")).startsWith(QStringLiteral("209901010000009明细记录不全")));

    // A Null ★ when the totals are written.
    ASSERT_TRUE(conn.execute(QStringLiteral("update 汇总 set ★ = null where 汇总号 = ?"), {R}));
    // Taken after the update, so the comparison starts from the row that already has the Null
    // mark.
    const QString beforeR = dump(R);
    out = sumBatch(request(R, 0, 0));
    EXPECT_EQ(out.faultNumber, 94);
    EXPECT_EQ(s(dump(R)), s(beforeR));
}

// An old document without a summed column: the description alone.
TEST_F(SummaryCalc, MissingColumnReportsItsDescription)
{
    // Only the vehicle table loses a column. The other three kinds can still be summed, and the
    // unchanged dump proves that none of their results were written.
    ASSERT_TRUE(conn.execute(QStringLiteral("alter table 车船明细 drop column 收付净桶")));
    const QString before = dump(R);
    const SummaryOutcome out = sumBatch(request(R, 0, 0));
    EXPECT_FALSE(out.ok());
    EXPECT_FALSE(out.faultReport(R).contains(QStringLiteral("明细记录不全")));
    EXPECT_EQ(s(out.faultReport(R)), s(out.faultDescription));
    EXPECT_EQ(s(dump(R)), s(before));
}

// The batch reaches the database as a value: a key with quotes and wildcards
// matches nothing and changes nothing.
TEST_F(SummaryCalc, BatchIsABoundValue)
{
    // The summary row must exist under this odd key, or the run would end with 3021 before showing
    // anything about the detail query.
    ASSERT_TRUE(conn.execute(QStringLiteral("insert into 汇总 (汇总号, ★) values (?, '新')"), {QStringLiteral("x' or '1'='1")}));
    const SummaryOutcome out = sumBatch(request(QStringLiteral("x' or '1'='1"), 0, -1));
    ASSERT_TRUE(out.ok()) << s(out.faultDescription);
    const QString dumped = dump(QStringLiteral("x' or '1'='1"));
    // Spliced into the SQL text, the key would close its quote and add a condition that is true
    // for every row, giving counts above 0. The line end in the searched text pins the value to
    // exactly 0.
    EXPECT_TRUE(dumped.contains(QStringLiteral("罐个数=0\n"))) << s(dumped);
    EXPECT_TRUE(dumped.contains(QStringLiteral("流量计个数=0\n")));
}

} // namespace
