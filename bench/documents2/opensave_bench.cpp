// Opening and saving a record document whose database image is about 100 MB,
// each in turn with /bin/cp of the same file (the ratio of the medians); and
// the memory a save needs.
//
//   OpenAgainstCp        loadDocument exclusively (container checks, lock
//                        file, working copy and header copy, fopen.use,
//                        document list) against /bin/cp of the document
//   Velk6OpenAgainstCp   velk6 started as a process with the document until
//                        its event loop answers (the document open, its grid
//                        filled) against /bin/cp of the document
//   SaveAgainstCpSync    saveDocument in place (header, image streamed under
//                        a read lock into a file beside the document, flushed,
//                        renamed over) against /bin/cp and fsync of the copy
//
// SaveAgainstCpSync reports peak_rss_MB (the resident high-water mark during
// the save, reset before it) next to image_MB.
#include "bench/common/copyfile.h"
#include "bench/common/processstart.h"
#include "bench/common/procmemory.h"
#include "bench/common/ratio.h"
#include "bench/shell/benchprogram.h"
#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/recordtables.h"
#include "velk6/documents/doclist.h"
#include "velk6/documents/docslot.h"
#include "velk6/documents/documentshost.h"
#include "velk6/documents/recorddocuments.h"
#include "platform/winui/programfolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kRows = 1000;
constexpr int kRowBytes = 100 * 1000;

class BenchHost : public documents::DocumentsHost {
public:
    BenchHost() : m_area(new QMdiArea) {}
    ~BenchHost() override { delete m_area; }
    QWidget* mainWindow() const override { return nullptr; }
    QMdiArea* mdiArea() const override { return m_area; }
    documents::DocumentSettings documentSettings() const override { return m_settings; }
    void setDocumentSettings(const documents::DocumentSettings& s) override { m_settings = s; }
    bool optionFlag(int) const override { return false; }
    QString userName() const override { return QStringLiteral("张三"); }
    void setPanelText(int, const QString&) override {}
    void setProgressVisible(bool) override {}
    void setProgress(int v) override { m_progress = v; }
    int progress() const override { return m_progress; }
    void appendCommonDocument(const QString&) override {}
    // A document opened and saved alone: nothing else of velk6 is there.
    QString previousUserName() const override { return userName(); }
    void refreshCommands() override {}
    bool queryToolRunning() const override { return false; }
    bool customFunctionEditing() const override { return false; }
    bool administratorRoute() const override { return false; }
    void startAdministratorVerification(const QString&) override {}
    void startAdministratorChange() override {}
    void closeCompanions() override {}
    void stopRecordsetWatcher() override {}
    void documentClosed(bool) override {}
    void closeDocumentViews(const QString&) override {}
    bool batchCopyPasteAvailable() const override { return false; }
    int batchCopyPaste(int, int) override { return 0; }
    void exportWorkbook(const QString&, int) override {}

private:
    QMdiArea* m_area;
    documents::DocumentSettings m_settings;
    int m_progress = 0;
};

struct Application {
    Application()
    {
        static int argc = 1;
        static char name[] = "documents2_bench";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }
};

struct World {
    World()
    {
        prog = dir.path() + QStringLiteral("/prog");
        QDir().mkpath(prog);
        winui::setProgramFolder(prog);
        (void)documents::createListDatabase(documents::listDatabasePath());
        (void)db::writeTemplate(db::templatePath(prog));
        common::scriptAnswers({});
        doc = dir.path() + QStringLiteral("/大文档.rcdf");
        copy = dir.path() + QStringLiteral("/copy.bin");

        // The template's tables with 1000 batches of 100 KB remarks each.
        const QString work = dir.path() + QStringLiteral("/build.tmp");
        (void)db::extractContainer(db::templatePath(prog), work);
        {
            db::Connection conn;
            (void)conn.open(work);
            db::Transaction t(conn);
            const QString remark(kRowBytes, u'x');
            for (int i = 0; i < kRows; ++i)
                (void)conn.execute(QStringLiteral("insert into 汇总 (汇总号, 备注) values (?, ?)"),
                                   {QStringLiteral("080101120000%1").arg(i, 3, 10, QLatin1Char('0')), remark});
            (void)t.commit();
        }
        (void)db::writeContainer(doc, db::makeHeader(5, db::templateHeaderText(), QByteArray(8, ' ')), work);
        QFile::remove(work);
        imageBytes = QFileInfo(doc).size();
    }

    Application app;
    QTemporaryDir dir;
    QString prog, doc, copy;
    qint64 imageBytes = 0;
    BenchHost host;
    documents::DocTable docs;
    documents::RecordDocuments rd {docs, host};
};

World& world()
{
    static World w;
    return w;
}

