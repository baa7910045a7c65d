// The grid window on a document of 100,000 罐明细 rows, each figure in turn
// with a bare tool doing the same work: the first paint of the view of all
// batches (a bare QTableView over a model that counts and fetches on
// demand), and through the sqlite3 C API the statistics of whole columns
// (the same aggregate), find-all (the query of the matching rows,
// also on 1,000,000 rows) and 删除记录 of 300 rows (one DELETE and the
// view's query again); and the grid work (a row change under key repeat,
// highlighting a batch, a requery after a numeric sort).
#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"
#include "velk6/program/docslot.h"
#include "velk6/editing/bulkediting.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/gridwindows.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/tablecommands.h"

#include "bench/common/barerows.h"
#include "bench/common/ratio.h"
#include "bench/shell/velk6world.h"
#include "bench/shell/tankrows.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRandomGenerator>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace {

constexpr int kRows = 100000;
constexpr int kHugeRows = 1000000;

// velk6 with two documents made from the template; the first holds kRows
// 罐明细 rows of 1,000 batches.
struct World {
    QTemporaryDir dir;
    std::unique_ptr<velk6::Velk6App> app;
    tablewindow::Form12* big = nullptr;
    tablewindow::Form12* small = nullptr;

    World()
    {
        app = shellbench::startVelk6(dir);
        if (!app)
            return;
        big = newDocument();
        fill(app->docTable.slot(big->slotNumber()).workPath);
        small = newDocument();
    }

    tablewindow::Form12* newDocument() { return shellbench::newDocument(*app); }

    // A third document of kHugeRows rows, made when first asked for.
    tablewindow::Form12* huge()
    {
        if (!m_huge && app) {
            m_huge = newDocument();
            QRandomGenerator random(11);
            shellbench::fillTankRows(app->docTable.slot(m_huge->slotNumber()).workPath, kHugeRows,
                                     [&random](int) { return random.bounded(20000) / 1000.0; });
        }
        return m_huge;
    }
    tablewindow::Form12* m_huge = nullptr;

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

    // The grid 1000 x 600 through the size of its window, which the
    // window's layout keeps while the events are processed.
    static void sizeGrid(tablewindow::Form12* w)
    {
        QMdiSubWindow* sub = w->subWindow();
        if (!sub)
            return;
        sub->showNormal();
        QApplication::processEvents();
        for (int i = 0; i < 3 && w->DataGrid1->size() != QSize(1000, 600); ++i) {
            sub->resize(sub->size() + QSize(1000, 600) - w->DataGrid1->size());
            QApplication::processEvents();
        }
    }
};

World& world()
{
    static World w;
    return w;
}

// The statement a bare query runs through the sqlite3 C API, stepped to its
// end, every column of each row read; the rows.
qint64 stepAll(sqlite3* h, const QByteArray& sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
    qint64 rows = 0;
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i)
            benchmark::DoNotOptimize(sqlite3_column_text16(st, i));
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

// The view of all batches opened to its first paint, in turn with a bare Qt
// grid doing the same visible work: a QTableView of the same size over a
// model of the same statement that counts its rows and fetches the rows the
// view shows on demand (the first 30), grabbed as the grid is.
void BM_FirstPaintAgainstBareTableView(benchmark::State& state)
{
    World& w = world();
    tablewindow::Form12* doc = state.range(0) == kRows ? w.big : w.huge();
    if (!doc) {
        state.SkipWithError("velk6 did not start");
        return;
    }
    doc->activate();
    db::Connection conn;
    (void)conn.open(w.app->docTable.slot(doc->slotNumber()).workPath, db::Connection::Mode::ReadOnly);
    const QByteArray view = conn.translate(QStringLiteral("select * from 罐明细 where  1=1 ")).value().toUtf8();
    benchratio::InTurn turn;
    World::sizeGrid(doc);
    for (auto _ : state) {
        turn.ours([&] {
            doc->openTableView(-1, false, 0, QString(), QString());
            // The work the opening left to the event loop, as in a session.
            QApplication::processEvents();
            benchmark::DoNotOptimize(doc->DataGrid1->grab());
        });
        turn.bare([&] {
            benchrows::BareRowsModel model(conn.handle(), view);
            QTableView table;
            table.setModel(&model);
            table.resize(1000, 600);
            QApplication::processEvents();
            benchmark::DoNotOptimize(table.grab());
        });
    }
    turn.report(state, state.range(0) == kRows ? "grid_first_paint_100k" : "grid_first_paint_1m", 1.5,
                "bare QTableView over a model that counts and fetches the first 30 rows on demand");
}
BENCHMARK(BM_FirstPaintAgainstBareTableView)->Arg(kRows)->Arg(kHugeRows)->Unit(benchmark::kMillisecond)->Iterations(7);

