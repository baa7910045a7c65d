#pragma once
// The designer's line list without its widget: the lines of the script, the
// multiple selection, the current line, scriptSaved and suppressListClick,
// and every command of the 编辑 and 查看 menus that works on whole lines.
// The main window shows it and forwards its menu items here; tests drive it
// directly with scripted boxes.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace rptcraft {

class ScriptLines {
public:
    explicit ScriptLines(QWidget* owner = nullptr);

    // ---- state ----------------------------------------------------------
    const QStringList& lines() const { return m_lines; }
    int count() const { return int(m_lines.size()); }
    QString line(int i) const { return m_lines.value(i); }
    // Replaces every line (a load): nothing selected, line 0 current.
    void setLines(const QStringList& lines);
    // Sets one line's text (the instruction editor, find and replace).
    void setLine(int i, const QString& text);

    int current() const { return m_current; }
    void setCurrent(int i);            // selects it too; runs the click handling
    void clearCurrent() { m_current = -1; }
    // Makes line i current without selecting it (-1: none).
    void moveCurrent(int i) { if (i >= -1 && i < count()) m_current = i; }
    // Adds a line after the last, changing neither selection nor current line.
    void appendLine(const QString& text) { m_lines.append(text); m_selected.append(false); }
    bool isSelected(int i) const { return m_selected.value(i, false); }
    void setSelected(int i, bool on);
    void clearSelection();
    QList<int> selectedRows() const;
    int selectedCount() const;

    bool scriptSaved = true;
    bool suppressListClick = false;

    // Runs after every click handling (the main window refreshes its
    // labels and the capture follows the line).
    std::function<void()> onListClick;
    // The line list's click handling: does nothing while suppressListClick.
    void listClick();

    // Status texts: 第n行, 选定k/n, 剪贴板m行.
    QString lineLabel() const;
    QString selectionLabel() const;
    QString clipboardLabel() const { return m_clipLabel; }

    // Clipboard access; defaults to the application clipboard.
    std::function<QString()> readClipboard;
    std::function<void(const QString&)> writeClipboard;

    // ---- 编辑 -----------------------------------------------------------
    void insertRow(const QString& text, int index = -1);
    void copyClip();
    void checkMacroDelete();
    void deleteSelected();             // asks, then checkMacroDelete
    void cut();
    void paste();
    void selectAll();
    void doUpDown(int direction);      // 1 up, 2 down

    void insertEmpty();
    void insertNote();
    void insertCondition();
    void insertPause();
    void insertGroupEnd();
    void insertEnd();
    void insertDescription();
    // 插入报表类型: true when a fresh empty line went to the top and the
    // report type dialog is to be shown (modifyCurrent handles an existing
    // line).
    enum class Modify { Nothing, Changed, ReportTypeDialog, InstructionEditor };
    Modify insertReportType();

    // 修改当前行: directive lines are edited here; for an instruction line
    // the hand-over is filled and InstructionEditor returned.
    Modify modifyCurrent();
    int editLineIndex = -1;
    QString editLineMark;
    QStringList lineFields;
    // The report type dialog's preset from the current 设置 line.
    bool presetLedger = false;
    QString presetRows;

    // ---- 标记 -----------------------------------------------------------
    bool validateMark(const QString& kind, const QString& newMark);
    void markPageTitle();
    void markMacro();
    bool do取消标记();
    void markVoid();
    bool capChange(int i) const;
    void do显示引用关系(int mode);

    // ---- 查看 -----------------------------------------------------------
    int find相同部分(int first, int second);
    void sameFilter();
    void sameTarget();
    void allDuplicateTargets();
    // Cleared by the reports and the same-part search (target capture).
    std::function<void()> stopCapture;

private:
    QString askInput(const QString& prompt, const QString& title, const QString& def = {}) const;
    QString box(const QString& text, const QString& title, int style,
                const QString& caption1 = {}) const;
    void insertAtCurrent(const QString& text);
    bool editDirective(const QString& kind, const QString& body);
    void touchLabels();

    QWidget* m_owner;
    QStringList m_lines;
    QList<bool> m_selected;
    int m_current = -1;
    QString m_clipLabel;
};

} // namespace rptcraft
