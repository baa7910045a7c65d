// planbay side by side with its yardsticks (run in one go):
//   BM_FilledDialog     选项卡 from a 60 KB settings block to its first paint,
//                       balloons attached
//   BM_MinimalDialog    a QDialog with one label, shown and painted
//   BM_Ok               确定: the controls into the state, Options.dat and
//                       d0.dll written, the reply built
//   BM_WriteTwoFiles    writing the same two files directly
//   BM_Fields           the columns of 罐明细 of a 100 MB working copy that
//                       another connection holds open
//   BM_SqliteReadOnly   sqlite3 opening the same file read-only and
//                       preparing the same query
#include "bench/shell/benchapp.h"
#include "planbay/form5.h"
#include "planbay/program.h"
#include "planbay/permission.h"

#include "common/msgbox.h"
#include "common/optionsfile.h"
#include "platform/db/connection.h"
#include "platform/winui/programfolder.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// Times the options dialog, its commit and the column query next to plain versions of the same
// work. The dialog and file-writing runs start from the settings text of bigBlock(), and all files
// go into the one temporary folder of root(). The two column runs share the large database that
// bigCopy() puts there once. Every run but the plain sqlite3 one calls ensureApp() first; it sets
// the platform variable before creating the application, because Qt picks its platform plugin
// during that construction.
void ensureApp()
{
    if (!qApp) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        shellbench::ensureApplication<QApplication>();
        common::scriptAnswers({});
    }
}

QTemporaryDir& root()
{
    static QTemporaryDir dir;
    return dir;
}

QString bigBlock()
{
    // The block is 189 flags, then 45 texts, then a path and a last letter, with a comma after the
    // flags and after each text. No text may contain a comma itself, or the later ones would
    // shift.
    QString block(189, u'1');
    block += u',';
    for (int i = 0; i < 45; ++i) {
        // Text 9 carries nearly all the size: 15,000 characters, with \x04 put after every 60,
        // which makes 250 lines.
        if (i == 9)
            block += QString(250 * 60, u'说').replace(QRegularExpression(QStringLiteral("(.{60})")), QStringLiteral("\\1\x04"));
        else if (i >= 10 && i <= 14)
            block += QStringLiteral("0//-2147483633//10.5//宋体//False//False//False//False");
        else
            block += QStringLiteral("文本%1").arg(i);
        block += u',';
    }
    return block + QStringLiteral("/d/a.rcdf,A");
}

void BM_FilledDialog(benchmark::State& st)
{
    ensureApp();
    winui::setProgramFolder(root().path());
    const QString block = bigBlock();
    // Counted in UTF-8 bytes, where each Chinese character here takes three.
    st.counters["block_kb"] = double(block.toUtf8().size()) / 1024;
    for (auto _ : st) {
        // State and form are new in each pass, so parsing the block and building the controls are
        // part of the time.
        planbay::PlanbayState state;
        auto form = planbay::startOptions(state, block);
        form->sendReply = [](const QString&) {};
        form->show();
        // grab() renders the form into a pixmap at once, so the paint is timed without running an
        // event loop.
        form->grab();
        form->hide();
    }
}
BENCHMARK(BM_FilledDialog)->Unit(benchmark::kMillisecond);

void BM_MinimalDialog(benchmark::State& st)
{
    ensureApp();
    for (auto _ : st) {
        QDialog d;
        auto* l = new QLabel(QStringLiteral("选项卡"), &d);
        l->move(10, 10);
        d.resize(579, 376);
        d.show();
        d.grab();
        d.hide();
    }
}
BENCHMARK(BM_MinimalDialog)->Unit(benchmark::kMillisecond);

void BM_Ok(benchmark::State& st)
{
    ensureApp();
    winui::setProgramFolder(root().path());
    const QString block = bigBlock();
    for (auto _ : st) {
        // Building the form is kept out of the time; the clock runs again just before the click.
        st.PauseTiming();
        planbay::PlanbayState state;
        auto form = planbay::startOptions(state, block);
        QString reply;
        form->sendReply = [&](const QString& r) { reply = r; };
        st.ResumeTiming();
        form->Command1_Click(1);
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_Ok)->Unit(benchmark::kMillisecond);

void BM_WriteTwoFiles(benchmark::State& st)
{
    ensureApp();
    // Parsing and building the items happen before the loop, which leaves the two file writes as
    // the timed work.
    const planbay::OptionState o = planbay::parseSettingsBlock(bigBlock());
    const QStringList items = planbay::optionsFileItems(o);
    for (auto _ : st) {
        common::writeOptionsFile(root().path() + QStringLiteral("/Options.dat"), items);
        planbay::writePermissionRecord(root().path() + QStringLiteral("/d0.dll"), QString(), false);
    }
}
BENCHMARK(BM_WriteTwoFiles)->Unit(benchmark::kMillisecond);

const QString& bigCopy()
{
    static const QString path = [] {
        const QString p = root().path() + QStringLiteral("/5.tmp");
        sqlite3* db = nullptr;
        sqlite3_open(p.toUtf8().constData(), &db);
        // The recursive query counts i from 1 to 100,000. Each row's 备注 is 500 random bytes as
        // hex, 1,000 characters, so the rows add up to about 100 MB.
        sqlite3_exec(db,
                     "CREATE TABLE 罐明细 (ID INTEGER PRIMARY KEY, 罐号 TEXT, f值 TEXT, 液位_m TEXT, 备注 TEXT, a TEXT, b TEXT);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                     "INSERT INTO 罐明细 (罐号, f值, 液位_m, 备注) SELECT '1#罐', i, '8.5', hex(randomblob(500)) FROM n;",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return p;
    }();
    return path;
}

void BM_Fields(benchmark::State& st)
{
    ensureApp();
    db::Connection held;   // velk6 holds its working copy open
    (void)held.open(bigCopy());
    for (auto _ : st)
        benchmark::DoNotOptimize(planbay::listedColumns(bigCopy(), 1));
    st.counters["file_mb"] = double(QFileInfo(bigCopy()).size()) / 1e6;
}
BENCHMARK(BM_Fields)->Unit(benchmark::kMillisecond);

void BM_SqliteReadOnly(benchmark::State& st)
{
    // Calling bigCopy() here creates the file, if it is not there yet, before timing begins.
    const QByteArray path = bigCopy().toUtf8();
    for (auto _ : st) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        // sqlite3 reads the schema when it prepares the query, and WHERE 1=2 yields no row. The
        // column count, 7 for this table, is therefore known without going through the 100 MB of
        // data.
        sqlite3_prepare_v2(db, "SELECT * FROM 罐明细 WHERE 1=2", -1, &stmt, nullptr);
        sqlite3_step(stmt);
        benchmark::DoNotOptimize(sqlite3_column_count(stmt));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_SqliteReadOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