// Closes the document of slot 1 and drops its working copy.
void closeAndClean(World& w)
{
    const QString work = w.docs.slot(1).workPath;
    w.docs.slot(1).modified = false;
    w.rd.closeWindow(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QFile::remove(work);
    QFile::remove(work.chopped(4) + QStringLiteral(".top"));
}

void OpenAgainstCp(benchmark::State& state)
{
    World& w = world();
    benchratio::InTurn turn;
    for (auto _ : state) {
        int r = 0;
        turn.ours([&] { r = w.rd.loadDocument(w.doc, QString(), false, false); });
        if (r != documents::Opened)
            state.SkipWithError("not opened");
        closeAndClean(w);
        if (!benchcopy::runCp(w.doc, w.copy, false))
            state.SkipWithError("cp failed");
        QFile::remove(w.copy);
        turn.bare([&] { benchcopy::runCp(w.doc, w.copy, false); });
        QFile::remove(w.copy);
    }
    turn.report(state, "open_100mb_document", 1.5, "/bin/cp of the document");
}

void Velk6OpenAgainstCp(benchmark::State& state)
{
    World& w = world();
    const QString program = shellbench::startableProgramFolder(w.dir.filePath(QStringLiteral("velk6")),
                                                               QStringLiteral(VELK_PROGRAM_DIR), QStringLiteral(VELK_SHELL_DATA));
    qputenv("VELK_PROGRAM_FOLDER", QFile::encodeName(program));
    qputenv("VELK_CHANNEL_DIR", QFile::encodeName(w.dir.filePath(QStringLiteral("channel"))));
    qputenv("VELK_SETTINGS_FOLDER", QFile::encodeName(w.dir.filePath(QStringLiteral("settings"))));
    // The document in a folder of its own: velk6 leaves its lock file beside
    // it, and its working copy, header copy and fopen.use line in the program
    // folder (it is killed once up); all removed after each start, so that
    // every start finds the folders as the first did and no 100 MB copies
    // pile up on the disk.
    const QString folder = w.dir.filePath(QStringLiteral("opened"));
    QDir().mkpath(folder);
    const QString doc = folder + QStringLiteral("/大文档.rcdf");
    QFile::copy(w.doc, doc);
    auto clean = [&] {
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            if (folder + u'/' + name != doc)
                QFile::remove(folder + u'/' + name);
        QDir prog(program);
        for (const QString& name : prog.entryList({QStringLiteral("*.tmp"), QStringLiteral("*.top"), QStringLiteral("*.new"),
                                                   QStringLiteral("fopen.use")},
                                                  QDir::Files))
            QFile::remove(prog.filePath(name));
    };
    clean();
    benchratio::InTurn turn;
    for (auto _ : state) {
        double seconds = -1;
        // A loaded machine starts a program slowly: up to a minute before
        // the start counts as failed.
        turn.ours([&] { seconds = benchwindow::startUntilIdle(QStringLiteral(VELK6_PROGRAM), {doc}, 60000); });
        clean();
        if (seconds < 0) {
            state.SkipWithError("velk6 did not come up");
            break;
        }
        turn.bare([&] { benchcopy::runCp(doc, w.copy, false); });
        QFile::remove(w.copy);
    }
    turn.report(state, "open_100mb_document_velk6_process", 1.5, "/bin/cp of the document");
}

void SaveAgainstCpSync(benchmark::State& state)
{
    World& w = world();
    if (w.rd.loadDocument(w.doc, QString(), false, false) != documents::Opened) {
        state.SkipWithError("not opened");
        return;
    }
    long before = 0, peak = 0;
    benchratio::InTurn turn;
    for (auto _ : state) {
        benchmemory::resetHighWater();
        before = std::max(before, benchmemory::residentHighWaterKb());
        bool saved = false;
        turn.ours([&] { saved = bool(w.rd.saveDocument(false, false)); });
        if (!saved)
            state.SkipWithError("not saved");
        peak = std::max(peak, benchmemory::residentHighWaterKb());
        turn.bare([&] { benchcopy::runCp(w.doc, w.copy, true); });
        QFile::remove(w.copy);
    }
    closeAndClean(w);
    state.counters["image_MB"] = double(w.imageBytes) / 1e6;
    state.counters["rss_before_MB"] = double(before) / 1e3;
    state.counters["peak_rss_MB"] = double(peak) / 1e3;
    turn.report(state, "save_100mb_document", 1.0, "/bin/cp of the document + fsync");
}

} // namespace

BENCHMARK(OpenAgainstCp)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(Velk6OpenAgainstCp)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SaveAgainstCpSync)->Unit(benchmark::kMillisecond)->Iterations(7);

BENCHMARK_MAIN();
