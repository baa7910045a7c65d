// The grid window on a document of 100,000 罐明细 rows, against the
// record-set layer opening the same query and reading the rows a first paint
// shows.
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

#include "bench/shell/benchapp.h"
#include "bench/shell/benchprogram.h"

#include <QAction>
#include <QApplication>
#include <QDir>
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
        qputenv("QT_QPA_PLATFORM", "offscreen");
        shellbench::ensureApplication<QApplication>();
        shellbench::prepareProgramFolder(dir.path(), QStringLiteral(VELK_PROGRAM_DIR "/rcdf.modl"));
        common::scriptAnswers({});   // every box takes its default button
        app = std::make_unique<velk6::Velk6App>();
        tablewindow::installGridWindow(*app);
        if (app->Main({QStringLiteral("velk6")}) != velk6::Velk6App::Start::Running)
            return;
        big = newDocument();
        fill(app->docTable.slot(big->slotNumber()).workPath);
        small = newDocument();
    }

    tablewindow::Form12* newDocument()
    {
        if (QAction* a = app->mainWindow().action(QStringLiteral("File_新建new")))
            a->trigger();
        QApplication::processEvents();
        return qobject_cast<tablewindow::Form12*>(app->records().window(app->docTable.currentSlot()));
    }

    // The rows go in through SQLite directly (the benchmark measures the
    // window, not the translation of 100,000 inserts).
    static void fill(const QString& workPath)
    {
        db::Connection conn;
        if (!conn.open(workPath))
            return;
        sqlite3* h = conn.handle();
        sqlite3_exec(h, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QStringLiteral("insert into 罐明细 (明细号, ★, 时间, 罐号, 品名, 液位_m) values (?, '', "
                                              "'2008-05-01 08:00:00', ?, '柴油', ?)").toUtf8();
        sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
        QRandomGenerator random(7);
        for (int i = 0; i < kRows; ++i) {
            const QByteArray key = QStringLiteral("0805%1000001-%2")
                                       .arg(i / 100, 5, 10, QLatin1Char('0'))
                                       .arg(i % 100, 4, 10, QLatin1Char('0'))
                                       .toUtf8();
            const QByteArray tank = QByteArray("T") + QByteArray::number(i % 40);
            const QByteArray level = QByteArray::number(random.bounded(20000) / 1000.0);
            sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, tank.constData(), int(tank.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, level.constData(), int(level.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(st) != SQLITE_DONE)
                fprintf(stderr, "%s\n", sqlite3_errmsg(h));
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(h, "commit", nullptr, nullptr, nullptr);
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

} // namespace

BENCHMARK_MAIN();
