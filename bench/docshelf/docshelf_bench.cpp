// docshelf against the plain work underneath it, side by side in one run:
//
//   Start/2000         the list window's load on 2,000 listed documents: the
//                      refresh of every row's file facts (one transaction),
//                      then the list query
//   StatAndUpdate/2000 a stat per file and 2,000 bound UPDATEs by 路径 and
//                      文件名 in one sqlite3 transaction, on the same list
//   Repair             文档修复与压缩 of a document with a 100 MB image, the
//                      rebuild of the list window included
//   VacuumInto         VACUUM INTO of the same image by sqlite3
//
// Repair reports peak_rss_MB, the resident high-water mark during the
// repair, next to rss_before_MB.
#include "bench/common/procmemory.h"
#include "docshelf/form4.h"
#include "docshelf/repair.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/recordtables.h"
#include "platform/winui/programfolder.h"
#include "velk6/documents/doclist.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>

namespace {

constexpr int kListRows = 2000;
// Five batches of 10,000, numbered 0 to 4. Up to 100,000 rows the batch number stays one digit,
// which keeps all keys the same length.
constexpr int kDetailRows = 50000;
constexpr int kRemarkChars = 480;   // about 1,450 bytes of UTF-8 a row: an image of about 100 MB

// The files the benchmarks share. The constructor builds the long list first, then the repair's
// folder and document, and ends with the program folder set to prog, which Start and StatAndUpdate
// count on.
struct World {
    QTemporaryDir dir;
    QString prog, docs, doc, image;
    // The repair's own program folder, whose list holds the document alone
    // (the list window it rebuilds is not the figure here).
    QString repairProg;
    qint64 imageBytes = 0;
    World()
    {
        prog = dir.filePath(QStringLiteral("prog"));
        docs = dir.filePath(QStringLiteral("docs"));
        QDir().mkpath(prog);
        QDir().mkpath(docs);
        // listDatabasePath() takes no folder, so the program folder has to be set before each list
        // database is made or opened.
        winui::setProgramFolder(prog);
        (void)documents::createListDatabase(documents::listDatabasePath());
        (void)db::writeTemplate(db::templatePath(prog));
        db::Connection conn;
        (void)conn.open(documents::listDatabasePath());
        // One transaction for all the inserts, so that sqlite does not commit each row on its own.
        db::Transaction t(conn);
        for (int i = 0; i < kListRows; ++i) {
            const QString name = QStringLiteral("文档%1.rcdf").arg(i);
            QFile f(docs + u'/' + name);
            // Sizes run from 100 bytes for file 0 to 2,099 for file 1999, while every row is
            // inserted with 0 and an old date.
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray(100 + i, 'x'));
            (void)conn.execute(QStringLiteral("insert into 列表 values ('显示', ?, ?, '', '2020-1-1', 0)"), {docs, name});
        }
        (void)t.commit();
        conn.close();
        repairProg = dir.filePath(QStringLiteral("repairprog"));
        QDir().mkpath(repairProg);
        winui::setProgramFolder(repairProg);
        (void)documents::createListDatabase(documents::listDatabasePath());
        (void)db::writeTemplate(db::templatePath(repairProg));
        // Needs the template just written to repairProg.
        makeDocument();
        winui::setProgramFolder(prog);
    }
    // Takes the database out of the template container, fills it and wraps it again as the
    // document. The unwrapped file stays on disk as the image for VacuumInto, so both benchmarks
    // work on the same data.
    void makeDocument()
    {
        const QString work = dir.filePath(QStringLiteral("big.tmp"));
        (void)db::extractContainer(db::templatePath(repairProg), work);
        {
            // The block ends the transaction and closes the connection before the file is wrapped
            // and measured below.
            db::Connection c;
            (void)c.open(work);
            db::Transaction t(c);
            // Batches of 10,000 rows: 明细号 is the batch's 汇总号, "-" and four digits.
            const QString remark(kRemarkChars, u'备');
            for (int i = 0; i < kDetailRows; ++i) {
                // Row 23456 gets batch 240101120000002 and key 240101120000002-3456. The batch's
                // own row is inserted once, at its first detail row (i = 0, 10000, 20000 and so
                // on).
                const QString batch = QStringLiteral("24010112000000%1").arg(i / 10000);
                if (i % 10000 == 0)
                    (void)c.execute(QStringLiteral("insert into 汇总 (汇总号, ★) values (?, '')"), {batch});
                (void)c.execute(QStringLiteral("insert into 罐明细 (明细号, ★, 罐号, 备注) values (?, '', 'T1', ?)"),
                                {batch + QStringLiteral("-%1").arg(i % 10000, 4, 10, QLatin1Char('0')), remark});
            }
            (void)t.commit();
        }
        doc = docs + QStringLiteral("/大文档.rcdf");
        (void)db::writeContainer(doc, db::makeHeader(5, db::templateHeaderText(), QByteArray(8, ' ')), work);
        image = work;
        imageBytes = QFileInfo(work).size();
    }
};

// Built on the first call and kept until the program exits. Each benchmark calls it ahead of its
// loop, so the building is not timed.
World& world()
{
    static World w;
    return w;
}

