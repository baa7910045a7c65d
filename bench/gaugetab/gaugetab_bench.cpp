// Selecting a tank with the largest table, against decoding and searching the
// same table in a bare loop; and the worst-case height-from-volume look-up.
#include "platform/db/connection.h"
#include "gaugetab/captables.h"
#include "gaugetab/tankdb.h"
#include "gaugetab/tankpack.h"
#include "gaugetab/velktank.h"

#include <QTemporaryDir>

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

// The floor: decode the packed text into heights and volumes and find one
// point by binary search, with no database and no object.
void BareDecodeAndSearch(benchmark::State& state)
{
    const QString& packed = largestPacked();
    for (auto _ : state) {
        const std::vector<int64_t> values = decodePackedTable(packed);
        std::vector<int32_t> heights(values.size());
        std::vector<double> volumes(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            heights[i] = int32_t(i);
            volumes[i] = double(values[i]);
        }
        const auto it = std::lower_bound(volumes.begin(), volumes.end(), volumes.back() - 1);
        benchmark::DoNotOptimize(heights[size_t(it - volumes.begin())]);
    }
}
BENCHMARK(BareDecodeAndSearch)->Unit(benchmark::kMillisecond);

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
