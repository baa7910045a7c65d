#pragma once
// The two password windows of velk6.
//
// Form_openPWD asks for a password. Its caption names the request: the first
// four characters are the mode word
//   "文档密码"  the document password of the current slot (opening a document)
//   "用户口令"  the user password at start-up (caption + stored scrambled text)
//   "权限口令"  the permission password before a tool starts (same)
// Form_editPWD changes or clears the password of the current slot's document.
//
// Both are frameless, stay on top, can be dragged by their background and
// paint an animated colour ramp behind their prompt. While one is loaded it
// holds stateFlags 4 (Form_openPWD) or 6 (Form_editPWD) and tool.tmp holds
// "口令". Closing a window other than by its buttons (Esc, the system's close
// keys) counts as 取消.
//
// The 管理员 route (an administrator of the document signs in through
// docwarden instead of the password) is offered only while the caller says
// the route is available; the dialogs then leave the mark in front of the
// slot's passwordField and the caller (or docwarden's reply) goes on.
#include <QDialog>
#include <QPoint>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace documents {

enum class StateFlag : int;   // velk6/program/stateflags.h

class DocTable;
struct DocSlot;

struct PasswordDialogEnv {
    DocSlot* slot = nullptr;           // the current slot (document modes)
    // Sets an entry of stateFlags (4 while Form_openPWD is loaded, 6 while
    // Form_editPWD is); unset: no flags are kept.
    std::function<void(StateFlag flag, bool on)> setStateFlag;
    bool soundOn = false;              // optionFlags 28 (音效); kind 4 sounds regardless
    bool administratorRoute = false;   // show the 管理员 buttons
    // Form_editPWD's 管理员: start docwarden for the change, as
    // runTool("修改文档口令.管理员", 8, AdminArgs) does.
    std::function<void()> startAdministratorChange;
};

// The environment for the current slot and the flags of a document table.
PasswordDialogEnv passwordEnv(DocTable& docs, bool soundOn);

// playSound of the password windows: kinds 1 surf.wav, 2 popo0.wav,
// 3 popo1.wav, 4 di.wav from the program folder.
void playPasswordSound(int kind, bool soundOn);

// The frame both windows share: background, prompt, dragging, busy marks.
class PasswordFrame : public QDialog {
    Q_OBJECT
public:
    PasswordFrame(int widthTwips, int heightTwips, StateFlag busyFlag, const PasswordDialogEnv& env,
                  QWidget* owner);
    ~PasswordFrame() override;

    const QString& prompt() const { return m_prompt; }
    // The loaded password window with this busy flag (4 or 6), if any.
    static PasswordFrame* loaded(StateFlag busyFlag);

protected:
    void setPrompt(const QString& prompt);
    void unload();                      // Form_QueryUnload: clears the flag, deletes tool.tmp
    QPushButton* makeButton(int index, const QString& caption, int xTwips, int yTwips);
    virtual void pulseReached(int /*level*/, bool /*rising*/) {}

    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void showEvent(QShowEvent*) override;

    PasswordDialogEnv m_env;

private:
    void Timer1_Timer();

    QString m_prompt;
    QTimer* m_timer = nullptr;
    StateFlag m_busyFlag;
    bool m_loaded = false;
    QPoint m_dragOrigin;
    bool m_dragging = false;
    int m_phase = 0, m_level = 0, m_direction = 1;
};

class Form_openPWD : public PasswordFrame {
    Q_OBJECT
public:
    enum class Outcome { Open, Accepted, Cancelled, Administrator };

    Form_openPWD(const QString& caption, const PasswordDialogEnv& env, QWidget* owner = nullptr);

    QString modeWord() const { return windowTitle().left(4); }
    Outcome outcome() const { return m_outcome; }
    bool passwordAccepted() const { return m_outcome == Outcome::Accepted; }

    void Command1_Click(int index);

protected:
    void showEvent(QShowEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void reject() override;
    void pulseReached(int level, bool rising) override;

private:
    bool userMode() const;
    void finish(Outcome outcome);

    QLineEdit* m_text2;
    QPushButton* m_admin;
    QString m_expected;
    Outcome m_outcome = Outcome::Open;
};

class Form_editPWD : public PasswordFrame {
    Q_OBJECT
public:
    explicit Form_editPWD(const PasswordDialogEnv& env, QWidget* owner = nullptr);

    // After an administrator signed in for the change: Text0 shows the
    // letter and is disabled, and so is the 管理员 button.
    void setAdministratorSignedIn(QChar letter);
    bool changed() const { return m_changed; }

    void Command1_Click(int index);

protected:
    void closeEvent(QCloseEvent*) override;
    void reject() override;

private:
    void finish();

    QLineEdit* m_text0;
    QLineEdit* m_text1;
    QLineEdit* m_text2;
    QPushButton* m_admin;
    QString m_current;
    bool m_changed = false;
    bool m_finished = false;
};

// ---- what the callers use ---------------------------------------------

enum class DocPasswordAnswer { Accepted, Cancelled, Administrator };
// The opening: asks the current slot's document password. Cancelled leaves
// "☆★取消文档★☆" in the slot's passwordField, Administrator the
// verification mark in front of it.
DocPasswordAnswer askDocumentPassword(QWidget* owner, const PasswordDialogEnv& env);
// Start-up: true when the user password was entered. false: velk6 ends
// without showing its main window and without the exit question.
bool askStartupPassword(const QString& userPasswordText, const PasswordDialogEnv& env);
// runTool: true when the permission password was entered.
bool askPermissionPassword(QWidget* owner, const QString& userPasswordText, const PasswordDialogEnv& env);
// Either of the two above by the whole caption ("用户口令" or "权限口令" + the stored text).
bool askPasswordByCaption(QWidget* owner, const QString& caption, const PasswordDialogEnv& env);
// File 加密码: true when the password of the current slot was changed or cleared.
bool editDocumentPassword(QWidget* owner, const PasswordDialogEnv& env, QChar administratorLetter = QChar());

} // namespace documents
