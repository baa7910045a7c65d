// sqlbench, side by side with the bare tools:
// - the start-up copy of a 100 MB working copy through the online backup,
//   against cp (goal: at most 2 times);
// - 查询 on a 100,000-row table from the click to the first rows the grid
//   shows, against the sqlite3 C API stepping the translated statement
//   through 100 rows (goal: at most 2 times and under 300 ms);
// - sqlbench started as velk6's 自定义查询 starts it, on that working copy,
//   to its event loop with the window filled, against the bare Qt window
//   program (one Chinese menu) to its event loop, started in turn (goal: at
//   most 1.1 times, the medians); and a 4-row query from the
//   click on 查询 to its rows (with the start, the way from velk6's click to
//   the rows: goal under 300 ms);
// - the export of 100,000 x 40 cells into a book, against libxlsxwriter
//   writing the same cells read by a bare SQLite step loop (goal: at most 3
//   times).
#include "sqlbench/form3.h"
#include "sqlbench/privatecopy.h"
#include "sqlbench/queryrun.h"

#include "common/ddeclient.h"
#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/ipc/commandclient.h"
#include "platform/ipc/commandserver.h"
#include "platform/db/container.h"
#include "platform/db/recordtables.h"
#include "platform/text/gbk.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"
#include "rptcraft/picker/previewgrid.h"
#include "rptcraft/picker/recordsetmodel.h"
#include "bench/common/processstart.h"
#include "velk6/program/companionlines.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>
#include <xlsxwriter.h>

namespace {

constexpr int kRows = 100000;
constexpr int kExportColumns = 40;

QTemporaryDir& tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString folder() { return tempDir().path(); }

const db::TableDef& tankTable()
{
    return db::recordTableDefs()[1];
}

QStringList tankColumns()
{
    QStringList names;
    for (const db::ColumnDef& c : tankTable().columns)
        names << c.name;
    return names;
}

// The working copy 1.tmp: 100,000 tank rows with every column filled, about
// 100 MB; the template beside it and usercdf.tmp naming it.
const QString& workingCopy()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = folder() + QStringLiteral("/1.tmp");
    if (!db::writeTemplate(db::templatePath(folder())) || !db::extractContainer(db::templatePath(folder()), path))
        qFatal("cannot make the working copy");
    db::Connection c;
    if (!c.open(path))
        qFatal("cannot open the working copy");
    const QStringList names = tankColumns();
    QString sql = QStringLiteral("insert into 罐明细 (");
    QString marks;
    for (int i = 0; i < names.size(); ++i) {
        sql += (i ? QStringLiteral(", [") : QStringLiteral("[")) + names[i] + u']';
        marks += i ? QStringLiteral(", ?") : QStringLiteral("?");
    }
    sql += QStringLiteral(") values (") + marks + u')';
    db::Transaction t(c);
    const QString pad(560, u'x');
    for (int r = 0; r < kRows; ++r) {
        QVariantList v;
        for (const db::ColumnDef& col : tankTable().columns) {
            if (col.name == QStringLiteral("明细号"))
                v << QStringLiteral("24010108%1%2").arg(r / 50, 5, 10, QLatin1Char('0')).arg(r % 50 + 1000, 4);
            else if (col.name == QStringLiteral("时间"))
                v << QStringLiteral("2024-1-%1 8:%2:00").arg(r % 28 + 1).arg(r % 60);
            else if (col.name == QStringLiteral("备注"))
                v << QString::number(r) + pad;
            else
                v << QStringLiteral("%1.%2").arg(r % 9973).arg(r % 1000, 3, 10, QLatin1Char('0')).left(col.size > 0 ? col.size : 20);
        }
        if (auto n = c.execute(sql, v); !n)
            qFatal("cannot fill the working copy: %s", qPrintable(n.error().message()));
    }
    (void)t.commit();
    c.close();
    QFile hand(folder() + QStringLiteral("/usercdf.tmp"));
    if (!hand.open(QIODevice::WriteOnly))
        qFatal("no usercdf.tmp");
    hand.write(text::toGbk(path + QStringLiteral("\r\n/d/bench.rcdf\r\n")));
    return path;
}

