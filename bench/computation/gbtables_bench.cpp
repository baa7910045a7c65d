// Look-ups per second in the standard tables, beside a bare array read of the
// same cells, and the time to load d1.dll .. d6.dll.
#include "bench/common/ratio.h"
#include "velk6/computation/gbtables.h"

#include <ctime>

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

using namespace computation;

namespace {

const QString folder = QStringLiteral(VELK_PROGRAM_DIR_BUILD);

const GbTables& tables()
{
    static const GbTablesLoad load = GbTables::load(folder);
    if (!load.ok())
        std::abort();
    return *load.tables;
}

struct Point {
    double density;
    float temperature;
};

// Points spread over the accepted ranges of a table, temperatures in hundredths.
std::vector<Point> points(const GbGrid& g)
{
    std::mt19937 random(1885);
    std::uniform_int_distribution<int> density(g.firstDensity, g.lastDensity);
    std::uniform_int_distribution<int> temp(std::min(g.firstTemp, g.lastTemp), std::max(g.firstTemp, g.lastTemp));
    std::vector<Point> out(4096);
    for (Point& p : out)
        p = {density(random) / 10000.0, float(temp(random) / 100.0)};
    return out;
}

// Each table's look-ups, with the goal of at least 50 million a second (at
// most 20 ns of the thread's CPU time a look-up, which a loaded machine
// stretches less than the wall clock), put as a figure for scripts/bench.sh.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void lookups(benchmark::State& state, GbTableId id, bool nearest, const char* figure)
{
    const GbTable& table = tables().table(id);
    const std::vector<Point> at = points(table.grid());
    const bool is59 = id == GbTableId::t59A || id == GbTableId::t59B;
    std::size_t i = 0;
    const double start = threadSeconds();
    for (auto _ : state) {
        const Point& p = at[i++ & 4095];
        benchmark::DoNotOptimize(is59 ? standardDensityLookup(table, p.density, p.temperature, nearest)
                                      : vcfLookup(table, p.density, p.temperature, nearest));
    }
    const double ns = (threadSeconds() - start) * 1e9 / double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.SetItemsProcessed(int64_t(state.iterations()));
    benchratio::putLimit(figure, ns, 20, "ns", "a GB/T 1885 look-up (50 M/s)");
}

void BM_Lookup59ATwoWay(benchmark::State& state) { lookups(state, GbTableId::t59A, false, "gbt_lookup_59A"); }
void BM_Lookup59BNearestRow(benchmark::State& state) { lookups(state, GbTableId::t59B, true, "gbt_lookup_59B"); }
void BM_Lookup60ATwoWay(benchmark::State& state) { lookups(state, GbTableId::t60A, false, "gbt_lookup_60A"); }
void BM_Lookup60BTwoWay(benchmark::State& state) { lookups(state, GbTableId::t60B, false, "gbt_lookup_60B"); }

// The floor: four cells read from a plain array at the same spread of places.
void BM_BareArrayRead(benchmark::State& state)
{
    const GbTable& table = tables().table(GbTableId::t59A);
    const GbGrid& g = table.grid();
    std::vector<int32_t> cells;
    for (int row = 0; row < g.storedRows(); ++row)
        for (int c = 0; c < g.storedColumns(); ++c)
            cells.push_back(table.cell(row, c));
    std::mt19937 random(1885);
    std::uniform_int_distribution<int> place(0, int(cells.size()) - g.storedColumns() - 2);
    std::vector<int> at(4096);
    for (int& p : at)
        p = place(random);
    const int stride = g.storedColumns();
    std::size_t i = 0;
    for (auto _ : state) {
        const int p = at[i++ & 4095];
        benchmark::DoNotOptimize(double(cells[std::size_t(p)]) + cells[std::size_t(p) + 1]
                                 + cells[std::size_t(p + stride)] + cells[std::size_t(p + stride) + 1]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_LoadSixTables(benchmark::State& state)
{
    for (auto _ : state) {
        GbTablesLoad load = GbTables::load(folder);
        if (!load.ok())
            state.SkipWithError(load.error.toUtf8().constData());
        benchmark::DoNotOptimize(load.tables);
    }
}

} // namespace

BENCHMARK(BM_BareArrayRead);
BENCHMARK(BM_Lookup59ATwoWay);
BENCHMARK(BM_Lookup59BNearestRow);
BENCHMARK(BM_Lookup60ATwoWay);
BENCHMARK(BM_Lookup60BTwoWay);
BENCHMARK(BM_LoadSixTables)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
