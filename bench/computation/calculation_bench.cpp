// The calculation commands side by side: the summary of a 20-record batch
// among 100,000 detail rows against the same statements through the sqlite3
// C API; the refresh of 20 custom functions; 20 choice blocks; the preset
// match and check of one row change.
#include "velk6/computation/bhexpr.h"
#include "velk6/computation/customfunctions.h"
#include "velk6/computation/presetschemes.h"
#include "velk6/computation/summarycalc.h"

#include "tests/velk6/computation/plainhosts.h"

#include "platform/db/connection.h"
#include "platform/db/jetfunctions.h"
#include "platform/db/recordtables.h"
#include "platform/script/evaluator.h"
#include "velk6/program/optionstore.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace computation;

namespace {

constexpr int batches = 5000;
constexpr int rowsPerBatch = 20;

// Date and number have a fixed width: batch 2500 is 200801010002500. No key is therefore the
// beginning of another, and a key followed by % matches the detail rows of that batch alone.
QString batchKey(int b) { return QStringLiteral("20080101%1").arg(b, 7, 10, QLatin1Char('0')); }
// The batch in the middle of the table, number 2500, so that it is neither the first nor the last
// one stored. It is the one both summary benchmarks work on.
const QString target = batchKey(batches / 2);

QTemporaryDir& folder()
{
    // Made at the first call and deleted with its contents when the process ends.
    static QTemporaryDir dir;
    return dir;
}

void bindText(sqlite3_stmt* st, int i, const QString& v)
{
    const QByteArray b = v.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, as b is gone when this function returns and
    // the statement is stepped later.
    sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// A working copy with 5,000 batches of 20 tank records (100,000 rows) and
// their summary rows.
const QString& document()
{
    // Built once, by whichever benchmark asks first, and then shared. Both summary benchmarks ask
    // before their timed loop, so the filling is in neither figure. Their updates stay in the
    // file, so a later benchmark finds the target's summary row as the earlier one left it.
    static const QString path = [] {
        const QString p = folder().filePath(QStringLiteral("1.tmp"));
        db::Connection c;
        (void)c.open(p, db::Connection::Mode::Create);
        (void)db::createRecordTables(c);
        sqlite3* h = c.handle();
        // One transaction around all 105,000 inserts; without it each insert would be committed on
        // its own, which is far slower.
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* sum = nullptr;
        sqlite3_prepare_v2(h, "INSERT INTO 汇总 (汇总号, ★, 备注) VALUES (?, '新', '')", -1, &sum, nullptr);
        sqlite3_stmt* row = nullptr;
        sqlite3_prepare_v2(h,
                           "INSERT INTO 罐明细 (明细号, ★, 罐号, 首／末, 毛油量_t, 净油量_t, 毛桶, 净桶, 收付毛量_t, "
                           "收付净量_t, 收付毛桶, 收付净桶) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           -1, &row, nullptr);
        for (int b = 0; b < batches; ++b) {
            bindText(sum, 1, batchKey(b));
            sqlite3_step(sum);
            sqlite3_reset(sum);
            for (int r = 0; r < rowsPerBatch; ++r) {
                // The detail key is the batch key with a running number, such as
                // 200801010002500-0007.
                bindText(row, 1, batchKey(b) + QStringLiteral("-%1").arg(r, 4, 10, QLatin1Char('0')));
                // One row in each batch, number 7, carries the mark 作废 in ★; the other 19 do not.
                bindText(row, 2, r == 7 ? QStringLiteral("作废") : QString());
                // Rows go in pairs, 首次 then 末次, for one tank: rows 0 and 1 are T0, rows 18 and 19
                // are T9. The marked row 7 is the 末次 of T3.
                bindText(row, 3, QStringLiteral("T%1").arg(r / 2));
                bindText(row, 4, r % 2 ? QStringLiteral("末次") : QStringLiteral("首次"));
                // Fills the eight quantity columns with repeatable values from 0 to 142.714. For
                // batch 2500, row 3, column 5: 77500 + 21 + 5 = 77526, the remainder by 1000 is
                // 526, and 526 / 7 is written as 75.143.
                for (int i = 5; i <= 12; ++i)
                    bindText(row, i, QString::number((b * 31 + r * 7 + i) % 1000 / 7.0, 'f', 3));
                sqlite3_step(row);
                sqlite3_reset(row);
            }
        }
        sqlite3_finalize(sum);
        sqlite3_finalize(row);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        return p;
    }();
    return path;
}

SummaryRequest request()
{
    // The decimals are one digit per place, 53 places, all alike here; the benchmark replaces the
    // whole string before each run.
    SummaryRequest r;
    r.workPath = document();
    r.mainBatch = target;
    r.classIndex = 0;
    r.totalMode = 4;
    r.listVessels = true;
    r.decimals = QString(53, u'2');
    return r;
}

// Each run writes the row: the decimals change from one run to the next, so
// the sums written differ (a row written unchanged costs SQLite no write).
void BM_SummaryCalc(benchmark::State& state)
{
    SummaryRequest r = request();
    int run = 0;
    for (auto _ : state) {
        r.decimals = QString(53, ++run % 2 ? u'2' : u'3');
        const SummaryOutcome out = sumBatch(r);
        if (!out.ok()) {
            state.SkipWithError(out.faultDescription.toUtf8().constData());
            break;
        }
    }
}
BENCHMARK(BM_SummaryCalc)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same statements, translated once, run through the C API: a connection
// opened for the call, the summary row read, every query stepped to its end,
// and the row written with the same number of values, changed each run.
void BM_SummaryRawSqlite(benchmark::State& state)
{
    // Translating is done once, ahead of the loop, so the raw side is timed for preparing and
    // running the SQL but not for translating it.
    db::Connection translator;
    (void)translator.open(document(), db::Connection::Mode::ReadOnly);
    QList<QByteArray> queries;
    // Two queries for each of the four kinds and a note query for all but kind 3, so 11 in all.
    for (int k = 1; k <= 4; ++k) {
        queries << translator.translate(summarySumQuery(k, false))->toUtf8();
        queries << translator.translate(summaryVesselQuery(k))->toUtf8();
        if (k != 3)
            queries << translator.translate(summaryNoteQuery(k, false))->toUtf8();
    }
    const QByteArray head = translator.translate(QStringLiteral("select * from 汇总 where 汇总号 = ?"))->toUtf8();
    QByteArray update = "UPDATE 汇总 SET ";
    const char* columns[] = {"罐毛量_t", "罐净量_t", "罐毛桶", "罐净桶", "罐个数", "管线毛量_t", "管线净量_t", "管线毛桶",
                             "管线净桶", "管线个数", "流量计毛量_t", "流量计净量_t", "流量计毛桶", "流量计净桶", "流量计个数",
                             "车船毛量_t", "车船净量_t", "车船毛桶", "车船净桶", "舱个数", "备注", "合计毛量_t",
                             "合计净量_t", "合计毛桶", "合计净桶", "★"};
    // Counts the columns while the text is built: 26 values, which puts the rowid at parameter 27.
    // A column added to the list needs no other change.
    int n = 0;
    for (const char* c : columns)
        update += QByteArray(n++ ? ", " : "") + c + " = ?";
    update += " WHERE rowid = ?";
    // These byte arrays are bound with SQLITE_STATIC, without a copy, so they have to outlive each
    // statement that uses them.
    const QByteArray prefix = (target + QLatin1Char('%')).toUtf8();
    const QByteArray key = target.toUtf8();
    const QByteArray path = document().toUtf8();
    int run = 0;
    for (auto _ : state) {
        // The first run writes 12.50, the second 12.500, and so on in turn; the same text goes
        // into every column.
        const char* written = ++run % 2 ? "12.50" : "12.500";
        sqlite3* h = nullptr;
        sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
        // SQLite keeps added functions per connection, so each newly opened one needs them again
        // before translated statements that use them can be prepared. Their registration is part
        // of the timed work.
        db::registerJetFunctions(h);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, head.constData(), -1, &st, nullptr);
        sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_STATIC);
        sqlite3_int64 rowid = 0;
        // Each column is fetched as text, as a program reading the row would do; stepping alone
        // would leave out that cost.
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        sqlite3_finalize(st);
        // select * does not give the rowid, so it is read separately. If no row is found it stays
        // 0, the update then changes nothing and the check after it reports the failure.
        sqlite3_prepare_v2(h, "SELECT rowid FROM 汇总 WHERE 汇总号 = ?", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW)
            rowid = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        for (const QByteArray& q : queries) {
            sqlite3_prepare_v2(h, q.constData(), -1, &st, nullptr);
            sqlite3_bind_text(st, 1, prefix.constData(), int(prefix.size()), SQLITE_STATIC);
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(st); ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            sqlite3_finalize(st);
        }
        sqlite3_prepare_v2(h, update.constData(), -1, &st, nullptr);
        for (int c = 1; c <= n; ++c)
            sqlite3_bind_text(st, c, written, -1, SQLITE_STATIC);
        sqlite3_bind_int64(st, n + 1, rowid);
        // Exactly one changed row proves that the target was found and written; an update that
        // matches no row also ends with SQLITE_DONE.
        if (sqlite3_step(st) != SQLITE_DONE || sqlite3_changes(h) != 1)
            state.SkipWithError("update failed");
        // Statements have to be finalized first: sqlite3_close refuses a connection that still has
        // one, and it would stay open through the following runs.
        sqlite3_finalize(st);
        sqlite3_close(h);
    }
}
BENCHMARK(BM_SummaryRawSqlite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---- custom functions -----------------------------------------------------------

// 20 functions in items 1 .. 20 over a 37-field record: each refers to a
// field and to the function before it.
struct FunctionBench {
    calctest::PlainHost host;
    calctest::PlainItems items{21};
    // Made from host and items, so it has to be declared after them: members are initialized in
    // the order of their declaration.
    CustomFunctions f{host, items};

    FunctionBench()
    {
        for (int i = 0; i < 37; ++i)
            host.record.push_back({QStringLiteral("列%1").arg(i), QString::number(i * 1.25)});
        // Field 10 takes the name that every function refers to. The other fields used are 列12 to
        // 列31, so the name 列10 is not missed.
        host.record[10].name = QStringLiteral("油温_℃");
        QString table;
        for (int i = 1; i <= 20; ++i) {
            const QString ref = i == 1 ? QStringLiteral("1") : QStringLiteral("'[F%1]'").arg(i - 1);
            // Gives {01[F1]=1+'油温_℃'*0.5+'列12'} for the first function and
            // {02[F2]='[F1]'+'油温_℃'*0.5+'列13'} for the second. The chain makes function 20 depend
            // on all the others.
            table += QStringLiteral("{%1[F%2]=%3+'油温_℃'*0.5+'列%4'}").arg(i, 2, 10, QLatin1Char('0')).arg(i).arg(ref).arg(i + 11);
            items.at(i).caption = QStringLiteral("[F%1]").arg(i);
        }
        host.setFunctions(table);
    }
};

void BM_MyFunRefresh20Functions(benchmark::State& state)
{
    FunctionBench b;
    double temperature = 20;
    for (auto _ : state) {
        // One row change: another record under the cursor.
        temperature += 0.5;
        // The first run sets 20.5. As each function refers to this field, a run cannot be answered
        // with the results of the one before.
        b.host.record[10].value = QString::number(temperature);
        benchmark::DoNotOptimize(b.f.myFunRefresh(QString(), false));
    }
    // Looked at once, after the timing. The last function stands for the whole chain, since its
    // value is built on the 19 before it.
    if (b.items.at(20).text.startsWith(QStringLiteral("Err")) || b.items.at(20).text.isEmpty())
        state.SkipWithError("the functions did not evaluate");
}
BENCHMARK(BM_MyFunRefresh20Functions)->Unit(benchmark::kMicrosecond);

void BM_EvalBH20CaseBlocks(benchmark::State& state)
{
    QString expression;
    // Block 7, for example, reads +CASE(BH(2)|7|7>2|"t" & 7|True|7)CEND. The condition fails for
    // blocks 0, 1 and 2 and holds for the other 17, so both outcomes occur.
    for (int i = 0; i < 20; ++i)
        expression += QStringLiteral("%1CASE(BH(%2)|%3|%4>2|\"t\" & %4|True|%4)CEND").arg(i ? QStringLiteral("+") : QString()).arg(i % 5).arg(i).arg(i);
    // One evaluator serves all runs, so making it is not timed.
    script::Evaluator evaluator;
    for (auto _ : state)
        benchmark::DoNotOptimize(evalBH(expression, 1, 5, evaluator));
}
BENCHMARK(BM_EvalBH20CaseBlocks)->Unit(benchmark::kMicrosecond);

// ---- preset schemes -------------------------------------------------------------

void BM_PresetMatchAndCheck(benchmark::State& state)
{
    velk6::OptionStore o;
    QString containers;
    // Three groups of four lists with 30 names each, 360 entries: character 5 stands on both sides
    // of a name, 4 ends a list and 3 ends a group. The four lists of a group hold the same names.
    for (int g = 0; g < 3; ++g) {
        for (int k = 0; k < 4; ++k) {
            for (int t = 0; t < 30; ++t)
                containers += QChar(5) + QStringLiteral("T%1-%2").arg(g).arg(t) + QChar(5);
            containers += QChar(4);
        }
        containers += QChar(3);
    }
    o.optionTexts[5] = containers;
    o.optionTexts[32] = QStringLiteral("01231234234534564567");
    for (int s = 0; s < 4; ++s)
        o.optionTexts[std::size_t(41 + s)] = QString(53, u'3');
    struct : SchemeAlarm {
        void setSchemeAlarm(bool on) override { benchmark::DoNotOptimize(on); }
    } alarm;
    // The last name in each list of the last group, so a search from the front passes all the
    // others first.
    const QString vessel = QStringLiteral("T2-29");
    for (auto _ : state) {
        // The figure covers both steps together, the match and then the check, as one row change
        // needs them.
        benchmark::DoNotOptimize(matchPresetScheme(o, 1));
        checkPresetScheme(0, o, 1, vessel, alarm);
    }
}
BENCHMARK(BM_PresetMatchAndCheck)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
