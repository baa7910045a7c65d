// One tick of the animated background at 1920 x 1080, against one fill of
// the same image with a QLinearGradient.
#include "welcome/gradient.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

void BM_GradientTick(benchmark::State& state)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    welcome::GradientState s;
    for (auto _ : state) {
        welcome::paintGradient(image, s);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_GradientTick)->Unit(benchmark::kMicrosecond);

void BM_LinearGradientFill(benchmark::State& state)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    QLinearGradient g(0, 0, 0, 1080);
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, Qt::black);
    for (auto _ : state) {
        QPainter p(&image);
        p.fillRect(image.rect(), g);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_LinearGradientFill)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
