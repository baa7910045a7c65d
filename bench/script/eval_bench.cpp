// A custom function as the callers evaluate it: the record's values are put
// into the formula text, and the new text is parsed and evaluated on every
// call. Compared with the same formula compiled as C++ (the ratio of the two
// items_per_second figures), and with the evaluator's cache keyed by the text.
//
// Formula (21 tokens, 5 values): Round(('A' - 'B') * 'C' / 1000 + 'D' * 0.0011, 3) - 'E'
#include "platform/script/evaluator.h"
#include "platform/text/vbconv.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <vector>

namespace {

struct Values {
    double a, b, c, d, e;
};

Values valuesFor(int i)
{
    return {12.345 + (i % 997) * 0.001, 0.125 + (i % 13) * 0.01, 0.8123 + (i % 7) * 0.0001,
            3.5 + (i % 101) * 0.1, 0.25 + (i % 3) * 0.5};
}

// The substitution the callers make: each value's text in place of its name.
QString formulaText(const Values& v)
{
    return QStringLiteral("Round((") + text::numberText(v.a) + QStringLiteral(" - ") + text::numberText(v.b)
        + QStringLiteral(") * ") + text::numberText(v.c) + QStringLiteral(" / 1000 + ") + text::numberText(v.d)
        + QStringLiteral(" * 0.0011, 3) - ") + text::numberText(v.e);
}

double formulaCpp(const Values& v)
{
    return text::roundEven((v.a - v.b) * v.c / 1000 + v.d * 0.0011, 3) - v.e;
}

constexpr size_t kDistinctTexts = 1 << 16;

const std::vector<QString>& distinctTexts()
{
    static const std::vector<QString> texts = [] {
        std::vector<QString> t;
        t.reserve(kDistinctTexts);
        for (size_t i = 0; i < kDistinctTexts; ++i)
            t.push_back(formulaText(valuesFor(int(i))));
        return t;
    }();
    return texts;
}

// Parse and evaluate texts from a pool: every text new (pool of 65536) or
// recurring (pool of 64), with the cache off (0) or on.
void BM_Eval(benchmark::State& state, int cacheCapacity, size_t pool)
{
    const auto& texts = distinctTexts();
    script::Evaluator ev;
    ev.setCacheCapacity(cacheCapacity);
    size_t i = 0;
    for (auto _ : state) {
        auto r = ev.eval(texts[i++ % pool]);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_Eval, NewTextNoCache, 0, kDistinctTexts);
BENCHMARK_CAPTURE(BM_Eval, NewTextCacheOn, 256, kDistinctTexts);
BENCHMARK_CAPTURE(BM_Eval, RecurringTextCacheOn, 256, 64);

// A new text put together from the values on each call, then evaluated as text.
void BM_SubstituteAndEval(benchmark::State& state)
{
    script::Evaluator ev;
    ev.setCacheCapacity(0);
    int i = 0;
    for (auto _ : state) {
        auto r = ev.evalText(formulaText(valuesFor(i++)));
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SubstituteAndEval);

// The formula compiled as C++ on the same values.
void BM_FormulaAsCpp(benchmark::State& state)
{
    std::vector<Values> values;
    for (int i = 0; i < 4096; ++i)
        values.push_back(valuesFor(i));
    size_t i = 0;
    for (auto _ : state) {
        double r = formulaCpp(values[i++ % values.size()]);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormulaAsCpp);

} // namespace

BENCHMARK_MAIN();
