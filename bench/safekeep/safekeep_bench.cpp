// safekeep's export of many files, against cp copying the same folder.
//
//   BM_Export   copyEntries: every file written beside its target, flushed and
//               renamed over it
//   BM_Cp       cp -r of the same files into another folder
//
// 5,000 record documents whose sizes add up to VELK_BENCH_EXPORT_BYTES
// (default 20 MB; the measure of the system is 2 GB:
// VELK_BENCH_EXPORT_BYTES=2147483648).
#include "safekeep/transfer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kFiles = 5000;

struct Folder {
    QTemporaryDir root;
    QString program, target, cpTarget;
    QStringList entries;
    qint64 bytes = 0;

    Folder()
    {
        program = root.filePath(QStringLiteral("program"));
        target = root.filePath(QStringLiteral("export"));
        cpTarget = root.filePath(QStringLiteral("cp"));
        QDir().mkpath(program);
        QDir().mkpath(target);
        QDir().mkpath(cpTarget);
        const qint64 total = qEnvironmentVariableIsSet("VELK_BENCH_EXPORT_BYTES")
            ? qEnvironmentVariable("VELK_BENCH_EXPORT_BYTES").toLongLong()
            : 20LL << 20;
        const qint64 each = std::max<qint64>(1, total / kFiles);
        QByteArray block(int(std::min<qint64>(each, 1 << 20)), '\0');
        for (int i = 0; i < block.size(); ++i)
            block[i] = char(i * 131 + 7);
        for (int i = 0; i < kFiles; ++i) {
            const QString name = QStringLiteral("记录%1.rcdf").arg(i, 4, 10, QLatin1Char('0'));
            QFile f(program + QLatin1Char('/') + name);
            (void)f.open(QIODevice::WriteOnly);
            for (qint64 left = each; left > 0; left -= block.size())
                f.write(block.constData(), std::min<qint64>(left, block.size()));
            entries << name;
            bytes += each;
        }
    }
};

Folder& folder()
{
    static Folder f;
    return f;
}

void BM_Export(benchmark::State& state)
{
    Folder& f = folder();
    for (auto _ : state) {
        const auto r = safekeep::copyEntries(safekeep::Mode::Export, f.program, f.target, f.entries);
        if (!r.failures.isEmpty())
            state.SkipWithError("a copy failed");
        benchmark::DoNotOptimize(r.copied);
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Cp(benchmark::State& state)
{
    Folder& f = folder();
    for (auto _ : state) {
        QProcess cp;
        cp.start(QStringLiteral("cp"), {QStringLiteral("-r"), QStringLiteral("-T"), f.program, f.cpTarget});
        cp.waitForFinished(-1);
        if (cp.exitCode() != 0)
            state.SkipWithError("cp failed");
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}
BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
