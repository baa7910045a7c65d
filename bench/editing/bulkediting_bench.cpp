// The bulk record commands at the level of the working copy, side by side:
//
//   BatchPaste      100 batches of 51 rows (a summary row and 50 tank rows)
//                   pasted from one document into another: each batch's
//                   tables read whole, one bound INSERT per row, one
//                   transaction per batch
//   BareInserts     the same 5,100 rows, already in memory, inserted with one
//                   prepared statement in one transaction (the floor)
//   BareInsertsCommitPerBatch
//                   the same, committed per batch of 51 rows as the paste
//                   commits: the floor with its durable commits
//   (BatchPaste and BareInsertsCommitPerBatch with argument 1 run with the
//   commits not flushed to the disk, which leaves the work besides them)
//   CopyWholeRows   10,000 tank rows read through a record set by bookmark and
//                   turned into RecordClipText
//   DeleteBatch     one batch with 1,000 rows in each of the four detail
//                   tables: the administrator test of all four, then the
//                   deletion in one transaction
#include "velk6/editing/batchpaste.h"
#include "velk6/editing/recordclip.h"
#include "platform/db/connection.h"
#include "platform/db/connectionimpl.h"
#include "platform/db/recordset.h"
#include "platform/db/recordtables.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kBatches = 100;
constexpr int kDetails = 50;

QTemporaryDir& dir()
{
    static QTemporaryDir d;
    return d;
}

QString path(const QString& name) { return dir().filePath(name); }

// A database with the five record tables.
db::Connection freshDocument(const QString& name)
{
    QFile::remove(path(name));
    db::Connection conn;
    (void)conn.open(path(name), db::Connection::Mode::Create);
    (void)db::createRecordTables(conn);
    return conn;
}

QString batchKey(int b) { return QStringLiteral("300501%1").arg(b, 9, 10, QLatin1Char('0')); }

// The source: kBatches batches, each a summary row and kDetails tank rows
// with a few values filled.
const QString& sourcePath()
{
    static const QString p = [] {
        db::Connection conn = freshDocument(QStringLiteral("source.db"));
        (void)conn.beginTransaction();
        for (int b = 0; b < kBatches; ++b) {
            (void)conn.execute(QStringLiteral("insert into 汇总 (汇总号, ★, 结束时间, 船名, 品名) values (?, ?, ?, ?, ?)"),
                               {batchKey(b), QStringLiteral("入库"), QStringLiteral("2030-5-1 12:00:00"),
                                QStringLiteral("O'Neil号"), QStringLiteral("柴油")});
            for (int d = 0; d < kDetails; ++d)
                (void)conn.execute(QStringLiteral("insert into 罐明细 (明细号, ★, 时间, 罐号, 品名, 液位_m, 备注) "
                                                  "values (?, ?, ?, ?, ?, ?, ?)"),
                                   {batchKey(b) + QStringLiteral("-B%1").arg(d, 3, 10, QLatin1Char('0')), QString(),
                                    QStringLiteral("2030-5-1 8:00:00"), QStringLiteral("T%1").arg(d),
                                    QStringLiteral("柴油"), QStringLiteral("12.345"), QStringLiteral("it's")});
        }
        (void)conn.commit();
        return path(QStringLiteral("source.db"));
    }();
    return p;
}

// state.range(0) 0: commits flushed to the disk as always; 1: not flushed
// (synchronous off), which leaves the paste's own work.
void BatchPaste(benchmark::State& state)
{
    const QString source = sourcePath();
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db::Connection target = freshDocument(QStringLiteral("paste.db"));
        if (state.range(0) == 1)
            (void)db::asInternal(*target.impl(), [&] {
                return target.impl()->execInternal(QStringLiteral("PRAGMA synchronous = OFF"));
            });
        db::Connection src;
        (void)src.open(source, db::Connection::Mode::ReadOnly);
        state.ResumeTiming();
        editing::BatchPaster paster(src, target, QStringLiteral("301231235959"), 5);
        for (int b = 0; b < kBatches; ++b)
            if (paster.pasteBatch(b, batchKey(b)))
                state.SkipWithError("paste failed");
        rows = paster.rowsWritten();
    }
    state.counters["rows"] = double(rows);
}

// The rows as the paste writes them, read once from the source; a batch
// is a summary row and the details that follow it.
struct BareRow {
    QByteArray table;
    QList<QByteArray> values;
};

const QList<BareRow>& bareRows()
{
    static const QList<BareRow> rows = [] {
        QList<BareRow> out;
        db::Connection src;
        (void)src.open(sourcePath(), db::Connection::Mode::ReadOnly);
        QList<QList<BareRow>> byTable;
        for (const char* t : {"汇总", "罐明细"}) {
            byTable.append(QList<BareRow>());
            db::Recordset rs(src);
            (void)rs.open(QStringLiteral("select * from ") + QString::fromUtf8(t) + QStringLiteral(" order by 1"), {},
                          db::CursorType::Static, db::LockType::ReadOnly);
            for (; !rs.eof(); (void)rs.moveNext()) {
                BareRow r {QByteArray(t), {}};
                for (int i = 0; i < rs.fieldCount(); ++i)
                    r.values << (rs.value(i).isNull() ? QByteArray() : rs.value(i).toString().toUtf8());
                byTable.last() << r;
            }
        }
        for (int b = 0; b < byTable[0].size(); ++b) {
            out << byTable[0][b];
            out << byTable[1].mid(qsizetype(b) * kDetails, kDetails);
        }
        return out;
    }();
    return rows;
}

