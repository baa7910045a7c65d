// The entry bar on a document of 100,000 罐明细 rows: refreshListing of a
// 9 x 11 bar (every column bound, 6 custom functions) against reading the
// same fields of the current record through the record-set layer;
// layoutListing mode 0 of the 99 items; textAutoInput with no match over the
// column and a memory list of 200 entries, its first key after a record
// change beside reading the whole column as texts.
#include "velk6/app/assemble.h"
#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/db/jetvalue.h"
#include "platform/db/recordset.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"
#include "velk6/computation/computationhost.h"
#include "velk6/shell/calculationshellimpl.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/entrybar/entrybar.h"
#include "velk6/shell/entrybarhostimpl.h"
#include "velk6/shell/entry/installentrycells.h"
#include "velk6/entrybar/entrybaritems.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/tablewindowhostimpl.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/gridwindows.h"
#include "velk6/tablewindow/recordgrid.h"

#include "bench/common/ratio.h"
#include "bench/shell/benchapp.h"
#include "bench/shell/benchprogram.h"
#include "bench/shell/tankrows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kRows = 100000;

struct World {
    QTemporaryDir dir;
    std::unique_ptr<velk6::Velk6App> app;
    tablewindow::Form12* window = nullptr;
    velk6::entrybar::EntryBar* bar = nullptr;

    World()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        shellbench::ensureApplication<QApplication>();
        shellbench::prepareProgramFolder(dir.path(), QStringLiteral(VELK_PROGRAM_DIR "/rcdf.modl"));
        common::scriptAnswers({});
        app = std::make_unique<velk6::Velk6App>();
        velk6::installComputation(*app);
        velk6::installGridWindows(*app);
        velk6::entrybar::installEntryBar(std::make_unique<velk6::ShellEntryBarHost>(*app));
        velk6::entrycells::installEntryCells(*app);
        if (app->Main({QStringLiteral("velk6")}) != velk6::Velk6App::Start::Running)
            return;
        bar = dynamic_cast<velk6::entrybar::EntryBar*>(app->services.entryBar.get());
        velk6::MDIForm1& form = app->mainWindow();
        for (int i = 0; i < 2 && !form.action(QStringLiteral("View_记录清单"))->isChecked(); ++i)
            form.View_记录清单_Click();
        if (QAction* a = form.action(QStringLiteral("File_新建new")))
            a->trigger();
        QApplication::processEvents();
        window = qobject_cast<tablewindow::Form12*>(app->records().window(app->docTable.currentSlot()));
        if (!window)
            return;
        const documents::DocSlot& s = app->docTable.slot(window->slotNumber());
        fill(s.workPath);
        // 9 x 11: items 1 .. 35 bound to columns 1 .. 35, six function items, the rest unnamed.
        auto& texts = app->options.optionTexts;
        texts[49] = QStringLiteral("9x11y1z1");
        QString items;
        const bool spans = s.formatVersion > 3;
        for (int i = 1; i <= 99; ++i) {
            QString code = i <= 35 ? QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'))
                                   : i <= 41 && spans ? QStringLiteral("==") : QStringLiteral("**");
            items += code + (spans ? QStringLiteral("0") : QString());
        }
        texts[50] = items;
        QString functions;
        for (int f = 0; f < 6; ++f)
            functions += QStringLiteral("{%1[F%2]='液位_m'*%3+'油温_℃'}").arg(36 + f).arg(f).arg(f + 2);
        texts[62] = functions;
        app->services.grid->viewG2m(window->slotNumber());
        window->openTableView(-1, false, 0, QString(), QString());
        window->activate();
        QComboBox* memory = form.Combo1;
        memory->clear();
        for (int i = 0; i < 200; ++i)
            memory->addItem(QStringLiteral("记忆%1").arg(i));
    }

    static void fill(const QString& workPath)
    {
        shellbench::fillTankRows(workPath, kRows, [](int i) { return (i % 20000) / 1000.0; },
                                 QStringLiteral(", 油温_℃, 视密度_g／cm3"), QStringLiteral(", '21.5', '0.8431'"));
    }
};