void BM_StartupCopy_Backup(benchmark::State& state)
{
    const QString source = workingCopy();
    for (auto _ : state) {
        const QString copy = sqlbench::claimPrivateCopy(folder(), nullptr);
        if (!sqlbench::backupDatabase(source, copy))
            state.SkipWithError("backup failed");
        state.PauseTiming();
        QFile::remove(copy);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(source).size());
    state.counters["MB"] = double(QFileInfo(source).size()) / 1e6;
}
BENCHMARK(BM_StartupCopy_Backup)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StartupCopy_Cp(benchmark::State& state)
{
    const QString source = workingCopy();
    const QString copy = folder() + QStringLiteral("/cp.tmp");
    for (auto _ : state) {
        if (QProcess::execute(QStringLiteral("cp"), {source, copy}) != 0)
            state.SkipWithError("cp failed");
        state.PauseTiming();
        QFile::remove(copy);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(source).size());
}
BENCHMARK(BM_StartupCopy_Cp)->Unit(benchmark::kMillisecond)->Iterations(5);

const QString kQuery = QStringLiteral("select * from 罐明细");

// The query window over the working copy with query typed in, as a clerk
// has it before clicking 查询.
std::unique_ptr<sqlbench::Form3> formWithQuery(benchmark::State& state, const QString& query)
{
    (void)workingCopy();
    common::scriptAnswers({});
    auto form = std::make_unique<sqlbench::Form3>(folder());
    form->Form_Load();
    if (!common::shownBoxes().isEmpty())
        state.SkipWithError(common::shownBoxes().first().text.toUtf8().constData());
    form->Command3_Click(0);
    form->Text1->setPlainText(query);
    return form;
}

