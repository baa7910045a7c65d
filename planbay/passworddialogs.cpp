/*
 * Shows two small password boxes over a moving colour gradient and passes what is typed to the
 * password logic. The shared base builds the label, entry box and buttons, and its timer asks for
 * repaints, each of which moves the gradient on. A derived box sets the first prompt and connects
 * 确定 to its own confirm(), which takes and empties the entry, then either accepts the dialog or
 * changes the prompt and stays open.
 */
#include "planbay/passworddialogs.h"
#include "platform/winui/widgets/windowend.h"

#include "planbay/form1.h"

#include "common/msgbox.h"
#include "platform/winui/twips.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace planbay {

using winui::twipsToPixels;

namespace {
// The smallest size a prompt is set in, still read at a glance.
constexpr double kLeastPromptPoints = 9;
} // namespace

PromptDialog::PromptDialog(int textLeft, int textWidth, int cancelLeft, QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(twipsToPixels(4005), twipsToPixels(1845));
    setCursor(Qt::SizeAllCursor);
    QFont promptFont(QStringLiteral("宋体"));
    promptFont.setPointSizeF(14.25);
    setFont(promptFont);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setGeometry(1, 1, width() - 2, twipsToPixels(600) - 2);
    // The surface under it drags the box.
    Label1->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette ink = Label1->palette();
    ink.setColor(QPalette::WindowText, Qt::black);
    Label1->setPalette(ink);

    Text2 = new QLineEdit(this);
    Text2->setEchoMode(QLineEdit::Password);
    Text2->setMaxLength(kMaxPassword);
    Text2->setGeometry(twipsToPixels(textLeft), twipsToPixels(600), twipsToPixels(textWidth), twipsToPixels(315) + 4);
    Text2->setCursor(Qt::IBeamCursor);
    QFont small(QStringLiteral("宋体"));
    small.setPointSizeF(10.5);
    Text2->setFont(small);
    okButton = new QPushButton(QStringLiteral("确定"), this);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    for (QPushButton* b : {okButton, cancelButton}) {
        b->setFont(small);
        b->setCursor(Qt::ArrowCursor);
    }
    okButton->setGeometry(twipsToPixels(960), twipsToPixels(1320), twipsToPixels(1000), twipsToPixels(350));
    cancelButton->setGeometry(twipsToPixels(cancelLeft), twipsToPixels(1320), twipsToPixels(1000), twipsToPixels(350));
    okButton->setDefault(true);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // The timer only requests a repaint; paintEvent moves the colours on, so a repaint from
    // another cause advances them as well.
    m_timer = new QTimer(this);
    m_timer->setInterval(200);
    connect(m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_timer->start();
}

PromptDialog::~PromptDialog()
{
    winui::endWindowConnections(this);
}

QString PromptDialog::prompt() const { return Label1->text(); }

void PromptDialog::setPrompt(const QString& text)
{
    // Each prompt starts again from the dialog's 14.25 point font, so a short text after a long
    // one is large again. The size falls by 0.25 until the text fits or 9 points is reached, and
    // at 9 the text is set either way.
    const QRect room = Label1->contentsRect();
    QFont f = font();
    auto fits = [&] {
        const QRect needed = QFontMetrics(f).boundingRect(room, int(Label1->alignment()), text);
        return needed.height() <= room.height() && needed.width() <= room.width();
    };
    while (!fits() && f.pointSizeF() > kLeastPromptPoints)
        f.setPointSizeF(f.pointSizeF() - 0.25);
    Label1->setFont(f);
    Label1->setText(text);
}

QString PromptDialog::takeEntry()
{
    const QString entry = Text2->text();
    // Emptying a filled box emits textChanged, so in Form2 checkText runs with an empty text
    // before the entry is returned.
    Text2->clear();
    return entry;
}

void PromptDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int h = height() * winui::twipsPerPixel;
    // Neighbouring bands overlap and a later one paints over the earlier, so the order of the list
    // matters. For band 0 the division of -1 truncates to 0, the top row.
    for (const PromptBand& band : drawPrompt(m_colours, h)) {
        const int y0 = (band.y - 1) / winui::twipsPerPixel;
        p.fillRect(QRect(QPoint(-1, y0), QPoint(width(), (band.y + 2) / winui::twipsPerPixel)), band.colour);
    }
}

void PromptDialog::mousePressEvent(QMouseEvent* e)
{
    m_press = e->position().toPoint();
    m_dragging = true;
}

void PromptDialog::mouseMoveEvent(QMouseEvent* e)
{
    // Positions are relative to the box, which moves along: pressed at (10, 10) and now at (15,
    // 12), it shifts by (5, 2) and the pointer is over the pressed point again.
    if (m_dragging && (e->buttons() != Qt::NoButton))
        move(pos() + e->position().toPoint() - m_press);
}

void PromptDialog::mouseReleaseEvent(QMouseEvent*) { m_dragging = false; }

Form2::Form2(const QString& userPasswordText, QWidget* parent)
    : PromptDialog(480, 3045, 2160, parent), m_steps(userPasswordText, common::passwords::userPasswordKey())
{
    setPrompt(m_steps.prompt());
    connect(okButton, &QPushButton::clicked, this, &Form2::confirm);
    connect(Text2, &QLineEdit::textChanged, this, &Form2::checkText);
}

void Form2::checkText(const QString& text)
{
    QString checked = checkNameText(text, this, true, false);
    // One character outside the accepted range empties the whole entry, and the break keeps it to
    // one message.
    for (QChar c : checked) {
        if (!isPasswordChar(c)) {
            common::msgDialogLog(this, QStringLiteral("口令只能由英文字母、数字和英文符号组成。"), QStringLiteral("错误"),
                                 QStringLiteral("16"), false);
            checked.clear();
            break;
        }
    }
    if (checked != text) {
        // Without the blocker setText would emit textChanged and enter checkText again.
        const QSignalBlocker block(Text2);
        Text2->setText(checked);
    }
}

void Form2::confirm()
{
    // The steps return true only after the last one; until then the box stays open with the prompt
    // of the next step.
    if (m_steps.confirm(takeEntry())) {
        m_changed = true;
        accept();
        return;
    }
    setPrompt(m_steps.prompt());
}

Form_openPWD::Form_openPWD(const QString& userPasswordText, QWidget* parent) : PromptDialog(360, 3285, 2040, parent)
{
    setPrompt(QStringLiteral(" ★☆ 请输入权限口令 ☆★"));
    // Unscrambled once here, so confirm() can compare it with the plain entry.
    m_expected = common::passwords::unscrambleUserPassword(userPasswordText, common::passwords::userPasswordKey());
    connect(okButton, &QPushButton::clicked, this, &Form_openPWD::confirm);
}

void Form_openPWD::confirm()
{
    if (takeEntry() == m_expected) {
        m_accepted = true;
        accept();
        return;
    }
    setPrompt(QStringLiteral("错误！请重输权限口令："));
}

} // namespace planbay