World& world()
{
    static World w;
    return w;
}

bool ready(benchmark::State& state)
{
    if (world().bar && world().window)
        return true;
    state.SkipWithError("velk6 did not start");
    return false;
}

void BM_RefreshListing99Items6Functions(benchmark::State& state)
{
    if (!ready(state))
        return;
    World& w = world();
    const documents::DocSlot& s = w.app->docTable.slot(w.window->slotNumber());
    for (auto _ : state)
        w.bar->refreshListing(s.tableName, s.currentTable);
    state.counters["rows"] = double(w.window->DataGrid1->recordCount());
}
BENCHMARK(BM_RefreshListing99Items6Functions)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(false)
    ->ComputeStatistics("p95", [](const std::vector<double>& v) {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        return s[std::min(s.size() - 1, std::size_t(double(s.size()) * 0.95))];
    });

// The same fields of the current record read through the record-set layer.
void BM_ReadBoundFieldsThroughRecordset(benchmark::State& state)
{
    if (!ready(state))
        return;
    World& w = world();
    db::Recordset* rs = w.app->services.grid->recordSet(w.window->slotNumber());
    const QStringList fields = w.bar->state().itemFields;
    state.counters["fields"] = double(fields.size());
    for (auto _ : state)
        for (const QString& f : fields)
            if (!f.isEmpty())
                benchmark::DoNotOptimize(rs->text(f));
}
BENCHMARK(BM_ReadBoundFieldsThroughRecordset)->Unit(benchmark::kMicrosecond)->Repetitions(20)->ReportAggregatesOnly(false);

void BM_LayoutListingMode0With99Items(benchmark::State& state)
{
    if (!ready(state))
        return;
    World& w = world();
    int items = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(items = w.bar->layoutListing(0, false, true));
    state.counters["items"] = items;
}
BENCHMARK(BM_LayoutListingMode0With99Items)->Unit(benchmark::kMillisecond);

void BM_TextAutoInputNoMatch(benchmark::State& state)
{
    if (!ready(state))
        return;
    World& w = world();
    w.app->options.optionFlags[27] = true;
    w.app->focus.currentColumn = 3;   // 罐号
    QLineEdit* cell = w.bar->items().text(3);
    const bool rebuilding = w.bar->state().listingRebuilding;
    w.bar->state().listingRebuilding = true;
    for (auto _ : state) {
        cell->setText(QStringLiteral("无此罐"));
        cell->setCursorPosition(3);
        w.bar->state().autoInputPosition = 0;
        w.bar->textAutoInput(cell);
    }
    w.bar->state().listingRebuilding = rebuilding;
}
BENCHMARK(BM_TextAutoInputNoMatch)->Unit(benchmark::kMillisecond);

// The first key in a cell after a record change reads the column.
void BM_TextAutoInputNoMatchFirstKey(benchmark::State& state)
{
    if (!ready(state))
        return;
    World& w = world();
    w.app->options.optionFlags[27] = true;
    w.app->focus.currentColumn = 3;
    QLineEdit* cell = w.bar->items().text(3);
    w.bar->state().listingRebuilding = true;
    const documents::DocSlot& s = w.app->docTable.slot(w.window->slotNumber());
    for (auto _ : state) {
        state.PauseTiming();
        w.bar->refreshListing(s.tableName, s.currentTable);
        cell->setText(QStringLiteral("无此罐"));
        cell->setCursorPosition(3);
        w.bar->state().autoInputPosition = 0;
        state.ResumeTiming();
        w.bar->textAutoInput(cell);
    }
    w.bar->state().listingRebuilding = false;
}
BENCHMARK(BM_TextAutoInputNoMatchFirstKey)->Unit(benchmark::kMillisecond)->Iterations(200);

