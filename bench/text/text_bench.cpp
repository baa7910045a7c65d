// GBK decode/encode throughput (bytes per second) and Val/Format/date calls per second.
#include "platform/text/gbk.h"
#include "platform/text/vbconv.h"
#include "platform/text/vbdate.h"
#include "platform/text/vbformat.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace {

// A record-list-like text: Chinese names, numbers, times, CR LF lines.
QString sampleText()
{
    QString s;
    // i % 28 + 1 keeps the day between 1 and 28, so each line holds a real January date: i = 27
    // gives 28 and i = 28 starts again at 1. The chained arg calls fill the lowest marker left,
    // which works here because the inserted values are plain numbers without a percent sign.
    for (int i = 0; i < 20000; ++i)
        s += QStringLiteral("%1,\"罐%2号 柴油\",2007-1-%3 3:05:00,%4,备注：☆各点油温℃：20.5/21.0\r\n")
                 .arg(i)
                 .arg(i % 97)
                 .arg(i % 28 + 1)
                 .arg(i * 1.25);
    return s;
}

void BM_GbkDecode(benchmark::State& state)
{
    // Encoded once ahead of the loop, so the timing covers decoding alone.
    const QByteArray bytes = text::toGbk(sampleText());
    for (auto _ : state)
        benchmark::DoNotOptimize(text::decodeGbk(bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_GbkDecode);

void BM_GbkEncode(benchmark::State& state)
{
    const QString s = sampleText();
    // The rate counts GBK bytes, as in BM_GbkDecode, so the two figures can be compared. s.size()
    // would give UTF-16 units, where a Chinese character is one unit but two GBK bytes.
    const qsizetype bytes = text::toGbk(s).size();
    for (auto _ : state)
        benchmark::DoNotOptimize(text::toGbk(s));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_GbkEncode);

void BM_GbkLength(benchmark::State& state)
{
    const QString s = sampleText();
    for (auto _ : state)
        benchmark::DoNotOptimize(text::gbkLength(s));
    // Items here are UTF-16 units of the text, not calls or GBK bytes.
    state.SetItemsProcessed(int64_t(state.iterations()) * s.size());
}
BENCHMARK(BM_GbkLength);

// Plain numbers, a leading space, no number at all, an exponent, and digits followed by other
// text. BM_Val takes its item count from the list's size, so entries can be added freely.
const QStringList kNumberTexts = {QStringLiteral("1.25-0.40"), QStringLiteral(" 12345.678"),
                                  QStringLiteral("abc"), QStringLiteral("-0.000123"),
                                  QStringLiteral("1e5"), QStringLiteral("30.5℃")};

void BM_Val(benchmark::State& state)
{
    for (auto _ : state)
        for (const QString& s : kNumberTexts)
            benchmark::DoNotOptimize(text::val(s));
    state.SetItemsProcessed(int64_t(state.iterations()) * kNumberTexts.size());
}
BENCHMARK(BM_Val);

void BM_NumberText(benchmark::State& state)
{
    // 0.1 + 0.2 is not exactly 0.3 in a double and 1.0 / 3 has no finite binary form, so both
    // carry rounding error into the conversion.
    const double values[] = {0.1 + 0.2, 1.0 / 3, 12345.678, 1e20, -0.00001, 42};
    for (auto _ : state)
        for (double v : values)
            benchmark::DoNotOptimize(text::numberText(v));
    // The 6 is the length of values and must change with it.
    state.SetItemsProcessed(int64_t(state.iterations()) * 6);
}
BENCHMARK(BM_NumberText);

void BM_FormatNumber(benchmark::State& state)
{
    const QString patterns[] = {QStringLiteral("0.000"), QStringLiteral("#,##0.00"),
                                QStringLiteral("00000000.0000"), QStringLiteral("0.00E+00")};
    // 2.675 is stored slightly below its decimal value, a borderline case for the two-decimal
    // patterns.
    const double values[] = {12.3456, -1234567.891, 0.5, 2.675};
    for (auto _ : state)
        for (const QString& p : patterns)
            for (double v : values)
                benchmark::DoNotOptimize(text::formatNumber(v, p));
    // 4 patterns times 4 values make 16 calls per iteration.
    state.SetItemsProcessed(int64_t(state.iterations()) * 16);
}
BENCHMARK(BM_FormatNumber);

void BM_FormatDate(benchmark::State& state)
{
    // Month, day, hour, minute and second are all single digits, so padded and unpadded patterns
    // yield different text.
    const QDateTime dt(QDate(2007, 1, 2), QTime(3, 5, 9));
    const QString patterns[] = {QStringLiteral("yyyy-m-d h:n:s"), QStringLiteral("yyyy-mm-dd hh:nn:ss"),
                                QStringLiteral("yymmddhhnnss"), QStringLiteral("dddd q")};
    for (auto _ : state)
        for (const QString& p : patterns)
            benchmark::DoNotOptimize(text::formatDate(dt, p));
    state.SetItemsProcessed(int64_t(state.iterations()) * 4);
}
BENCHMARK(BM_FormatDate);

void BM_FormatText(benchmark::State& state)
{
    const QString values[] = {QStringLiteral("12.3456"), QStringLiteral("2007-1-2 3:05"), QStringLiteral("abc")};
    for (auto _ : state)
        for (const QString& v : values)
            benchmark::DoNotOptimize(text::formatText(v, u"0.000"));
    state.SetItemsProcessed(int64_t(state.iterations()) * 3);
}
BENCHMARK(BM_FormatText);

void BM_ParseDate(benchmark::State& state)
{
    // A fixed day keeps the input the same whenever the benchmark runs; 明天 (tomorrow) and the
    // yearless 1-2 need a reference date.
    const QDate today(2024, 6, 15);
    const QString texts[] = {QStringLiteral("2007-1-2 3:05:09"), QStringLiteral("1-2 3.5"),
                             QStringLiteral("明天"), QStringLiteral("2007-01-02")};
    for (auto _ : state)
        for (const QString& s : texts)
            benchmark::DoNotOptimize(text::parseDate(s, today));
    state.SetItemsProcessed(int64_t(state.iterations()) * 4);
}
BENCHMARK(BM_ParseDate);

} // namespace

BENCHMARK_MAIN();
