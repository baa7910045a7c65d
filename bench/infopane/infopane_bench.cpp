// infopane's validity summary of 500 tanks, against 500 bare selections of
// the same tanks (setting TankName, nothing else).
#include "infopane/summary.h"

#include "gaugetab/tankdb.h"
#include "gaugetab/velktank.h"
#include "platform/db/connection.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Builds one temporary tank database on the first call of database() and times two ways of going
// through it. Both loops use a velktankRdqn made before timing starts, so neither filling the
// table nor constructing that object is counted. Each pass covers kTanks tanks and is reported as
// that many items, so the two per-tank rates can be compared directly.
constexpr int kTanks = 500;
const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 9));

struct Database {
    QTemporaryDir folder;
    QString path;
    QStringList names;
    Database()
    {
        path = folder.filePath(QStringLiteral("tkdt6.tkb"));
        db::Connection conn;
        (void)conn.open(path, db::Connection::Mode::Create);
        (void)gaugetab::createTankTable(conn);
        (void)conn.beginTransaction();
        // The inserts run inside one transaction, so they share a single commit.
        for (int i = 0; i < kTanks; ++i) {
            gaugetab::TankRow r;
            r.tkname = QStringLiteral("%1#罐").arg(i + 1);
            // Starts fall in 2018 to 2022 and ends in 2022 to 2028, so no validity ends before it
            // begins. kNow meets expired and current tanks: i = 8 ends in June 2023, i = 2 in June
            // 2024.
            r.dateA = QDateTime(QDate(2018 + i % 5, 1, 1), QTime(0, 0));
            r.dateZ = QDateTime(QDate(2022 + i % 7, 6, 30), QTime(0, 0));
            r.Pin = QStringLiteral("汽油");
            (void)gaugetab::insertTankRow(conn, r);
            names << r.tkname.toString();
        }
        (void)conn.commit();
    }
};

Database& database()
{
    static Database d;
    return d;
}

void BM_Summary(benchmark::State& state)
{
    gaugetab::velktankRdqn tables(database().path);
    for (auto _ : state) {
        const infopane::ValiditySummary s = infopane::summarize(&tables, kNow);
        benchmark::DoNotOptimize(s.latestEnd);
    }
    state.SetItemsProcessed(state.iterations() * kTanks);
}
BENCHMARK(BM_Summary)->Unit(benchmark::kMillisecond);

void BM_BareSelections(benchmark::State& state)
{
    gaugetab::velktankRdqn tables(database().path);
    tables.setWorkDate(QDateTime(kNow.date(), QTime(0, 0)));
    for (auto _ : state) {
        for (const QString& name : database().names)
            tables.setTankName(name);
        benchmark::DoNotOptimize(tables.DateZ());
    }
    state.SetItemsProcessed(state.iterations() * kTanks);
}
BENCHMARK(BM_BareSelections)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
