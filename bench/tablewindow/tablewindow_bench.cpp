// The grid window on a document of 100,000 罐明细 rows, against the
// record-set layer opening the same query and reading the rows a first paint
// shows; the grid work (a row change under key repeat, the statistics of
// whole columns against the same sums in one query, highlighting a batch).
#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"
#include "velk6/documents/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/gridwindows.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/tablecommands.h"

#include "bench/shell/velk6world.h"
#include "bench/shell/tankrows.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int kRows = 100000;

// velk6 with two documents made from the template; the first holds kRows
// 罐明细 rows of 1,000 batches.
struct World {
    QTemporaryDir dir;
    std::unique_ptr<velk6::Velk6App> app;
    tablewindow::Form12* big = nullptr;
    tablewindow::Form12* small = nullptr;

    World()
    {
        app = shellbench::startVelk6(dir, shellbench::installDocumentWindows);
        if (!app)
            return;
        big = newDocument();
        fill(app->docTable.slot(big->slotNumber()).workPath);
        small = newDocument();
    }

    tablewindow::Form12* newDocument() { return shellbench::newDocument(*app); }

    // The rows go in through SQLite directly (the benchmark measures the
    // window, not the translation of 100,000 inserts).
    static void fill(const QString& workPath)
    {
        QRandomGenerator random(7);
        shellbench::fillTankRows(workPath, kRows, [&random](int) { return random.bounded(20000) / 1000.0; });
    }

    // The grid drawn as it first shows.
    static void paint(tablewindow::Form12* w)
    {
        w->DataGrid1->resize(1000, 600);
        benchmark::DoNotOptimize(w->DataGrid1->grab());
    }
};

World& world()
{
    static World w;
    return w;
}

void BM_OpenTableViewAllBatchesToFirstPaint(benchmark::State& state)
{
    World& w = world();
    if (!w.big) {
        state.SkipWithError("velk6 did not start");
        return;
    }
    w.big->activate();
    for (auto _ : state) {
        w.big->openTableView(-1, false, 0, QString(), QString());
        World::paint(w.big);
    }
    state.counters["rows"] = double(w.big->DataGrid1->recordCount());
}
BENCHMARK(BM_OpenTableViewAllBatchesToFirstPaint)->Unit(benchmark::kMillisecond);

// The record-set layer alone on the query of a view, reading the first
// `paintRows` rows as a paint does.
void recordsetAlone(benchmark::State& state, const QString& sql, int paintRows)
{
    World& w = world();
    if (!w.big) {
        state.SkipWithError("velk6 did not start");
        return;
    }
    db::Connection conn;
    (void)conn.open(w.app->docTable.slot(w.big->slotNumber()).workPath);
    for (auto _ : state) {
        db::Recordset rs;
        (void)rs.open(conn, sql);
        for (int r = 1; r <= paintRows; ++r)
            for (int c = 0; c < rs.fieldCount(); ++c)
                benchmark::DoNotOptimize(rs.valueAt(r, c));
        benchmark::DoNotOptimize(rs.recordCount());
    }
}

void BM_RecordsetOpenQueryAndFirstRows(benchmark::State& state)
{
    recordsetAlone(state, QStringLiteral("select * from 罐明细 where  1=1 "), 30);
}
BENCHMARK(BM_RecordsetOpenQueryAndFirstRows)->Unit(benchmark::kMillisecond);

void BM_RequeryAfterNumericSort(benchmark::State& state)
{
    World& w = world();
    if (!w.big) {
        state.SkipWithError("velk6 did not start");
        return;
    }
    w.big->activate();
    w.big->openTableView(-1, false, 0, QString(), QString());
    w.big->DataGrid1->setBookmark(50000);
    documents::DocSlot& s = w.app->docTable.slot(w.big->slotNumber());
    bool descending = false;
    for (auto _ : state) {
        s.sortClause = QStringLiteral("format(液位_m,\"00000000.0000\")") + (descending ? QStringLiteral(" DESC") : QString());
        descending = !descending;
        benchmark::DoNotOptimize(w.big->requeryTable());
        World::paint(w.big);
    }
}
BENCHMARK(BM_RequeryAfterNumericSort)->Unit(benchmark::kMillisecond);

void BM_RecordsetOpenNumericSort(benchmark::State& state)
{
    recordsetAlone(state, QStringLiteral("select * from 罐明细 where ( 1=1 ) order by format(液位_m,\"00000000.0000\")"), 30);
}
BENCHMARK(BM_RecordsetOpenNumericSort)->Unit(benchmark::kMillisecond);

void BM_DocumentSwitch(benchmark::State& state)
{
    World& w = world();
    if (!w.big || !w.small) {
        state.SkipWithError("velk6 did not start");
        return;
    }
    QMdiArea* area = w.app->mainWindow().mdiArea;
    QMdiSubWindow* a = w.big->subWindow();
    QMdiSubWindow* b = w.small->subWindow();
    bool toBig = false;
    for (auto _ : state) {
        area->setActiveSubWindow(toBig ? a : b);
        toBig = !toBig;
    }
}
BENCHMARK(BM_DocumentSwitch)->Unit(benchmark::kMicrosecond);