// PgDn from the first row of the view of all batches to its last, each page
// painted, in turn with the bare QTableView over the on-demand model walked
// the same way (the same keys to the view, the same size, the events each
// key leaves processed and each page grabbed).
void BM_PageDownWalkAgainstBareTableView(benchmark::State& state)
{
    World& w = world();
    if (!w.big) {
        state.SkipWithError("velk6 did not start");
        return;
    }
    w.big->activate();
    db::Connection conn;
    (void)conn.open(w.app->docTable.slot(w.big->slotNumber()).workPath, db::Connection::Mode::ReadOnly);
    const QByteArray view = conn.translate(QStringLiteral("select * from 罐明细 where  1=1 ")).value().toUtf8();
    w.big->openTableView(-1, false, 0, QString(), QString());
    tablewindow::RecordGrid* grid = w.big->DataGrid1;
    World::sizeGrid(w.big);
    // Pages until the last row is current; the walks must reach it.
    auto walk = [](QAbstractItemView* v, const std::function<qint64()>& current, qint64 last) {
        int pages = 0;
        while (current() < last && pages < 1000000) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(v, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(v, &release);
            // What the key left to the event loop runs, as in a session:
            // the row change's work, the widening of the columns, the
            // layout and the paint it asked for.
            QApplication::processEvents();
            benchmark::DoNotOptimize(v->viewport()->grab());
            ++pages;
        }
        return pages;
    };
    benchratio::InTurn turn;
    int oursPages = 0, barePages = 0;
    for (auto _ : state) {
        turn.ours([&] {
            grid->setBookmark(1);
            QApplication::processEvents();
            tablewindow::GridView* v = grid->split(0);
            oursPages = walk(v, [grid] { return grid->bookmark(); }, grid->recordCount());
        });
        turn.bare([&] {
            benchrows::BareRowsModel model(conn.handle(), view);
            QTableView table;
            table.setModel(&model);
            table.resize(1000, 600);
            // Rows as high as the grid's: the same rows to a page.
            table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
            table.verticalHeader()->setDefaultSectionSize(grid->split(0)->verticalHeader()->defaultSectionSize());
            table.setCurrentIndex(model.index(0, 0));
            barePages = walk(&table, [&table] { return qint64(table.currentIndex().row() + 1); }, model.rowCount());
        });
    }
    state.counters["pages_ours"] = oursPages;
    state.counters["pages_bare"] = barePages;
    turn.report(state, "grid_pgdn_walk_100k", 3.0, "bare QTableView over the on-demand model, the same PgDn walk");
}
BENCHMARK(BM_PageDownWalkAgainstBareTableView)->Unit(benchmark::kMillisecond)->Iterations(3);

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

// Whole columns from 液位_m on selected (3 or 8 of them), in turn with the
// same figures of the same columns in one aggregate (CAST, no function of
// ours) through the sqlite3 C API. The goal is at most 1.5 whatever the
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
        const QString name = u'"' + g->model()->columnNames().value(c) + u'"';
        terms << QStringLiteral("count(nullif(%1, '')), sum(cast(%1 as real)), max(cast(%1 as real)), min(cast(%1 as real))")
                     .arg(name);
    }
    const QByteArray sql = (QStringLiteral("select ") + terms.join(QStringLiteral(", ")) + QStringLiteral(" from 罐明细")).toUtf8();
    g->split(0)->selectionModel()->select(
        QItemSelection(g->model()->index(0, first), g->model()->index(int(g->recordCount()) - 1, first + count - 1)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Columns);
    sqlite3* h = w->connection().handle();
    benchratio::InTurn turn;
    for (auto _ : state) {
        turn.ours([&] { emit g->SelChange(nullptr); });
        turn.bare([&] { benchmark::DoNotOptimize(stepAll(h, sql)); });
    }
    turn.report(state, QStringLiteral("statistics_%1_whole_columns_100k").arg(count).toStdString(), 1.5,
                "sqlite3: the same aggregate with CAST");
    state.counters["cells"] = double(g->recordCount() * count);
    g->clearSelCols();
}
BENCHMARK(BM_StatisticsOfWholeColumnsAgainstOneQuery)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(5);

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

// A document of `rows` 罐明细 rows (made on first use), its view of all
// batches open.
tablewindow::Form12* findView(benchmark::State& state, int rows)
{
    World& w = world();
    if (!w.big) {
        state.SkipWithError("velk6 did not start");
        return nullptr;
    }
    tablewindow::Form12* d = w.big;
    if (rows != kRows) {
        static std::map<int, tablewindow::Form12*> made;
        auto& doc = made[rows];
        if (!doc) {
            doc = w.newDocument();
            QRandomGenerator random(13);
            shellbench::fillTankRows(w.app->docTable.slot(doc->slotNumber()).workPath, rows,
                                     [&random](int) { return random.bounded(20000) / 1000.0; });
        }
        d = doc;
    }
    d->activate();
    d->openTableView(-1, false, 0, QString(), QString());
    return d;
}