// The world for typing into entry cells through the window, completion on
// or off; nullptr with the benchmark skipped when velk6 did not start.
World* typing(benchmark::State& state, bool completion)
{
    if (!ready(state))
        return nullptr;
    World& w = world();
    w.app->options.optionFlags[27] = completion;
    w.bar->state().listingRebuilding = false;
    w.app->focus.editOrigin = 2;
    return &w;
}

// A key typed into the 罐号 cell of velk6's own entry bar: the cell's whole
// change handling through the window (the filed tank looked up, completion
// over the column, the record's pending value, the grid's rows read again)
// and the repaint it causes. The goal: the median key within one frame (8 ms).
void BM_KeyInTankCellThroughTheWindow(benchmark::State& state)
{
    World* w = typing(state, true);
    if (!w)
        return;
    velk6::EditFocus& f = w->app->focus;
    f.currentItem = 3;
    f.currentColumn = 3;   // 罐号
    QLineEdit* cell = w->bar->items().text(3);
    const QString typed = QStringLiteral("T-1234");
    int key = 0;
    benchratio::Samples keys;
    for (auto _ : state) {
        f.keyItem = 3;
        // Until the screen shows it: the cell and the rows it changed painted.
        keys.time([&] {
            cell->setText(typed.left(1 + key % int(typed.size())));
            QApplication::processEvents();
        });
        ++key;
    }
    if (db::Recordset* rs = w->app->services.grid->recordSet(w->window->slotNumber()))
        (void)rs->cancelUpdate();
    w->app->docTable.slot(w->window->slotNumber()).statusText.clear();
    f.editOrigin = 1;
    benchratio::putLimit("entry_cell_key_100k", keys.median(), 8, "ms", "a key in an entry cell (one frame)");
}
BENCHMARK(BM_KeyInTankCellThroughTheWindow)->Unit(benchmark::kMillisecond)->Iterations(60);

// Enter in an entry cell holding a new value: the value committed to the
// record and the next cell made current, through the window. Goal: under
// 100 ms (the median).
void BM_EnterToTheNextCell(benchmark::State& state)
{
    World* w = typing(state, false);
    if (!w)
        return;
    velk6::EditFocus& f = w->app->focus;
    const int item = 7;
    benchratio::Samples enters;
    int run = 0;
    for (auto _ : state) {
        QLineEdit* cell = w->bar->items().text(item);
        if (!cell) {
            state.SkipWithError("no entry cell");
            return;
        }
        w->app->mainWindow().activateWindow();
        cell->setFocus();
        QApplication::processEvents();
        f.editOrigin = 2;
        f.keyItem = item;
        cell->setText(run++ % 2 ? QStringLiteral("0.05") : QStringLiteral("0.06"));
        enters.time([&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(cell, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(cell, &release);
            QApplication::processEvents();
        });
    }
    f.editOrigin = 1;
    benchratio::putLimit("entry_cell_enter_to_next_100k", enters.median(), 100, "ms",
                         "Enter from one entry cell to the next");
}
BENCHMARK(BM_EnterToTheNextCell)->Unit(benchmark::kMillisecond)->Iterations(15);

// Beside it, what the first key cost while the completion read the whole
// column as texts: every row of 罐号 through the record-set layer.
void BM_ReadWholeColumnAsTexts(benchmark::State& state)
{
    if (!ready(state))
        return;
    World& w = world();
    db::Recordset* rs = w.app->services.grid->recordSet(w.window->slotNumber());
    qsizetype n = 0;
    for (auto _ : state) {
        const QVariantList values = rs->columnValues(3).valueOr(QVariantList());
        QStringList texts;
        texts.reserve(values.size());
        for (const QVariant& v : values)
            texts << db::value::vbText(v);
        benchmark::DoNotOptimize(n = texts.size());
    }
    state.counters["rows"] = double(n);
}
BENCHMARK(BM_ReadWholeColumnAsTexts)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
