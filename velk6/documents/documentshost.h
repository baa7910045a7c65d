#pragma once
// What the document commands need of the rest of velk6: the main window and
// its bars, the option store, the companion programs and the dialogs. The
// application supplies one host that fills every member; tests supply their
// own.
#include "velk6/documents/headertext.h"

#include <QString>

class QMdiArea;
class QWidget;

namespace documents {

class DocumentsHost {
public:
    virtual ~DocumentsHost() = default;

    // ---- main window ------------------------------------------------------
    virtual QWidget* mainWindow() const = 0;   // owner of the boxes not owned by a document window
    virtual QMdiArea* mdiArea() const = 0;     // where document windows open

    // ---- option store -----------------------------------------------------
    // The per-document part: switches 1 to 23 and texts 6-14, 22-31, 45-65.
    virtual DocumentSettings documentSettings() const = 0;
    virtual void setDocumentSettings(const DocumentSettings& settings) = 0;
    virtual bool optionFlag(int index) const = 0;   // 24 backup before saving, 28 sounds, 30 open shared
    virtual QString userName() const = 0;           // optionTexts 0
    // The user name before the options last changed it (userName() when it
    // did not change).
    virtual QString previousUserName() const = 0;

    // ---- status bar and progress bar ----------------------------------------
    virtual void setPanelText(int panel, const QString& text) = 0;
    virtual void setProgressVisible(bool visible) = 0;
    virtual void setProgress(int value) = 0;
    virtual int progress() const = 0;

    // ---- menus and command state --------------------------------------------
    // File_常用记录文件: one more item for a document not listed yet.
    virtual void appendCommonDocument(const QString& path) = 0;
    virtual void refreshCommands() = 0;

    // ---- companions and the rest of the main window ---------------------------
    virtual bool queryToolRunning() const = 0;       // toolTasks 6 is set
    virtual bool customFunctionEditing() const = 0;  // funcEditItem > 0
    // The document password may be verified by an administrator (docwarden).
    virtual bool administratorRoute() const = 0;
    // runTool("文档口令验证管理员", 8, "2 " + administrators) and the change route.
    virtual void startAdministratorVerification(const QString& administrators) = 0;
    virtual void startAdministratorChange() = 0;
    // 全部关闭: Alt+F4 to the companions 0 to 6 and their task ids to 0.
    virtual void closeCompanions() = 0;
    // 全部关闭: the record-set watcher Timer1 stops.
    virtual void stopRecordsetWatcher() = 0;
    // A document window closed: the blink timer Timer2 stops and toolbar
    // button 17 is hidden and disabled; when no document is left the entry-bar
    // items hide; the edit box is enabled exactly while documents are left.
    virtual void documentClosed(bool documentsLeft) = 0;
    // The document of this working copy is closing: what was shown of it
    // outside its window (the preview's tabs of its reports) goes with it.
    virtual void closeDocumentViews(const QString& workPath) = 0;
    // Batch copy and paste of record editing (direction -1 copy, 0 paste);
    // the conversion of early-format documents is offered only while it
    // stands. 0 = nothing copied.
    virtual bool batchCopyPasteAvailable() const = 0;
    virtual int batchCopyPaste(int direction, int version) = 0;
    // Save as to an .xlsx name (mode 0) and the Excel analysis (modes 1 to 3):
    // records of the document exported into a workbook.
    virtual void exportWorkbook(const QString& path, int mode) = 0;

    // ---- dialogs --------------------------------------------------------------
    // filter: description and pattern pairs, each part ended by Chr(0), the
    // list by one more. "" when the user chose nothing.
    virtual QString openFileDialog(QWidget* owner, const QString& filter, const QString& title);
    virtual QString saveFileDialog(QWidget* owner, const QString& filter, const QString& title);
};

} // namespace documents
