#pragma once
// A stand-in for the main window of velk6 (document area, status bar,
// progress bar, option store, dialogs), a private program folder with the
// document list and the template, and small record documents.
#include "common/msgbox.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/documentshost.h"
#include "velk6/documents/recorddocuments.h"

#include <QMainWindow>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <array>
#include <memory>
#include <ostream>

class QMdiArea;

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace docstest {

void ensureApplication();

class TestHost : public documents::DocumentsHost {
public:
    TestHost();
    ~TestHost() override;

    QWidget* mainWindow() const override { return m_main.get(); }
    QMdiArea* mdiArea() const override { return m_area; }
    documents::DocumentSettings documentSettings() const override { return settings; }
    void setDocumentSettings(const documents::DocumentSettings& s) override { settings = s; }
    bool optionFlag(int index) const override { return flags.at(size_t(index)); }
    QString userName() const override { return user; }
    QString previousUserName() const override { return user; }
    void setPanelText(int panel, const QString& text) override { panels[panel] = text; }
    void setProgressVisible(bool visible) override { progressVisible = visible; }
    void setProgress(int value) override { progressValue = value; }
    int progress() const override { return progressValue; }
    void appendCommonDocument(const QString& path) override { commonDocuments << path; }
    bool customFunctionEditing() const override { return functionEditing; }
    bool batchCopyPasteAvailable() const override { return batchAvailable; }
    void documentClosed(bool left) override { closedEvents << left; }
    void closeDocumentViews(const QString&) override {}
    void closeCompanions() override { ++companionCloses; }
    // The companions, the record-set watcher, the administrator route and
    // the export are not there: a document alone.
    void refreshCommands() override {}
    bool queryToolRunning() const override { return false; }
    bool administratorRoute() const override { return false; }
    void startAdministratorVerification(const QString&) override {}
    void startAdministratorChange() override {}
    void stopRecordsetWatcher() override {}
    int batchCopyPaste(int, int) override { return 0; }
    void exportWorkbook(const QString&, int) override {}
    QString openFileDialog(QWidget*, const QString& filter, const QString& title) override;
    QString saveFileDialog(QWidget*, const QString& filter, const QString& title) override;

    documents::DocumentSettings settings;
    std::array<bool, 41> flags {};
    QString user = QStringLiteral("张三");
    QMap<int, QString> panels;
    bool progressVisible = false;
    int progressValue = 0;
    QStringList commonDocuments;
    bool functionEditing = false;
    bool batchAvailable = false;
    QList<bool> closedEvents;
    int companionCloses = 0;
    // Answers of the file dialogs in order ("" = cancelled), and what they were asked.
    QStringList openAnswers, saveAnswers;
    QStringList dialogTitles;
    bool toolTmpWhileDialog = false;

private:
    std::unique_ptr<QMainWindow> m_main;
    QMdiArea* m_area = nullptr;
};

// The program folder <tmp>/prog (with flist.dat and rcdf.modl) and a
// folder for documents <tmp>/docs.
struct Folders {
    Folders();
    QTemporaryDir dir;
    QString prog, docs;
    QString prog_(const QString& name) const { return prog + u'/' + name; }
    QString doc(const QString& name) const { return docs + u'/' + name; }
};

// Everything a test of the document commands works with.
struct World {
    Folders folders;
    TestHost host;
    documents::DocTable docs;
    documents::RecordDocuments rd {docs, host};
    documents::DocSlot& current() { return docs.current(); }
    QString caption(int slot);
};

// A record document with `batches` summary rows; version and password field
// as given. Returns the bytes written.
QByteArray makeDocument(const QString& path, int batches = 1, int version = 5,
                        const QByteArray& password = QByteArray(8, ' '), const QString& headerText = {});
// A record document of `batches` summary rows whose first row carries a
// remark of about paddingBytes: a document that takes a while to open.
void makePaddedDocument(const QString& path, int batches, int paddingBytes);
// A summary row added to the database of a working copy (as editing does).
void addBatch(const QString& workPath, const QString& key);
int batchCount(const QString& workPath);
// The database of a document file, taken out into a scratch file; its 汇总 rows.
int documentBatches(const QString& docPath);

QByteArray readAll(const QString& path);
// Sets a file's modification time to the given local time.
void setFileTime(const QString& path, const QDateTime& time);

// 历史 rows: 文件全名, 文件打开时间, 文件保存时间, 文件关闭时间, 缓存号.
struct HistoryEntry {
    QString fullPath, openTime, saveTime, closeTime;
    int cacheNo = 0;
};
QList<HistoryEntry> historyRows();
QStringList listedDocuments();   // 路径/文件名 of every 列表 row

// A second copy of velk6 (docs2_peer) with a document open.
class Peer {
public:
    ~Peer();
    // Starts it and waits for its opening; its first line ("opened 7").
    QString start(const QString& programFolder, const QString& doc, bool shared, const QString& user);
    QString command(const QString& line);   // one command, its answer
    void kill();                            // SIGKILL, as a crash or power failure
private:
    QString readLine();
    QProcess m_process;
};

// A copy of velk6 (docs2_peer) that opens one document each time it is told
// to, checks that its working copy holds that document, and closes it again.
class Racer {
public:
    ~Racer();
    bool start(const QString& programFolder, const QString& doc, int batches);
    void go();                          // one opening, now
    void say(const QString& line);      // the password when it says "prompt"
    QString answer();   // "prompt"; then "ok <n>" or "bad <n>" (the working copy holds another document)
private:
    QProcess m_process;
};

// The id of a process that has ended.
qint64 goneProcessId();

// Makes the working copy <n>.tmp and header copy <n>.top of an opening of doc
// that ended in a crash: the working copy holds a change the document has
// not, fopen.use lists the opening and the lock file holds its line.
void crashedOpening(const QString& doc, int n, const QString& openTime, const QString& user = QStringLiteral("张三"));

// Texts and titles of the boxes shown since the last scriptAnswers.
QStringList boxTexts();
QStringList boxTitles();
// The captions of the buttons a box shows, in the order the system box
// shows them (Yes, No, Cancel for style 3 ...): each caption goes with its
// button's identifier.
QStringList buttons(const common::ShownBox& box);
// Scripts the answers of the next boxes (button numbers 1..7).
void answerBoxes(const QList<int>& buttons);

} // namespace docstest
