// Cost of the shared files of the record documents: registering an opening
// in a lock file and removing it again, rewriting a lock file that lists
// other users, and one history row in flist.dat. Every change is a locked
// read, a synced temporary file and a rename, so the figures are mostly the
// file system's.
#include "velk6/documents/doclist.h"
#include "velk6/documents/lockfiles.h"

#include "platform/winui/programfolder.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace documents;

namespace {

void BM_RegisterAndClose(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString lock = lockFilePath(dir.filePath(QStringLiteral("a.rcdf")));
    const QString time = QStringLiteral("2024-01-01 00:00:00");
    for (auto _ : state) {
        Registration r = registerOpening(lock, inUseLine(QStringLiteral("张三"), time, true));
        benchmark::DoNotOptimize(r.outcome);
        r.held.close();
        benchmark::DoNotOptimize(rewriteLockFile(lock, false, false, time, QStringLiteral("张三"), {}).ok);
    }
}
BENCHMARK(BM_RegisterAndClose);

// Adds and removes one line in a lock file that lists range(0) other openings.
void BM_AppendAndRemoveAmong(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString lock = lockFilePath(dir.filePath(QStringLiteral("a.rcdf")));
    for (int i = 0; i < state.range(0); ++i)
        appendToLockFile(lock, inUseLine(QStringLiteral("用户%1").arg(i), QStringLiteral("2024-01-01 00:00:00"), false));
    const QString time = QStringLiteral("2024-02-02 00:00:00");
    for (auto _ : state) {
        appendToLockFile(lock, inUseLine(QStringLiteral("张三"), time, false));
        benchmark::DoNotOptimize(rewriteLockFile(lock, false, false, time, QStringLiteral("张三"), {}).ok);
    }
}
BENCHMARK(BM_AppendAndRemoveAmong)->Arg(1)->Arg(100);

void BM_HistoryRow(benchmark::State& state)
{
    QTemporaryDir dir;
    winui::setProgramFolder(dir.path());
    ensureListDatabase();
    const QDateTime now = QDateTime::currentDateTime();
    int n = 0;
    for (auto _ : state) {
        const QString path = QStringLiteral("/data/罐'%1.rcdf").arg(++n);
        benchmark::DoNotOptimize(addHistory(path, now, n).ok());
        benchmark::DoNotOptimize(setHistoryCloseTime(n, path, now, now).ok());
    }
    winui::setProgramFolder({});
}
BENCHMARK(BM_HistoryRow);

} // namespace

BENCHMARK_MAIN();
