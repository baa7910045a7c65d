// Benchmarks of the report interpreter, each side by side with the work it
// cannot do with less: the distinct source queries run once through the
// sqlite3 C API, and the same 20,000 cells written by libxlsxwriter (in turn,
// the ratio of the medians). The data is made once per run in a temporary
// folder.
#include "bench/common/ratio.h"
#include "platform/db/connection.h"
#include "platform/db/recordtables.h"
#include "platform/workbook/cellops.h"
#include "platform/workbook/cellref.h"
#include "platform/workbook/xlsx.h"
#include "rptcraft/scripteditor/reportscript.h"
#include "velk6/reports/interpreter.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <xlsxwriter.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 10000;
constexpr int kTargets = 20;
constexpr int kRepeats = 1000;

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString key(int i)
{
    return QStringLiteral("2007010100000%1-%2").arg(i / 10000, 2, 10, QLatin1Char('0')).arg(i % 10000, 4, 10, QLatin1Char('0'));
}

// The filter of target k: from record 10 × k on, so each query is distinct
// and holds at least 9,800 records.
QString keyFrom(int k)
{
    return key(10 * k + 1);
}

const QString& documentPath()
{
    static const QString path = [] {
        const QString p = folder().filePath(QStringLiteral("1.tmp"));
        db::Connection c;
        (void)c.open(p, db::Connection::Mode::Create);
        (void)db::createRecordTables(c);
        (void)c.beginTransaction();
        for (int i = 1; i <= kRows; ++i)
            (void)c.execute(QStringLiteral("insert into 罐明细 (明细号, 罐号, 品名, 液位_m, 备注) values (?, ?, ?, ?, ?)"),
                            {key(i), QStringLiteral("T%1").arg(i % 50), QStringLiteral("柴油"),
                             QString::number(1 + (i % 1000) / 1000.0, 'f', 3), QStringLiteral("(☆下尺1.234m ☆浸尺5.678m)")});
        (void)c.commit();
        c.close();
        return p;
    }();
    return path;
}

QString instruction(QChar mark, const QString& sheet, int column, const QString& source, const QString& field,
                    const QString& range, const QString& filter)
{
    return reportscript::joinInstruction(
        mark, {sheet, reportscript::cellAddress(column, 1), source, field, range,
               source == QStringLiteral("(插入字)") ? QStringLiteral("_") : QStringLiteral("无源处理：清空_忽略继续"),
               QString(), filter, QStringLiteral("无运算"), QStringLiteral("0,0"), QString(), QStringLiteral("批注："),
               QStringLiteral("注释：")});
}

// The stored bytes of each report's empty workbook.
QHash<QString, QByteArray>& emptyWorkbooks()
{
    static QHash<QString, QByteArray> books;
    return books;
}

void writePair(const QString& name, const QStringList& lines)
{
    (void)reportscript::writeScript(folder().filePath(name + QStringLiteral(".rdsl")), lines);
    workbook::Workbook book;
    (void)book.renameSheet(0, name);
    (void)workbook::saveWorkbook(book, folder().filePath(name + QStringLiteral(".xlsx")));
    QFile f(folder().filePath(name + QStringLiteral(".xlsx")));
    if (f.open(QIODevice::ReadOnly))
        emptyWorkbooks().insert(name, f.readAll());
}

// Two 流水账 reports of 1,000 复页 × 20 targets. 账, for the dry run: every
// target reads a field through a query of its own. 填, for the output run:
// one target reads the tank of record f, nineteen write serial numbers.
void writeReports()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const QString rows = QStringLiteral("1-%1").arg(kRepeats);
    QStringList ledger {reportscript::reportTypeLine(true, 1)};
    QStringList fill {reportscript::reportTypeLine(true, 1)};
    for (int k = 0; k < kTargets; ++k) {
        const QString field = k % 2 ? QStringLiteral("液位_m") : QStringLiteral("罐号");
        const QString filter = QStringLiteral("明细号 ≥ '%1'").arg(keyFrom(k));
        ledger << instruction(k == 0 ? u'1' : u' ', QStringLiteral("账"), k + 1, QStringLiteral("罐明细"), field, rows, filter);
        fill << (k == 0 ? instruction(u'1', QStringLiteral("填"), 1, QStringLiteral("罐明细"), QStringLiteral("罐号"), rows, filter)
                        : instruction(u' ', QStringLiteral("填"), k + 1, QStringLiteral("(插入字)"), QStringLiteral("(序号)"), {}, {}));
    }
    writePair(QStringLiteral("账"), ledger);
    writePair(QStringLiteral("填"), fill);
}

class QuietHost : public reports::ReportHost {
public:
    QString messageBox(Owner, const QString&, const QString&, int, const QStringList&) override { return QStringLiteral("1"); }
    QString inputBox(const QString&, const QString&, const QString& d) override { return d; }
    void armEscape() override {}
    bool escapePressed() override { return false; }
    void setStatusPanel(int, const QString&) override {}
    void setProgress(int) override {}
    void showWorkbook() override {}
    void outputPage(const reports::PageOutput&) override {}
    void endTest(const reports::PageOutput&, const QString&) override {}
};

