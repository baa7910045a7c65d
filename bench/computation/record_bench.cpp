// The record computation, side by side in one run:
//  - computeRecord end to end on a working copy with 100,000 rows of 罐明细
//    (load, passes, receipts query, write-back and commit), against the same
//    passes on values already loaded (no database I/O);
//  - the worst searches: the standard density from the gross mass alone, the
//    table volume and level back from V20 and the oil temperature back from
//    V20 on a tank whose capacity table holds 32,766 points, and cabinLevel
//    on a compartment table 3 m high;
//  - the receipts query on the 100,000 rows against its translation run
//    through the sqlite3 C API.
// The data is made once per run in a temporary program folder.
#include "bench/common/ratio.h"
#include "tests/tools/recordprobe/probehost.h"
#include "velk6/computation/rulegroups.h"
#include "gaugetab/tankdb.h"
#include "gaugetab/tankpack.h"
#include "platform/db/container.h"
#include "platform/db/recordtables.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <optional>
#include <sqlite3.h>

#include <cmath>

using namespace computation;
using W = WorkIndex;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

const QString batch = s("B00000000000500");   // the batch in the middle
const QString closing = batch + s("-0004");    // 末次 of 2#罐 in it
const QString bigTankRecord = batch + s("-0098");
const QString searchRecord = batch + s("-0099");

struct Data {
    QTemporaryDir dir;
    QString folder;
    QString workPath;
};

// A tank 32.765 m high filed in whole millimetres: 32,766 points.
void writeTankDatabase(const QString& path)
{
    db::Connection conn;
    (void)conn.open(path, db::Connection::Mode::Create);
    (void)gaugetab::createTankTable(conn);
    std::vector<int64_t> volumes;
    double litres = 2000;
    for (int h = 0; h <= 32765; ++h) {
        volumes.push_back(std::llround(litres));
        litres += 320 + (h % 7 == 0 ? 1 : 0);
    }
    gaugetab::TankRow r;
    r.tkname = s("9#罐");
    r.msg = s("9#立式罐 基准测试用");
    r.dateA = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
    r.dateZ = QDateTime(QDate(2030, 1, 1), QTime(0, 0));
    r.Vmax = QString::number(volumes.back());
    r.Hmax = s("32765");
    r.CZGD = s("33000");
    r.FD = r.FHmin = r.FHmax = s("0");
    r.Pin = s("柴油");
    r.sfHmin = s("500");
    r.sfHmax = s("32000");
    r.Vb1Mod = 1;
    r.Vb1 = gaugetab::encodePackedTable(volumes);
    r.Hb1Step = r.Vb1Step = 1;
    r.Vb2Mod = 0;
    r.Hb2Step = r.Vb2Step = 1;
    r.HdP = s("30000");
    r.VdP = s("2000000");
    (void)gaugetab::insertTankRow(conn, r);
}