// ---- grid work on the 100,000 rows -------------------------------------------------

// The view of all batches, current on the middle record, row handling live.
tablewindow::Form12* gridWorkView(benchmark::State& state)
{
    World& w = world();
    if (!w.big) {
        state.SkipWithError("velk6 did not start");
        return nullptr;
    }
    w.big->activate();
    if (w.app->docTable.slot(w.big->slotNumber()).currentTable != -1)
        w.big->openTableView(-1, false, 0, QString(), QString());
    w.big->DataGrid1->setBookmark(kRows / 2);
    w.big->command(QString());
    return w.big;
}

// One auto-repeated Down: the grid moves a row while the window's row
// handling waits for the key's release.
void BM_RowChangeUnderKeyRepeat(benchmark::State& state)
{
    tablewindow::Form12* w = gridWorkView(state);
    if (!w)
        return;
    tablewindow::GridView* v = w->DataGrid1->split(w->DataGrid1->currentSplit());
    v->setFocus();
    int key = Qt::Key_Down;
    for (auto _ : state) {
        if (w->DataGrid1->bookmark() >= kRows - 1)
            key = Qt::Key_Up;
        else if (w->DataGrid1->bookmark() <= 2)
            key = Qt::Key_Down;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(v, &press);
    }
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(v, &release);
}
BENCHMARK(BM_RowChangeUnderKeyRepeat)->Unit(benchmark::kMillisecond);

// The release of a navigation key: the panels follow the new cell once.
void BM_KeyReleaseRefresh(benchmark::State& state)
{
    tablewindow::Form12* w = gridWorkView(state);
    if (!w)
        return;
    tablewindow::GridView* v = w->DataGrid1->split(w->DataGrid1->currentSplit());
    for (auto _ : state) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(v, &release);
    }
}
BENCHMARK(BM_KeyReleaseRefresh)->Unit(benchmark::kMillisecond);