struct Run {
    reports::PrintTask task;
    reports::ParsedScript script;
    reports::PrintRunState state;
    reports::RunDocument doc;
    QuietHost host;

    explicit Run(const QString& report)
    {
        writeReports();
        doc.programFolder = folder().path();
        doc.formatVersion = 5;
        task.reports = {report};
        (void)state.openSharedConnection(documentPath());
    }
    int run(int mode, int page) { return reports::runReportScript(mode, page, {task, script, state, doc, host}); }
};

void BM_DryRun_Ledger_Interpreter(benchmark::State& st)
{
    Run r(QStringLiteral("账"));
    for (auto _ : st) {
        if (r.run(0, 0) != 0 || r.state.printRange.lineCount() != 1)
            st.SkipWithError("the dry run did not list its page");
    }
    st.counters["targets"] = double(kTargets * kRepeats);
}

void BM_DryRun_Ledger_SqliteDistinctQueries(benchmark::State& st)
{
    sqlite3* h = nullptr;
    sqlite3_open_v2(documentPath().toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : st) {
        qint64 bytes = 0;
        for (int k = 0; k < kTargets; ++k) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(h, "SELECT * FROM 罐明细 WHERE 明细号 >= ?", -1, &s, nullptr);
            const QByteArray from = keyFrom(k).toUtf8();
            sqlite3_bind_text(s, 1, from.constData(), int(from.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(s) == SQLITE_ROW)
                bytes += sqlite3_column_bytes(s, k % 2 ? 5 : 3);
            sqlite3_finalize(s);
        }
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_close(h);
}

// The values the output run writes, row by row: the tank of record f, then
// serial numbers.
std::vector<std::string> filledValues()
{
    std::vector<std::string> values;
    values.reserve(size_t(kTargets) * kRepeats);
    int serial = 0;
    for (int f = 1; f <= kRepeats; ++f)
        for (int k = 0; k < kTargets; ++k)
            // append, not "T" + ...: gcc 12 at -O3 takes the insert at the
            // front of that operator for an overlapping copy (-Wrestrict).
            values.push_back(k == 0 ? std::string("T").append(std::to_string(f % 50)) : std::to_string(++serial));
    return values;
}

// libxlsxwriter writing the same 20,000 cells in the same colour (red), the
// tanks as texts and the serial numbers as numbers, into a new workbook, and
// the file flushed to the disk.
bool writeWithLibXlsxWriter(const QByteArray& path, const std::vector<std::string>& values)
{
    const QByteArray scratch = QFile::encodeName(folder().path());
    lxw_workbook_options options {};
    options.tmpdir = const_cast<char*>(scratch.constData());
    lxw_workbook* wb = workbook_new_opt(path.constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "填");
    lxw_format* red = workbook_add_format(wb);
    format_set_font_color(red, LXW_COLOR_RED);
    size_t v = 0;
    for (int f = 0; f < kRepeats; ++f)
        for (int k = 0; k < kTargets; ++k, ++v) {
            if (k == 0)
                worksheet_write_string(ws, lxw_row_t(f), lxw_col_t(k), values[v].c_str(), red);
            else
                worksheet_write_number(ws, lxw_row_t(f), lxw_col_t(k), std::strtod(values[v].c_str(), nullptr), red);
        }
    if (workbook_close(wb) != LXW_NO_ERROR)
        return false;
    // The report workbook is the clerk's own file and its save waits until it
    // is on the disk; the same here.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return synced;
}

// The output run of 填 (1,000 复页 × 20 targets) into the report workbook,
// saved, in turn with libxlsxwriter writing the same cells.
void FillAndSaveAgainstLibXlsxWriter(benchmark::State& st)
{
    Run r(QStringLiteral("填"));
    r.task.saveExcel = true;
    r.task.textColour = 3;
    (void)r.run(0, 0);
    const QString path = folder().filePath(QStringLiteral("填.xlsx"));
    const QByteArray empty = emptyWorkbooks().value(QStringLiteral("填"));
    const std::vector<std::string> values = filledValues();
    const QByteArray bare = QFile::encodeName(folder().filePath(QStringLiteral("lxw.xlsx")));
    benchratio::InTurn turn;
    for (auto _ : st) {
        QFile w(path);
        w.open(QIODevice::WriteOnly | QIODevice::Truncate);
        w.write(empty);
        w.close();
        turn.ours([&] {
            if (r.run(1, 1) != 0)
                st.SkipWithError("the output run failed");
            if (!r.state.closeReportWorkbook(true).isEmpty())
                st.SkipWithError("the workbook was not saved");
        });
        turn.bare([&] {
            if (!writeWithLibXlsxWriter(bare, values))
                st.SkipWithError("libxlsxwriter failed");
        });
    }
    st.counters["targets"] = double(kTargets * kRepeats);
    turn.report(st, "fill_save_20000_report_cells", 1.5, "libxlsxwriter writing the same cells + fsync");
}

} // namespace

BENCHMARK(BM_DryRun_Ledger_Interpreter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DryRun_Ledger_SqliteDistinctQueries)->Unit(benchmark::kMillisecond);
BENCHMARK(FillAndSaveAgainstLibXlsxWriter)->Unit(benchmark::kMillisecond)->Iterations(21);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
