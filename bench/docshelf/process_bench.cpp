// docshelf started as velk6 starts it, against the bare Qt window program
// with one Chinese menu (bench/shell/minimal_window.cpp), started in turn:
//   BM_DocshelfProcess    the program folder's flist.dat listing 100
//                         documents on disk, the sort key on the command
//                         line, to the filled list window
//   each start followed by one of the bare window (in turn, so that the
//                         machine's load falls on both)
// Both run on X and are counted from the start of the process to the first
// drawing into their window (bench/common/processstart.h). The ratio of the
// medians is printed after the table.
#include "bench/common/processstart.h"
#include "bench/shell/benchapp.h"

#include "platform/db/connection.h"
#include "platform/winui/programfolder.h"
#include "velk6/documents/doclist.h"
#include "velk6/shell/companions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kDocuments = 100;

// The program folder with flist.dat and the documents it lists.
QString programFolder()
{
    static QTemporaryDir dir;
    static const QString folder = [] {
        const QString prog = dir.filePath(QStringLiteral("prog")), docs = dir.filePath(QStringLiteral("文档"));
        QDir().mkpath(prog);
        QDir().mkpath(docs);
        winui::setProgramFolder(prog);
        (void)documents::createListDatabase(documents::listDatabasePath());
        db::Connection conn;
        (void)conn.open(documents::listDatabasePath());
        db::Transaction t(conn);
        for (int i = 0; i < kDocuments; ++i) {
            const QString name = QStringLiteral("油库计量%1.rcdf").arg(i);
            QFile f(docs + u'/' + name);
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray(4096 + i, 'x'));
            (void)conn.execute(QStringLiteral("insert into 列表 values ('显示', ?, ?, '', '2024-1-1 8:00:00', 0)"), {docs, name});
        }
        (void)t.commit();
        return prog;
    }();
    return folder;
}

void BM_DocshelfProcess(benchmark::State& state)
{
    const QString folder = programFolder();
    benchwindow::startCompanion(state, QStringLiteral(DOCSHELF_PROGRAM), folder, velk6::docListArgs(QStringLiteral("修改时间")),
                                "docshelf");
    state.counters["documents"] = kDocuments;
}
BENCHMARK(BM_DocshelfProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv)
{
    return benchwindow::runAgainstBareWindow(argc, argv, "docshelf", QStringLiteral(MINIMAL_WINDOW_PROGRAM));
}
