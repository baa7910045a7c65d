#pragma once
// FormPrintA (打印任务设定（高级）): the print-task editor of the print dialog.
// Its first tab edits the working task (name, description, options, copies,
// colour, public names and the ordered reports) and saves it as a task file;
// its second tab deletes task files. The reports of the program folder are
// listed, with the reports the designer used recently marked as unusable.
#include "velk6/reports/printtask.h"

#include <QDateTime>
#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QLabel;

namespace winui {
class BalloonTip;
}

namespace printing {

// The marks of the entries that cannot be ticked.
inline const QStringList kUnusableMarks {QStringLiteral("（不可用）:"), QStringLiteral("（找不到）:"),
                                         QStringLiteral("（已损坏）:")};

// A task name becomes the file <name>.plan of the program folder: a name
// with "/", "\" or a control character, or "." or "..", is refused. The box
// text naming the rule, or "" when the name can be a task.
QString taskNameRefusal(const QString& name);

struct TaskEditorEnvironment {
    QString programFolder;
    QString documentPath;                        // fullPath of the current document
    QString defaultTask;                         // its printTask
    std::function<void(const QString&)> setDefaultTask;   // printTask and flist.dat ("" clears)
    // Starts the designer with the arguments; its task id, 0 on failure.
    std::function<qint64(const QString& arguments)> startDesigner;
    // Removes a task from the print dialog's task box.
    std::function<void(const QString&)> removeListedTask;
    QStringList recentReports;                   // the designer's recent base paths
    winui::BalloonTip* balloonTip = nullptr;     // the main window's tip 3; null: one of its own
};

// The texts of the editor's balloon tips. A report's description comes from
// the first line of its script that begins with "【说明：" ("" without one or
// without the file); a task's text from line 1 of its task file and the
// file's times. Both break a text longer than 30 characters after every
// "，", "。" and ",".
QString reportTipDescription(const QString& scriptPath);
QString taskTipText(const QString& taskPath);
// The creation time of a file: its birth time where the file system keeps
// one, else its last modification.
QDateTime fileCreationTime(const QString& path);

class FormPrintA : public QDialog {
    Q_OBJECT
public:
    FormPrintA(TaskEditorEnvironment env, reports::PrintTask& task, QString& currentPrintTask,
               QWidget* parent = nullptr);
    ~FormPrintA() override;

    // The commands.
    void moveReport(int direction);
    bool save();          // true when the task was written and the editor closed
    void deleteTasks();
    void design();

    QTabWidget* SSTab1 = nullptr;
    QLineEdit* Text2 = nullptr;          // name
    QPlainTextEdit* Text3 = nullptr;     // description
    QCheckBox* Check1[5] = {};
    QLineEdit* Text1 = nullptr;          // copies
    QComboBox* Combo2 = nullptr;         // colour
    QRadioButton* Option1[2] = {};
    QLineEdit* Text4 = nullptr;          // public names
    QListWidget* List1 = nullptr;        // reports
    QCheckBox* Check0 = nullptr;         // 全选
    QCheckBox* Check2 = nullptr;         // 另存为新任务
    QPushButton* Command1[8] = {};
    QLabel* Text5 = nullptr;
    QListWidget* List3 = nullptr;        // tasks to delete

    QStringList reportNotes;             // one per entry of List1
    QString nameAtLoad() const { return m_nameAtLoad; }
    // The list's horizontal scroll extent in pixels, set when an entry is clicked.
    int horizontalExtent() const { return m_extent; }
    winui::BalloonTip* balloonTip() const { return m_tip; }
    int hoveredEntry() const { return m_hovered; }

    // The pointer moved over a list (viewport coordinates) with no button held.
    void List1_MouseMove(const QPoint& pos);
    void List3_MouseMove(const QPoint& pos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void load();
    void addReport(const QString& text, bool ticked, const QString& note);
    void onItemChanged(QListWidgetItem* item);
    void onCheck0Clicked();
    void onEntryClicked();
    void setCheck0State();
    void removeTip();
    void placeDescriptionBox();
    int descriptionHeight(bool focused) const;

    TaskEditorEnvironment m_env;
    reports::PrintTask& m_task;
    QString& m_current;
    QString m_nameAtLoad;
    bool m_loading = false;
    bool m_bulk = false;
    winui::BalloonTip* m_tip = nullptr;
    int m_hovered = -1;                  // the entry whose tip is shown, -1 none
    int m_extent = 0;
    QWidget* m_text3Place = nullptr;     // where the description box stands unfocused
};

} // namespace printing
