// Benchmarks of the content picker and the preview grid, each beside its
// plain SQLite counterpart in one run:
// - RCDF fill of a 50,000-row table with 10,000 distinct values, against
//   SELECT DISTINCT on the column alone;
// - preview of 50,000 rows up to the first painted grid, against stepping
//   the same query through sqlite3; the grid's memory growth is reported
//   beside the size of the rows' text.
#include "bench/common/procmemory.h"
#include "rptcraft/picker/contentpicker.h"
#include "rptcraft/picker/previewgrid.h"
#include "rptcraft/picker/recordsetmodel.h"

#include "bench/shell/benchapp.h"
#include "common/msgbox.h"
#include "platform/db/recordtables.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fstream>
#include <string>

namespace {

// Times the picker and the preview grid against bare sqlite3 loops over one table that all the
// benchmarks share. Whichever benchmark runs first builds that table through Fixture::get(),
// before its timed loop starts, so the cost of the inserts stays out of the figures. Host lends
// the picker its widgets and the fixture's connection, and the bare loops step their statements on
// the handle of that same connection, so both sides read the same database. Counters carry entry
// counts and sizes next to the times.
constexpr int kRows = 50000;
// Tank names repeat with i % kDistinct, so each one occurs in 50,000 / 10,000 = 5 rows.
constexpr int kDistinct = 10000;

struct Fixture {
    Fixture()
    {
        // Qt reads this variable while the application object is constructed, so it has to be set
        // before ensureApplication().
        qputenv("QT_QPA_PLATFORM", "offscreen");
        shellbench::ensureApplication<QApplication>();
        winui::setProgramFolder(dir.path());
        winui::settings::setStoreFolder(dir.filePath(QStringLiteral("store")));
        common::scriptAnswers({});
        (void)conn.open(dir.filePath(QStringLiteral("doc.db")), db::Connection::Mode::Create);
        (void)db::createRecordTables(conn);
        (void)conn.beginTransaction();
        // Row 12345 gets B12345, T02345 and the level 345 / 100.0 = 3.45. The tank number is
        // padded to five digits, the record number is not, so as text B10 sorts before B2.
        for (int i = 0; i < kRows; ++i)
            (void)conn.execute(QStringLiteral("insert into 罐明细 (明细号, 罐号, 液位_m, 品名) values (?, ?, ?, ?)"),
                               {QStringLiteral("B%1").arg(i), QStringLiteral("T%1").arg(i % kDistinct, 5, 10, QLatin1Char('0')),
                                QString::number(i % 2000 / 100.0), QStringLiteral("92#汽油")});
        (void)conn.commit();
    }
    static Fixture& get()
    {
        static Fixture f;
        return f;
    }
    // Declared before conn, so it is destroyed after it: the connection goes before the folder
    // holding its database is removed.
    QTemporaryDir dir;
    db::Connection conn;
};

class Host : public reportpick::PickerHost {
public:
    QListWidget* itemList() override { return &items; }
    QListWidget* contentList() override { return &content; }
    QPlainTextEdit* conditionBox() override { return &box; }
    db::Connection templateConnection() override { return Fixture::get().conn; }
    db::Connection recordConnection() override { return Fixture::get().conn; }
    QListWidget items, content;
    QPlainTextEdit box;
};

void BM_RcdfFill(benchmark::State& state)
{
    // Must come before Host, whose members are widgets and need the application that the fixture
    // sets up.
    Fixture::get();
    Host host;
    reportpick::ContentPicker picker(&host);
    // Table and field are chosen once outside the loop, which leaves the mode choice as the timed
    // work.
    picker.chooseTable(QStringLiteral("罐明细"));
    host.items.setCurrentItem(host.items.findItems(QStringLiteral("罐号"), Qt::MatchExactly).value(0));
    for (auto _ : state) {
        picker.chooseMode(reportpick::PickerMode::Rcdf);
        benchmark::DoNotOptimize(host.content.count());
    }
    state.counters["entries"] = host.content.count();
}

void BM_SelectDistinctAlone(benchmark::State& state)
{
    Fixture& f = Fixture::get();
    sqlite3* h = f.conn.handle();
    int n = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "select distinct \"罐号\" from \"罐明细\"", -1, &st, nullptr);
        // Reset on each pass, so the counter reports the values of one pass and not the sum of
        // three.
        n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
            ++n;
        }
        sqlite3_finalize(st);
    }
    state.counters["entries"] = n;
}

const char* kPreviewQuery = "select * from 罐明细 order by 明细号";

void BM_PreviewFirstPaint(benchmark::State& state)
{
    Fixture& f = Fixture::get();
    long growth = 0;
    for (auto _ : state) {
        reportpick::PreviewGrid grid;
        grid.ensureLoaded();
        grid.setWindowState(Qt::WindowNoState);
        grid.resize(1024, 700);
        // Taken after loading and resizing, so the growth covers the fill and the painting but not
        // the window's own setup.
        const long before = benchmemory::residentKb();
        (void)grid.fill(f.conn, QString::fromUtf8(kPreviewQuery), QStringLiteral("罐明细"), QStringLiteral("doc"));
        // grab() renders the widget at once, without waiting for a paint event, which puts the
        // first painted grid inside the timing.
        QImage image = grid.grab().toImage();
        benchmark::DoNotOptimize(image.bits());
        // The largest growth is kept, since a later pass can reuse memory the process already
        // holds and show less.
        growth = std::max(growth, benchmemory::residentKb() - before);
        state.PauseTiming();
        grid.close();
        state.ResumeTiming();
    }
    state.counters["rss_growth_kb"] = double(growth);
}

void BM_SqliteStepPreviewQuery(benchmark::State& state)
{
    Fixture& f = Fixture::get();
    qint64 bytes = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(f.conn.handle(), "select * from \"罐明细\" order by \"明细号\"", -1, &st, nullptr);
        bytes = 0;
        // sqlite3_column_bytes() converts a number to text before measuring it and gives 0 for
        // NULL, so the sum is the length of the row's values as text.
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                bytes += sqlite3_column_bytes(st, c);
        sqlite3_finalize(st);
    }
    state.counters["rows_text_kb"] = double(bytes) / 1024.0;
}

} // namespace

BENCHMARK(BM_RcdfFill)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SelectDistinctAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PreviewFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteStepPreviewQuery)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
