// Opening and saving a record document whose database image is about 100 MB,
// against plain copies of the same bytes; and the memory a save needs.
//
//   Copy            read and write the document file in 4 MB chunks
//   CopySynced      the same, then fsync (a save flushes its file)
//   Open            loadDocument exclusively: container checks, lock file,
//                   working copy and header copy, fopen.use, document list
//   Save            saveDocument in place: header, image streamed under a read
//                   lock into a file beside the document, flushed, renamed over
//
// Save reports peak_rss_MB (the resident high-water mark during the save,
// reset before it) next to image_MB.
#include "bench/common/procmemory.h"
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
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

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

void copyFile(const QString& from, const QString& to, bool sync)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY);
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string buf(4 << 20, '\0');
    for (ssize_t n; (n = ::read(in, buf.data(), buf.size())) > 0;)
        if (::write(out, buf.data(), size_t(n)) != n)
            break;
    if (sync)
        ::fsync(out);
    ::close(in);
    ::close(out);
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

void Copy(benchmark::State& state)
{
    World& w = world();
    for (auto _ : state)
        copyFile(w.doc, w.copy, false);
    state.SetBytesProcessed(state.iterations() * w.imageBytes);
}

void CopySynced(benchmark::State& state)
{
    World& w = world();
    for (auto _ : state)
        copyFile(w.doc, w.copy, true);
    state.SetBytesProcessed(state.iterations() * w.imageBytes);
}

void Open(benchmark::State& state)
{
    World& w = world();
    for (auto _ : state) {
        const int r = w.rd.loadDocument(w.doc, QString(), false, false);
        state.PauseTiming();
        if (r != documents::Opened)
            state.SkipWithError("not opened");
        closeAndClean(w);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * w.imageBytes);
}

void Save(benchmark::State& state)
{
    World& w = world();
    if (w.rd.loadDocument(w.doc, QString(), false, false) != documents::Opened) {
        state.SkipWithError("not opened");
        return;
    }
    long before = 0, peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        benchmemory::resetHighWater();
        before = std::max(before, benchmemory::residentHighWaterKb());
        state.ResumeTiming();
        if (!w.rd.saveDocument(false, false))
            state.SkipWithError("not saved");
        state.PauseTiming();
        peak = std::max(peak, benchmemory::residentHighWaterKb());
        state.ResumeTiming();
    }
    closeAndClean(w);
    state.SetBytesProcessed(state.iterations() * w.imageBytes);
    state.counters["image_MB"] = double(w.imageBytes) / 1e6;
    state.counters["rss_before_MB"] = double(before) / 1e3;
    state.counters["peak_rss_MB"] = double(peak) / 1e3;
}

} // namespace

BENCHMARK(Copy)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(CopySynced)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(Open)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(Save)->Unit(benchmark::kMillisecond)->Iterations(8);

BENCHMARK_MAIN();
