/*
 * Shows the welcome text in a frameless window of the screen's size, 13 lines to a page. The
 * constructor lays out the controls; Form_Load must follow, as it builds the option file, fills
 * the lines, enables 确定 and starts the timer. Timer ticks and page turns both redraw the image and
 * print the lines from m_pageFirst to m_pageLast, the state they share. The text font is fitted
 * once, at the first printing after a load.
 */
#include "welcome/form1.h"
#include "platform/winui/widgets/windowend.h"

#include "welcome/firstrun.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "platform/winui/twips.h"

namespace welcome {

namespace {

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, const QString& colour)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Drawn in the graphical style, so the background colour shows.
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid #808080; }"
                                    "QPushButton:disabled { color: #a0a0a0; }")
                         .arg(colour));
    b->setAutoDefault(false);
    return b;
}

// The text font: 宋体 26.25 points scaled by the smaller screen factor, and
// smaller still while the widest line runs past the right edge or a page
// of 13 lines reaches down to the title.
QFont fittedTextFont(const DesignScale& scale, const QStringList& lines, const QSize& window, int titleTop)
{
    QFont font = songFont(26.25 * std::min(scale.sx, scale.sy));
    const int top = 1000 / winui::twipsPerPixel;
    for (;;) {
        int widest = 0;
        // The install problem may hold a line feed, so each part is measured by itself rather than
        // the whole line.
        for (const QString& line : lines)
            for (const QString& part : line.split(QChar(10)))
                widest = std::max(widest, QFontMetrics(font).horizontalAdvance(part));
        // The 13 lines and the top margin match what Command1_Click and toPrint use; changing the
        // page size or margin there means changing it here.
        const bool fits = widest < window.width() && top + 13 * songLineHeight(font) <= titleTop;
        // At 8 pixels the font is returned even if the text does not fit, which ends the loop.
        if (fits || font.pixelSize() <= 8)
            return font;
        font.setPixelSize(font.pixelSize() - 1);
    }
}

} // namespace

Form1::Form1(const QSize& screen, QWidget* parent) : BackedWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("澈岚报表 V2.0"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_scale = DesignScale::forScreen(screen);
    resize(screen);

    const QString title = QStringLiteral("欢迎使用澈岚报表");
    const char* colours[2] = {"#000000", "#ff0000"};
    // The black copy sits 50 units right of the red one and 37 lower (9397 against 9360), which
    // makes it a shadow.
    const int lefts[2] = {50, 0};
    const int tops[2] = {9397, 9360};
    // The black copy first, so the red caption lies on top of it.
    for (int i : {0, 1}) {
        auto* l = new QLabel(title, this);
        l->setObjectName(QStringLiteral("Label1(%1)").arg(i));
        l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QString::fromLatin1(colours[i])));
        Label1[size_t(i)] = l;
    }
    for (int i : {0, 1}) {
        Label1[size_t(i)]->setFont(songFont(48 * m_scale.sy, true, true));
        Label1[size_t(i)]->setGeometry(m_scale.unscaledLeft(lefts[i], tops[i], 8565, 1095));
    }
    Label1[1]->raise();

    Command1[0] = makeButton(this, QStringLiteral("Command1(0)"), QStringLiteral("前翻(&U)"), QStringLiteral("#ffffff"));
    Command1[1] = makeButton(this, QStringLiteral("Command1(1)"), QStringLiteral("后翻(&D)"), QStringLiteral("#ffffff"));
    Command2 = makeButton(this, QStringLiteral("Command2"), QStringLiteral("确定(&O)"), QStringLiteral("#ffff00"));
    Command2->setDefault(true);
    // Stays disabled until Form_Load has built the option file; keyPressEvent tests the same
    // state, so the keys cannot close the window earlier either.
    Command2->setEnabled(false);
    const int lefts2[3] = {9240, 10620, 12600};
    QPushButton* buttons[3] = {Command1[0], Command1[1], Command2};
    for (int i = 0; i < 3; ++i) {
        buttons[i]->setFont(songFont(9 * m_scale.sy));
        buttons[i]->setGeometry(m_scale.control(lefts2[i], 9720, 1455, 495));
    }
    connect(Command1[0], &QPushButton::clicked, this, [this] { Command1_Click(0); });
    connect(Command1[1], &QPushButton::clicked, this, [this] { Command1_Click(1); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });

    // Provisional: textFont replaces it before the first line is printed.
    m_font = songFont(26.25 * m_scale.sy);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    clearImage();
}

Form1::~Form1()
{
    winui::endWindowConnections(this);
}

void Form1::Form_Load(const QString& folder, const QDateTime& now)
{
    m_pageFirst = 0;
    m_pageLast = 12;
    // The option file comes first, because its failure text becomes part of the welcome lines.
    m_installProblem = installProblemText(buildOptionsFile(folder, now));
    Command2->setEnabled(true);
    m_welcomeLines = welcomeLines(m_installProblem);
    // Measuring every line takes a while; no text shows before the first
    // tick, so the font is fitted then, to the window as it is now (the
    // maximising after the load may still change it).
    m_fitTo = size();
    m_fontFitted = false;
    Timer1->start();
}

// Fits the font on the first call after Form_Load and then returns the stored one, so the timer
// does not measure the text again at every tick. A later resize does not change the font.
const QFont& Form1::textFont()
{
    if (!m_fontFitted) {
        m_font = fittedTextFont(m_scale, m_welcomeLines, m_fitTo, Label1[1]->geometry().top());
        m_fontFitted = true;
    }
    return m_font;
}

void Form1::Command1_Click(int16_t index)
{
    Command1[0]->setEnabled(true);
    Command1[1]->setEnabled(true);
    m_pageFirst = int16_t(index == 0 ? m_pageFirst - 13 : m_pageFirst + 13);
    if (m_pageFirst <= 0) {
        m_pageFirst = 0;
        Command1[0]->setEnabled(false);
    }
    m_pageLast = int16_t(m_pageFirst + 12);
    // 36 is the last index of the 37 lines. The third page would end at 38, so it is cut to 11
    // lines and 后翻 is disabled, which keeps m_pageFirst from passing 26.
    if (m_pageLast > 36) {
        m_pageLast = 36;
        Command1[1]->setEnabled(false);
    }
    // Drawn at once, so the new page does not wait for the next tick.
    clearImage();
    toPrint(m_pageFirst, m_pageLast);
}

void Form1::Command2_Click()
{
    close();
    // A Qt::Tool window does not by default end the application when it closes, so quitting is
    // asked for explicitly.
    QApplication::quit();
}

void Form1::Timer1_Timer()
{
    // The gradient is painted into the same image as the text, so the page has to be printed again
    // after it, at every tick.
    paintGradient(image(), m_gradient);
    toPrint(m_pageFirst, m_pageLast);
}

void Form1::toPrint(int16_t intFrome, int16_t intTo)
{
    if (intTo < intFrome)
        return;
    // Both ends are inclusive, hence the + 1: 0 to 12 takes 13 lines.
    printLines(textFont(), 1000 / winui::twipsPerPixel, m_welcomeLines.mid(intFrome, intTo - intFrome + 1));
}

void Form1::keyPressEvent(QKeyEvent* e)
{
    // 确定 is the default and the cancel button.
    if ((e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && Command2->isEnabled()) {
        // Goes through the button, so keys and mouse share Command2_Click.
        Command2->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

void Form1::closeEvent(QCloseEvent* e)
{
    QWidget::closeEvent(e);
    // Sent from the close event, so a close by the window system is reported just like one by 确定.
    emit closed();
}

} // namespace welcome
