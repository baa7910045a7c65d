#pragma once
// Form2 (修改口令) and Form_openPWD (设置权限): small borderless boxes with
// a prompt painted on a running colour gradient, a password box and 确定 /
// 取消. Both can be dragged by their surface.
#include "planbay/permission.h"

#include <QDialog>
#include <QPoint>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace planbay {

class PromptDialog : public QDialog {
    Q_OBJECT
public:
    PromptDialog(int textLeft, int textWidth, int cancelLeft, QWidget* parent);
    ~PromptDialog() override;
    QLabel* Label1 = nullptr;   // the prompt, over the gradient above the password box
    QLineEdit* Text2 = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QString prompt() const;
    // Takes the box's text and empties it.
    QString takeEntry();

protected:
    // Every line of the prompt stands above the password box: a prompt of
    // more lines than the room holds at the box's font is set smaller.
    void setPrompt(const QString& text);

    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QTimer* m_timer = nullptr;
    PromptColourState m_colours;
    QPoint m_press;
    bool m_dragging = false;
};

// The change dialog; after a confirmed change changed() is true and
// newPasswordText() the scrambled password ("" deletes it).
class Form2 : public PromptDialog {
    Q_OBJECT
public:
    Form2(const QString& userPasswordText, QWidget* parent);
    void confirm();
    bool changed() const { return m_changed; }
    QString newPasswordText() const { return m_steps.newPasswordText(); }

private:
    void checkText(const QString& text);
    PasswordChange m_steps;
    bool m_changed = false;
};

// The permission prompt; accepted() once the password was entered right.
class Form_openPWD : public PromptDialog {
    Q_OBJECT
public:
    Form_openPWD(const QString& userPasswordText, QWidget* parent);
    void confirm();
    bool passwordAccepted() const { return m_accepted; }

private:
    QString m_expected;
    bool m_accepted = false;
};

} // namespace planbay
