#pragma once
// The find window 查找与替换: finds a text in the lines of the script,
// downwards, upwards or within the selected lines, and replaces it one
// occurrence, one line or every line at a time. It stays on top, does not
// block the main window, and paints a slowly changing gradient behind its
// controls. While one of its commands runs its buttons are blocked, so no
// second command starts inside a running one.
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace rptcraft {

class ScriptLines;

class FindWindow : public QDialog {
    Q_OBJECT
public:
    // refresh shows the line list again; setLabels sets the main window's
    // current-line and selection labels.
    FindWindow(ScriptLines& lines, std::function<void()> refresh,
               std::function<void(const QString&, const QString&)> setLabels, QWidget* parent = nullptr);
    ~FindWindow() override;

    // The buttons 0..5 and the continuations 102, 103, 105, 204, 304.
    void Command1_Click(int index);
    // The first count selected lines become the range; the first is current.
    void listReSel(int count);
    // What runs when the window becomes active (also public for the tests).
    void activation();

    const QList<int>& foundLines() const { return m_found; }
    const QString& searchRecord() const { return m_record; }
    int direction() const;          // 0 向下, 1 向上, 2 选定范围内
    void setDirection(int option);  // as a click of that option
    bool running() const { return m_running; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void dispatch(int index);
    void search(int index);
    void replaceLine(int index);
    void replaceWord();
    bool refuseEmptyFind();   // the replace commands' error for an empty find text
    void completeRun(int index);
    void clearListSelection();
    void optionClicked(int option);
    void addToken(int line, bool always);
    int tokenCount() const;
    bool recorded(int line) const;
    bool matches(const QString& line) const;
    qsizetype position(const QString& in, qsizetype from) const;
    Qt::CaseSensitivity cs() const;
    void setDefault(QPushButton* b);
    void tick();

    ScriptLines& m_lines;
    std::function<void()> m_refresh;
    std::function<void(const QString&, const QString&)> m_setLabels;
    QLineEdit* m_find = nullptr;
    QLineEdit* m_replace = nullptr;
    QPlainTextEdit* m_shown = nullptr;
    QRadioButton* m_option[3] = {};
    QCheckBox* m_case = nullptr;
    QPushButton* m_button[6] = {};
    QTimer* m_timer = nullptr;

    QList<int> m_found;         // foundLines, entries 1..n at 0..n-1
    QString m_record;           // searchRecord
    int m_lastMatch = -99;      // lastMatchPos
    bool m_running = false;
    bool m_activating = false;
    QPoint m_anchor;
    bool m_dragging = false;
    int m_tint = 0, m_level = 0, m_step = 0;
    int m_drawTint = 0, m_drawLevel = 0;
};

} // namespace rptcraft
