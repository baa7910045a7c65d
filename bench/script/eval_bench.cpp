// A custom function as the callers evaluate it: the record's values are put
// into the formula text, and the new text is parsed and evaluated on every
// call. Compared with the same formula compiled as C++ (the ratio of the two
// items_per_second figures), and with the evaluator's cache keyed by the text.
// NewTextAgainstCpp times both in turn on the same texts: the evaluator on a
// text it has not met against C++ reading the numbers out of that text and
// computing the formula, and prints the ratio of the medians.
//
// Formula (21 tokens, 5 values): Round(('A' - 'B') * 'C' / 1000 + 'D' * 0.0011, 3) - 'E'
#include "bench/common/ratio.h"
#include "platform/script/evaluator.h"
#include "platform/text/vbconv.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <charconv>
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

// The numbers of a formula text in their order, as C++ reads them: the
// values put in and the formula's own constants.
int numbersOf(const QString& text, double* out, int most)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    char buf[64];
    int count = 0;
    for (qsizetype i = 0; i < n && count < most;) {
        if (!((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) {
            ++i;
            continue;
        }
        int len = 0;
        while (i < n && len < int(sizeof buf) && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.' || s[i] == 'E' || s[i] == 'e'
                                                 || ((s[i] == '-' || s[i] == '+') && len > 0 && (buf[len - 1] | 0x20) == 'e')))
            buf[len++] = char(s[i++]);
        std::from_chars(buf, buf + len, out[count++]);
    }
    return count;
}

// The formula on the numbers of its text: (a - b) * c / 1000 + d * 0.0011, rounded to 3, - e.
double formulaCppFromText(const QString& text)
{
    double x[8] = {};
    numbersOf(text, x, 8);
    return text::roundEven((x[0] - x[1]) * x[2] / x[3] + x[4] * x[5], int(x[6])) - x[7];
}

// Each turn: 4,096 texts the evaluator has not met (cache on, as the callers
// keep it), then the same texts through C++.
void NewTextAgainstCpp(benchmark::State& state)
{
    const auto& texts = distinctTexts();
    constexpr size_t kBatch = 4096;
    script::Evaluator ev;
    benchratio::InTurn turn;
    size_t from = 0;
    double sumOurs = 0, sumBare = 0;
    for (auto _ : state) {
        turn.ours([&] {
            for (size_t i = 0; i < kBatch; ++i)
                if (auto r = ev.eval(texts[from + i]))
                    sumOurs += r->asDouble();
        });
        turn.bare([&] {
            for (size_t i = 0; i < kBatch; ++i)
                sumBare += formulaCppFromText(texts[from + i]);
        });
        from = (from + kBatch) % kDistinctTexts;
    }
    if (std::abs(sumOurs - sumBare) > 1e-6 * std::abs(sumBare))
        state.SkipWithError("the evaluator and C++ disagree");
    turn.report(state, "expression_new_text", 5.0, "the same formula compiled as C++ on the text's numbers");
}
BENCHMARK(NewTextAgainstCpp)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

BENCHMARK_MAIN();
