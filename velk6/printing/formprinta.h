#pragma once
// FormPrintA (打印任务设定（高级）): the print-task editor of the print dialog.
// Its first tab edits the working task (name, description, options, copies,
// colour, public names and the ordered reports) and saves it as a task file;
// its second tab deletes task files. The reports of the program folder are
// listed, with the reports the designer used recently marked as unusable.
#include "velk6/reports/printtask.h"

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
};

class FormPrintA : public QDialog {
    Q_OBJECT
public:
    FormPrintA(TaskEditorEnvironment env, reports::PrintTask& task, QString& currentPrintTask,
               QWidget* parent = nullptr);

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

private:
    void buildControls();
    void load();
    void addReport(const QString& text, bool ticked, const QString& note);
    void onItemChanged(QListWidgetItem* item);
    void onCheck0Clicked();
    void onEntryClicked();
    void setCheck0State();

    TaskEditorEnvironment m_env;
    reports::PrintTask& m_task;
    QString& m_current;
    QString m_nameAtLoad;
    bool m_loading = false;
    bool m_bulk = false;
};

} // namespace printing
