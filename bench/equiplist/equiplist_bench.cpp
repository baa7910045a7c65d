// equiplist side by side with its yardsticks (run in one go):
//   BM_StartEquiplistAgainstBareWindow  the program started as velk6
//                         starts it, over 24 lists of 5,000 names, 300
//                         compartment tables and 1,000 tanks, in turn with
//                         the shell's bare Qt window program (one Chinese
//                         menu), both on X to the first drawing into their
//                         window (bench/common/processstart.h; the ratio of
//                         the medians is printed at the end)
//   BM_FilledWindow       Form1 in this process from construction to its
//                         first paint, over the same folder
//   BM_BareWindow         a QMainWindow with one text box, shown and painted
//   BM_Editor             FormGB opened on a row with a 32,766-value table
//   BM_UnpackIntoTextBox  unpackTankTable plus filling a QPlainTextEdit
//   BM_LineInformation    the caret moved to the last line of that table
//   BM_Compaction         压缩: the void rows deleted and the file compacted
//   BM_Vacuum             sqlite3's VACUUM of the same 100 MB file
#include "bench/common/processstart.h"
#include "bench/shell/benchapp.h"
#include "common/msgbox.h"
#include "platform/ipc/commandclient.h"
#include "platform/ipc/commandserver.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "equiplist/form1.h"
#include "equiplist/formgb.h"
#include "equiplist/listfiles.h"
#include "gaugetab/tankdb.h"
#include "gaugetab/tankpack.h"
#include "platform/text/seqfile.h"
#include "platform/winui/programfolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <csignal>
#include <vector>

namespace {

void ensureApp()
{
    if (!qApp) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        shellbench::ensureApplication<QApplication>();
        common::setProfile(common::equiplistProfile());
        common::scriptAnswers({});
    }
}

QTemporaryDir& root()
{
    static QTemporaryDir dir;
    return dir;
}

QString fullTable()
{
    std::vector<int64_t> v;
    for (int i = 0; i < gaugetab::kMaxPackedValues; ++i)
        v.push_back(int64_t(i) * 173);
    return gaugetab::encodePackedTable(v);
}

void addTanks(const QString& path, int count, int voidEvery, const QString& table)
{
    db::Connection c;
    (void)c.open(path, db::Connection::Mode::Create);
    (void)gaugetab::createTankTable(c);
    db::Transaction tr(c);
    for (int i = 0; i < count; ++i) {
        gaugetab::TankRow r;
        r.tkname = QStringLiteral("%1#罐").arg(i);
        r.dateA = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
        r.dateZ = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
        r.Vb1 = table;
        r.enable = voidEvery == 0 || i % voidEvery != 0;
        (void)gaugetab::insertTankRow(c, r);
    }
    (void)tr.commit();
}

// The program folder of the window benchmark.
QString windowFolder()
{
    const QString folder = root().filePath(QStringLiteral("window"));
    if (QDir(folder).exists())
        return folder;
    QDir().mkpath(folder);
    QStringList names;
    for (int k = 0; k < 5000; ++k)
        names.append(QStringLiteral("名称%1").arg(k));
    for (int i = 0; i < equiplist::kNameListCount; ++i)
        (void)equiplist::saveNameList(folder + equiplist::nameListFile(i), names.join(QStringLiteral("\r\n")));
    equiplist::CabinTable t;
    for (int j = 0; j < 5; ++j)
        t.trims.append(QString::number(j * 0.5));
    for (int i = 0; i < 40; ++i)
        t.levels.append(QString::number(i * 0.1));
    for (int k = 0; k < 200; ++k)
        t.volumes.append(QString::number(k * 1.5));
    for (int n = 0; n < 300; ++n)
        (void)equiplist::saveCabinTable(folder + QStringLiteral("/车%1_%2号舱.cc.dat").arg(n / 10).arg(n % 10), t);
    addTanks(folder + QStringLiteral("/tkdt6.tkb"), 1000, 0, gaugetab::encodePackedTable({0, 10, 20, 30}));
    return folder;
}

