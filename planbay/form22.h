#pragma once
// 计算方案设定: the editor of one calculation scheme, a column of the option
// state (0 当前方案 ... 3 备用2方案) or a scheme file. What it shows and
// writes is the widget-free SchemeView (planbay/schememodel.h); this window
// holds the controls and their handlers, which run also when code sets a
// control (the loading relies on it and clears schemeEdited at its end).
#include "planbay/containerlist.h"
#include "planbay/form1.h"
#include "planbay/schememodel.h"

#include <QCheckBox>
#include <QDialog>
#include <array>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimer;

namespace planbay {

// A check box with three states whose click goes only between ticked and
// unticked (the grey state is set by code).
class GroupTick : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override;
};

class Form22 : public QDialog {
    Q_OBJECT
public:
    // column: the scheme column to edit (0..3), or kFileScheme with fileName.
    Form22(PlanbayState& state, int column, const QString& fileName, const QString& caption, QWidget* parent = nullptr);
    ~Form22() override;

    void Form_Load();
    // The controls as a SchemeView (what optOK and the file save read).
    SchemeView view() const;
    bool optOK();
    void Command1_Click(int index);   // 0 确定, 1 取消
    void Combo1_Click();
    void Check5_Click();
    void allSelect(int index);
    void 选项提示(const QString& strOption, int index, bool blnClick);
    void Timer1_Timer();
    void List1_KeyPress(QChar key);
    void List1_RightClick(const QPoint& pos);
    // Opens the custom-function input on slot k (f2: the shortcut's route,
    // which disables the boxes of a locked scheme; label: the Label5 index of
    // the right-click route, or -1).
    void editFunctionSlot(int k, bool f2, int label = -1);

    int editedScheme() const { return m_column; }
    bool schemeEdited = false;
    bool schemeEditable = true;
    bool groupTickFocused = false;
    int currentFunctionSlot = 0;
    std::array<QString, kFunctionSlots> schemeFunctionSlots;
    QString functionHandOver;

    // Whether F2 is held (the key filter keeps it; tests may set it).
    bool f2Down = false;

    QTabWidget* SSTab1 = nullptr;
    std::array<QWidget*, 3> Frame3 {};
    std::array<QRadioButton*, 20> Option1 {};
    std::array<QCheckBox*, 6> Check1 {};      // elements 2 and 4
    std::array<QCheckBox*, 18> Check2 {};
    std::array<GroupTick*, 4> Check3 {};
    QCheckBox* Check4 = nullptr;
    QCheckBox* Check5 = nullptr;
    QComboBox* Combo1 = nullptr;
    QComboBox* Combo3 = nullptr;
    std::array<QComboBox*, 3> Combo4 {};
    QLabel* Label3 = nullptr;                 // Label3(1)
    std::array<QLabel*, 4> Label4 {};
    std::array<QLabel*, 3> Label5 {};
    QListWidget* List1 = nullptr;
    std::array<ContainerList*, 4> List2 {};
    QPlainTextEdit* Text1 = nullptr;
    QPlainTextEdit* Text2 = nullptr;
    QLineEdit* Text3 = nullptr;
    QWidget* Frame2 = nullptr;
    QSpinBox* UpDown1 = nullptr;
    QTimer* Timer1 = nullptr;
    std::array<QPushButton*, 2> Command1 {};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void applyView(const SchemeView& v, bool containers);
    void setOption(int i, bool value);
    void Check2_Click(int index);
    void Check3_Click(int index);
    void List2_Click(int index);
    void setDecimal(int entry, QChar digit);
    void saveAsFile();
    void applyEnabling();

    PlanbayState& m_state;
    int m_column;
    QString m_fileName;
    QString m_caption;
    QList<DecimalEntry> m_decimals;
    bool m_allSelectGuard = false;
    bool m_check5Guard = false;
    bool m_form3Open = false;
};

} // namespace planbay
