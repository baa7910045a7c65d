#pragma once
// The record documents and the password windows behind the shell's seams:
// the host the document commands call back into (main window, option store,
// companions) and the DocumentServices / DialogServices the shell calls.
// One of each per application object.
#include "velk6/documents/documentshost.h"
#include "velk6/program/services.h"

#include <QList>
#include <future>
#include <QPointer>

class QAction;

namespace db {
class Connection;
}

namespace workbook_ui {
class PreviewWindow;
}

namespace documents {
class DocTable;
class RecordDocuments;
struct PasswordDialogEnv;
}

namespace velk6 {

class Velk6App;

class ShellDocumentsHost : public documents::DocumentsHost {
public:
    explicit ShellDocumentsHost(Velk6App& app) : m_app(app) {}

    QWidget* mainWindow() const override;
    QMdiArea* mdiArea() const override;
    documents::DocumentSettings documentSettings() const override;
    void setDocumentSettings(const documents::DocumentSettings& settings) override;
    bool optionFlag(int index) const override;
    QString userName() const override;
    QString previousUserName() const override;
    void setPanelText(int panel, const QString& text) override;
    void setProgressVisible(bool visible) override;
    void setProgress(int value) override;
    int progress() const override;
    void appendCommonDocument(const QString& path) override;
    void refreshCommands() override;
    bool queryToolRunning() const override;
    bool customFunctionEditing() const override;
    // The 管理员 route stands while docwarden is in the program folder.
    bool administratorRoute() const override;
    void startAdministratorVerification(const QString& administrators) override;
    void startAdministratorChange() override;
    void closeCompanions() override;
    void stopRecordsetWatcher() override;
    void documentClosed(bool documentsLeft) override;
    void closeDocumentViews(const QString& workPath) override;
    QString openFileDialog(QWidget* owner, const QString& filter, const QString& title) override;
    QString saveFileDialog(QWidget* owner, const QString& filter, const QString& title) override;
    void exportWorkbook(const QString& path, int mode) override;
    bool batchCopyPasteAvailable() const override;
    int batchCopyPaste(int direction, int version) override;
    // A workbook shown to the user: in the desktop's spreadsheet program, or
    // in the preview window when that cannot be started. An export file
    // (book<i>.xlsx of an analysis) is removed once it is taken over.
    void showWorkbook(const QString& path, bool exportFile = false);
    workbook_ui::PreviewWindow* previewWindow() const;

private:
    QString dialogFolder() const;

    Velk6App& m_app;
    QPointer<workbook_ui::PreviewWindow> m_preview;
};

// The clicks of the items loadCommonFileList made: a document item opens its
// document, a scheme item computes with its scheme.
void connectCommonDocumentItems(Velk6App& app, const QList<QAction*>& items);
void connectSchemeItems(Velk6App& app, const QList<QAction*>& items);

class RecordDocumentServices : public DocumentServices {
public:
    explicit RecordDocumentServices(Velk6App& app);
    // Waits for the look-up made ready at start: its thread reads what the
    // process frees as it ends (a quick read of the document list).
    ~RecordDocumentServices() override;

    bool stateFlag(documents::StateFlag flag) const override;
    void setStateFlag(documents::StateFlag flag, bool on) override;
    int currentSlot() const override;
    void setCurrentSlot(int k) override;
    int slotCount() const override;
    QWidget* window(int k) const override;
    QString fullPath(int k) const override;
    QString adminLetter(int k) const override;
    void setAdminLetter(int k, const QString& letter) override;
    QString passwordField(int k) const override;
    void setModified(int k, bool modified) override;
    bool closeAsks(int k) const override;
    int currentTable(int k) const override;
    QString tableName(int k) const override;
    QString statusText(int k) const override;
    int rangeFrameState(int k) const override;
    QString lockPath(int k) const override;
    int formatVersion(int k) const override;

    void openRecordFile(const QString& path, int mode) override;
    void loadCommonFileList(bool documents, bool schemes) override;
    ListStart startListDatabase() override;
    void updateLockFile(const QString& path, bool allEntries, bool rename) override;
    void saveDocument(bool saveAs, bool headerOnly) override;
    void saveRequest() override;
    void saveAs() override;
    void newDocument() override;
    QString printTask(int k) const override;
    QString sortClause(int k) const override;
    void closeWindow(int slot) override;
    QString listedPrintTask(const QString& folder, const QString& name) override;
    int loadDocument(const QString& path, const QString& printTask, bool shared, bool newDocument) override;
    void convertEarlyFormat(int slot) override;
    std::optional<QList<HistoryOpening>> closedOpenings() override;
    void deleteHistoryRows(const QList<HistoryOpening>& openings) override;

private:
    bool valid(int k) const;
    void loadCommonFileList(bool documents, bool schemes, db::Connection* list);
    Velk6App& m_app;
    std::future<void> m_listedLookup;   // made ready at start, off the window's thread
};

class PasswordDialogServices : public DialogServices {
public:
    explicit PasswordDialogServices(Velk6App& app) : m_app(app) {}
    QWidget* dialog(documents::StateFlag flag) const override;
    void closeDialog(documents::StateFlag flag) override;
    std::optional<bool> askPassword(const QString& caption) override;
    void showPasswordChange(const QString& adminLetter) override;

private:
    documents::PasswordDialogEnv env() const;
    Velk6App& m_app;
};

} // namespace velk6
