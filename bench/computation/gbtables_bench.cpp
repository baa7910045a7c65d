// Look-ups per second in the standard tables, beside a bare array read of the
// same cells, and the time to load d1.dll .. d6.dll.
#include "velk6/computation/gbtables.h"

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

void lookups(benchmark::State& state, GbTableId id, bool nearest)
{
    const GbTable& table = tables().table(id);
    const std::vector<Point> at = points(table.grid());
    const bool is59 = id == GbTableId::t59A || id == GbTableId::t59B;
    std::size_t i = 0;
    for (auto _ : state) {
        const Point& p = at[i++ & 4095];
        benchmark::DoNotOptimize(is59 ? standardDensityLookup(table, p.density, p.temperature, nearest)
                                      : vcfLookup(table, p.density, p.temperature, nearest));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_Lookup59ATwoWay(benchmark::State& state) { lookups(state, GbTableId::t59A, false); }
void BM_Lookup59BNearestRow(benchmark::State& state) { lookups(state, GbTableId::t59B, true); }
void BM_Lookup60ATwoWay(benchmark::State& state) { lookups(state, GbTableId::t60A, false); }
void BM_Lookup60BTwoWay(benchmark::State& state) { lookups(state, GbTableId::t60B, false); }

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
