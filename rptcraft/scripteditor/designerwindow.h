#pragma once
// The designer's main window 报表脚本编辑器: the report and record labels,
// the line list, the status strip and the menus. The line list's data and
// commands are ScriptLines; this window shows them and runs the commands.
// The open report's workbook is shown in a WorkbookWindow of its own; the
// record document beside the report and the template's column lists are
// read from copies (recorddocument.h).
#include "rptcraft/scripteditor/recorddocument.h"
#include "rptcraft/scripteditor/scriptlines.h"
#include "rptcraft/topmost.h"
#include "platform/workbook/result.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QListView;
class QMenu;

namespace rptcraft {

class FindWindow;
class LineListModel;
class WorkbookWindow;

// DesignerArgs: Chr(1), then a report's base path, then optionally Chr(2)
// and a record document path. nullopt for a line that does not begin with
// Chr(1) (the program then ends without a window).
struct DesignerArgs {
    QString basePath;
    bool hasDocument = false;
    QString documentPath;
    bool newReport = false;   // exactly Chr(1) + Chr(1)
};
std::optional<DesignerArgs> parseDesignerArgs(const QString& commandLine);

class DesignerWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit DesignerWindow(QWidget* parent = nullptr);
    ~DesignerWindow() override;

    // The loading: the template copy, the record document and the report of
    // the command line, the recent reports, the placement. False after a
    // start failure (its box has been shown; the program is to end).
    bool start(const DesignerArgs& args);
    // The placement stored at the last closing, put on the window before it
    // is first shown, so that it comes up where it was; start() puts it on
    // when it was not yet.
    void placeAsStored();
    // True once a close of the window went through: the report closed, the
    // placement stored, the other windows closed and the copies closed (the
    // template's deleted).
    bool closed() const { return m_closed; }

    ScriptLines& lines() { return m_lines; }
    QString reportPath() const { return m_reportPath; }
    bool newReport() const { return m_newReport; }
    WorkbookWindow* workbookWindow() const;
    FindWindow* findWindow() const;
    const TemplateCopy& templateCopy() const { return m_template; }
    QString recordDocumentPath() const { return m_recordDocumentPath; }
    db::Connection& recordConnection() { return m_recordConnection; }
    // The designer's windows: open flags and keep-on-top (applyTopmost).
    DesignerWindows& windows() { return m_windows; }

    // The script of a workbook, read into and written from the line list.
    bool loadScript(const QString& workbookPath);
    bool saveScript(const QString& workbookPath);

    // ---- 文件 -------------------------------------------------------------
    void openReport(const QString& basePath);    // "" = a new report
    bool closeReport();
    bool closeWorkbook();
    void newReportCommand();
    void openReportCommand();
    void saveCommand();
    void saveWorkbookCommand();
    void saveAsCommand();
    void closeReportCommand();
    void refreshSchemeMenu();
    QList<QAction*> recentItems() const;
    void openRecordCommand();
    void closeRecordCommand();
    void openVELK(const QString& path);

    // ---- capture and relocation ------------------------------------------
    void do目标捕捉();
    bool capturing() const { return m_polling; }
    void relocateTargets();

    // Shows the model in the list (after a command changed it).
    void refreshList();
    QAction* action(const QString& objectName) const;
    void showFindWindow();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The open and save dialogs (filter as Qt writes it): the path chosen,
    // "" when cancelled. The open dialog starts in the working folder, the
    // save dialog at the proposed name.
    QString pickOpenFile(const QString& filter, const QString& title);
    QString pickSaveFile(const QString& filter, const QString& title, const QString& proposed);
    void dropEmptyNewScript(const QString& workbookPath);
    void placeNewWorkbookWindow();
    // The open report's workbook window shown in front of the designer.
    void bringWorkbookForward();
    void buildMenus();
    QAction* item(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& key = {},
                  std::function<void()> run = {});
    void run(const std::function<void()>& command);
    void listSelectionChanged();
    void listClicked();
    void updateLabels();
    void updateCommands();
    void modifyCurrent();
    // 窗口: keep the editor or the builder (2, 3) or the preview (4) on top.
    void keepWindowVisible(int no);
    bool openReportAtStart(const DesignerArgs& args, QString* error);
    void setReportLabel(const QString& text, bool open);
    void captureTick();
    void scheduleCaptureTick();
    void stopCapture();
    // The workbook window, made once and emptied for each report.
    WorkbookWindow* reportWorkbookWindow();
    void releaseWorkbook();
    // Saves the report's workbook in place, or where the save dialog says
    // when it was never saved; nullopt when that dialog was cancelled.
    std::optional<workbook::Result> saveWorkbook();
    void restorePlacement();
    void storePlacement();
    // The placement read at the start, in twips, and the pixels it gave.
    struct Placed {
        int left = -1, top = -1, width = -1, height = -1;
        QRect pixels {-1, -1, -1, -1};
    } m_placed;
    bool m_placedAsStored = false;

    ScriptLines m_lines;
    QLabel* m_reportLabel = nullptr;
    QLabel* m_documentLabel = nullptr;
    QListView* m_list = nullptr;
    LineListModel* m_model = nullptr;
    QCheckBox* m_keepVisible = nullptr;
    QCheckBox* m_capture = nullptr;
    QLabel* m_status[3] = {};
    QMenu* m_fileMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QAction* m_recentSeparator = nullptr;
    QList<QAction*> m_recent;
    QString m_reportPath;
    bool m_newReport = false;
    bool m_syncing = false;
    bool m_polling = false;          // the capture follows the workbook's active cell
    bool m_tickPending = false;
    bool m_closed = false;
    TemplateCopy m_template;
    db::Connection m_recordConnection;
    QString m_recordDocumentPath;
    QPointer<WorkbookWindow> m_book;
    QPointer<FindWindow> m_find;
    DesignerWindows m_windows;
};

} // namespace rptcraft
