// Record editing on large documents, each beside the plain SQLite work it
// stands on.
#include "platform/db/connection.h"
#include "velk6/program/docslot.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/gridwindows.h"
#include "velk6/tablewindow/recordgrid.h"

#include "bench/shell/velk6world.h"

#include <QFile>
#include <QLineEdit>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int kBatchRows = 9999;
constexpr int kTankRows = 50000;
const QString kBatch = QStringLiteral("080501080000001");

// Runs one statement with bound texts through SQLite directly.
void run(sqlite3* h, const char* sql, const QList<QByteArray>& texts = {})
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK) {
        fprintf(stderr, "%s\n", sqlite3_errmsg(h));
        return;
    }
    for (int i = 0; i < texts.size(); ++i)
        sqlite3_bind_text(st, i + 1, texts[i].constData(), int(texts[i].size()), SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
    }
    sqlite3_finalize(st);
}

// velk6 with two documents made from the template: the first holds a batch
// of kBatchRows 管线明细 rows, the second kTankRows 罐明细 rows of 40 tanks.
struct World {
    QTemporaryDir dir;
    std::unique_ptr<velk6::Velk6App> app;
    tablewindow::Form12* batchDoc = nullptr;
    tablewindow::Form12* tankDoc = nullptr;
    QLineEdit* cell = nullptr;   // the entry cell of 油温_℃
    int item = 0;

    World()
    {
        app = shellbench::startVelk6(dir);
        if (!app)
            return;
        batchDoc = shellbench::newDocument(*app);
        fillBatch(workPath(batchDoc));
        tankDoc = shellbench::newDocument(*app);
        fillTanks(workPath(tankDoc));
    }

    QString workPath(tablewindow::Form12* w) const { return app->docTable.slot(w->slotNumber()).workPath; }

    // The detail view of kBatch in w (chosen on the summary table), on its
    // last row.
    void showBatch(tablewindow::Form12* w, int table)
    {
        w->activate();
        app->services.grid->showTable(0);
        (void)w->requeryTable();
        for (qint64 r = 1; r <= w->DataGrid1->recordCount(); ++r)
            if (w->DataGrid1->cellText(r, 0) == kBatch)
                w->DataGrid1->setBookmark(r);
        app->services.grid->showTable(table);
        w->DataGrid1->setBookmark(w->DataGrid1->recordCount());
    }

    // The batch kBatch and the rows `rows` writes, in one transaction
    // through SQLite directly.
    template <class Rows>
    static void fill(const QString& path, const char* ship, Rows rows)
    {
        db::Connection conn;
        if (!conn.open(path))
            return;
        sqlite3* h = conn.handle();
        run(h, "begin");
        run(h, "insert into 汇总 (汇总号, ★, 开始时间, 结束时间, 船名) values (?, '', '2008-05-01 08:00:00', "
               "'2008-05-01 18:00:00', ?)",
            {kBatch.toUtf8(), QByteArray(ship)});
        rows(h);
        run(h, "commit");
    }

    static QByteArray detailKey(const QString& batch, int n)
    {
        return (batch + QStringLiteral("-%1").arg(n, 4, 10, QLatin1Char('0'))).toUtf8();
    }

    static void fillBatch(const QString& path)
    {
        fill(path, "海丰6", [](sqlite3* h) {
            for (int i = 0; i < kBatchRows; ++i)
                run(h, "insert into 管线明细 (明细号, ★, 时间, 管线号) values (?, '', '2008-05-01 09:00:00', 'G1')",
                    {detailKey(kBatch, i)});
        });
    }

    // kTankRows rows of 40 tanks in five batches, one a minute; the last row
    // (tank T7, of kBatch) waits for its 油温_℃.
    static void fillTanks(const QString& path)
    {
        fill(path, "", [](sqlite3* h) {
            const QDateTime start(QDate(2008, 5, 1), QTime(0, 0));
            for (int i = 0; i < kTankRows; ++i) {
                const bool last = i == kTankRows - 1;
                const QString batch = kBatch.left(14) + QString::number(5 - i / 10000);
                run(h, "insert into 罐明细 (明细号, ★, 时间, 罐号, 油温_℃) values (?, ?, ?, ?, ?)",
                    {detailKey(batch, i % 10000), QByteArray(i % 97 == 0 ? "作废" : ""),
                     start.addSecs(60LL * i).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8(),
                     last ? QByteArray("T7") : QByteArray("T") + QByteArray::number(i % 40),
                     last ? QByteArray() : QByteArray::number(15 + i % 20)});
            }
        });
    }
};

