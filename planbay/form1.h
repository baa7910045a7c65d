#pragma once
// 选项卡: planbay's options dialog and main window. It shows the option
// state velk6 handed over on six pages, writes Options.dat and d0.dll on
// 确定, and when it closes (确定, 取消, the close box or SIGTERM) sends velk6
// its one reply: OptionsReturn after 确定, ToolClosed otherwise.
#include "planbay/appearance.h"
#include "planbay/optionstate.h"

#include "askbox/velkdialog.h"
#include "platform/winui/widgets/balloontip.h"

#include <QDialog>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QFont;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;

namespace planbay {

// checkNameText: keeps ASCII commas, parentheses and (checkSpaces) blanks
// out of typed names. reject empties the whole text at the first bad
// character; otherwise they become "，", "（", "）" and blanks are removed.
// Each kind found shows its message (title "错误", error icon).
QString checkNameText(const QString& text, QWidget* owner, bool reject, bool checkSpaces);
// putCheckedText: a box's typed text replaced by its checked form, the
// caret kept after the same typed characters (a replaced character takes
// the place of one, a removed blank none), where the typing goes on.
void putCheckedText(QLineEdit* box, const QString& typed, const QString& checked);
void putCheckedText(QPlainTextEdit* box, const QString& typed, const QString& checked);
// widestItemWidth: the pixels the widest item of a list needs, plus 30; 0
// for an empty list.
int widestItemWidth(const QStringList& items, const QFont& font);

struct PlanbayState {
    QString programFolder;
    OptionState options;
    QString userPasswordText;
    bool recordReadable = true;      // d0.dll could be read at the start
    QString recordError;
    bool currentSchemeEdited = false;
    // velk6 had a document open with a detail table shown (set as the dialog loads).
    bool currentSchemeAvailable = false;
};

class Form1 : public QDialog {
    Q_OBJECT
public:
    // The pages 文档 to 外观 are built at once, or with pagesLater at the
    // first ensurePages() (the program calls it once the dialog is up, the
    // handlers that need them call it first).
    explicit Form1(PlanbayState& state, QWidget* parent = nullptr, bool pagesLater = false);
    ~Form1() override;

    void Form_Load();
    void ensurePages();
    void refreshWindow();
    void labelAutoSize();
    void Command1_Click(int index);   // 1 确定 2 取消 3 字体 4 底色 5 字段说明
    void Command2_Click(int index);   // the scheme editor on 常用, 备用1, 备用2, 当前
    void Command2_Focus(int index);   // the scheme explanation in Text4
    void Command3_Click();            // 更多: the scheme manager
    void Command4_Click();            // 修改口令
    void Command5_Click();            // 设置权限
    void Text5_LostFocus();
    void Text3_LostFocus();

    bool okPressed() const { return m_okPressed; }
    // The reply goes out through this (common::sendDdeCommand by default).
    std::function<void(const QString&)> sendReply;
    // Called once the reply has gone out (the program ends).
    std::function<void()> finished;
    // The closing reply has gone: nothing is written any more.
    bool ended() const { return m_ended; }

    // Controls by their names in the design.
    QTabWidget* SSTab1 = nullptr;
    QTabWidget* SSTab2 = nullptr;
    std::array<QWidget*, 6> Frame1 {};
    std::array<QCheckBox*, 15> Check3 {};
    std::array<QCheckBox*, 7> Check1 {};
    QCheckBox* Check2 = nullptr;
    std::array<QCheckBox*, 4> Check4 {};
    std::array<QCheckBox*, 6> Check5 {};
    std::array<QRadioButton*, 8> Option1 {};
    std::array<QLineEdit*, 4> Text2 {};
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLineEdit* Text5 = nullptr;
    QLineEdit* Text6 = nullptr;
    QPlainTextEdit* TextAppPath = nullptr;
    QPlainTextEdit* Text4 = nullptr;
    std::array<QComboBox*, 2> Combo1 {};
    std::array<QPushButton*, 6> Command1 {};
    std::array<QPushButton*, 4> Command2 {};
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command5 = nullptr;
    std::array<AppearanceLabel*, 5> Label1 {};
    // Nudges the pointer one pixel to the right every second while it runs.
    QTimer* Timer1 = nullptr;

    askbox::_velkDialog* commonDialog() const { return m_commonDialog.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void build();
    void buildPages();
    void loadPages();      // the pages' part of Form_Load
    void refreshPages();   // the pages' part of refreshWindow
    void commitOk();
    void sendAndEnd();
    void setSpareCaptions();

    PlanbayState& m_state;
    std::unique_ptr<askbox::_velkDialog> m_commonDialog;
    bool m_pagesBuilt = false;
    bool m_loaded = false;
    std::array<winui::BalloonTip*, 21> m_balloons {};
    bool m_okPressed = false;
    bool m_documentOpen = false;
    bool m_ended = false;
    bool m_userNameChanged = false;
    // The appearance texts as they came, and whether the user changed the
    // table's font or colour: an unchanged text goes back as it came (an
    // empty one stays empty, the grids keep their own colours).
    std::array<QString, 5> m_appearanceLoaded {};
    std::array<bool, 5> m_appearanceChanged {};
    // The 外观 labels wait for their page to be sized (labelAutoSize).
    bool m_labelsUnsized = false;
};

} // namespace planbay
