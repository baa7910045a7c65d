// Benchmarks of the designer: reading a 5,000-line script (against reading
// the same file as plain GBK text), opening a report of 5,000 lines with a
// 20-sheet workbook in the windows (against the library and the workbook
// layer reading both files), one arrow-key step in a list of 5,000 lines,
// 所有重复的目标 over 3,000 lines, and relocating 500 lines over A1:Z50
// (against one pass over the sheet's comments).
#include "rptcraft/scripteditor/designerwindow.h"
#include "rptcraft/scripteditor/reportscript.h"
#include "rptcraft/scripteditor/targets.h"

#include "bench/shell/benchapp.h"
#include "common/msgbox.h"
#include "platform/db/recordtables.h"
#include "platform/text/seqfile.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsx.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListView>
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
    auto* list = w.findChild<QListView*>(QStringLiteral("List1"));
    const int last = list->model()->rowCount() - 1;
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    bool down = true;
    for (auto _ : state) {
        if (list->currentIndex().row() == 0)
            down = true;
        else if (list->currentIndex().row() == last)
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

// A report pair in a program folder of its own: 5,000 lines, 20 sheets of
// 40 rows by 10 columns.
struct ReportPair {
    ReportPair()
    {
        winui::setProgramFolder(dir.path());
        winui::settings::setStoreFolder(dir.path());
        (void)db::writeTemplate(db::templatePath(dir.path()));
        base = dir.path() + QStringLiteral("/日报");
        rs::writeScript(base + QStringLiteral(".rdsl"), makeScript(5000, 5000));
        workbook::Workbook book;
        for (int s = 0; s < 20; ++s) {
            if (s > 0)
                book.addSheet();
            workbook::Worksheet& ws = book.sheet(s);
            for (int r = 0; r < 40; ++r)
                for (int c = 0; c < 10; ++c)
                    ws.cellAt(r, c).value = workbook::Value(QStringLiteral("第%1行%2列").arg(r + 1).arg(c + 1));
        }
        (void)workbook::saveWorkbook(book, base + QStringLiteral(".xlsx"));
    }
    QTemporaryDir dir;
    QString base;
};

void BM_OpenReportInTheWindows(benchmark::State& state)
{
    ensureApp();
    ReportPair pair;
    common::scriptAnswers({});
    rptcraft::DesignerWindow w;
    w.show();
    w.start(*rptcraft::parseDesignerArgs(QString(QChar(1))));
    for (auto _ : state) {
        w.openReport(pair.base);
        state.PauseTiming();
        QApplication::processEvents();
        w.closeWorkbook();
        state.ResumeTiming();
    }
    w.close();
    common::clearScript();
}
BENCHMARK(BM_OpenReportInTheWindows)->Unit(benchmark::kMillisecond);

void BM_ReadReportPair(benchmark::State& state)
{
    ReportPair pair;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rs::readScript(pair.base + QStringLiteral(".rdsl"), false).lines.size());
        benchmark::DoNotOptimize(workbook::openWorkbook(pair.base + QStringLiteral(".xlsx")).book->sheetCount());
    }
}
BENCHMARK(BM_ReadReportPair)->Unit(benchmark::kMillisecond);

// A1:Z50 all commented, every comment moved one row down since the lines
// were written: each of the 500 lines is searched for and moved.
struct MovedSheet {
    MovedSheet()
    {
        for (int r = 0; r < 50; ++r)
            for (int c = 0; c < 26; ++c)
                sheet.setComment(r + 1, c, {QString(), QStringLiteral("批注%1").arg(r * 26 + c), false});
        for (int i = 0; i < 500; ++i) {
            QStringList f(rs::kFieldCount);
            f[0] = QStringLiteral("日报");
            f[1] = rs::cellAddress(i % 26 + 1, i / 26 + 1);
            f[11] = QStringLiteral("批注：批注%1").arg(i);
            lines.append(rs::joinInstruction(QLatin1Char(' '), f));
            selected.append(i);
        }
    }
    workbook::Worksheet sheet{QStringLiteral("日报")};
    QStringList lines;
    QList<int> selected;
};

void BM_Relocate500(benchmark::State& state)
{
    MovedSheet m;
    for (auto _ : state) {
        state.PauseTiming();
        QStringList lines = m.lines;
        lines.detach();
        state.ResumeTiming();
        benchmark::DoNotOptimize(rptcraft::relocateTargets(lines, m.selected, m.sheet, QStringLiteral("A1-Z50")));
    }
}
BENCHMARK(BM_Relocate500)->Unit(benchmark::kMicrosecond);

void BM_OnePassOverTheComments(benchmark::State& state)
{
    MovedSheet m;
    for (auto _ : state) {
        QHash<QString, quint64> seen;
        for (const auto& [key, comment] : m.sheet.comments())
            seen.insert(comment.text, key);
        benchmark::DoNotOptimize(seen.size());
    }
}
BENCHMARK(BM_OnePassOverTheComments)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