// 向下找所有指定内容 from the first row of all rows: every row whose 罐号
// holds "T1" (T1, T10 to T19) is selected; in turn with the bare query of
// the same rows through the sqlite3 C API.
void BM_FindAllDownAgainstQuery(benchmark::State& state)
{
    const int rows = int(state.range(0));
    tablewindow::Form12* d = findView(state, rows);
    if (!d)
        return;
    World& w = world();
    auto& commands = static_cast<tablewindow::GridWindows*>(w.app->services.grid.get())->commands();
    sqlite3* h = d->connection().handle();
    const QByteArray bare = "select rowid, 罐号 from 罐明细 where instr(罐号, 'T1') > 0";
    benchratio::InTurn turn;
    qint64 found = 0;
    for (auto _ : state) {
        d->DataGrid1->clearSelBookmarks();
        d->command(QStringLiteral("DataGrid1_SelChange"));
        d->DataGrid1->setBookmark(1);
        d->DataGrid1->setCol(3);
        w.app->focus.currentColumn = 3;
        common::scriptAnswers({{1, QStringLiteral("T1")}});
        turn.ours([&] { commands.findContent(1, 2); });
        turn.bare([&] { found = stepAll(h, bare); });
    }
    state.counters["rows"] = double(d->DataGrid1->recordCount());
    state.counters["hits"] = double(d->DataGrid1->selBookmarks().size());
    if (qint64(d->DataGrid1->selBookmarks().size()) != found)
        state.SkipWithError("the find and the query found different rows");
    turn.report(state, QStringLiteral("find_all_%1k").arg(rows / 1000).toStdString(), 2.0,
                "sqlite3: the query of the matching rows");
}
BENCHMARK(BM_FindAllDownAgainstQuery)->Arg(kRows)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// 删除记录 of 300 detail rows selected across the view of all batches, in
// turn with the bare work on a copy of the document: one DELETE of the same
// keys in a transaction and the view's query again (count(*) and its first
// 30 rows) through the sqlite3 C API. Each run deletes other rows.
void BM_DeleteThreeHundredAgainstOneDelete(benchmark::State& state)
{
    tablewindow::Form12* d = findView(state, kRows);
    if (!d)
        return;
    World& w = world();
    const QString work = w.app->docTable.slot(d->slotNumber()).workPath;
    QTemporaryDir bareDir;
    const QString barePath = bareDir.filePath(QStringLiteral("bare.tmp"));
    QFile::copy(work, barePath);
    db::Connection bare;
    (void)bare.open(barePath);
    const QString view = bare.translate(QStringLiteral("select * from 罐明细 where  1=1 ")).value();
    const QByteArray count = (QStringLiteral("select count(*) from (") + view + u')').toUtf8();
    const QByteArray first = (view + QStringLiteral(" limit 30")).toUtf8();
    auto& bulk = *static_cast<editing::BulkEditing*>(w.app->services.bulkEdit.get());
    benchratio::InTurn turn;
    int run = 0;
    for (auto _ : state) {
        // Every 300th row of the view from a different start each run.
        QStringList rows;
        QList<QByteArray> keys;
        for (int i = 0; i < 300; ++i) {
            const qint64 bm = 1 + run + qint64(i) * 300;
            rows << QString::number(bm);
            keys << d->DataGrid1->cellText(bm, 0).toUtf8();
        }
        ++run;
        d->command(QStringLiteral("addSel") + rows.join(u','));
        QApplication::processEvents();
        common::scriptAnswers({{1, QStringLiteral("1")}});
        turn.ours([&] { bulk.deleteRecords(); });
        turn.bare([&] {
            sqlite3* h = bare.handle();
            sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
            QByteArray sql = "DELETE FROM 罐明细 WHERE 明细号 IN (";
            for (int i = 0; i < keys.size(); ++i)
                sql += i ? ",?" : "?";
            sql += ')';
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
            for (int i = 0; i < keys.size(); ++i)
                sqlite3_bind_text(st, i + 1, keys[i].constData(), int(keys[i].size()), SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_finalize(st);
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
            benchmark::DoNotOptimize(stepAll(h, count));
            benchmark::DoNotOptimize(stepAll(h, first));
        });
    }
    state.counters["rows_left"] = double(d->DataGrid1->recordCount());
    turn.report(state, "delete_300_selected_details", 2.0, "sqlite3: one DELETE of the keys in a transaction + requery");
}
BENCHMARK(BM_DeleteThreeHundredAgainstOneDelete)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
