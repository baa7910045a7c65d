#pragma once
// FormSor, the sort dialog: up to five keys on the columns of the table the
// active document window shows, each ascending or descending and, for values
// the record tables keep as text, in numeric order. A modeless tool window;
// it holds stateFlags 2 and "排序" in tool.tmp while it is open, and 确定 and
// 应用 act on the window active at the click when it shows the same table.
#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace tablewindow {

class GridWindows;
class TableWindowHost;
struct SortKey;

class FormSor : public QDialog {
    Q_OBJECT
public:
    explicit FormSor(GridWindows& windows);
    ~FormSor() override;

    // Form_Load: false when the dialog could not load (it told the user why).
    bool load();
    // Loaded and not closed yet.
    bool isOpen() const { return m_loaded; }
    void showUp();
    void Command1_Click(int index);
    void Combo1_Click(int row);
    void Check0_Click();

    std::array<QLabel*, 5> Label1 {};
    std::array<QComboBox*, 5> Combo1 {};
    std::array<QCheckBox*, 5> Check1 {};   // 升序
    std::array<QCheckBox*, 5> Check2 {};   // 按数值排序
    std::array<QPushButton*, 4> Command1 {};
    QCheckBox* Check0 = nullptr;
    QCheckBox* CheckAutoSize = nullptr;
    QString sortDialogTable;

protected:
    void reject() override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void build();
    QList<SortKey> keys() const;

    TableWindowHost& m_host;
    GridWindows& m_windows;
    bool m_loaded = false;
};

} // namespace tablewindow