// The world, or nullptr (the benchmark skipped) when velk6 did not start.
World* world(benchmark::State& state)
{
    static World w;
    if (w.app)
        return &w;
    state.SkipWithError("velk6 did not start");
    return nullptr;
}

// A plain SQLite handle on a document's working copy.
struct RawDatabase {
    sqlite3* h = nullptr;
    RawDatabase(const QString& path, int flags)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &h, flags, nullptr);
    }
    ~RawDatabase() { sqlite3_close(h); }
};

// Runs `add` timed; the row it added (keyed -9999) goes again untimed and
// the batch's view stands on its last row once more.
template <class Add>
void repeatAdding(benchmark::State& state, World& w, Add add)
{
    RawDatabase db(w.workPath(w.batchDoc), SQLITE_OPEN_READWRITE);
    const QByteArray key = (kBatch + QStringLiteral("-9999")).toUtf8();
    w.showBatch(w.batchDoc, 2);
    for (auto _ : state) {
        if (!add(db.h, key))
            state.SkipWithError("no record added");
        state.PauseTiming();
        run(db.h, "delete from 管线明细 where 明细号 = ?", {key});
        (void)w.batchDoc->requeryTable();
        w.batchDoc->DataGrid1->setBookmark(w.batchDoc->DataGrid1->recordCount());
        state.ResumeTiming();
    }
}

void BM_AddDetailToBatchOf9999(benchmark::State& state)
{
    if (World* w = world(state))
        repeatAdding(state, *w, [w](sqlite3*, const QByteArray&) {
            return w->app->services.editing->addRecord(0, false) == 1
                && w->batchDoc->DataGrid1->cellText(0, 0) == kBatch + QStringLiteral("-9999");
        });
}
BENCHMARK(BM_AddDetailToBatchOf9999)->Unit(benchmark::kMillisecond);

void BM_OneBoundInsertWithCommit(benchmark::State& state)
{
    if (World* w = world(state))
        repeatAdding(state, *w, [](sqlite3* h, const QByteArray& key) {
            run(h, "begin");
            run(h, "insert into 管线明细 (明细号, ★, 时间, 管线号) values (?, '', '2008-05-01 09:00:00', '')", {key});
            run(h, "commit");
            return true;
        });
}
BENCHMARK(BM_OneBoundInsertWithCommit)->Unit(benchmark::kMillisecond);

void BM_AutomaticCarryForwardIn50000(benchmark::State& state)
{
    World* w = world(state);
    if (!w)
        return;
    w->showBatch(w->tankDoc, 1);
    // The entry bar's item of 油温_℃ on the tank details takes what is carried.
    w->item = int(w->app->listing.itemFields.indexOf(QStringLiteral("油温_℃")));
    w->cell = w->app->mainWindow().findChild<QLineEdit*>(QStringLiteral("Text1(%1)").arg(w->item));
    if (w->item <= 0 || !w->cell) {
        state.SkipWithError("油温_℃ is not on the entry bar");
        return;
    }
    for (auto _ : state) {
        w->cell->clear();
        w->app->services.editing->carryForward(w->item, false);
        if (w->cell->text().isEmpty())
            state.SkipWithError("nothing carried");
    }
}
BENCHMARK(BM_AutomaticCarryForwardIn50000)->Unit(benchmark::kMillisecond);

// The main search of the automatic carry through SQLite alone: every
// earlier, non-void record of the tank in time order, stepped to the last.
void BM_CarrySelectAlone(benchmark::State& state)
{
    World* w = world(state);
    if (!w)
        return;
    RawDatabase db(w->workPath(w->tankDoc), SQLITE_OPEN_READONLY);
    const QByteArray last = QDateTime(QDate(2008, 5, 1), QTime(0, 0))
                                .addSecs(60LL * (kTankRows - 1))
                                .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                .toUtf8();
    for (auto _ : state)
        run(db.h, "select * from 罐明细 where ★ not like '%作废%' and 罐号 = ? and 时间 < ? order by 时间", {"T7", last});
}
BENCHMARK(BM_CarrySelectAlone)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
