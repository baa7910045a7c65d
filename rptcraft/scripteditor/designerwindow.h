#pragma once
// The designer's main window 报表脚本编辑器: the report and record labels,
// the line list, the status strip and the menus. The line list's data and
// commands are ScriptLines; this window shows them and runs the commands.
#include "rptcraft/scripteditor/scriptlines.h"

#include <QMainWindow>
#include <QString>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;

namespace rptcraft {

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

    // The loading: caption, placement, the report of the command line.
    void start(const DesignerArgs& args);

    ScriptLines& lines() { return m_lines; }
    QString reportPath() const { return m_reportPath; }
    bool newReport() const { return m_newReport; }

    // The script of a workbook, read into and written from the line list.
    bool loadScript(const QString& workbookPath);
    bool saveScript(const QString& workbookPath);
    // The save-script command: page-title warnings, then saveScript.
    void saveCommand();

    // Shows the model in the list (after a command changed it).
    void refreshList();
    QAction* action(const QString& objectName) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    QAction* item(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& key = {},
                  std::function<void()> run = {});
    void run(const std::function<void()>& command);
    void listSelectionChanged();
    void updateLabels();
    void updateCommands();
    void modifyCurrent();
    void openReportAtStart(const QString& basePath);
    bool closeReport();
    void restorePlacement();
    void storePlacement();

    ScriptLines m_lines;
    QLabel* m_reportLabel = nullptr;
    QLabel* m_documentLabel = nullptr;
    QListWidget* m_list = nullptr;
    QCheckBox* m_keepVisible = nullptr;
    QCheckBox* m_capture = nullptr;
    QLabel* m_status[3] = {};
    QMenu* m_editMenu = nullptr;
    QString m_reportPath;
    bool m_newReport = false;
    bool m_syncing = false;
};

} // namespace rptcraft