// equiplist and the bare window started in turn, so that a change of the
// machine's load falls on both alike: the iteration time is equiplist's.
void BM_StartEquiplistAgainstBareWindow(benchmark::State& state)
{
    ensureApp();
    benchwindow::bareWindowInTurn() = QStringLiteral(MINIMAL_WINDOW_PROGRAM);
    benchwindow::startCompanion(state, QStringLiteral(EQUIPLIST_PROGRAM), windowFolder(),
                                QStringLiteral("原油\x01柴油\x01汽油\x01" "A组\x01" "B组\x01" "0\x01" "0\x01"), "equiplist");
}
BENCHMARK(BM_StartEquiplistAgainstBareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_FilledWindow(benchmark::State& state)
{
    ensureApp();
    const QString folder = windowFolder();
    const auto args = equiplist::parseMaintenanceArgs(QStringLiteral("原油\x01柴油\x01汽油\x01" "A组\x01" "B组\x01" "0\x01" "0\x01"));
    for (auto _ : state) {
        equiplist::Form1 form(folder, *args);
        form.Form_Load();
        QApplication::processEvents();
        benchmark::DoNotOptimize(form.grab());
    }
}
BENCHMARK(BM_FilledWindow)->Unit(benchmark::kMillisecond);

void BM_BareWindow(benchmark::State& state)
{
    ensureApp();
    for (auto _ : state) {
        QMainWindow w;
        auto* box = new QPlainTextEdit(&w);
        w.setCentralWidget(box);
        w.resize(888, 440);
        w.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(w.grab());
    }
}
BENCHMARK(BM_BareWindow)->Unit(benchmark::kMillisecond);

struct EditorRow {
    db::Connection conn;
    db::Recordset rs;
};
EditorRow& editorRow()
{
    static EditorRow row;
    if (!row.conn.isOpen()) {
        const QString path = root().filePath(QStringLiteral("editor.tkb"));
        addTanks(path, 1, 0, fullTable());
        (void)row.conn.open(path);
        (void)gaugetab::openTankRows(row.rs, row.conn, true);
    }
    return row;
}

void BM_Editor(benchmark::State& state)
{
    ensureApp();
    EditorRow& row = editorRow();
    for (auto _ : state) {
        equiplist::FormGB editor(row.rs, false, nullptr);
        benchmark::DoNotOptimize(editor.changed());
    }
}
BENCHMARK(BM_Editor)->Unit(benchmark::kMillisecond);

void BM_UnpackIntoTextBox(benchmark::State& state)
{
    ensureApp();
    EditorRow& row = editorRow();
    for (auto _ : state) {
        QPlainTextEdit box;
        QString t = gaugetab::unpackTankTable(row.rs.text(QStringLiteral("Vb1")), true);
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        box.setPlainText(t);
        benchmark::DoNotOptimize(box.document()->blockCount());
    }
}
BENCHMARK(BM_UnpackIntoTextBox)->Unit(benchmark::kMillisecond);

void BM_LineInformation(benchmark::State& state)
{
    ensureApp();
    EditorRow& row = editorRow();
    equiplist::FormGB editor(row.rs, false, nullptr);
    auto* text1 = editor.findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
    const int last = text1->document()->lastBlock().position();
    for (auto _ : state) {
        QTextCursor c = text1->textCursor();
        c.setPosition(0);
        text1->setTextCursor(c);
        c.setPosition(last);
        text1->setTextCursor(c);   // runs the line information
        benchmark::DoNotOptimize(editor.lineInformation());
    }
}
BENCHMARK(BM_LineInformation)->Unit(benchmark::kMicrosecond);

// A 100 MB tank database: 1,000 rows of full tables (about 100 KB each), every
// hundredth row void. Each run compacts a fresh copy.
QString bigDatabase()
{
    const QString path = root().filePath(QStringLiteral("big.tkb"));
    if (!QFile::exists(path))
        addTanks(path, 1000, 100, fullTable());
    return path;
}

QString freshCopy()
{
    const QString copy = root().filePath(QStringLiteral("copy.tkb"));
    QFile::remove(copy);
    QFile::copy(bigDatabase(), copy);
    return copy;
}

void BM_Compaction(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString copy = freshCopy();
        db::Connection conn;
        (void)conn.open(copy);
        state.ResumeTiming();
        (void)gaugetab::deleteVoidTankRows(conn);
        if (auto st = conn.compact(); !st)
            state.SkipWithError(st.message().toUtf8().constData());
        state.PauseTiming();
        conn.close();
        state.ResumeTiming();
    }
    state.counters["MB"] = double(QFileInfo(bigDatabase()).size()) / 1e6;
}
BENCHMARK(BM_Compaction)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Vacuum(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray copy = QFile::encodeName(freshCopy());
        sqlite3* db = nullptr;
        sqlite3_open(copy.constData(), &db);
        state.ResumeTiming();
        sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Vacuum)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return benchwindow::runStartBenchmarks(argc, argv, {{"equiplist", "bare window"}});
}