// Three whole columns selected: counts, sums and extremes of their texts.
void BM_StatisticsOfThreeWholeColumns(benchmark::State& state)
{
    tablewindow::Form12* w = gridWorkView(state);
    if (!w)
        return;
    tablewindow::RecordGrid* g = w->DataGrid1;
    const int first = g->columnIndex(QStringLiteral("罐号"));
    g->split(0)->selectionModel()->select(
        QItemSelection(g->model()->index(0, first), g->model()->index(int(g->recordCount()) - 1, first + 2)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Columns);
    for (auto _ : state)
        emit g->SelChange(nullptr);
    state.counters["cells"] = double(g->recordCount() * (g->selEndCol() - g->selStartCol() + 1));
    g->clearSelCols();
}
BENCHMARK(BM_StatisticsOfThreeWholeColumns)->Unit(benchmark::kMillisecond);

// The same figures of the same three columns in one SQL query.
void BM_SumsOfThreeColumnsInOneQuery(benchmark::State& state)
{
    tablewindow::Form12* w = gridWorkView(state);
    if (!w)
        return;
    db::Connection& conn = w->connection();
    const QString sql = QStringLiteral(
        "select count(罐号), sum(val(罐号)), max(val(罐号)), min(val(罐号)), count(品名), sum(val(品名)), max(val(品名)), "
        "min(val(品名)), count(液位_m), sum(val(液位_m)), max(val(液位_m)), min(val(液位_m)) from 罐明细 where 1=1");
    for (auto _ : state) {
        db::Recordset rs;
        (void)rs.open(conn, sql, {}, db::CursorType::Static, db::LockType::ReadOnly);
        benchmark::DoNotOptimize(rs.value(1));
    }
}
BENCHMARK(BM_SumsOfThreeColumnsInOneQuery)->Unit(benchmark::kMillisecond);

// A document of kRows 罐明细 rows whose measured and computed columns hold
// numbers, made on first use.
tablewindow::Form12* wideView(benchmark::State& state)
{
    static tablewindow::Form12* wide = [] {
        World& w = world();
        if (!w.app)
            return static_cast<tablewindow::Form12*>(nullptr);
        tablewindow::Form12* d = w.newDocument();
        QRandomGenerator random(11);
        shellbench::fillTankRows(w.app->docTable.slot(d->slotNumber()).workPath, kRows,
                                 [&random](int) { return random.bounded(20000) / 1000.0; },
                                 QStringLiteral(", 油温_℃, 视密度_g／cm3, 表载体积_m3, VCF, 标准体积_m3, 毛油量_t, 净油量_t"),
                                 QStringLiteral(", '23.5', '0.8312', '1523.417', '0.9967', '1518.392', '1262.113', '1261.487'"));
        return d;
    }();
    if (!wide) {
        state.SkipWithError("velk6 did not start");
        return nullptr;
    }
    wide->activate();
    if (world().app->docTable.slot(wide->slotNumber()).currentTable != -1)
        wide->openTableView(-1, false, 0, QString(), QString());
    return wide;
}

// Whole columns from 液位_m on selected (3 or 8 of them), beside the same
// figures of the same columns in one SQL aggregate, in one run: "ratio" is
// the grid's time over the query's. The goal is at most 1.5 whatever the
// column count.
void BM_StatisticsOfWholeColumnsAgainstOneQuery(benchmark::State& state)
{
    tablewindow::Form12* w = wideView(state);
    if (!w)
        return;
    tablewindow::RecordGrid* g = w->DataGrid1;
    const int first = g->columnIndex(QStringLiteral("液位_m"));
    const int count = int(state.range(0));
    QStringList terms;
    for (int c = first; c < first + count; ++c) {
        const QString name = u'[' + g->model()->columnNames().value(c) + u']';
        terms << QStringLiteral("count(%1), sum(val(%1)), max(val(%1)), min(val(%1))").arg(name);
    }
    const QString sql = QStringLiteral("select ") + terms.join(QStringLiteral(", ")) + QStringLiteral(" from 罐明细 where 1=1");
    g->split(0)->selectionModel()->select(
        QItemSelection(g->model()->index(0, first), g->model()->index(int(g->recordCount()) - 1, first + count - 1)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Columns);
    double gridNs = 0, queryNs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        emit g->SelChange(nullptr);
        gridNs += double(t.nsecsElapsed());
        t.restart();
        db::Recordset rs;
        (void)rs.open(w->connection(), sql, {}, db::CursorType::Static, db::LockType::ReadOnly);
        benchmark::DoNotOptimize(rs.value(1));
        queryNs += double(t.nsecsElapsed());
    }
    state.counters["ratio"] = queryNs > 0 ? gridNs / queryNs : 0;
    state.counters["cells"] = double(g->recordCount() * count);
    g->clearSelCols();
}
BENCHMARK(BM_StatisticsOfWholeColumnsAgainstOneQuery)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

// F11: every record of the current record's batch selected.
void BM_HighlightSameBatch(benchmark::State& state)
{
    tablewindow::Form12* w = gridWorkView(state);
    if (!w)
        return;
    world().app->docTable.slot(w->slotNumber()).batchSummaryText = QStringLiteral(" 主线 ");
    for (auto _ : state) {
        w->DataGrid1->setBookmark(kRows / 2);
        w->highlightBatch(QString());
    }
    state.counters["selected"] = double(w->DataGrid1->selBookmarks().size());
}
BENCHMARK(BM_HighlightSameBatch)->Unit(benchmark::kMillisecond);

// The world with velk6 started, or nullptr with the benchmark skipped.
World* started(benchmark::State& state)
{
    World& w = world();
    if (!w.big)
        state.SkipWithError("velk6 did not start");
    return w.big ? &w : nullptr;
}

// 向下找所有指定内容 from the first row of all 100,000 rows: every row whose
// 罐号 holds "T1" (T1, T10 to T19) is selected.
void BM_FindAllDownAllBatches(benchmark::State& state)
{
    World* world = started(state);
    if (!world)
        return;
    World& w = *world;
    w.big->activate();
    w.big->openTableView(-1, false, 0, QString(), QString());
    auto& commands = static_cast<tablewindow::GridWindows*>(w.app->services.grid.get())->commands();
    for (auto _ : state) {
        state.PauseTiming();
        w.big->DataGrid1->clearSelBookmarks();
        w.big->command(QStringLiteral("DataGrid1_SelChange"));
        w.big->DataGrid1->setBookmark(1);
        w.big->DataGrid1->setCol(3);
        w.app->focus.currentColumn = 3;
        common::scriptAnswers({{1, QStringLiteral("T1")}});
        state.ResumeTiming();
        commands.findContent(1, 2);
    }
    state.counters["rows"] = double(w.big->DataGrid1->recordCount());
    state.counters["hits"] = double(w.big->DataGrid1->selBookmarks().size());
}
BENCHMARK(BM_FindAllDownAllBatches)->Unit(benchmark::kMillisecond);

// The same rows counted by the record-set layer in one query.
void BM_RecordsetCountContaining(benchmark::State& state)
{
    World* w = started(state);
    if (!w)
        return;
    db::Connection conn;
    (void)conn.open(w->app->docTable.slot(w->big->slotNumber()).workPath);
    for (auto _ : state) {
        db::Recordset rs;
        (void)rs.open(conn, QStringLiteral("select count(*) from 罐明细 where 罐号 like '%T1%'"), {}, db::CursorType::Static,
                      db::LockType::ReadOnly);
        benchmark::DoNotOptimize(rs.value(0));
    }
}
BENCHMARK(BM_RecordsetCountContaining)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
