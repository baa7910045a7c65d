// Typing a pipeline number (each key reads gxdat.dat again, as the cell
// does) against the same look-ups on one read of the file; and the 全部
// memory list of five 2,000-entry group files, sorted and measured.
#include "tests/velk6/entrycells/fakehost.h"

#include "velk6/entrycells/memorylists.h"

#include "velk6/computation/pipelinelist.h"

#include "platform/text/gbk.h"
#include "platform/text/seqfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velk6::entrycells;
using velk6::entrycells::test::FakeHost;

namespace {

// Both pipeline benchmarks share this count. It also fixes kTyped as "GX-4999", whose seven
// characters set the typing cycle.
constexpr int kPipelines = 5000;
const QString kTyped = QStringLiteral("GX-%1").arg(kPipelines - 1);   // the last line, the worst search

// Encodes the text as GBK before writing; the file is closed on return, so the data can be read as
// soon as this call ends.
void writeFile(const QString& path, const QString& text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text::toGbk(text));
}

// One CRLF-ended line per pipeline, each field closed by \x01. For i = 4999 the fields are
// GX-4999, 599 (100 + 4999 % 900), 0.3 (0.1 + 4 * 0.05), 柴油 and 保温.
QString pipelineList()
{
    QString s;
    for (int i = 0; i < kPipelines; ++i)
        s += QStringLiteral("GX-%1\x01%2\x01%3\x01柴油\x01保温\x01\r\n").arg(i).arg(100 + i % 900).arg(0.1 + (i % 5) * 0.05);
    return s;
}

// Times the cell's whole change handling, file read included. BM_PipelineLookupReadOnce cycles
// through the same prefixes, so the two figures can be compared key by key.
void BM_Text1ChangePipelineReadEachKey(benchmark::State& state)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("gxdat.dat"), pipelineList());
    FakeHost host;
    host.folder = dir.path();
    host.table = 2;
    host.setItems({{QStringLiteral("管线号"), QStringLiteral("管线号")}});
    host.record = {{QStringLiteral("管线号"), QString()}};
    host.focusState.editOrigin = 2;
    EntryCells cells(host);
    // cells is built on host, so this link back can only be set afterwards.
    host.cells = &cells;
    int key = 0;
    for (auto _ : state) {
        // Types one character more each time and then starts over: key 0 gives "G", key 3 "GX-4",
        // key 6 "GX-4999", key 7 "G" again.
        host.items[1].text = kTyped.left(1 + key % kTyped.size());
        cells.Text1_Change(1);
        ++key;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Text1ChangePipelineReadEachKey)->Unit(benchmark::kMillisecond);

void BM_PipelineLookupReadOnce(benchmark::State& state)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("gxdat.dat"), pipelineList());
    const text::GbkFile file = text::readGbkFile(dir.filePath("gxdat.dat"));
    // findPipeline searches GBK bytes, so the decoded text is encoded again here, outside the
    // timed loop.
    const QByteArray bytes = text::toGbk(file.text);
    int key = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(computation::findPipeline(bytes, kTyped.left(1 + key % kTyped.size())));
        ++key;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PipelineLookupReadOnce)->Unit(benchmark::kMillisecond);

void BM_AllGroupsProductList(benchmark::State& state)
{
    velk6::entrycells::test::ensureApp();
    QTemporaryDir dir;
    for (int g = 0; g < kGroups; ++g) {
        QString s;
        // 7919 shares no factor with 2000, so every number from 0 to 1999 occurs once but out of
        // order (0, 1919, 1838, ...), which leaves the sort real work.
        for (int i = 0; i < 2000; ++i)
            s += QStringLiteral("%1#品种%2组油品名称\r\n").arg((i * 7919) % 2000).arg(g);
        writeFile(dir.filePath(QStringLiteral("oil%1.dat").arg(g)), s);
    }
    MemoryLists lists(dir.path());
    MemoryLists::Request r;
    r.caption = QStringLiteral("品名");
    r.groupCaption = QStringLiteral("全部");
    r.sort = true;
    for (auto _ : state) {
        // Filling and measuring are timed together; writing the group files is not.
        const MemoryFill f = lists.fill(r);
        benchmark::DoNotOptimize(dropDownWidth(f.entries, 400));
    }
}
BENCHMARK(BM_AllGroupsProductList)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