// Inserts bareRows() into a fresh database with one prepared statement per
// table, committing every commitEvery rows (0: once at the end).
void insertBare(benchmark::State& state, int commitEvery, bool flush)
{
    const QList<BareRow>& rows = bareRows();
    for (auto _ : state) {
        state.PauseTiming();
        freshDocument(QStringLiteral("bare.db")).close();
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path(QStringLiteral("bare.db"))).constData(), &db);
        if (!flush)
            sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        QHash<QByteArray, sqlite3_stmt*> statements;
        for (qsizetype n = 0; n < rows.size(); ++n) {
            const BareRow& r = rows[n];
            if (commitEvery > 0 && n > 0 && n % commitEvery == 0) {
                sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
                sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
            }
            sqlite3_stmt*& st = statements[r.table];
            if (!st) {
                QByteArray sql = "insert into " + r.table + " values(?";
                for (qsizetype i = 1; i < r.values.size(); ++i)
                    sql += ",?";
                sql += ")";
                sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
            }
            for (int i = 0; i < r.values.size(); ++i) {
                if (r.values[i].isNull())
                    sqlite3_bind_null(st, i + 1);
                else
                    sqlite3_bind_text(st, i + 1, r.values[i].constData(), int(r.values[i].size()), SQLITE_STATIC);
            }
            if (sqlite3_step(st) != SQLITE_DONE)
                state.SkipWithError("insert failed");
            sqlite3_reset(st);
        }
        for (sqlite3_stmt* st : statements)
            sqlite3_finalize(st);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows.size());
}

void BareInserts(benchmark::State& state) { insertBare(state, 0, true); }

// The same inserts committed per batch, as the paste commits: what the
// durable commits add to the floor.
// state.range(0) as for BatchPaste.
void BareInsertsCommitPerBatch(benchmark::State& state) { insertBare(state, kDetails + 1, state.range(0) == 0); }

void CopyWholeRows(benchmark::State& state)
{
    static const QString p = [] {
        db::Connection conn = freshDocument(QStringLiteral("copy.db"));
        (void)conn.beginTransaction();
        for (int i = 0; i < 10000; ++i)
            (void)conn.execute(QStringLiteral("insert into 罐明细 (明细号, ★, 时间, 罐号, 品名, 液位_m, 备注) values (?, ?, ?, ?, ?, ?, ?)"),
                               {QStringLiteral("300501120000001-%1").arg(i, 4, 10, QLatin1Char('0')), QString(),
                                QStringLiteral("2030-5-1 8:00:00"), QStringLiteral("T1"), QStringLiteral("柴油"),
                                QStringLiteral("12.345"), QStringLiteral("备注")});
        (void)conn.commit();
        return path(QStringLiteral("copy.db"));
    }();
    db::Connection conn;
    (void)conn.open(p);
    db::Recordset rs(conn);
    (void)rs.open(QStringLiteral("select * from 罐明细 order by 时间"));
    qsizetype size = 0;
    for (auto _ : state) {
        QList<editing::ClipRun> runs {editing::ClipRun {}};
        const int fields = rs.fieldCount();
        // One run: the set walks its rows in order.
        for ((void)rs.moveFirst(); !rs.eof(); (void)rs.moveNext()) {
            QVariantList values;
            values.reserve(fields);
            for (int c = 0; c < fields; ++c)
                values << rs.value(c);
            runs.first() << values;
        }
        size = editing::wholeRowText(runs).text.size();
    }
    state.counters["chars"] = double(size);
}

void DeleteBatch(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        db::Connection conn = freshDocument(QStringLiteral("delete.db"));
        (void)conn.beginTransaction();
        (void)conn.execute(QStringLiteral("insert into 汇总 (汇总号) values (?)"), {batchKey(1)});
        for (const char* t : {"罐明细", "管线明细", "流量计明细", "车船明细"})
            for (int i = 0; i < 1000; ++i)
                (void)conn.execute(QStringLiteral("insert into %1 (明细号) values (?)").arg(QString::fromUtf8(t)),
                                   {batchKey(1) + QStringLiteral("-B%1").arg(i, 3, 10, QLatin1Char('0'))});
        (void)conn.commit();
        state.ResumeTiming();
        const editing::BatchDelete d = editing::deleteBatchRows(conn, batchKey(1), u'B');
        if (d.outcome != editing::BatchDelete::Deleted)
            state.SkipWithError("delete failed");
    }
}

} // namespace

BENCHMARK(BatchPaste)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BareInserts)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BareInsertsCommitPerBatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(CopyWholeRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DeleteBatch)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