// 1,000 batches of 100 rows: 50 tanks measured first and last.
void writeDocument(const QString& path)
{
    db::Connection conn;
    (void)conn.open(path);
    sqlite3* h = conn.handle();
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    const auto cols = db::recordTableDefs()[1].columns;
    QString sql = QStringLiteral("INSERT INTO 罐明细 VALUES (");
    for (int i = 0; i < cols.size(); ++i)
        sql += i ? QStringLiteral(",?") : QStringLiteral("?");
    sql += QLatin1Char(')');
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr);
    for (int r = 0; r < 100000; ++r) {
        const int b = r / 100;
        const int n = r % 100;
        const bool last = n % 2 == 1;
        for (int i = 0; i < cols.size(); ++i) {
            const QString& name = cols[i].name;
            QString v;
            if (i == 0)
                v = QStringLiteral("B%1-%2").arg(b, 14, 10, QChar(u'0')).arg(n + 1, 4, 10, QChar(u'0'));
            else if (i == 2)
                v = QStringLiteral("2024-06-%1 %2:00:00").arg(b % 28 + 1, 2, 10, QChar(u'0')).arg(last ? 18 : 6, 2, 10, QChar(u'0'));
            else if (i == 3)
                v = n >= 96 ? s("9#罐") : QStringLiteral("%1#罐").arg(n / 2 % 5 + 1);
            else if (name == s("首／末"))
                v = last ? s("末次") : s("首次");
            else if (name == s("品名"))
                v = s("柴油");
            else if (name == s("液位_m"))
                v = n >= 96 ? s("20.5") : (last ? s("8.5") : s("6.2"));
            else if (name == s("明水高_m"))
                v = s("0.05");
            else if (name == s("油温_℃"))
                v = s("25.3");
            else if (name == s("视温度_℃"))
                v = s("22.5");
            else if (name == s("视密度_g／cm3"))
                v = s("0.8412");
            else if (name == s("含水率％"))
                v = s("0.05");
            else if (name == s("毛油量_t"))
                v = last ? QString() : s("1790.5");
            const QByteArray u = v.toUtf8();
            sqlite3_bind_text(st, i + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
}

Data& data()
{
    static Data d = [] {
        Data x;
        x.folder = x.dir.path();
        for (const char* name : {"d0.dll", "d1.dll", "d2.dll", "d3.dll", "d4.dll", "d5.dll", "d6.dll", "tkdt6.tkb"})
            QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/") + QLatin1String(name), x.folder + QLatin1Char('/') + QLatin1String(name));
        QFile::remove(x.folder + s("/tkdt6.tkb"));
        writeTankDatabase(x.folder + s("/tkdt6.tkb"));
        const QString modl = db::templatePath(x.folder);
        (void)db::writeTemplate(modl);
        x.workPath = x.folder + s("/1.tmp");
        (void)db::extractContainer(modl, x.workPath);
        writeDocument(x.workPath);
        // Demo tanks 1# .. 5# are not in this database: the 9#罐 rows are the
        // ones with volumes; the others show the computation without a table.
        return x;
    }();
    return d;
}

std::unique_ptr<recordprobe::ProbeHost> makeHost(QList<int> methods, QList<int> inputs, const QString& key)
{
    auto host = std::make_unique<recordprobe::ProbeHost>(data().folder);
    host->createCapacityTables();
    (void)host->openDocument(data().workPath);
    host->setOptions(recordprobe::optionItems(methods, inputs), 0);
    (void)host->showRecord(-1, key);
    return host;
}

void keepOptions(recordprobe::ProbeHost& host, const SchemeOptions& options)
{
    host.schemeOptions = options;
    host.lines.clear();
    host.boxes.clear();
    host.answers.clear();
}

void ComputeRecordEndToEnd(benchmark::State& state)
{
    auto host = makeHost({4, 5, 14, 18}, {0, 1, 2, 3, 4, 5}, bigTankRecord);
    const SchemeOptions options = host->schemeOptions;
    for (auto _ : state) {
        keepOptions(*host, options);
        computeRecord(*host, s("当前方案"), 0);
    }
    if (host->values[W::grossMass].isEmpty() || !host->boxes.isEmpty())
        state.SkipWithError("the record was not computed");
}
BENCHMARK(ComputeRecordEndToEnd)->Unit(benchmark::kMillisecond);

void PassesWithoutDatabase(benchmark::State& state)
{
    auto host = makeHost({4, 5, 14, 18}, {0, 1, 2, 3, 4, 5}, bigTankRecord);
    loadRecordValues(*host, 0);
    const WorkValues loaded = host->values;
    for (auto _ : state) {
        host->values = loaded;
        EngineContext c(*host, host->values, host->schemeOptions.scheme, host->warnings, s("柴油"), RecordKind::tank,
                        host->gbTables());
        c.vesselFactor = 1;
        benchmark::DoNotOptimize(computePasses(*host, c));
        barrelStep(c);
        benchmark::DoNotOptimize(host->values[W::grossMass]);
    }
}
BENCHMARK(PassesWithoutDatabase)->Unit(benchmark::kMillisecond);

// The columns a tank record's write-back sets.
const char* const writtenColumns[] = {
    "明水高_m", "表载体积_m3", "液位_m", "油温_℃", "视温度_℃", "视密度_g／cm3", "含水率％", "明水体积_m3",
    "标准密度_g／cm3", "静压力修正值_m3", "VCF", "标准体积_m3", "毛油量_t", "净油量_t", "毛桶", "净桶", "环境温度_℃", "浮顶",
    "15℃密度_g／cm3", "桶／吨系数", "钢膨系数", "F值", "f值", "收付毛量_t", "收付净量_t", "收付毛桶", "收付净桶", "备注",
    "保温", "品名", "IO", "★", "opt"};

// 1,000 records of the 100,000 (the four 9#罐 records of 250 batches), each
// made current, computed, written back and committed, in turn with the bare
// work on the same rows of a copy through the sqlite3 C API: the row read by
// its key and the written columns updated, each in a transaction of its own. The
// measured temperature changes between runs, so that both sides really
// write every time (a row written unchanged costs SQLite no write).
// Each commit's flush to the disk weighs on both sides alike; with
// oneTransaction both do the same work inside one transaction, committed
// once, so that the figure shows the computation and the record set.
void computeAndWriteBack(benchmark::State& state, bool oneTransaction)
{
    QStringList keys;
    for (int b = 400; b < 650; ++b)
        for (int n = 97; n <= 100; ++n)
            keys << s("B%1-%2").arg(b, 14, 10, QChar(u'0')).arg(n, 4, 10, QChar(u'0'));
    auto host = makeHost({4, 5, 14, 18}, {0, 1, 2, 3, 4, 5}, keys.first());
    const SchemeOptions options = host->schemeOptions;
    std::vector<double> bookmarks;
    for (const QString& key : keys) {
        (void)host->recordset.find(s("明细号 = '") + key + u'\'', 0);
        bookmarks.push_back(host->recordset.bookmark());
    }
    // The bare side works on a copy of its own.
    const QString barePath = data().folder + s("/bare.tmp");
    QFile::remove(barePath);
    QFile::copy(data().workPath, barePath);
    db::Connection bare;
    (void)bare.open(barePath);
    sqlite3* h = bare.handle();
    QStringList sets;
    for (const char* c : writtenColumns)
        sets << s("\"%1\" = ?").arg(s(c));
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(h, "SELECT rowid, * FROM 罐明细 WHERE 明细号 = ?", -1, &select, nullptr);
    sqlite3_prepare_v2(h, (s("UPDATE 罐明细 SET ") + sets.join(s(", ")) + s(" WHERE rowid = ?")).toUtf8().constData(), -1,
                       &update, nullptr);
    const int columns = int(std::size(writtenColumns));
    benchratio::InTurn turn;
    int run = 0;
    for (auto _ : state) {
        const QByteArray temperature = QByteArray::number(25 + run++ % 2);
        {
            db::Connection change;
            (void)change.open(data().workPath);
            (void)change.execute(s("update 罐明细 set 油温_℃ = ? where 罐号 = '9#罐'"), {QString::fromLatin1(temperature)});
        }
        turn.ours([&] {
            std::optional<db::Transaction> all;
            if (oneTransaction)
                all.emplace(host->connection);
            for (double bm : bookmarks) {
                (void)host->recordset.setBookmark(bm);
                keepOptions(*host, options);
                computeRecord(*host, s("当前方案"), 0);
            }
            if (all && !all->commit())
                state.SkipWithError("the transaction did not commit");
        });
        if (host->values[W::grossMass].isEmpty() || !host->boxes.isEmpty())
            state.SkipWithError("the records were not computed");
        turn.bare([&] {
            if (oneTransaction)
                sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
            for (const QString& key : keys) {
                const QByteArray k = key.toUtf8();
                sqlite3_bind_text(select, 1, k.constData(), int(k.size()), SQLITE_STATIC);
                qint64 rowid = 0;
                if (sqlite3_step(select) == SQLITE_ROW) {
                    rowid = sqlite3_column_int64(select, 0);
                    for (int i = 1; i < sqlite3_column_count(select); ++i)
                        benchmark::DoNotOptimize(sqlite3_column_text(select, i));
                }
                sqlite3_reset(select);
                for (int i = 1; i <= columns; ++i)
                    sqlite3_bind_text(update, i, temperature.constData(), int(temperature.size()), SQLITE_STATIC);
                sqlite3_bind_int64(update, columns + 1, rowid);
                sqlite3_step(update);
                sqlite3_reset(update);
            }
            if (oneTransaction)
                sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        });
    }
    sqlite3_finalize(select);
    sqlite3_finalize(update);
    if (oneTransaction)
        turn.report(state, "compute_writeback_1000_records_one_transaction", 2.0,
                    "sqlite3: SELECT of the row + UPDATE, all in one transaction");
    else
        turn.report(state, "compute_writeback_1000_records", 2.0, "sqlite3: SELECT of the row + UPDATE, autocommit");
}
void ComputeAndWriteBackThousandRecords(benchmark::State& state) { computeAndWriteBack(state, false); }
void ComputeAndWriteBackThousandRecordsInOneTransaction(benchmark::State& state) { computeAndWriteBack(state, true); }
BENCHMARK(ComputeAndWriteBackThousandRecords)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ComputeAndWriteBackThousandRecordsInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);

// The standard density from the gross mass alone (every trial runs the
// density, volume, VCF, hydrostatic and standard-volume rules again).
void DensitySearchFromGrossMass(benchmark::State& state)
{
    auto host = makeHost({4, 5, 14, 18}, {0, 1, 2, 12}, searchRecord);
    loadRecordValues(*host, 0);
    WorkValues loaded = host->values;
    loaded[W::grossMass] = s("5493.210");
    for (auto _ : state) {
        host->values = loaded;
        EngineContext c(*host, host->values, host->schemeOptions.scheme, host->warnings, s("柴油"), RecordKind::tank,
                        host->gbTables());
        benchmark::DoNotOptimize(computePasses(*host, c));
    }
    if (host->values[W::density20].isEmpty() || host->lines.filter(s("★毛油量反推标密")).isEmpty())
        state.SkipWithError("no density found");
}
BENCHMARK(DensitySearchFromGrossMass)->Unit(benchmark::kMillisecond);

// Rule 2: the table volume and the level back from V20 on the 32,766-point table.
void TableVolumeFromV20(benchmark::State& state)
{
    auto host = makeHost({4, 5, 18}, {1, 2, 8, 10, 11}, searchRecord);
    host->vesselState = VesselState();
    lookupTank(host->vesselState, host->capacityTables(), s("9#罐"), QDate(2024, 6, 1));
    for (auto _ : state) {
        host->values.clear();
        host->values[W::oilTemp] = s("25.3");
        host->values[W::vcf] = s("0.9956");
        host->values[W::waterVolume] = s("16.5");
        host->values[W::density20] = s("0.8429");
        host->values[W::volume20] = s("6500.000");
        EngineContext c(*host, host->values, host->schemeOptions.scheme, host->warnings, s("柴油"), RecordKind::tank,
                        host->gbTables());
        c.hydrostaticDensity = 0.8429;
        (void)standardVolumeRules(c);
        if (host->values[W::level].isEmpty() || host->lines.filter(s("★标准体积反推总液高")).isEmpty())
            state.SkipWithError("no level");
    }
}
BENCHMARK(TableVolumeFromV20)->Unit(benchmark::kMillisecond);

// Rule 4: the oil temperature back from V20, on the same tank.
void OilTemperatureFromV20(benchmark::State& state)
{
    auto host = makeHost({4, 5, 14, 18}, {0, 1, 8, 12}, searchRecord);
    loadRecordValues(*host, 0);
    WorkValues loaded = host->values;
    loaded[W::density20] = s("0.8429");
    loaded[W::grossMass] = s("5490.000");
    for (auto _ : state) {
        host->values = loaded;
        EngineContext c(*host, host->values, host->schemeOptions.scheme, host->warnings, s("柴油"), RecordKind::tank,
                        host->gbTables());
        benchmark::DoNotOptimize(computePasses(*host, c));
    }
    if (host->values[W::oilTemp].isEmpty() || host->lines.filter(s("★标准体积反推油温")).isEmpty())
        state.SkipWithError("no oil temperature");
}
BENCHMARK(OilTemperatureFromV20)->Unit(benchmark::kMillisecond);

// cabinLevel on a table 3 m high (301 levels 10 mm apart, 5 trims): a volume
// near the top is found at the 2,995th millimetre probed.
void CabinLevelOnThreeMetres(benchmark::State& state)
{
    CabinTable t = CabinTable::sized(5, 301);
    for (int c = 1; c <= 5; ++c)
        t.setCell(0, c, (c - 1) * 0.1);
    for (int l = 1; l <= 301; ++l) {
        t.setCell(l, 0, (l - 1) * 0.01);
        for (int c = 1; c <= 5; ++c)
            t.setCell(l, c, (l - 1) * 0.01 * 4.2 * (1 + 0.01 * c));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(cabinLevel(t, 12.9, 0.25, {}));
}
BENCHMARK(CabinLevelOnThreeMetres)->Unit(benchmark::kMillisecond);

void ReceiptsQuery(benchmark::State& state)
{
    auto host = makeHost({4, 5, 14, 18}, {0, 1, 2, 3, 4, 5}, closing);
    host->slotState.mainBatch = batch;
    for (auto _ : state) {
        computeReceipts(*host, s("2451.945"), s("2450.719"), s("18252.28"), s("18243.15"));
        benchmark::DoNotOptimize(host->values[W::receiptGross]);
    }
    if (host->values[W::receiptGross].isEmpty())
        state.SkipWithError("no first measurement found");
}
BENCHMARK(ReceiptsQuery)->Unit(benchmark::kMillisecond);

void ReceiptsQueryThroughSqlite(benchmark::State& state)
{
    db::Connection conn;
    (void)conn.open(data().workPath, db::Connection::Mode::ReadOnly);
    const auto sql = conn.translate(s("select * from 罐明细 where 明细号 like ? and 罐号 = ? and not(★ like '%作废%') "
                                      "and 时间 < ? and 首／末 = ? order by 时间"));
    if (!sql) {
        state.SkipWithError("no translation");
        return;
    }
    const QByteArray text = sql.value().toUtf8();
    const QByteArray like = (batch + s("%")).toUtf8();
    const QByteArray tank = s("2#罐").toUtf8();
    const QByteArray first = s("首次").toUtf8();
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(conn.handle(), text.constData(), -1, &st, nullptr);
        sqlite3_bind_text(st, 1, like.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, tank.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, "2024-06-25 18:00:00", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 4, first.constData(), -1, SQLITE_STATIC);
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                benchmark::DoNotOptimize(sqlite3_column_text(st, i));
            ++rows;
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(ReceiptsQueryThroughSqlite)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
