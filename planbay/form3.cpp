/*
 * Edits one function text held in a caller's string. The constructor builds the controls, picks
 * the mode from the text's first character and strips the marks that functionTextOf puts back when
 * 确定 is clicked. The radio buttons drive modeChanged, which shows the input frame of the chosen
 * mode. The string is held by reference, so it must outlive the window; 取消 leaves it unchanged.
 */
#include "planbay/form3.h"
#include "platform/winui/widgets/windowend.h"

#include "planbay/geometry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace planbay {

using winui::twipsToPixels;

// The outer marks later tell the constructor which mode to open, so typed ones are removed or
// turned into parentheses. In name mode "[a]b" gives "[ab]"; in expression mode "a*[b+{c}]"
// becomes "a*(b+(c))" and is stored as "{a*(b+(c))}".
QString functionTextOf(bool expressionMode, const QString& typed)
{
    if (typed.isEmpty())
        return {};
    QString s = typed;
    if (!expressionMode) {
        s.remove(u'[');
        s.remove(u']');
        return u'[' + s + u']';
    }
    s.replace(u'[', u'(');
    s.replace(u'{', u'(');
    s.replace(u']', u')');
    s.replace(u'}', u')');
    return u'{' + s + u'}';
}

// The frames are made before labels 1 and 4, which are their children. The mode is set last,
// because checking a button runs modeChanged, which touches both frames and labels 2 and 3.
Form3::Form3(QString& handOver, QWidget* parent) : QDialog(parent), m_handOver(handOver)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("自设函数"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFixedSize(twipsToPixels(6600), twipsToPixels(4500));
    const auto label = [this](int i, const char* text, QWidget* parent, QRect r) {
        Label1[size_t(i)] = new QLabel(QString::fromUtf8(text), parent);
        Label1[size_t(i)]->setObjectName(QStringLiteral("Label1(%1)").arg(i));
        Label1[size_t(i)]->setWordWrap(true);
        Label1[size_t(i)]->setGeometry(r);
    };
    label(0, "若选项卡没有合适的算法，可在此输入一个函数。计算时会自动采用函数的值。", this, tw(240, 120, 6120, 480));
    label(5, "请选择输入方式：", this, tw(240, 660, 3000, 255));
    const char* modes[2] = {"函数名(&N)", "函数内容(&V)"};
    for (int i = 0; i < 2; ++i) {
        Option1[size_t(i)] = new QRadioButton(QString::fromUtf8(modes[i]), this);
        Option1[size_t(i)]->setObjectName(QStringLiteral("Option1(%1)").arg(i));
        Option1[size_t(i)]->setGeometry(tw(240, 1000 + i * 720, 1500, 300));
        connect(Option1[size_t(i)], &QRadioButton::toggled, this, [this] { modeChanged(); });
    }
    label(2, "此方式仅输入一个清单中的函数名即可。采用该方式可随时在清单中修改该函数的内容，相对较方便。", this,
          tw(1800, 960, 4560, 600));
    label(3, "此方式需输入一个完整的函数式。允许输入同一记录表的字段名（字段名用单引号括起来）采用此方式可避免在清单中修改该函数，相对较安全。",
          this, tw(1800, 1680, 4560, 720));
    for (int i = 0; i < 2; ++i) {
        Frame1[size_t(i)] = new QWidget(this);
        Frame1[size_t(i)]->setObjectName(QStringLiteral("Frame1(%1)").arg(i));
        Frame1[size_t(i)]->setGeometry(tw(240, 2460, 6120, 1320));
    }
    label(1, "请输入函数名(&I): ", Frame1[0], tw(0, 60, 6000, 255));
    nameBox = new QLineEdit(Frame1[0]);
    nameBox->setObjectName(QStringLiteral("Text1(0)"));
    nameBox->setGeometry(tw(0, 360, 6100, 330));
    Label1[1]->setBuddy(nameBox);
    label(4, "请输入函数内容(&I): ", Frame1[1], tw(0, 60, 6000, 255));
    expressionBox = new QPlainTextEdit(Frame1[1]);
    expressionBox->setObjectName(QStringLiteral("Text1(1)"));
    expressionBox->setGeometry(tw(0, 360, 6100, 900));
    Label1[4]->setBuddy(expressionBox);
    Command1[1] = new QPushButton(QStringLiteral("确定"), this);
    Command1[1]->setGeometry(tw(3480, 3900, 1335, 375));
    Command1[1]->setDefault(true);
    Command1[0] = new QPushButton(QStringLiteral("取消"), this);
    Command1[0]->setGeometry(tw(4980, 3900, 1335, 375));
    for (int i = 0; i < 2; ++i)
        Command1[size_t(i)]->setObjectName(QStringLiteral("Command1(%1)").arg(i));
    connect(Command1[1], &QPushButton::clicked, this, [this] {
        const bool expression = Option1[1]->isChecked();
        m_handOver = functionTextOf(expression, expression ? expressionBox->toPlainText() : nameBox->text());
        accept();
    });
    connect(Command1[0], &QPushButton::clicked, this, &QDialog::reject);

    // The loading: the mode from the text's first character.
    QString shown = m_handOver;
    // An expression from functionTextOf has braces only at its two ends, so removing them all
    // takes off just the marks. A text without a leading brace, the empty one included, opens in
    // name mode.
    if (shown.startsWith(u'{')) {
        shown.remove(u'{');
        shown.remove(u'}');
        expressionBox->setPlainText(shown);
        Option1[1]->setChecked(true);
    } else {
        shown.remove(u'[');
        shown.remove(u']');
        nameBox->setText(shown);
        Option1[0]->setChecked(true);
    }
    modeChanged();
}

Form3::~Form3()
{
    // Runs while the members and child widgets still exist; the base destructors delete the
    // children afterwards.
    winui::endWindowConnections(this);
}

void Form3::modeChanged()
{
    // Only button 0 is asked, so the expression frame would also show if neither button were
    // checked; the constructor checks one before it ends.
    const bool name = Option1[0]->isChecked();
    Frame1[0]->setVisible(name);
    Frame1[1]->setVisible(!name);
    Label1[2]->setEnabled(name);
    Label1[3]->setEnabled(!name);
}

void Form3::setEditable(bool editable)
{
    // 确定 stays enabled and still stores what the disabled boxes hold: "[a]" was loaded as "a" and
    // is written back as "[a]".
    nameBox->setEnabled(editable);
    expressionBox->setEnabled(editable);
    for (QRadioButton* b : Option1)
        b->setEnabled(editable);
}

void Form3::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    raise();
}

} // namespace planbay
