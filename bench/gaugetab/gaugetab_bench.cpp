// Selecting a tank with the largest table, against decoding and searching the
// same table in a bare loop; and the worst-case height-from-volume look-up.
#include "bench/common/ratio.h"
#include "platform/db/connection.h"
#include "gaugetab/captables.h"
#include "gaugetab/tankdb.h"
#include "gaugetab/tankpack.h"
#include "gaugetab/velktank.h"

#include <QTemporaryDir>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

using namespace gaugetab;

namespace {

// A 32,766-point table, 1 mm and 1 L per unit, about 300 L per mm.
const std::vector<int64_t>& largestTable()
{
    static const std::vector<int64_t> values = [] {
        std::mt19937 rng(1);
        std::uniform_int_distribution<int64_t> step(280, 320);
        std::vector<int64_t> v{1860};
        while (v.size() < size_t(kMaxPackedValues))
            v.push_back(v.back() + step(rng));
        return v;
    }();
    return values;
}

const QString& largestPacked()
{
    static const QString packed = encodePackedTable(largestTable());
    return packed;
}

struct Database {
    QTemporaryDir folder;
    QString path;
    Database()
    {
        path = folder.filePath(QStringLiteral("tkdt6.tkb"));
        db::Connection conn;
        (void)conn.open(path, db::Connection::Mode::Create);
        (void)createTankTable(conn);
        TankRow r;
        r.tkname = QStringLiteral("BIG");
        r.dateA = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
        r.dateZ = QDateTime(QDate(2030, 1, 1), QTime(0, 0));
        r.Vb1 = largestPacked();
        r.HdP = QStringLiteral("30000");
        r.VdP = QStringLiteral("5000000");
        (void)insertTankRow(conn, r);
    }
};

Database& database()
{
    static Database d;
    return d;
}

void TankNameLargestTable(benchmark::State& state)
{
    velktankRdqn tanks(database().path);
    tanks.setWorkDate(QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    for (auto _ : state) {
        tanks.setTankName(QStringLiteral("BIG"));
        benchmark::DoNotOptimize(tanks.Abstract());
    }
    if (tanks.Abstract().startsWith(QStringLiteral("☆错误☆")))
        state.SkipWithError("selection failed");
}
BENCHMARK(TankNameLargestTable)->Unit(benchmark::kMillisecond);

// The same selection by the bare tools: the tank's row read through sqlite3's
// C API (statement prepared once; the bench's tank has one calibration, so no
// ORDER BY, whose sort would copy the whole row), its packed text decoded into
// heights and volumes, and one point found by binary search.
struct BareSelection {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    BareSelection()
    {
        sqlite3_open_v2(database().path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(db, "SELECT Vb1 FROM tk WHERE enable AND tkname = ?1", -1, &st, nullptr);
    }
    ~BareSelection()
    {
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    int32_t select(const char* name)
    {
        sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
        int32_t found = -1;
        if (sqlite3_step(st) == SQLITE_ROW) {
            const auto* p = static_cast<const char16_t*>(sqlite3_column_text16(st, 0));
            const int n = sqlite3_column_bytes16(st, 0) / 2 / 3;
            std::vector<int32_t> heights(static_cast<size_t>(n));
            std::vector<double> volumes(static_cast<size_t>(n));
            int64_t v = int64_t(p[0]) * 10000 + p[1] * 100 + p[2];
            for (int i = 0; i < n; ++i) {
                if (i > 0)
                    v += int64_t(p[3 * i]) * 16384 + int64_t(p[3 * i + 1]) * 128 + p[3 * i + 2];
                heights[size_t(i)] = i;
                volumes[size_t(i)] = double(v);
            }
            const auto it = std::lower_bound(volumes.begin(), volumes.end(), volumes.back() - 1);
            found = heights[size_t(it - volumes.begin())];
        }
        sqlite3_reset(st);
        return found;
    }
};

// Selecting the tank with the largest table against the bare selection, in turn.
void TankSelectionAgainstBare(benchmark::State& state)
{
    velktankRdqn tanks(database().path);
    tanks.setWorkDate(QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    BareSelection bare;
    benchratio::InTurn turn;
    for (auto _ : state) {
        turn.ours([&] {
            tanks.setTankName(QStringLiteral("BIG"));
            benchmark::DoNotOptimize(lookupHeight(tanks.tables().table, QString::number(largestTable().back() - 1)));
        });
        turn.bare([&] { benchmark::DoNotOptimize(bare.select("BIG")); });
    }
    if (tanks.Abstract().startsWith(QStringLiteral("☆错误☆")) || bare.select("BIG") < 0)
        state.SkipWithError("selection failed");
    turn.report(state, "tank_selection", 2.0, "sqlite3 SELECT of the row + decode + binary search");
}
BENCHMARK(TankSelectionAgainstBare)->Unit(benchmark::kMillisecond)->Iterations(400);

// Worst case of getH: a volume just below the top of the largest table.
void HeightFromVolumeWorstCase(benchmark::State& state)
{
    const CapacityTable t = completeTable(largestPacked(), 1, 1);
    const QString volume = QString::number(largestTable().back() - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(lookupHeight(t, volume));
}
BENCHMARK(HeightFromVolumeWorstCase);

// The same look-up by the linear scan from position 1.
void HeightFromVolumeWorstCaseLinear(benchmark::State& state)
{
    CapacityTable t = completeTable(largestPacked(), 1, 1);
    t.volumesOrdered = false;
    const QString volume = QString::number(largestTable().back() - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(lookupHeight(t, volume));
}
BENCHMARK(HeightFromVolumeWorstCaseLinear);

void VolumeFromHeight(benchmark::State& state)
{
    const CapacityTable t = completeTable(largestPacked(), 1, 1);
    const QString level = QStringLiteral("25000.4");
    for (auto _ : state)
        benchmark::DoNotOptimize(lookupVolume(t, level));
}
BENCHMARK(VolumeFromHeight);

} // namespace

BENCHMARK_MAIN();
