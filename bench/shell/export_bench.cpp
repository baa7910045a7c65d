// The export of a document into a workbook:
// - the whole document with 100,000 detail rows (mode 0), against
//   libxlsxwriter in constant-memory mode writing the same cells and formats
//   read by a bare SQLite step loop: the CPU time of one export each, their
//   ratio (goal: at most 1.5) and the peak memory of each above the idle
//   process, each measured in a process of its own (goal: under 64 MB);
// - 1,000 selected summary rows (mode 3, 50 keys a statement), against the
//   same rows exported by a filter (mode 1) (goal: at most 1.5 times).
#include "velk6/shell/workbookexport.h"

#include "platform/db/connection.h"
#include "platform/db/recordtables.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <sqlite3.h>
#include <xlsxwriter.h>

namespace {

constexpr int kDetailRows = 100000;
constexpr int kBatches = 2000;
constexpr int kSelected = 1000;

QTemporaryDir& tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString batchKey(int b)
{
    return QStringLiteral("2401010800%1").arg(b, 5, 10, QLatin1Char('0'));
}

// A working copy: 2,000 batches, 100,000 tank rows with every column
// filled as the computation leaves them, a few rows in the other tables.
const QString& document()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = tempDir().filePath(QStringLiteral("doc.tmp"));
    db::Connection c;
    if (!c.open(path, db::Connection::Mode::Create) || !db::createRecordTables(c))
        qFatal("cannot create the document");
    db::Transaction t(c);
    for (int b = 1; b <= kBatches; ++b)
        (void)c.execute(QStringLiteral("insert into 汇总 (汇总号, 开始时间, 结束时间, 船名, 品名, 动向, 地点, 结算毛量_t, 结算净量_t, "
                                       "罐毛量_t, 罐净量_t, 合计毛量_t) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {batchKey(b), QStringLiteral("2024-1-2 8:05:00"), QStringLiteral("2024-1-3 17:30:00"),
                         QStringLiteral("大庆%1号").arg(b % 40), QStringLiteral("柴油"), QStringLiteral("收"),
                         QStringLiteral("一号库"), QString::number(b * 10.125), QString::number(b * 10.05),
                         QString::number(b * 10.125), QString::number(b * 10.05), QString::number(b * 10.125)});
    const db::TableDef* tank = nullptr;
    for (const db::TableDef& def : db::recordTableDefs())
        if (def.name == QStringLiteral("罐明细"))
            tank = &def;
    QStringList names;
    QStringList marks;
    for (const auto& col : tank->columns) {
        names << col.name;
        marks << QStringLiteral("?");
    }
    const QString insert = QStringLiteral("insert into 罐明细 (") + names.join(u',') + QStringLiteral(") values (")
                         + marks.join(u',') + QLatin1Char(')');
    for (int r = 0; r < kDetailRows; ++r) {
        QVariantList v;
        for (int i = 0; i < names.size(); ++i) {
            if (i == 0)
                v << batchKey(r % kBatches + 1) + QStringLiteral("-%1").arg(r / kBatches, 4, 10, QLatin1Char('0'));
            else if (i == 2)
                v << QStringLiteral("2024-1-2 9:%1:00").arg(r % 60);
            else if (names[i] == QStringLiteral("品名") || names[i] == QStringLiteral("罐号"))
                v << QStringLiteral("罐%1").arg(r % 50);
            else if (names[i] == QStringLiteral("io") || names[i] == QStringLiteral("opt") || names[i] == QStringLiteral("备注")
                     || names[i] == QStringLiteral("★") || names[i] == QStringLiteral("首／末") || names[i] == QStringLiteral("保温"))
                v << QVariant();
            else
                v << QString::number(r * 0.001 + i, 'f', 3);
        }
        (void)c.execute(insert, v);
    }
    for (const QString& t2 : {QStringLiteral("管线明细"), QStringLiteral("流量计明细"), QStringLiteral("车船明细")})
        for (int b = 1; b <= 20; ++b)
            (void)c.execute(QStringLiteral("insert into ") + t2 + QStringLiteral(" (明细号, 时间, 品名) values (?, ?, ?)"),
                            {batchKey(b) + QStringLiteral("-0001"), QStringLiteral("2024-1-2 9:00:00"), QStringLiteral("汽油")});
    if (!t.commit())
        qFatal("cannot fill the document");
    return path;
}

velk6::ExportRequest request(int mode)
{
    velk6::ExportRequest r;
    r.mode = mode;
    r.workPath = document();
    r.tableNames = db::recordTableNames();
    r.tableName = QStringLiteral("汇总");
    r.currentTable = 0;
    return r;
}

void exportOnce(benchmark::State& state, const velk6::ExportRequest& r)
{
    const QString target = tempDir().filePath(QStringLiteral("export.xlsx"));
    QFile::remove(target);
    const velk6::ExportOutcome o = velk6::exportRecords(r, target);
    if (!o.written)
        state.SkipWithError((o.failedStep + QLatin1Char(' ') + o.error).toStdString().c_str());
}

// CPU seconds of this process.
double cpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The least CPU time of one run of each side of the whole-document export.
double g_oursCpu = 0;
double g_theirsCpu = 0;

void keepLeast(double& least, double seconds)
{
    if (least == 0 || seconds < least)
        least = seconds;
}

void exportWholeDocument()
{
    const QString target = tempDir().filePath(QStringLiteral("export.xlsx"));
    QFile::remove(target);
    const velk6::ExportOutcome o = velk6::exportRecords(request(0), target);
    if (!o.written)
        qFatal("export failed: %s %s", qPrintable(o.failedStep), qPrintable(o.error));
}

