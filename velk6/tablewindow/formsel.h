#pragma once
// FormSel, the filter dialog: the stored automatic filter (up to two
// conditions on each ticked field) or the advanced filter (a WHERE text) of
// the table the active document window shows. A modeless tool window over
// the document windows; it holds stateFlags 1 and "筛选" in tool.tmp while it
// is open, and every button acts on the window active at the click.
#include <QStringList>
#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedLayout;

namespace tablewindow {

class Form12;
class GridWindows;
class TableWindowHost;

class FormSel : public QDialog {
    Q_OBJECT
public:
    explicit FormSel(GridWindows& windows);
    ~FormSel() override;

    // Form_Load on the active window; false when there is none (nothing is shown).
    bool load();
    // Loaded and not closed yet.
    bool isOpen() const { return m_loaded; }
    // Shown (again) and brought up.
    void showUp();
    // 高级筛选: the advanced page in front with text, Command1(5) as 取消.
    void openAdvanced(const QString& text);

    void combo2AddItem();
    void combo1AddValItem();
    void Command1_Click(int index);
    void List1_Click();
    void Check1_Click(int index);

    QListWidget* List1 = nullptr;
    std::array<QComboBox*, 2> Combo2 {};
    std::array<QComboBox*, 2> Combo1 {};
    std::array<QRadioButton*, 2> Option1 {};
    std::array<QPushButton*, 6> Command1 {};
    std::array<QCheckBox*, 2> Check1 {};
    QCheckBox* CheckAutoSize = nullptr;
    QCheckBox* CheckAutoSize2 = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QComboBox* Combo3 = nullptr;
    std::array<QLabel*, 5> Label1 {};
    std::array<QFrame*, 2> Frame1 {};

    // One filterEntry's six texts per listed field, in list order.
    QList<QStringList> fieldConditions;
    QString stateAtOpen;
    QString tableAtOpen;
    bool valueEditing = false;
    bool listReady = false;
    bool advancedInFront() const;
    // Algorithm 6: the automatic filter of the ticked rows.
    QString builtFilter() const;

protected:
    // Esc is the cancel button of the page in front.
    void reject() override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void showPage(bool advanced);
    void enableConditions(bool on);
    bool applyAutomatic(int index);
    Form12* activeWindow() const;

    TableWindowHost& m_host;
    GridWindows& m_windows;
    QStackedLayout* m_pages = nullptr;
    int m_slotAtOpen = 0;
    bool m_loaded = false;
};

} // namespace tablewindow