void Start(benchmark::State& state)
{
    world();
    docshelf::ShelfState shelf;
    docshelf::Form4 form(shelf);
    for (auto _ : state) {
        form.Form_Load();
        // The form counts one row more than there are documents: 2,001 here.
        if (form.rowCount() != kListRows + 1)
            state.SkipWithError("rows missing");
    }
    state.counters["rows"] = kListRows;
}

void StatAndUpdate(benchmark::State& state)
{
    World& w = world();
    sqlite3* db = nullptr;
    // Opened once outside the loop, so the figure holds the statements but not the opening. The
    // path is right only while the program folder is prog.
    sqlite3_open(QFile::encodeName(documents::listDatabasePath()).constData(), &db);
    for (auto _ : state) {
        sqlite3_stmt* read = nullptr;
        sqlite3_prepare_v2(db, "select 常用, 路径, 文件名 from 列表", -1, &read, nullptr);
        // Copies are needed because sqlite's column text is valid only until the next step. They
        // also outlive the update statement, which lets the binds below use SQLITE_STATIC.
        QList<QByteArray> folders, names;
        while (sqlite3_step(read) == SQLITE_ROW) {
            folders << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(read, 1)));
            names << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(read, 2)));
        }
        sqlite3_finalize(read);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* update = nullptr;
        sqlite3_prepare_v2(db, "update 列表 set 常用 = ?, 修改时间 = ?, 文件字节 = ? where 路径 = ? and 文件名 = ?", -1,
                           &update, nullptr);
        for (qsizetype i = 0; i < folders.size(); ++i) {
            struct stat st;
            const QByteArray path = folders[i] + '/' + names[i];
            // After a failed stat the struct holds nothing usable, so the size is set to 0 and the
            // row is still updated.
            if (::stat(path.constData(), &st) != 0)
                st.st_size = 0;
            sqlite3_bind_text(update, 1, "显示", -1, SQLITE_STATIC);
            // A fixed text: only the size comes from the stat, and formatting a time is not part
            // of the figure.
            sqlite3_bind_text(update, 2, "2024-01-01 00:00:00", -1, SQLITE_STATIC);
            sqlite3_bind_double(update, 3, double(st.st_size));
            sqlite3_bind_text(update, 4, folders[i].constData(), int(folders[i].size()), SQLITE_STATIC);
            sqlite3_bind_text(update, 5, names[i].constData(), int(names[i].size()), SQLITE_STATIC);
            sqlite3_step(update);
            sqlite3_reset(update);
        }
        sqlite3_finalize(update);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    (void)w;
    state.counters["rows"] = kListRows;
}

// Each pass repairs the same document, which is not restored in between. Setup and checks run with
// the timer paused.
void Repair(benchmark::State& state)
{
    World& w = world();
    // Set before the form loads, so that it reads the repair's short list and not the 2,000 rows.
    winui::setProgramFolder(w.repairProg);
    docshelf::ShelfState shelf;
    docshelf::Form4 form(shelf);
    form.Form_Load();
    common::setProfile(common::companionProfile(QString()));
    long before = 0, peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // One answer for each of the three boxes that the check below expects. If the repair shows
        // more or fewer boxes, change both places.
        common::scriptAnswers({{1, std::nullopt}, {1, std::nullopt}, {1, std::nullopt}});
        // Without the reset, the peak of earlier benchmarks or passes would be read as this
        // repair's. Both figures keep the largest value over the passes.
        benchmemory::resetHighWater();
        before = std::max(before, benchmemory::residentHighWaterKb());
        state.ResumeTiming();
        docshelf::repairRecordFile(form, w.doc, QStringLiteral("qarmof"));
        state.PauseTiming();
        peak = std::max(peak, benchmemory::residentHighWaterKb());
        if (common::shownBoxes().size() != 3 || !common::shownBoxes().first().text.startsWith(QStringLiteral("文件修复完毕")))
            state.SkipWithError("repair failed");
        state.ResumeTiming();
    }
    // Counts the bytes of the unwrapped image, not of the container, so the rate compares directly
    // with VacuumInto's.
    state.SetBytesProcessed(state.iterations() * w.imageBytes);
    state.counters["image_MB"] = double(w.imageBytes) / 1e6;
    state.counters["rss_before_MB"] = double(before) / 1e3;
    state.counters["peak_rss_MB"] = double(peak) / 1e3;
    // Put back for any later run that reads the long list.
    winui::setProgramFolder(w.prog);
}

void VacuumInto(benchmark::State& state)
{
    World& w = world();
    const QString target = w.dir.filePath(QStringLiteral("vacuumed.tmp"));
    for (auto _ : state) {
        state.PauseTiming();
        // VACUUM INTO refuses a target that already has content, so the last pass's copy is
        // removed, untimed.
        QFile::remove(target);
        state.ResumeTiming();
        sqlite3* db = nullptr;
        // Read-only is enough, as only the target is written. Opening and closing are timed here.
        sqlite3_open_v2(QFile::encodeName(w.image).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        const QByteArray sql = "VACUUM INTO '" + QFile::encodeName(target) + "'";
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError("vacuum failed");
        sqlite3_close(db);
    }
    state.SetBytesProcessed(state.iterations() * w.imageBytes);
    state.counters["image_MB"] = double(w.imageBytes) / 1e6;
}

BENCHMARK(Start)->Unit(benchmark::kMillisecond);
BENCHMARK(StatAndUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(Repair)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(VacuumInto)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. With
    // offscreen the forms need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
