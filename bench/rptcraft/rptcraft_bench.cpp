// Benchmarks of the designer: reading a 5,000-line script (against reading
// the same file as plain GBK text), one arrow-key step in a list of 5,000
// lines, and 所有重复的目标 over 3,000 lines.
#include "rptcraft/scripteditor/designerwindow.h"
#include "rptcraft/scripteditor/reportscript.h"

#include "bench/shell/benchapp.h"
#include "common/msgbox.h"
#include "platform/text/seqfile.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace rs = reportscript;

namespace {

QStringList makeScript(int n, int distinctTargets)
{
    QStringList lines;
    lines.reserve(n);
    for (int i = 0; i < n; ++i) {
        const int t = i % distinctTargets;
        lines.append(rs::joinInstruction(
            QLatin1Char(' '),
            {QStringLiteral("日报%1").arg(t % 20), rs::cellAddress(t % 26 + 1, t / 26 + 1), QStringLiteral("罐明细"),
             QStringLiteral("液位_m"), QStringLiteral("*"), QStringLiteral("无源处理：清空_忽略继续"),
             QStringLiteral("0.000"), QStringLiteral("罐号 = '%1号罐'").arg(i % 40), QStringLiteral("无运算"),
             QStringLiteral("0,1"), QStringLiteral("#3_-1_-_-2"), QStringLiteral("批注：液位"),
             QStringLiteral("注释：")}));
    }
    return lines;
}

void ensureApp()
{
    if (!qApp) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        shellbench::ensureApplication<QApplication>();
        common::setProfile(common::companionProfile(QStringLiteral("《报表设计》")));
    }
}

struct ScriptFile {
    ScriptFile()
    {
        path = dir.path() + QStringLiteral("/日报.rdsl");
        rs::writeScript(path, makeScript(5000, 5000));
    }
    QTemporaryDir dir;
    QString path;
};

void BM_ReadScript5000(benchmark::State& state)
{
    ScriptFile f;
    for (auto _ : state)
        benchmark::DoNotOptimize(rs::readScript(f.path, false).lines.size());
}
BENCHMARK(BM_ReadScript5000)->Unit(benchmark::kMillisecond);

void BM_PlainGbkRead5000(benchmark::State& state)
{
    ScriptFile f;
    for (auto _ : state)
        benchmark::DoNotOptimize(text::readGbkFile(f.path).text.size());
}
BENCHMARK(BM_PlainGbkRead5000)->Unit(benchmark::kMillisecond);

void BM_ArrowStep5000(benchmark::State& state)
{
    ensureApp();
    rptcraft::DesignerWindow w;
    w.show();
    w.lines().setLines(makeScript(5000, 5000));
    w.refreshList();
    auto* list = w.findChild<QListWidget*>(QStringLiteral("List1"));
    list->setFocus();
    list->setCurrentRow(0);
    bool down = true;
    for (auto _ : state) {
        if (list->currentRow() == 0)
            down = true;
        else if (list->currentRow() == list->count() - 1)
            down = false;
        QKeyEvent press(QEvent::KeyPress, down ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ArrowStep5000)->Unit(benchmark::kMicrosecond);

void BM_AllDuplicateTargets3000(benchmark::State& state)
{
    ensureApp();
    const QStringList script = makeScript(3000, 1000);
    rptcraft::ScriptLines lines;
    for (auto _ : state) {
        state.PauseTiming();
        lines.setLines(script);
        lines.clearSelection();
        common::scriptAnswers({});
        state.ResumeTiming();
        lines.allDuplicateTargets();
    }
    common::clearScript();
}
BENCHMARK(BM_AllDuplicateTargets3000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
