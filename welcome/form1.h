#pragma once
// Form1, welcome's full-screen window: borderless, maximised, above all
// other windows and not in the taskbar. Each 100 ms tick paints the
// gradient into the window's backing image and prints the page on show over
// it; the page buttons turn the 13-line pages, 确定 (Enter, Esc) ends the
// program.
#include "welcome/gradient.h"

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>

class QLabel;
class QPushButton;
class QTimer;

namespace welcome {

class Form1 : public BackedWindow {
    Q_OBJECT
public:
    // screen: the size of the screen in pixels the window is scaled to.
    explicit Form1(const QSize& screen, QWidget* parent = nullptr);
    ~Form1() override;

    // The load: scaling, the option file of folder (at the time now), the
    // welcome text. Enables 确定 when done.
    void Form_Load(const QString& folder, const QDateTime& now);
    void Command1_Click(int16_t index);   // 0 前翻, 1 后翻
    void Command2_Click();
    void Timer1_Timer();
    void toPrint(int16_t intFrome, int16_t intTo);

    int16_t pageFirst() const { return m_pageFirst; }
    int16_t pageLast() const { return m_pageLast; }
    const QStringList& lines() const { return m_welcomeLines; }
    const QString& installProblem() const { return m_installProblem; }
    const DesignScale& scale() const { return m_scale; }
    // The font of the welcome text, fitted to the window as the load found
    // it; fitted when a page is first printed (no text shows before).
    const QFont& textFont();

    std::array<QLabel*, 2> Label1 {};
    std::array<QPushButton*, 2> Command1 {};
    QPushButton* Command2 = nullptr;
    QTimer* Timer1 = nullptr;

signals:
    // The window has closed, by 确定 or otherwise: the program's end.
    void closed();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:

    DesignScale m_scale;
    QFont m_font;
    bool m_fontFitted = true;
    QSize m_fitTo;   // the window's size at the load, which the text fits
    GradientState m_gradient;
    QStringList m_welcomeLines;
    QString m_installProblem;
    int16_t m_pageFirst = 0;
    int16_t m_pageLast = 12;
};

} // namespace welcome