void BM_Export_WholeDocument(benchmark::State& state)
{
    (void)document();
    for (auto _ : state) {
        const double before = cpuSeconds();
        exportWholeDocument();
        keepLeast(g_oursCpu, cpuSeconds() - before);
    }
    state.SetItemsProcessed(state.iterations() * (kDetailRows + kBatches));
}
BENCHMARK(BM_Export_WholeDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same sheets, cells and formats with libxlsxwriter, the rows read by a
// bare SQLite step loop: text as strings, I to AO as numbers where they read
// as numbers, the time columns as dates.
bool libXlsxWriterExport()
{
    const QByteArray path = QFile::encodeName(tempDir().filePath(QStringLiteral("lxw.xlsx")));
    const QByteArray dbPath = QFile::encodeName(document());
    const QByteArray scratch = QFile::encodeName(tempDir().path());
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(dbPath.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        lxw_workbook_options options {};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char*>(scratch.constData());
        lxw_workbook* wb = workbook_new_opt(path.constData(), &options);
        lxw_format* date = workbook_add_format(wb);
        format_set_num_format(date, "yyyy-m-d h:mm;@");
        for (const QString& table : db::recordTableNames()) {
            const QByteArray name = table.toUtf8();
            lxw_worksheet* ws = workbook_add_worksheet(wb, name.constData());
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, (QByteArray("select * from ") + name).constData(), -1, &st, nullptr);
            const int n = sqlite3_column_count(st);
            for (int c = 0; c < n; ++c)
                worksheet_write_string(ws, 0, lxw_col_t(c), sqlite3_column_name(st, c), nullptr);
            lxw_row_t row = 1;
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int c = 0; c < n; ++c) {
                    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                    if (!text)
                        continue;
                    if (c == 2 || (c == 3 && table == QStringLiteral("汇总"))) {
                        const QDateTime d = QDateTime::fromString(QString::fromUtf8(text), Qt::ISODate);
                        lxw_datetime dt {d.date().year(), d.date().month(), d.date().day(), d.time().hour(),
                                         d.time().minute(), double(d.time().second())};
                        worksheet_write_datetime(ws, row, lxw_col_t(c), &dt, date);
                    } else if (c >= 8 && c <= 40) {
                        char* end = nullptr;
                        const double v = std::strtod(text, &end);
                        if (end && *end == 0 && end != text)
                            worksheet_write_number(ws, row, lxw_col_t(c), v, nullptr);
                        else
                            worksheet_write_string(ws, row, lxw_col_t(c), text, nullptr);
                    } else {
                        worksheet_write_string(ws, row, lxw_col_t(c), text, nullptr);
                    }
                }
                ++row;
            }
            sqlite3_finalize(st);
        }
        const bool closed = workbook_close(wb) == LXW_NO_ERROR;
        sqlite3_close(db);
        return closed;
    }
}

void BM_Export_LibXlsxWriter(benchmark::State& state)
{
    (void)document();
    for (auto _ : state) {
        const double before = cpuSeconds();
        if (!libXlsxWriterExport())
            state.SkipWithError("libxlsxwriter failed");
        keepLeast(g_theirsCpu, cpuSeconds() - before);
    }
    state.SetItemsProcessed(state.iterations() * (kDetailRows + kBatches));
}
BENCHMARK(BM_Export_LibXlsxWriter)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Export_SelectedRows(benchmark::State& state)
{
    velk6::ExportRequest r = request(3);
    r.keyColumn = QStringLiteral("汇总号");
    for (int b = 1; b <= kSelected; ++b)
        r.keys << batchKey(b);
    for (auto _ : state)
        exportOnce(state, r);
    state.SetItemsProcessed(state.iterations() * kSelected);
}
BENCHMARK(BM_Export_SelectedRows)->Unit(benchmark::kMillisecond);

void BM_Export_RowsByFilter(benchmark::State& state)
{
    velk6::ExportRequest r = request(1);
    r.shownRows = {QStringLiteral("汇总号 >= ? and 汇总号 <= ?"), {batchKey(1), batchKey(kSelected)}};
    for (auto _ : state)
        exportOnce(state, r);
    state.SetItemsProcessed(state.iterations() * kSelected);
}
BENCHMARK(BM_Export_RowsByFilter)->Unit(benchmark::kMillisecond);

// A figure of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ':', 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    return -1;
}

// The peak resident memory of one run of work above the process as it was
// before it (MB), in a child process so that neither side sees the other's
// heap; -1 when it cannot be measured.
double peakAboveIdleMb(const std::function<void()>& work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        { std::ofstream("/proc/self/clear_refs") << "5"; }   // the peak starts at the present size
        const long idle = statusKb("VmRSS");
        work();
        const long peak = statusKb("VmHWM");
        const double mb = idle < 0 || peak < 0 ? -1 : double(peak - idle) / 1024;
        (void)!write(fds[1], &mb, sizeof mb);
        _exit(0);
    }
    close(fds[1]);
    double mb = -1;
    if (child < 0 || read(fds[0], &mb, sizeof mb) != sizeof mb)
        mb = -1;
    close(fds[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return mb;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_oursCpu > 0 && g_theirsCpu > 0) {
        std::printf("whole document, CPU of one run: ours %.0f ms, libxlsxwriter (constant memory) %.0f ms, ratio %.2f (goal <= 1.5)\n",
                    g_oursCpu * 1000, g_theirsCpu * 1000, g_oursCpu / g_theirsCpu);
        std::printf("whole document, peak memory above idle: ours %.1f MB, libxlsxwriter %.1f MB (goal < 64 MB)\n",
                    peakAboveIdleMb(exportWholeDocument), peakAboveIdleMb([] { (void)libXlsxWriterExport(); }));
    }
    return 0;
}
