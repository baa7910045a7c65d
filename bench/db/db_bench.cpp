// Benchmarks of the record-set layer. The data is made once per run in a
// temporary folder: a record database with 100,000 rows of 罐明细 and a
// database of about 100 MB for the container.
#include "bench/common/procmemory.h"
#include "bench/common/ratio.h"
#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/recordset.h"
#include "platform/db/recordtables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <cstring>
#include <string>
#include <vector>

namespace {

const QString kQuery = QStringLiteral(
    "select * from 罐明细 where (品名 = '柴油') and not ★ like '%作废%' order by 罐号, 时间 desc");

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// `rows` detail rows with values of the usual lengths (made on first use).
QString detailDbOf(int rows)
{
    static std::map<int, QString> made;
    if (auto it = made.find(rows); it != made.end())
        return it->second;
    const QString path = [rows] {
        const QString p = folder().filePath(QStringLiteral("detail%1.tmp").arg(rows));
        db::Connection c;
        (void)c.open(p, db::Connection::Mode::Create);
        (void)db::createRecordTables(c);
        sqlite3* h = c.handle();
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        const auto cols = db::recordTableDefs()[1].columns;
        QString sql = "INSERT INTO 罐明细 VALUES (";
        for (int i = 0; i < cols.size(); ++i)
            sql += i ? ",?" : "?";
        sql += ")";
        sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr);
        const char* products[] = {"柴油", "汽油", "原油", "航煤"};
        for (int r = 0; r < rows; ++r) {
            for (int i = 0; i < cols.size(); ++i) {
                QString v;
                switch (i) {
                case 0: v = QStringLiteral("%1%2-%3").arg(r / 50 % 10).arg(r / 50, 14, 10, QChar(u'0')).arg(r % 50, 4, 10, QChar(u'0')); break;
                case 1: v = r % 17 == 0 ? QStringLiteral("作废") : QString(); break;
                case 2: v = QStringLiteral("2007-%1-%2 %3:%4:00").arg(r % 12 + 1, 2, 10, QChar(u'0')).arg(r % 28 + 1, 2, 10, QChar(u'0'))
                                .arg(r % 24, 2, 10, QChar(u'0')).arg(r % 60, 2, 10, QChar(u'0')); break;
                case 3: v = QStringLiteral("T%1").arg(r % 40); break;
                case 4: v = QString::fromUtf8(products[r % 4]); break;
                case 9: v = r % 5 ? QString() : QStringLiteral("☆各层水杂m：(0.01)"); break;
                case 35: v = QString(67, u'0'); break;
                case 36: v = QString(120, u'1'); break;
                default: v = QString::number(r % 1000 / 7.0, 'f', 4);
                }
                const QByteArray b = v.toUtf8();
                sqlite3_bind_text(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            }
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        return p;
    }();
    made[rows] = path;
    return path;
}

// 100,000 detail rows.
const QString& detailDb()
{
    static const QString path = detailDbOf(100000);
    return path;
}

// A database of about 100 MB.
const QString& bigDb()
{
    static const QString path = [] {
        const QString p = folder().filePath("big.tmp");
        sqlite3* h = nullptr;
        sqlite3_open(p.toUtf8().constData(), &h);
        sqlite3_exec(h, "CREATE TABLE t (v TEXT); BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "INSERT INTO t VALUES (?)", -1, &st, nullptr);
        std::string row(1000, 'x');
        for (int r = 0; r < 100 * 1000; ++r) {
            row[r % 1000] = char('a' + r % 26);
            sqlite3_bind_text(st, 1, row.data(), int(row.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(h);
        return p;
    }();
    return path;
}

// ---------------------------------------------------------------- record set

void BM_RecordsetOpenFilterSort(benchmark::State& state)
{
    db::Connection c;
    (void)c.open(detailDb(), db::Connection::Mode::ReadOnly);
    qint64 n = 0;
    for (auto _ : state) {
        db::Recordset rs(c);
        if (!rs.open(kQuery, db::CursorType::Keyset, db::LockType::Optimistic)) {
            state.SkipWithError("open failed");
            break;
        }
        n = rs.recordCount();
        benchmark::DoNotOptimize(rs.text(0));
    }
    state.counters["rows"] = double(n);
}
BENCHMARK(BM_RecordsetOpenFilterSort)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A whole table opened as a record set (its keys read, its first row shown),
// in turn with the bare sqlite3 step loop reading the same keys: the goal is
// at most 1.5 times the loop.
void BM_RecordsetOpenWholeTable(benchmark::State& state)
{
    db::Connection c;
    (void)c.open(detailDb(), db::Connection::Mode::ReadOnly);
    const QByteArray keys = "select rowid from 罐明细";
    benchratio::InTurn turn;
    qint64 n = 0, m = 0;
    for (auto _ : state) {
        turn.ours([&] {
            db::Recordset rs(c);
            (void)rs.open(QStringLiteral("select * from 罐明细"));
            n = rs.recordCount();
            benchmark::DoNotOptimize(rs.text(0));
        });
        turn.bare([&] {
            std::vector<qint64> all;
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(c.handle(), keys.constData(), -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW)
                all.push_back(sqlite3_column_int64(st, 0));
            sqlite3_finalize(st);
            m = qint64(all.size());
        });
    }
    if (n != m)
        state.SkipWithError("the record set and the loop read different rows");
    state.counters["rows"] = double(n);
    turn.report(state, "recordset_open_whole_table_100k", 1.5, "sqlite3: step loop over the keys");
}
BENCHMARK(BM_RecordsetOpenWholeTable)->Unit(benchmark::kMillisecond)->Iterations(15);

// The bare sqlite3 step loop over the translation of a Jet query, reading
// the first column or every column of each row; the number of rows.
qint64 stepLoop(db::Connection& c, const QByteArray& sql, bool everyColumn)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(c.handle(), sql.constData(), -1, &st, nullptr);
    const int columns = everyColumn ? sqlite3_column_count(st) : 1;
    qint64 n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            benchmark::DoNotOptimize(sqlite3_column_text16(st, i));
            benchmark::DoNotOptimize(sqlite3_column_bytes16(st, i));
        }
        ++n;
    }
    sqlite3_finalize(st);
    return n;
}

void BM_TranslatedQueryAlone(benchmark::State& state, const QString& query, bool everyColumn)
{
    db::Connection c;
    (void)c.open(detailDb(), db::Connection::Mode::ReadOnly);
    const QByteArray sql = c.translate(query).value().toUtf8();
    qint64 n = 0;
    for (auto _ : state)
        n = stepLoop(c, sql, everyColumn);
    state.counters["rows"] = double(n);
    state.counters["us_per_row"] = benchmark::Counter(double(n) * double(state.iterations()) / 1e6,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_TranslatedQueryAlone, filter_sort, kQuery, false)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A full walk of a record set, every field of every row, against the bare
// sqlite3 step loop over the same query reading every column: the walk's goal
// is at most 3 times the loop.
const QString kWalkQuery = QStringLiteral("select * from 罐明细 order by 明细号");

// The walk: every field of every row of the query, moving row by row; the
// rows walked (-1 when the set did not open).
qint64 walkEveryField(db::Connection& c)
{
    db::Recordset rs(c);
    if (!rs.open(kWalkQuery))
        return -1;
    qint64 n = 0;
    const int fields = rs.fieldCount();
    for (; !rs.eof(); (void)rs.moveNext(), ++n)
        for (int i = 0; i < fields; ++i)
            benchmark::DoNotOptimize(rs.value(i));
    return n;
}

void BM_RecordsetWalk(benchmark::State& state)
{
    db::Connection c;
    (void)c.open(detailDb(), db::Connection::Mode::ReadOnly);
    qint64 n = 0;
    for (auto _ : state) {
        if ((n = walkEveryField(c)) < 0) {
            state.SkipWithError("open failed");
            break;
        }
    }
    state.counters["rows"] = double(n);
    state.counters["us_per_row"] = benchmark::Counter(double(n) * double(state.iterations()) / 1e6,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecordsetWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_CAPTURE(BM_TranslatedQueryAlone, walk_step_loop, kWalkQuery, true)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same walk in turn with the bare step loop, on 100,000 and 1,000,000
// rows: the goal is at most 2 times the loop.
void BM_WalkAgainstStepLoop(benchmark::State& state)
{
    const int rows = int(state.range(0));
    db::Connection c;
    (void)c.open(detailDbOf(rows), db::Connection::Mode::ReadOnly);
    const QByteArray sql = c.translate(kWalkQuery).value().toUtf8();
    benchratio::InTurn turn;
    qint64 walked = 0, stepped = 0;
    for (auto _ : state) {
        turn.ours([&] { walked = walkEveryField(c); });
        turn.bare([&] { stepped = stepLoop(c, sql, true); });
    }
    if (walked != stepped)
        state.SkipWithError("the walk and the loop met different rows");
    state.counters["rows"] = double(walked);
    turn.report(state, QStringLiteral("walk_every_field_%1k").arg(rows / 1000).toStdString(), 2.0,
                "sqlite3 step loop reading every column");
}
BENCHMARK(BM_WalkAgainstStepLoop)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A table of five columns (two texts, a number, an integer and a date text):
// `rows` of them, made on first use.
QString narrowDbOf(int rows)
{
    static std::map<int, QString> made;
    if (auto it = made.find(rows); it != made.end())
        return it->second;
    const QString p = folder().filePath(QStringLiteral("narrow%1.tmp").arg(rows));
    sqlite3* h = nullptr;
    sqlite3_open(p.toUtf8().constData(), &h);
    sqlite3_exec(h, "CREATE TABLE 窄表 (编号 TEXT, 名称 TEXT, 数量 DOUBLE, 次数 INTEGER, 时间 TEXT); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO 窄表 VALUES (?, ?, ?, ?, ?)", -1, &st, nullptr);
    for (int r = 0; r < rows; ++r) {
        const QByteArray key = QStringLiteral("N%1").arg((r * 7919) % rows, 8, 10, QChar(u'0')).toUtf8();
        const QByteArray name = QStringLiteral("罐%1").arg(r % 40).toUtf8();
        const QByteArray time = QStringLiteral("2024-%1-%2 08:00:00").arg(r % 12 + 1, 2, 10, QChar(u'0')).arg(r % 28 + 1, 2, 10, QChar(u'0')).toUtf8();
        sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 3, r % 1000 / 7.0);
        sqlite3_bind_int(st, 4, r % 97);
        sqlite3_bind_text(st, 5, time.constData(), int(time.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    made[rows] = p;
    return p;
}

// The walk of every field of a narrow table in its key order, in turn with
// the bare step loop over the same query: the goal is at most 2 times the
// loop, as for the wide rows.
void BM_NarrowWalkAgainstStepLoop(benchmark::State& state)
{
    const int rows = int(state.range(0));
    db::Connection c;
    (void)c.open(narrowDbOf(rows), db::Connection::Mode::ReadOnly);
    const QString query = QStringLiteral("select * from 窄表 order by 编号");
    const QByteArray sql = c.translate(query).value().toUtf8();
    benchratio::InTurn turn;
    qint64 walked = 0, stepped = 0;
    for (auto _ : state) {
        turn.ours([&] {
            db::Recordset rs(c);
            walked = -1;
            if (!rs.open(query))
                return;
            walked = 0;
            const int fields = rs.fieldCount();
            for (; !rs.eof(); (void)rs.moveNext(), ++walked)
                for (int i = 0; i < fields; ++i)
                    benchmark::DoNotOptimize(rs.value(i));
        });
        turn.bare([&] { stepped = stepLoop(c, sql, true); });
    }
    if (walked != stepped)
        state.SkipWithError("the walk and the loop met different rows");
    state.counters["rows"] = double(walked);
    turn.report(state, QStringLiteral("walk_every_field_narrow_%1k").arg(rows / 1000).toStdString(), 2.0,
                "sqlite3 step loop reading every column");
}
BENCHMARK(BM_NarrowWalkAgainstStepLoop)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// A filter of 6,000 equalities joined by OR (as a filter built from a long
// selection reads), on one column or alternating over two (not indexed),
// against the same values written as one IN list per column, both run
// through the sqlite3 C API in turn: the goal is at most 2 times the lists.
void BM_LongOrFilter(benchmark::State& state)
{
    const int columns = int(state.range(0));
    db::Connection c;
    (void)c.open(detailDb(), db::Connection::Mode::ReadOnly);
    QStringList terms;
    QStringList values[2];
    for (int i = 0; i < 6000; ++i) {
        const int column = columns == 2 ? i % 2 : 0;
        const int n = columns == 2 ? i / 2 : i;
        // a tenth of the rows have such a level; 2,000 of the keys are there
        const QString value = column == 0 ? QString::number((n + 900) / 7.0, 'f', 4)
                                          : QStringLiteral("%1%2-%3").arg(n % 10).arg(n, 14, 10, QChar(u'0')).arg(n % 50, 4, 10, QChar(u'0'));
        terms << (column == 0 ? QStringLiteral("液位_m = '%1'") : QStringLiteral("明细号 = '%1'")).arg(value);
        values[column] << u'\'' + value + u'\'';
    }
    const QString chain = QStringLiteral("select 明细号 from 罐明细 where ") + terms.join(QStringLiteral(" or "));
    QString lists = QStringLiteral("select 明细号 from 罐明细 where 液位_m in (") + values[0].join(u',') + u')';
    if (columns == 2)
        lists += QStringLiteral(" or 明细号 in (") + values[1].join(u',') + u')';
    // What each side runs: the translation of its Jet text (the chain's
    // translation is the program's work, timed with it).
    const QByteArray listSql = c.translate(lists).value().toUtf8();
    benchratio::InTurn turn;
    qint64 n = 0, m = 0;
    for (auto _ : state) {
        turn.ours([&] { n = stepLoop(c, c.translate(chain).value().toUtf8(), false); });
        turn.bare([&] { m = stepLoop(c, listSql, false); });
    }
    if (n != m)
        state.SkipWithError("the chain and the lists found different rows");
    state.counters["rows"] = double(n);
    turn.report(state, columns == 2 ? "or_chain_6000_two_columns" : "or_chain_6000_one_column", 2.0,
                columns == 2 ? "two IN lists through sqlite3" : "one IN list through sqlite3");
}
BENCHMARK(BM_LongOrFilter)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

// Peak memory while opening the whole table and reading every field of every
// row, in a process of its own (this program started again with
// --peak-memory <database>): in this process the heap that the benchmarks
// before it freed would be reused and the growth read as nothing.
constexpr char kPeakMemoryChild[] = "--peak-memory";

// The child's work: prints the growth of the resident high-water mark in kB.
int peakMemoryChild(const QString& database)
{
    const long before = benchmemory::residentKb();
    {
        db::Connection c;
        (void)c.open(database, db::Connection::Mode::ReadOnly);
        db::Recordset rs(c);
        (void)rs.open("select * from 罐明细 order by 时间");
        for (; !rs.eof(); (void)rs.moveNext())
            for (int i = 0; i < rs.fieldCount(); ++i)
                benchmark::DoNotOptimize(rs.value(i));
    }
    std::printf("%ld\n", benchmemory::residentHighWaterKb() - before);
    return 0;
}

void BM_RecordsetPeakMemory(benchmark::State& state)
{
    const double fileMb = double(QFileInfo(detailDb()).size()) / (1 << 20);
    double deltaMb = -1;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kPeakMemoryChild), detailDb()});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            state.SkipWithError("the measuring process failed");
            return;
        }
        deltaMb = child.readAllStandardOutput().trimmed().toDouble() / 1024;
    }
    state.counters["db_file_MB"] = fileMb;
    state.counters["peak_rss_growth_MB"] = deltaMb;
    state.counters["ratio"] = deltaMb / fileMb;
}
BENCHMARK(BM_RecordsetPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------- container

const db::ContainerHeader& header()
{
    static const db::ContainerHeader h = db::makeHeader(5, db::templateHeaderText(), QByteArray(8, ' '));
    return h;
}

void BM_ContainerWrite(benchmark::State& state)
{
    const QString target = folder().filePath("big.rcdf");
    for (auto _ : state)
        if (!db::writeContainer(target, header(), bigDb()))
            state.SkipWithError("write failed");
    state.SetBytesProcessed(state.iterations() * QFileInfo(bigDb()).size());
}
BENCHMARK(BM_ContainerWrite)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_ContainerRead(benchmark::State& state)
{
    const QString doc = folder().filePath("big2.rcdf");
    (void)db::writeContainer(doc, header(), bigDb());
    for (auto _ : state)
        if (!db::extractContainer(doc, folder().filePath("9.tmp"), folder().filePath("9.top")))
            state.SkipWithError("read failed");
    state.SetBytesProcessed(state.iterations() * QFileInfo(bigDb()).size());
}
BENCHMARK(BM_ContainerRead)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_PlainCopy(benchmark::State& state)
{
    const QString target = folder().filePath("copy.tmp");
    for (auto _ : state) {
        QFile in(bigDb()), out(target);
        in.open(QIODevice::ReadOnly);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QByteArray buf;
        while (!(buf = in.read(4 << 20)).isEmpty())
            out.write(buf);
        out.close();
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(bigDb()).size());
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], kPeakMemoryChild) == 0)
        return peakMemoryChild(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    detailDb();
    bigDb();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