// 查询 clicked, then the cells of the first rows (every row the grid has
// when rows is below 0) read as the grid shows them.
reportpick::RecordsetModel* runAndReadRows(sqlbench::Form3& form, int rows)
{
    form.Command2_Click(0);
    QApplication::processEvents();
    reportpick::RecordsetModel* m = form.resultWindow()->model();
    const int shown = rows < 0 ? m->rowCount() : rows;
    qint64 chars = 0;
    for (int r = 0; r < shown; ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            chars += m->data(m->index(r, c)).toString().size();
    benchmark::DoNotOptimize(chars);
    return m;
}

// The click on 查询 until the grid has its first rows to show: the cells of
// the rows a window shows at first (30 rows, every column).
void BM_Run_ClickToFirstRows(benchmark::State& state)
{
    const std::unique_ptr<sqlbench::Form3> form = formWithQuery(state, kQuery);
    for (auto _ : state) {
        reportpick::RecordsetModel* m = runAndReadRows(*form, 30);
        // Counting every row is no part of showing the first ones.
        state.PauseTiming();
        if (m->totalRows() != kRows)
            state.SkipWithError("not every row");
        state.ResumeTiming();
    }
    form->close();
}
BENCHMARK(BM_Run_ClickToFirstRows)->Unit(benchmark::kMillisecond)->Iterations(10);

// The click on 查询 until the grid shows every row of a 4-row query.
void BM_Run_ClickToFourRows(benchmark::State& state)
{
    const std::unique_ptr<sqlbench::Form3> form =
        formWithQuery(state, QStringLiteral("select * from 罐明细 where 明细号 in ('24010108000001000', '24010108000001001', "
                                            "'24010108000001002', '24010108000001003')"));
    for (auto _ : state) {
        reportpick::RecordsetModel* m = runAndReadRows(*form, -1);
        if (m->totalRows() != 4)
            state.SkipWithError("not the four rows");
    }
    form->close();
}
BENCHMARK(BM_Run_ClickToFourRows)->Unit(benchmark::kMillisecond)->Iterations(10);

// The program started as velk6's 自定义查询 starts it (QueryArgs, the
// working copy named in usercdf.tmp), each start followed by one of the bare
// window, both on X to the first drawing into their window
// (bench/common/processstart.h).
void BM_StartProcess(benchmark::State& state)
{
    (void)workingCopy();
    qputenv("VELK_SETTINGS_FOLDER", QFile::encodeName(folder() + QStringLiteral("/store")));
    benchwindow::bareWindowInTurn() = QStringLiteral(MINIMAL_WINDOW_PROGRAM);
    benchwindow::startCompanion(state, QStringLiteral(SQLBENCH_PROGRAM), folder(), velk6::queryArgs(), "sqlbench");
}
BENCHMARK(BM_StartProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_Run_Sqlite3Step100(benchmark::State& state)
{
    const QString source = workingCopy();
    db::Connection conn;
    (void)conn.open(source, db::Connection::Mode::ReadOnly);
    const QByteArray sql = conn.translate(sqlbench::runText(kQuery))->toUtf8();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(source).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        qint64 bytes = 0;
        for (int r = 0; r < 100 && sqlite3_step(st) == SQLITE_ROW; ++r)
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                bytes += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0);
        benchmark::DoNotOptimize(bytes);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_Run_Sqlite3Step100)->Unit(benchmark::kMillisecond)->Iterations(10);

QString exportSelect()
{
    const QStringList names = tankColumns().mid(0, kExportColumns);
    QString sql = QStringLiteral("SELECT ");
    for (int i = 0; i < names.size(); ++i)
        sql += (i ? QStringLiteral(", [") : QStringLiteral("[")) + names[i] + u']';
    return sql + QStringLiteral(" FROM 罐明细");
}

void BM_Export_Book(benchmark::State& state)
{
    db::Connection conn;
    (void)conn.open(workingCopy(), db::Connection::Mode::ReadOnly);
    const QString book = folder() + QStringLiteral("/book.xlsx");
    const QString statement = sqlbench::exportStatement(exportSelect(), book);
    for (auto _ : state) {
        if (db::Status st = sqlbench::writeExportBook(conn, statement); !st)
            state.SkipWithError(st.message().toUtf8().constData());
    }
    state.SetItemsProcessed(state.iterations() * qint64(kRows) * kExportColumns);
}
BENCHMARK(BM_Export_Book)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same cells with libxlsxwriter: texts as strings, 时间 as a date.
void BM_Export_LibXlsxWriter(benchmark::State& state)
{
    db::Connection conn;
    (void)conn.open(workingCopy(), db::Connection::Mode::ReadOnly);
    const QByteArray sql = conn.translate(exportSelect())->toUtf8();
    const QByteArray path = QFile::encodeName(folder() + QStringLiteral("/lxw.xlsx"));
    const int timeColumn = int(tankColumns().indexOf(QStringLiteral("时间")));
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(workingCopy()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        lxw_workbook* wb = workbook_new(path.constData());
        lxw_format* date = workbook_add_format(wb);
        format_set_num_format(date, "yyyy-m-d h:mm:ss");
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        const int n = sqlite3_column_count(st);
        for (int c = 0; c < n; ++c)
            worksheet_write_string(ws, 0, lxw_col_t(c), sqlite3_column_name(st, c), nullptr);
        lxw_row_t row = 1;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c) {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                if (!text)
                    continue;
                if (c == timeColumn) {
                    const QDateTime d = QDateTime::fromString(QString::fromUtf8(text), Qt::ISODate);
                    lxw_datetime dt {d.date().year(), d.date().month(), d.date().day(), d.time().hour(),
                                     d.time().minute(), double(d.time().second())};
                    worksheet_write_datetime(ws, row, lxw_col_t(c), &dt, date);
                } else {
                    worksheet_write_string(ws, row, lxw_col_t(c), text, nullptr);
                }
            }
            ++row;
        }
        sqlite3_finalize(st);
        if (workbook_close(wb) != LXW_NO_ERROR)
            state.SkipWithError("libxlsxwriter failed");
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * qint64(kRows) * kExportColumns);
}
BENCHMARK(BM_Export_LibXlsxWriter)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (QString why; benchx::desktop(&why).isEmpty())
        std::fprintf(stderr, "no X display for the start: %s\n", qPrintable(why));
    winui::setProgramFolder(folder());
    winui::settings::setStoreFolder(folder() + QStringLiteral("/store"));
    for (const char* f : {"gaugetab.so", "tkdt6.tkb"})
        QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/") + QLatin1String(f), folder() + QLatin1Char('/') + QLatin1String(f));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchwindow::printStartRatio("sqlbench", "bare window");
    return 0;
}
