/*
 * Builds and runs a dialog that edits one scheme: a column of the option state, or a scheme file
 * of its own. Form_Load gathers the stored values into a SchemeView, applyView spreads them over
 * the controls, view() collects them again, and 确定 hands the result either to planbay::optOK or to
 * saveAsFile. Beside that path, an application-wide event filter turns hover, focus and F2 into
 * explanations in Text1 and into the function editor Form3. The handlers share schemeEditable (is
 * the scheme locked), schemeEdited (has something changed) and schemeFunctionSlots (the function
 * texts). Loading fires the same signals as the user does, so several steps depend on their order
 * and on guard flags.
 */
#include "planbay/form22.h"
#include "platform/winui/widgets/windowend.h"

#include "planbay/explanations.h"
#include "planbay/form3.h"

#include "common/listhovertip.h"
#include "common/msgbox.h"
#include "common/schemefile.h"
#include "platform/text/clock.h"
#include "platform/text/syserror.h"
#include "platform/winui/widgets/fixeddialog.h"
#include "planbay/geometry.h"

#include <cerrno>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>

namespace planbay {

using winui::twipsToPixels;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// The last entry of Combo1. It stands for no existing file, so saveAsFile compares against it
// before it removes the file of the chosen entry.
const QString kNewScheme = QStringLiteral("(新建非自动方案)");

// Builds the object name of one control of an array: ("List2", 3) gives "List2(3)".
QString named(const char* control, int index) { return QString::fromLatin1(control) + u'(' + QString::number(index) + u')'; }

// The box's text with line breaks as the store and the model keep them (CR LF).
QString boxText(const QPlainTextEdit* box) { return box->toPlainText().replace(u'\n', kCrLf); }
// The reverse of boxText: CR LF pairs become single line feeds, so a text that is loaded and read
// back unchanged has the same breaks. The parameter is a copy, so the caller's text keeps its CR
// LF.
void setBoxText(QPlainTextEdit* box, QString text)
{
    text.replace(kCrLf, QStringLiteral("\n"));
    box->setPlainText(text);
}

// Colours a control's caption red or back to normal. Three palette roles are set because the
// controls passed in draw with different ones: labels with WindowText, buttons with ButtonText,
// combo boxes with ButtonText or Text. Normal means the application's palette, not the colour the
// control had before.
void setMarked(QWidget* w, bool red)
{
    QPalette p = w->palette();
    const QColor c = red ? QColor(255, 0, 0) : QApplication::palette().color(QPalette::ButtonText);
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    p.setColor(QPalette::Text, red ? c : QApplication::palette().color(QPalette::Text));
    w->setPalette(p);
}

// The tip for a row of List1. n counts from 1, so the caller adds one to the row number; rows
// without a text of their own get just their number, for example 第3项.
QString decimalTip(int n)
{
    switch (n) {
    case 1: return QStringLiteral("第1项(用于“液位m”、“管线长度m”和“流量计末次读数m3”的小数设定)");
    case 2: return QStringLiteral("第2项(用于“明水高度m”“流量计首次读数m3”的小数设定)");
    case 5: return QStringLiteral("第5项(用于“视温度℃”的小数设定)");
    case 8: return QStringLiteral("第8项(用于“15℃密度” 或 “计量温度下的实际密度”等的小数设定)");
    case 10: return QStringLiteral("第10项(用于“表载体积” 或 “管线体积”等的小数设定)");
    default: return QStringLiteral("第") + QString::number(n) + QStringLiteral("项");
    }
}

} // namespace

// Keeps a click to two states. A plain tristate box would step through the partial state as well;
// here a partial or empty box becomes checked and a checked one empty, so the partial state comes
// from code alone (allSelect and List2_Click).
void GroupTick::nextCheckState() { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }

// Creates the controls but leaves them without data; Form_Load has to run before the dialog is
// shown.
Form22::Form22(PlanbayState& state, int column, const QString& fileName, const QString& caption, QWidget* parent)
    : QDialog(parent), m_state(state), m_column(column), m_fileName(fileName), m_caption(caption)
{
    setObjectName(QStringLiteral("Form22"));
    // Has to come before the event filter is installed, because eventFilter compares against the
    // control pointers and calls List1->viewport().
    build();
    setWindowTitle(caption);
    // One filter for the whole program: F2 wherever it is pressed, and the
    // hover, focus and click handlers of this window's controls.
    qApp->installEventFilter(this);
}

Form22::~Form22()
{
    winui::endWindowConnections(this);
    qApp->removeEventFilter(this);
}

void Form22::build()
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    winui::makeFixedDialog(this);
    setFixedSize(twipsToPixels(7455), twipsToPixels(7365));
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setGeometry(tw(60, 60, 7335, 6495));
    const char* tabs[3] = {"  基本属性(&B)  ", "  算法、公式(&Y)  ", "  计算顺序、数据格式(&X)  "};
    for (int k = 0; k < 3; ++k) {
        Frame3[size_t(k)] = new QWidget;
        Frame3[size_t(k)]->setObjectName(named("Frame3", k));
        // Page 0 is in front at the start, so it alone begins enabled; the handler below passes
        // that state on when the tab changes. It enables the new page before it disables the
        // others, so the dialog is not left without an enabled page in between.
        Frame3[size_t(k)]->setEnabled(k == 0);
        SSTab1->addTab(Frame3[size_t(k)], QString::fromUtf8(tabs[k]));
    }
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int t) {
        Frame3[size_t(t)]->setEnabled(true);
        for (int k = 0; k < 3; ++k)
            if (k != t)
                Frame3[size_t(k)]->setEnabled(false);
    });
    const auto makeLabel = [](QWidget* parent, const QString& text, QRect r, const QString& name) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(name);
        l->setGeometry(r);
        return l;
    };

    // Tab 0
    QWidget* p = Frame3[0];
    Label4[2] = makeLabel(p, QStringLiteral("方案名称(&N):"), tw(120, 180, 1200, 255), named("Label4", 2));
    Label4[2]->setToolTip(QStringLiteral("本方案现有名称"));
    Text3 = new QLineEdit(p);
    Text3->setObjectName(QStringLiteral("Text3"));
    Text3->setGeometry(tw(1320, 120, 2400, 330));
    Label4[2]->setBuddy(Text3);
    Check5 = new QCheckBox(QStringLiteral("方案保护(&L)"), p);
    Check5->setObjectName(QStringLiteral("Check5"));
    Check5->setToolTip(QStringLiteral("禁止在选项卡中修改方案内容"));
    Check5->setGeometry(tw(3900, 150, 1500, 300));
    Check4 = new QCheckBox(QStringLiteral("记录锁定(&K)"), p);
    Check4->setObjectName(QStringLiteral("Check4"));
    Check4->setToolTip(QStringLiteral("使用本方案的记录，禁用其它算法，直到取消锁定。"));
    Check4->setGeometry(tw(5520, 150, 1500, 300));
    Label4[3] = makeLabel(p, QStringLiteral("适用容器(&R):"), tw(120, 600, 1600, 255), named("Label4", 3));
    const char* groups[4] = {"所有罐", "所有管线", "所有流量计", "所有车船"};
    for (int k = 0; k < 4; ++k) {
        List2[size_t(k)] = new ContainerList(p);
        List2[size_t(k)]->setObjectName(named("List2", k));
        List2[size_t(k)]->setGeometry(tw(120 + k * 1770, 900, 1700, 3300));
        common::installListHoverTip(List2[size_t(k)]);
        Check3[size_t(k)] = new GroupTick(QString::fromUtf8(groups[k]), p);
        Check3[size_t(k)]->setObjectName(named("Check3", k));
        Check3[size_t(k)]->setGeometry(tw(120 + k * 1770, 4260, 1700, 300));
        // Needed so that List2_Click can show a partly ticked list; clicks still skip the partial
        // state through GroupTick.
        Check3[size_t(k)]->setTristate(true);
        // The group tick follows the list through this signal. The model has to name
        // CheckStateRole in the roles it sends, since a change without it is passed over here.
        connect(List2[size_t(k)]->entries(), &QAbstractItemModel::dataChanged, this,
                [this, k](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                    if (roles.contains(Qt::CheckStateRole))
                        List2_Click(k);
                });
        connect(Check3[size_t(k)], &QCheckBox::stateChanged, this, [this, k] { Check3_Click(k); });
    }
    Label4[3]->setBuddy(List2[0]);
    Label4[1] = makeLabel(p, QStringLiteral("备注(&M):"), tw(120, 4680, 1200, 255), named("Label4", 1));
    Text2 = new QPlainTextEdit(p);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setGeometry(tw(120, 4960, 7000, 1000));
    Label4[1]->setBuddy(Text2);

    // Tab 1
    p = Frame3[1];
    // index is the number in the control's name and the place in frame1, not the position on the
    // page; column is 0 for left and 1 for right, top and height are in twips. The option table
    // below refers to frames by this index.
    struct FramePlace {
        int index;
        const char* caption;
        int column, top, height;
    };
    const FramePlace frames[8] = {
        {0, "&1.K值(VCF)表、标密(ρ20)表的用法", 0, 60, 1080}, {2, "&2.空气浮力修正", 1, 60, 1080},
        {1, "&3.静压力体积修正、动态体积压力系数", 0, 1170, 1560}, {4, "&4.钢膨修正", 1, 1170, 1560},
        {6, "&5.标准体积(V20)计算", 0, 2760, 1080}, {3, "&6.浮顶扣除", 1, 2760, 1080},
        {5, "&7.美制桶换算(BBLS at 60 °F)", 0, 3870, 1080}, {7, "&8.汇总更新", 1, 3870, 1080},
    };
    std::array<QGroupBox*, 8> frame1 {};
    for (const FramePlace& f : frames) {
        auto* g = new QGroupBox(QString::fromUtf8(f.caption), p);
        g->setObjectName(named("Frame1", f.index));
        g->setGeometry(tw(60 + f.column * 3600, f.top, 3540, f.height));
        frame1[size_t(f.index)] = g;
    }
    struct OptionPlace {
        int index;
        const char* caption;
        int frame, line;
    };
    const OptionPlace options[20] = {
        {0, "密度温度双插", 0, 0},       {1, "密度插温度靠", 0, 1},        {2, "依照国标说明", 0, 2},
        {19, "[函数]", 0, 2},            {6, "查表求空气浮力系数(F)", 2, 0}, {7, "用公式计算空气浮力系数(F)", 2, 1},
        {8, "采用空气浮力修正值(0.0011)", 2, 2}, {3, "精确静压体积修正", 1, 0},  {4, "分类静压体积修正", 1, 1},
        {5, "统一静压体积修正", 1, 2},   {17, "静压力函数", 1, 3},          {14, "V20 = Vt × VCF20", 6, 0},
        {15, "V20 = Vt × [1 - f×(t - 20)]", 6, 1}, {16, "标准体积函数", 6, 2}, {9, "从罐容积表中扣除浮顶体积", 3, 0},
        {10, "计算毛油量时扣除浮顶重量", 3, 1}, {11, "从标准体积中扣除浮顶体积", 3, 2}, {12, "查表法(GB/T1885-1998)", 5, 0},
        {13, "公式法(供超出计算范围时参考)", 5, 1}, {18, "桶吨系数函数", 5, 2},
    };
    for (const OptionPlace& o : options) {
        auto* b = new QRadioButton(QString::fromUtf8(o.caption), frame1[size_t(o.frame)]);
        b->setObjectName(named("Option1", o.index));
        b->setGeometry(tw(120, 250 + o.line * 250, 3360, 260));
        // Options 16, 17 and 18 own the function slots 0, 1 and 2, which eventFilter opens on a
        // right click.
        if (o.index >= 16)
            b->setToolTip(QStringLiteral("右击或按住F2可编辑函数"));
        // Without tracking, mouse moves arrive only while a button is held, and eventFilter needs
        // them for the hover explanation.
        b->setMouseTracking(true);
        Option1[size_t(o.index)] = b;
        // Changing a choice toggles two buttons, the old one off and the new one on; counting the
        // one that goes on is enough. Loading a scheme comes through here too, which is why
        // Form_Load clears schemeEdited at its end.
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                schemeEdited = true;
        });
    }
    // Check1 is filled at places 2 and 4 only, so loops over it name these two. This box sits on
    // the fifth row of its frame (250 + 4 × 250 = 1250), below the four radio buttons.
    Check1[2] = new QCheckBox(QStringLiteral("动态体积压力系数"), frame1[1]);
    Check1[2]->setGeometry(tw(120, 1250, 3360, 260));
    Check1[4] = new QCheckBox(QStringLiteral("立即汇总(&H)"), frame1[7]);
    Check1[4]->setGeometry(tw(120, 660, 3360, 270));
    for (int i : {2, 4}) {
        Check1[size_t(i)]->setObjectName(named("Check1", i));
        Check1[size_t(i)]->setMouseTracking(true);
    }
    const char* vessels[3] = {"油罐", "管线", "车船"};
    for (int k = 0; k < 3; ++k) {
        Label5[size_t(k)] = makeLabel(frame1[4], QString::fromUtf8(vessels[k]), tw(120, 330 + k * 390, 600, 255), named("Label5", k));
        Label5[size_t(k)]->setMouseTracking(true);
        Combo4[size_t(k)] = new QComboBox(frame1[4]);
        Combo4[size_t(k)]->setObjectName(named("Combo4", k));
        Combo4[size_t(k)]->setGeometry(tw(720, 270 + k * 390, 2700, 345));
        // An index of -1 means that nothing is chosen, so there is nothing to explain. A real
        // choice counts as a click, which lets 选项提示 renew the tool tips for the function entry.
        connect(Combo4[size_t(k)], &QComboBox::currentIndexChanged, this, [this, k](int i) {
            if (i < 0)
                return;
            选项提示(QStringLiteral("Combo4"), k, true);
            schemeEdited = true;
        });
    }
    Label3 = makeLabel(frame1[7], QStringLiteral("合计量(&D)"), tw(120, 330, 1000, 255), named("Label3", 1));
    Label3->setMouseTracking(true);
    Combo3 = new QComboBox(frame1[7]);
    Combo3->setObjectName(QStringLiteral("Combo3"));
    Combo3->setGeometry(tw(1140, 270, 2280, 345));
    Label3->setBuddy(Combo3);
    connect(Combo3, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0)
            return;
        选项提示(QStringLiteral("Combo3"), 1, true);
        schemeEdited = true;
    });
    // Hidden and disabled, yet still a member of frame 0's choice: applyView can check it and
    // view() reads it back, so a scheme that uses option 19 keeps it.
    Option1[19]->hide();
    Option1[19]->setEnabled(false);
    Text1 = new QPlainTextEdit(QStringLiteral("算法说明......"), p);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(tw(60, 4980, 7140, 1020));
    Text1->setReadOnly(true);
    Text1->setFrameShape(QFrame::NoFrame);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    {
        QPalette pal = Text1->palette();
        pal.setColor(QPalette::Base, QApplication::palette().color(QPalette::Button));
        pal.setColor(QPalette::Text, QColor(255, 0, 0));
        Text1->setPalette(pal);
    }
    // F2 is polled rather than acted on at the key press: the tick opens the function editor if
    // the key is down while an explanation with a function slot is showing. At 250 ms a held key
    // is noticed within a quarter of a second.
    Timer1 = new QTimer(this);
    Timer1->setInterval(250);
    connect(Timer1, &QTimer::timeout, this, &Form22::Timer1_Timer);
    Timer1->start();

    // Tab 2
    p = Frame3[2];
    Frame2 = new QWidget(p);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(tw(60, 60, 3840, 5400));
    makeLabel(Frame2, QStringLiteral("需要用户输入的数据打勾，由计算机输出的数据去掉勾："), tw(60, 60, 3720, 480), named("Label2", 0))
        ->setWordWrap(true);
    struct TickPlace {
        int index;
        const char* caption;
        const char* tip;
    };
    const TickPlace ticks[16] = {
        {0, "以下全选(&I)", ""}, {2, "&1 总液高", "也包括“管线长度”和“流量计末次读数”"}, {3, "&2 明水高", "也包括“流量计首次读数”"},
        {4, "&3 计量温度", "油温"}, {5, "&4 试验温度", "视温度"}, {6, "&5 视密度", ""}, {7, "&6 含水率", ""},
        {1, "以下全选(&O)", ""}, {8, "&A 总体积", "表载体积 或 管线体积"}, {9, "&B 明水体积", ""}, {10, "&C 标密ρ20", ""},
        {11, "&D 静压修正", "静压力容积修正值"}, {12, "&E 体积系数", "VCF20"}, {13, "&F 标准体积", "V20"}, {14, "&G 毛油量", ""},
        {15, "&H 净油量", ""},
    };
    for (int n = 0; n < 16; ++n) {
        const TickPlace& t = ticks[n];
        const int column = n < 7 ? 0 : 1;
        const int line = n < 7 ? n : n - 7;
        QCheckBox* c = t.index <= 1 ? new GroupTick(QString::fromUtf8(t.caption), Frame2)
                                    : new QCheckBox(QString::fromUtf8(t.caption), Frame2);
        c->setObjectName(named("Check2", t.index));
        c->setGeometry(tw(60 + column * 1900, 600 + line * 330, 1860, 300));
        c->setToolTip(QString::fromUtf8(t.tip));
        if (t.index <= 1) {
            c->setTristate(true);
            QPalette pal = c->palette();
            pal.setColor(QPalette::WindowText, QColor(0, 128, 0));
            c->setPalette(pal);
        }
        Check2[size_t(t.index)] = c;
    }
    // These two boxes stay hidden and serve as storage: applyView sets them and view() returns
    // them, so the scheme's values pass through the dialog without being shown.
    Check2[17] = new QCheckBox(QStringLiteral("计算结束后将输入的空距显示为实高(&S)"), p);
    Check2[16] = new QCheckBox(QStringLiteral("计算结束后将输入的各点油温显示为平均温度(&T)"), p);
    for (int i : {16, 17}) {
        Check2[size_t(i)]->setObjectName(named("Check2", i));
        Check2[size_t(i)]->setGeometry(tw(60, 5500 + (17 - i) * 300, 3840, 300));
        Check2[size_t(i)]->hide();
    }
    // Connected for the hidden boxes 16 and 17 as well; allSelect has no branch for them, so they
    // merely mark the scheme as edited.
    for (int i = 0; i < 18; ++i)
        connect(Check2[size_t(i)], &QCheckBox::stateChanged, this, [this, i] { Check2_Click(i); });
    auto* frame4 = new QWidget(p);
    frame4->setObjectName(QStringLiteral("Frame4"));
    frame4->setGeometry(tw(3960, 60, 3240, 5940));
    makeLabel(frame4, QStringLiteral("数据的小数保留位数(&V)："), tw(0, 60, 3200, 255), named("Label2", 1));
    makeLabel(frame4, QStringLiteral("项目 ----------------------- 小数位"), tw(0, 360, 3200, 255), named("Label2", 3));
    List1 = new QListWidget(frame4);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(tw(0, 660, 3200, 4200));
    List1->setMouseTracking(true);
    auto* hint = makeLabel(frame4,
                           QStringLiteral("点击一项， 用数字键 、+ 、- 可修改要保留的小数位数；                 右击可激活数字调节钮。"),
                           tw(0, 4920, 3200, 900), named("Label2", 2));
    hint->setWordWrap(true);
    UpDown1 = new QSpinBox(frame4);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setRange(0, 9);
    UpDown1->setSingleStep(1);
    UpDown1->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    UpDown1->resize(twipsToPixels(600), twipsToPixels(330));
    UpDown1->hide();
    // The spin box works on the current row of List1. Its range of 0 to 9 guarantees that u'0' +
    // value is a single digit, for example 7 gives '7'; a wider range would run past '9' into
    // other characters.
    connect(UpDown1, &QSpinBox::valueChanged, this, [this](int value) {
        const int e = List1->currentRow();
        if (e < 0)
            return;
        setDecimal(e, QChar(u'0' + value));
        schemeEdited = true;
    });

    // Under the tabs
    Label4[0] = makeLabel(this, QStringLiteral("*"), tw(120, 6720, 1200, 255), named("Label4", 0));
    Label4[0]->setToolTip(QStringLiteral("将本设置另存为"));
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setGeometry(tw(1320, 6660, 2700, 345));
    Label4[0]->setBuddy(Combo1);
    // Fires on a change of index, so picking the entry that is already chosen does nothing, while
    // a change made by code runs Combo1_Click just as the user's does.
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            Combo1_Click();
    });
    Command1[0] = new QPushButton(QStringLiteral("确定"), this);
    Command1[0]->setGeometry(tw(4440, 6630, 1335, 375));
    Command1[0]->setDefault(true);
    Command1[1] = new QPushButton(QStringLiteral("取消"), this);
    Command1[1]->setGeometry(tw(5940, 6630, 1335, 375));
    for (int i = 0; i < 2; ++i) {
        Command1[size_t(i)]->setObjectName(named("Command1", i));
        connect(Command1[size_t(i)], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }

    connect(Check5, &QCheckBox::stateChanged, this, [this] { Check5_Click(); });
    // Typed commas and parentheses become full-width at once, the caret
    // staying where the typing goes on.
    connect(Text2, &QPlainTextEdit::textChanged, this, [this] {
        // Writing the checked text fires textChanged again. That second pass finds no character
        // left to replace, so the texts are equal and the recursion ends.
        const QString t = Text2->toPlainText();
        const QString checked = checkNameText(t, this, false, false);
        if (checked != t)
            putCheckedText(Text2, t, checked);
    });
    connect(Text3, &QLineEdit::textChanged, this, [this](const QString& t) {
        const QString checked = checkNameText(t, this, false, false);
        if (checked != t)
            putCheckedText(Text3, t, checked);
    });
}

// Qt refuses to uncheck the checked button of an auto-exclusive group, so exclusivity is lifted
// for the moment it takes to clear it. A frame can then end with no option chosen, which a scheme
// may ask for.
void Form22::setOption(int i, bool value)
{
    QRadioButton* b = Option1[size_t(i)];
    if (value) {
        b->setChecked(true);
    } else if (b->isChecked()) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}

// Fills the controls from the scheme that m_column names: kFileScheme reads the file m_fileName,
// any other value is a column of the option state. The flags are reset first because the handlers
// that fire during loading read them.
void Form22::Form_Load()
{
    groupTickFocused = false;
    currentFunctionSlot = 0;
    schemeEditable = true;
    schemeEdited = false;
    SSTab1->setCurrentIndex(0);
    const int s = m_column;
    const QString folder = m_state.programFolder;
    {
        // Adding items to an empty combo box selects its first entry. The signals are blocked for
        // that, and the index goes back to -1 so that a later choice of entry 0 is still a change
        // and runs the handler.
        const QSignalBlocker block1(Combo1), block3(Combo3);
        Combo1->addItems(saveTargetsFixed());
        Combo1->addItems(common::schemeNames(folder));
        Combo1->addItem(kNewScheme);
        Combo1->setCurrentIndex(-1);
        Combo3->addItems(totalsChoices());
        Combo3->setCurrentIndex(-1);
    }
    // The same precaution as above: without the blocker, filling the lists would run 选项提示 with
    // half-filled boxes.
    for (int k = 0; k < 3; ++k) {
        const QSignalBlocker block(Combo4[size_t(k)]);
        Combo4[size_t(k)]->addItems(steelEntriesOf(k));
        Combo4[size_t(k)]->setCurrentIndex(-1);
    }
    SchemeView v = startingView();
    if (s == kFileScheme) {
        // Entries 0 to 3 are the fixed targets, so a match below 4 is not a scheme file and is
        // left unchosen, as is a name that is not found (-1).
        const int entry = int(Combo1->findText(m_fileName, Qt::MatchExactly));
        if (entry >= 4)
            Combo1->setCurrentIndex(entry);
        Label4[0]->setText(QStringLiteral("保存到(&S):"));
        // If the file cannot be read, the dialog still opens: the values of startingView stay, and
        // just the decimals are filled in here.
        if (const auto file = common::readSchemeFile(common::schemeFilePath(folder, m_fileName)))
            loadSchemeFile(v, *file);
        else
            v.decimals = decimalsOf(QString());
        applyView(v, false);
    } else {
        // Column 0 gets no container lists, so the tables and ticks are fetched from column 1
        // upwards. The ticks are worked out against v.containers and need the lists to be there
        // first.
        loadScheme(v, m_state.options, s);
        if (s >= 1) {
            v.containers = containerLists(folder, tankNamesFromCapacityTables());
            v.ticks = containerTicks(m_state.options.optionTexts.value(textContainers), s, v.containers);
        }
        applyView(v, s >= 1);
    }
    // Setting the controls has run their handlers, which marked the scheme as edited. Clearing the
    // flag has to stay after applyView, or an untouched scheme would count as changed when it is
    // committed.
    schemeEdited = false;
    SSTab1->setCurrentIndex(0);
    Label4[3]->setToolTip(QStringLiteral("本方案的适用范围"));
}

// Puts a view into the controls, for the most part with signals on, so that dependent states such
// as group ticks, the name and the lock follow by themselves. containers says whether the view
// carries container lists.
void Form22::applyView(const SchemeView& v, bool containers)
{
    const int s = m_column;
    schemeFunctionSlots = v.functionTexts;
    // Clears the options that the view leaves off before any is set. Setting alone would not do
    // for a frame in which the view has no choice: its old option would stay checked.
    for (int i = 0; i < 20; ++i)
        if (!v.option1[size_t(i)])
            setOption(i, false);
    for (int i = 0; i < 20; ++i)
        if (v.option1[size_t(i)])
            setOption(i, true);
    Check2[17]->setChecked(v.check2[17] == 1);
    Check2[16]->setChecked(v.check2[16] == 1);
    // Rows start at box 2. The group ticks 0 and 1 are not set here: a member that changes runs
    // Check2_Click, and allSelect works them out from the members.
    for (int r = 0; r < kInputRows; ++r)
        Check2[size_t(r + 2)]->setChecked(v.check2[size_t(r + 2)] == 1);
    setBoxText(Text2, v.remark);
    if (s != kFileScheme) {
        // Runs Combo1_Click, which fills in the scheme's name. The caption is set on the next line
        // and not before, since its length tells that handler whether to append the target's
        // remark.
        Combo1->setCurrentIndex(s);
        Label4[0]->setText(QStringLiteral("保存到(&S):"));
    }
    // Ticking the box for a protected scheme runs Check5_Click, which locks the editor. No
    // password is asked for, because the question belongs to taking the tick away.
    Check5->setChecked(v.check5);
    Check4->setChecked(v.check4);
    // Comes after Check5 because its handler enables or disables the same lists through
    // applyEnabling. The name can be edited for the two spare columns 2 and 3; the container lists
    // need a column from 1 upwards whose stored protection flag, method(20, s), is off.
    if (s != kFileScheme) {
        Label4[2]->setEnabled(s == 2 || s == 3);
        Text3->setEnabled(s == 2 || s == 3);
        const bool lists = s >= 1 && !m_state.options.method(20, s);
        for (int k = 0; k < 4; ++k) {
            List2[size_t(k)]->setEnabled(lists);
            Check3[size_t(k)]->setEnabled(lists);
        }
        Label4[3]->setEnabled(lists);
    }
    // m_decimals holds the data and List1 displays it row for row, so a row number is also the
    // index into m_decimals. Anything that reorders one of them must reorder the other.
    m_decimals = v.decimals;
    List1->clear();
    for (const DecimalEntry& e : m_decimals)
        List1->addItem(e.text());
    if (v.combo3 >= 0)
        Combo3->setCurrentIndex(v.combo3);
    Check1[2]->setChecked(v.check1_2);
    Check1[4]->setChecked(v.check1_4);
    for (int k = 0; k < 3; ++k)
        if (v.combo4[size_t(k)] >= 0)
            Combo4[size_t(k)]->setCurrentIndex(v.combo4[size_t(k)]);
    if (containers)
        for (int k = 0; k < 4; ++k) {
            // The entries come in with their ticks; the group tick then follows
            // them as it follows each tick the user sets. The entries are fixed
            // from here on, and so is the width the list scrolls over.
            ContainerList* list = List2[size_t(k)];
            list->entries()->setEntries(v.containers[size_t(k)], v.ticks[size_t(k)]);
            list->entries()->setRowWidth(widestItemWidth(v.containers[size_t(k)], list->font()), list->fontMetrics().height() + 4);
            // Called directly to bring the group tick into line with the new entries. The change
            // of that tick runs Check3_Click, which returns at once because no group tick has the
            // focus.
            List2_Click(k);
        }
}

// Collects the controls into a SchemeView, the counterpart of applyView. The decimals and function
// texts come from their members, as the controls only display or refer to them.
SchemeView Form22::view() const
{
    SchemeView v;
    for (int i = 0; i < 20; ++i)
        v.option1[size_t(i)] = Option1[size_t(i)]->isChecked();
    for (int i = 0; i < 18; ++i) {
        const Qt::CheckState c = Check2[size_t(i)]->checkState();
        // The stored numbers differ from Qt's own: here 1 is checked and 2 is partial, while
        // Qt::PartiallyChecked is 1 and Qt::Checked is 2. A plain cast would swap the two.
        v.check2[size_t(i)] = c == Qt::Checked ? 1 : c == Qt::PartiallyChecked ? 2 : 0;
    }
    v.check1_2 = Check1[2]->checkState() == Qt::Checked;
    v.check1_4 = Check1[4]->checkState() == Qt::Checked;
    v.check4 = Check4->isChecked();
    v.check5 = Check5->isChecked();
    v.combo3 = Combo3->currentIndex();
    for (int k = 0; k < 3; ++k)
        v.combo4[size_t(k)] = Combo4[size_t(k)]->currentIndex();
    v.remark = boxText(Text2);
    v.name = Text3->text();
    // The names and ticks are appended in pairs, so entry e of one list belongs to entry e of the
    // other.
    for (int k = 0; k < 4; ++k) {
        const ContainerListModel* m = List2[size_t(k)]->entries();
        for (int e = 0; e < m->count(); ++e) {
            v.containers[size_t(k)] << m->text(e);
            v.ticks[size_t(k)] << m->ticked(e);
        }
    }
    v.decimals = m_decimals;
    v.functionTexts = schemeFunctionSlots;
    return v;
}

// Hands the screen's values and the chosen target to the function of the same name in the
// namespace. The planbay:: prefix is needed, as the member would otherwise hide it. False keeps
// the dialog open.
bool Form22::optOK()
{
    CommitContext c;
    c.edited = m_column;
    c.target = Combo1->currentIndex();
    c.targetText = Combo1->currentText();
    c.caption = windowTitle();
    c.schemeEdited = schemeEdited;
    c.owner = this;
    return planbay::optOK(m_state.options, m_state.currentSchemeEdited, view(), c);
}

void Form22::Command1_Click(int index)
{
    if (index == 1) {
        reject();
        return;
    }
    if (index != 0)
        return;
    // Targets 0 to 3 are columns of the option state; the entries after them stand for scheme
    // files and take the other way.
    if (Combo1->currentIndex() >= 0 && Combo1->currentIndex() <= 3) {
        if (optOK())
            accept();
        return;
    }
    saveAsFile();
}

// Writes the scheme to a file named after Text3 and, if that differs from the chosen entry, drops
// the entry's old file, which amounts to a rename. The checks run before anything is written, and
// each refusal returns with the dialog still open.
void Form22::saveAsFile()
{
    const QString title = QStringLiteral("保存非自动方案");
    const QString entry = Combo1->currentText();
    const QString name = Text3->text();
    const QString folder = m_state.programFolder;
    // A name is a file name in the program folder, never a path.
    if (const QString refusal = common::schemeNameRefusal(name); !refusal.isEmpty()) {
        common::myMsgBox(this, refusal, title, common::Critical);
        return;
    }
    // Keeping the chosen entry's name means overwriting it, which is allowed. A different name
    // must not match any entry of the list: with entry A chosen, saving as B is refused when B is
    // already listed.
    if (name != entry)
        for (int i = 0; i < Combo1->count(); ++i)
            if (Combo1->itemText(i) == name) {
                common::myMsgBox(this, QStringLiteral("不能改名为“") + name + QStringLiteral("”与其它非自动方案重名！"), title,
                                 common::Critical);
                return;
            }
    // Asked when the target is not the scheme the dialog was opened for. The protection flag,
    // field 22, is read from the target's file at this moment; an entry with no file yet, such as
    // the one for a new scheme, passes this test.
    if (entry != windowTitle()) {
        if (const auto target = common::readSchemeFile(common::schemeFilePath(folder, entry));
            target && target->boolAt(22).value_or(false)) {
            common::myMsgBox(this, QStringLiteral("“") + entry + QStringLiteral("”已被保护，无法保存到该方案！"), QStringLiteral("选项"),
                             common::Critical);
            return;
        }
        const QString answer = common::myMsgBox(this,
                                                QStringLiteral("将原方案“") + windowTitle() + QStringLiteral("”保存到“") + entry
                                                    + QStringLiteral("”位置？") + QChar(10),
                                                QStringLiteral("选项"), common::Information + common::OkCancel);
        // "2" is the answer of the cancel button; any other answer goes on with saving.
        if (answer == QStringLiteral("2"))
            return;
    }
    // The new file is complete before the old name goes; a failure leaves
    // the old file and the editor as they were.
    QString error;
    if (!common::writeSchemeFile(common::schemeFilePath(folder, name), fileContentOf(view()), &error)) {
        common::myMsgBox(this, QStringLiteral("非自动方案“") + name + QStringLiteral("”无法写入：") + error, title, common::Critical);
        return;
    }
    // With entry A and name B, B has just been written and A is removed. If A cannot be removed, a
    // message says so and both files remain; the save itself still counts as done.
    if (name != entry && entry != kNewScheme) {
        QFile old(common::schemeFilePath(folder, entry));
        if (old.exists() && !old.remove()) {
            // Copied at once, because the calls that build the message may change errno.
            const int why = errno;
            common::myMsgBox(this, QStringLiteral("非自动方案“") + entry + QStringLiteral("”无法改名：") + text::fileErrorReason(old, why),
                             title, common::Critical);
        }
    }
    common::myMsgBox(this, QStringLiteral("非自动方案“") + name + QStringLiteral("”保存完毕"), title, common::Information);
    accept();
}

// Follows the chosen save target: sets the name that goes with it and decides whether it may be
// edited, which is so from entry 2 on. Runs during loading too.
void Form22::Combo1_Click()
{
    const int idx = Combo1->currentIndex();
    Label4[2]->setEnabled(idx > 1);
    Text3->setEnabled(idx > 1);
    const QStringList& t = m_state.options.optionTexts;
    if (idx == 0) {
        if (!m_state.currentSchemeAvailable) {
            // Works out the entry to fall back on when the current scheme cannot be a target.
            // Setting it runs this handler again for that entry, so its name is in place before
            // the message appears. A result of 0 or -1 leaves the choice as it is.
            const int back = m_column == kFileScheme ? int(Combo1->findText(m_fileName, Qt::MatchExactly)) : m_column;
            if (back >= 0 && back != 0)
                Combo1->setCurrentIndex(back);
            common::myMsgBox(this, QStringLiteral("因为没有打开任何文档，或当前表非明细表，所以不能保存到当前方案。"),
                             QStringLiteral("另存为"), common::Critical);
            return;
        }
        Text3->setText(QStringLiteral("当前"));
    } else if (idx == 1) {
        Text3->setText(QStringLiteral("常用"));
    } else if (idx == 2 || idx == 3) {
        Text3->setText(t.value(idx == 2 ? textSpare1Name : textSpare2Name));
    } else if (idx == Combo1->count() - 1) {
        // The last entry is the one for a new scheme, and its proposed name ends in twelve digits,
        // from the two-digit year to the second, so that two proposals made at different seconds
        // differ.
        Text3->setText(QStringLiteral("非自动") + text::clock::now().toString(QStringLiteral("yyMMddhhmmss")));
    } else {
        Text3->setText(Combo1->itemText(idx));
    }
    if (Label4[0]->text().size() > 1 && idx >= 0 && idx <= 3) {
        // Stored remarks mark a line break with character 7, turned back into CR LF here. The
        // target's remark is appended below the present one rather than replacing it, so the user
        // sees what the save would overwrite.
        QString remark = t.value(textRemark0 + idx);
        remark.replace(QChar(7), kCrLf);
        setBoxText(Text2, boxText(Text2) + kCrLf + kCrLf + QStringLiteral("★保存到：") + kCrLf + kCrLf + remark);
    }
}

// Applies the lock to the container lists, the tick page and the spin box. The method options are
// locked one at a time in 选项提示, and List1 stays enabled because List1_KeyPress refuses the keys
// itself. Column 0 has no container lists, so they stay disabled there.
void Form22::applyEnabling()
{
    const bool lists = schemeEditable && m_column != 0;
    for (int k = 0; k < 4; ++k) {
        List2[size_t(k)]->setEnabled(lists);
        Check3[size_t(k)]->setEnabled(lists);
    }
    Frame2->setEnabled(schemeEditable);
    UpDown1->setEnabled(schemeEditable);
}

// Locks or unlocks the editor. Setting the tick needs no password; removing it from a column
// stored as protected does. The guard is needed because a wrong answer puts the tick back, which
// would run this handler again.
void Form22::Check5_Click()
{
    if (m_check5Guard)
        return;
    m_check5Guard = true;
    schemeEditable = !Check5->isChecked();
    // Columns 1 to 3 have a stored protection; 0 here means that there is none to ask about.
    const int p = m_column >= 1 && m_column <= 3 ? m_column : 0;
    if (p != 0 && m_state.options.method(20, p) && !Check5->isChecked()) {
        QString& stored = m_state.options.optionTexts[textUnlock0 + p];
        // With no stored password the question is skipped and the unlocking goes through. A
        // cancelled input box gives an empty answer, which does not match a stored password and so
        // is refused.
        const QString answer = stored.isEmpty()
                                   ? QString()
                                   : common::secretInputBox(this, QStringLiteral("请输入解锁口令："), QStringLiteral("解锁")).value_or(QString());
        if (answer == stored) {
            // The password goes together with the protection, so unticking the box again in this
            // dialog asks nothing.
            stored.clear();
            common::myMsgBox(this, QStringLiteral("写保护已解除。"), QStringLiteral("解锁"), common::Information);
        } else {
            Check5->setChecked(true);
            common::myMsgBox(this, QStringLiteral("口令错误！"), QStringLiteral("解锁"), common::Critical);
            schemeEditable = false;
        }
    }
    applyEnabling();
    m_check5Guard = false;
    schemeEditable = !Check5->isChecked();
}

// Keeps a group tick and its members in step, both ways: a head (0 or 1) passes its state down, a
// member has its head worked out anew. The guard stops the changes made here from coming back
// through Check2_Click.
void Form22::allSelect(int index)
{
    if (m_allSelectGuard)
        return;
    const auto group = [&](int head, int first, int last) {
        m_allSelectGuard = true;
        int sum = 0;
        for (int i = first; i <= last; ++i)
            sum += Check2[size_t(i)]->checkState() == Qt::Checked ? 1 : 0;
        const int n = last - first + 1;
        // Gives 1 for all, 0 for none and 2 for some. With six members, 6 ticked gives 6 / 6 + 0 =
        // 1, 3 ticked gives 0 + 2 = 2, and none gives 0. A remainder implies a quotient of 0, so 3
        // cannot occur.
        const int value = sum / n + (sum % n != 0 ? 2 : 0);
        Check2[size_t(head)]->setCheckState(Qt::CheckState(value == 2 ? Qt::PartiallyChecked : value == 1 ? Qt::Checked : Qt::Unchecked));
        m_allSelectGuard = false;
    };
    const auto members = [&](int head, int first, int last) {
        m_allSelectGuard = true;
        const bool on = Check2[size_t(head)]->checkState() != Qt::Unchecked;
        for (int i = first; i <= last; ++i)
            Check2[size_t(i)]->setChecked(on);
        m_allSelectGuard = false;
    };
    if (index == 0)
        members(0, 2, 7);
    else if (index == 1)
        members(1, 8, 15);
    else if (index >= 2 && index <= 7)
        group(0, 2, 7);
    else if (index >= 8 && index <= 15)
        group(1, 8, 15);
}

void Form22::Check2_Click(int index)
{
    allSelect(index);
    schemeEdited = true;
}

// Passes the group tick down to its list, but just while a group tick has the focus, which means
// that the user set it. A change made by List2_Click stops here; otherwise a partial tick would
// tick the whole list.
void Form22::Check3_Click(int index)
{
    if (!groupTickFocused)
        return;
    ContainerListModel* m = List2[size_t(index)]->entries();
    const bool on = Check3[size_t(index)]->checkState() != Qt::Unchecked;
    for (int e = 0; e < m->count(); ++e)
        m->setTicked(e, on);
}

void Form22::List2_Click(int index)
{
    // The width over which the list scrolls sideways is set with its entries
    // (widestItemWidth); the group tick follows the ticked count.
    if (groupTickFocused)
        return;
    const ContainerListModel* m = List2[size_t(index)]->entries();
    const int ticked = m->tickedCount();
    // The test for more than zero matters for an empty list, where 0 of 0 would otherwise show as
    // fully ticked. With 3 of 5 ticked the box shows the partial state.
    Check3[size_t(index)]->setCheckState(ticked == m->count() && ticked > 0 ? Qt::Checked
                                         : ticked != 0                      ? Qt::PartiallyChecked
                                                                            : Qt::Unchecked);
}

// Shows the explanation of one control and marks that control red, after setting the others back
// to normal. strOption and index name the control; blnClick is true when a combo box has changed
// its choice, as opposed to hover or focus.
void Form22::选项提示(const QString& strOption, int index, bool blnClick)
{
    // Stopped first and started again at the end only if the explanation has a function slot, so
    // that F2 cannot open the function of a control shown earlier.
    Timer1->stop();
    for (QRadioButton* b : Option1) {
        setMarked(b, false);
        // Option 19 stays disabled through the reset, which enables the other options.
        b->setEnabled(b != Option1[19]);
    }
    for (int i : {2, 4}) {
        setMarked(Check1[size_t(i)], false);
        Check1[size_t(i)]->setEnabled(true);
    }
    for (int k = 0; k < 3; ++k) {
        setMarked(Label5[size_t(k)], false);
        Label5[size_t(k)]->setEnabled(true);
        setMarked(Combo4[size_t(k)], false);
        Combo4[size_t(k)]->setEnabled(true);
    }
    setMarked(Label3, false);
    Label3->setEnabled(true);
    Combo3->setEnabled(true);

    // This is where a locked scheme blocks its options: the control being pointed at or focused is
    // the one that gets disabled, and the reset above enables it again once another is explained.
    const auto mark = [this](QWidget* w) {
        setMarked(w, true);
        w->setEnabled(schemeEditable);
    };
    // The label and the combo box of a vessel count as one item: either name marks both.
    const bool steel = strOption == QStringLiteral("Combo4") || strOption == QStringLiteral("Label5");
    if (strOption == QStringLiteral("Option1") && index >= 0 && index < 19) {
        mark(Option1[size_t(index)]);
    } else if (strOption == QStringLiteral("Check1") && (index == 2 || index == 4)) {
        mark(Check1[size_t(index)]);
    } else if (strOption == QStringLiteral("Label3") && index == 1) {
        mark(Label3);
        Combo3->setEnabled(schemeEditable);
    } else if (steel && index >= 0 && index <= 2) {
        mark(Combo4[size_t(index)]);
        mark(Label5[size_t(index)]);
    }
    {
        QPalette pal = Text1->palette();
        pal.setColor(QPalette::Text, schemeEditable ? QColor(255, 0, 0) : QApplication::palette().color(QPalette::PlaceholderText));
        // The same colour is set for the disabled state, so the text keeps it while its page is
        // disabled.
        pal.setColor(QPalette::Disabled, QPalette::Text, pal.color(QPalette::Text));
        Text1->setPalette(pal);
    }
    // A new choice may no longer be the function entry, so its tips are taken off here and put
    // back below if the explanation names a slot.
    if (steel && blnClick && index >= 0 && index <= 2) {
        Combo4[size_t(index)]->setToolTip(QString());
        Label5[size_t(index)]->setToolTip(QString());
    }
    const std::array<int, 3> positions {Combo4[0]->currentIndex(), Combo4[1]->currentIndex(), Combo4[2]->currentIndex()};
    const Explanation e = explanationFor(strOption, index, positions, Combo3->currentText(), schemeFunctionSlots);
    // An explanation without a text leaves the previous one standing.
    if (e.text)
        Text1->setPlainText(*e.text);
    if (e.slot >= 0) {
        if (steel && blnClick) {
            Combo4[size_t(index)]->setToolTip(QStringLiteral("右击选项名称或按住F2可编辑函数"));
            Label5[size_t(index)]->setToolTip(QStringLiteral("右击或按住F2可编辑函数"));
        }
        currentFunctionSlot = e.slot;
        Timer1->start();
    }
}

void Form22::Timer1_Timer()
{
    // A tick may already be on its way when the timer is stopped, hence the first test. The last
    // one is needed because Form3 runs its own event loop, in which this timer goes on ticking
    // with F2 perhaps still held.
    if (!Timer1->isActive() || !f2Down || m_form3Open)
        return;
    editFunctionSlot(currentFunctionSlot, true);
}

// Opens Form3 on a function text. Slots 0 to 2 belong to options 16 to 18, slots 3 to 5 to the
// three vessel combo boxes; for the latter, label names the box. An invalid slot, or a call while
// Form3 is open, is ignored.
void Form22::editFunctionSlot(int k, bool f2, int label)
{
    if (m_form3Open || k < 0 || k >= kFunctionSlots)
        return;
    m_form3Open = true;
    // The editor works on this hand-over text, and the slot takes its content once Form3 is gone.
    functionHandOver = schemeFunctionSlots[size_t(k)];
    {
        Form3 form3(functionHandOver, this);
        if (f2)
            form3.setEditable(schemeEditable);
        form3.exec();
    }
    if (label >= 0) {
        QComboBox* c = Combo4[size_t(label)];
        // Sets the caption of the last entry. It has to keep its leading 6, since eventFilter
        // recognises the function entry by that character.
        c->setItemText(c->count() - 1, QStringLiteral("6 钢膨系数函数"));
    }
    schemeFunctionSlots[size_t(k)] = functionHandOver;
    m_form3Open = false;
}

// Changes a digit in m_decimals and in List1 together, so that they cannot drift apart. It does
// not mark the scheme as edited; the callers do.
void Form22::setDecimal(int entry, QChar digit)
{
    if (entry < 0 || entry >= m_decimals.size())
        return;
    m_decimals[entry].digit = digit;
    List1->item(entry)->setText(m_decimals[entry].text());
}

void Form22::List1_KeyPress(QChar key)
{
    if (!schemeEditable) {
        common::myMsgBox(this, QStringLiteral("锁定了，禁止修改！"), QStringLiteral("选项"), common::Critical);
        return;
    }
    const int e = List1->currentRow();
    if (e < 0 || e >= m_decimals.size())
        return;
    const QChar old = m_decimals[e].digit;
    // An entry without a digit counts as 0, so + makes it 1 and - leaves it at 0. The limits below
    // hold the result within 0 to 9: 9 with + stays 9.
    const int value = old.isDigit() ? old.digitValue() : 0;
    if (key == u'+' || key == u'-') {
        const int next = key == u'+' ? qMin(value + 1, 9) : qMax(value - 1, 0);
        setDecimal(e, QChar(u'0' + next));
        // Brings the spin box along without its handler, which would set the same digit a second
        // time.
        const QSignalBlocker block(UpDown1);
        UpDown1->setValue(next);
    } else if (key.isDigit() && key.unicode() < 128) {
        // Reached for the ASCII digits alone: isDigit also accepts digits of other scripts, such
        // as full-width ones, and these must not get into the stored text.
        setDecimal(e, key);
    } else {
        return;
    }
    schemeEdited = true;
}

void Form22::List1_RightClick(const QPoint& pos)
{
    // The row under the pointer is made current first, because the spin box writes to the current
    // row. Setting its value further down would otherwise change the digit of the row chosen
    // before.
    if (QListWidgetItem* item = List1->itemAt(pos))
        List1->setCurrentItem(item);
    const QPoint at = List1->mapTo(UpDown1->parentWidget(), pos);
    UpDown1->move(at.x() + twipsToPixels(150), at.y() - twipsToPixels(100));
    const int e = List1->currentRow();
    const QChar d = e >= 0 && e < m_decimals.size() ? m_decimals[e].digit : QChar();
    UpDown1->setValue(d.isDigit() ? d.digitValue() : 0);
    UpDown1->show();
    UpDown1->raise();
}

// Sees the events of the whole program, so it sorts out F2 and foreign objects first and then
// looks for the control concerned. Most branches return false, leaving the control its normal
// handling; true is returned where the list must not act on the event.
bool Form22::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // F2 held anywhere in the program arms the shortcut's tick.
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2
        && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        // Holds the key's state for Timer1_Timer. Repeats are left out above, as a held key may
        // send releases in between that would look like letting go.
        f2Down = type == QEvent::KeyPress;
        return false;
    }
    // Anything that is not a widget inside this dialog ends here; the cast gives null for other
    // objects, and null has no ancestor.
    if (watched == qApp || !isAncestorOf(qobject_cast<QWidget*>(watched)))
        return QDialog::eventFilter(watched, event);
    const bool hover = type == QEvent::MouseMove || type == QEvent::Enter;
    const bool focus = type == QEvent::FocusIn;
    for (int i = 0; i < 20; ++i)
        if (watched == Option1[size_t(i)]) {
            if (hover || focus)
                选项提示(QStringLiteral("Option1"), i, false);
            if (type == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && i >= 16
                && i <= 18)
                editFunctionSlot(i - 16, false);
            return false;
        }
    for (int i : {2, 4})
        if (watched == Check1[size_t(i)]) {
            if (hover || focus)
                选项提示(QStringLiteral("Check1"), i, false);
            if (hover)
                schemeEdited = true;
            return false;
        }
    if (watched == Label3 && hover) {
        if (schemeEditable)
            Combo3->setFocus();
        选项提示(QStringLiteral("Label3"), 1, false);
        return false;
    }
    if (watched == Combo3 && focus) {
        选项提示(QStringLiteral("Label3"), 1, false);
        return false;
    }
    for (int k = 0; k < 3; ++k) {
        if (watched == Combo4[size_t(k)] && focus)
            选项提示(QStringLiteral("Combo4"), k, false);
        if (watched == Label5[size_t(k)]) {
            if (hover) {
                if (schemeEditable)
                    Combo4[size_t(k)]->setFocus();
                选项提示(QStringLiteral("Label5"), k, false);
            }
            // A right click on the label opens the function editor if the box's chosen entry is
            // the function, whose text starts with 6. Vessel k uses slot 3 + k, so 车船 (k = 2) uses
            // slot 5.
            if (type == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton
                && Combo4[size_t(k)]->currentText().startsWith(u'6'))
                editFunctionSlot(3 + k, false, k);
        }
    }
    // Tells the user's ticks from the program's. A click gives the box the focus on the press and
    // changes its state on the release, so the flag is set by the time Check3_Click runs.
    for (int k = 0; k < 4; ++k)
        if (watched == Check3[size_t(k)]) {
            if (focus)
                groupTickFocused = true;
            else if (type == QEvent::FocusOut)
                groupTickFocused = false;
        }
    if (watched == List1 && type == QEvent::KeyPress) {
        const QString t = static_cast<QKeyEvent*>(event)->text();
        // Printable keys are taken from the list, whose own search by typing would jump to another
        // row. Arrow keys carry no printable text and go on to move the selection.
        if (!t.isEmpty() && t[0].isPrint()) {
            List1_KeyPress(t[0]);
            return true;
        }
    }
    // Mouse events of a list arrive at its viewport, while the keys above arrive at the list
    // itself. A right press brings up the spin box and any other press puts it away.
    if (watched == List1->viewport()) {
        if (type == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() == Qt::RightButton) {
                List1_RightClick(m->position().toPoint());
                return true;
            }
            UpDown1->hide();
        } else if (type == QEvent::MouseMove) {
            auto* m = static_cast<QMouseEvent*>(event);
            // The tip follows the row under the pointer while no button is down, and is emptied
            // below the last row.
            if (m->buttons() == Qt::NoButton) {
                const QModelIndex at = List1->indexAt(m->position().toPoint());
                List1->setToolTip(at.isValid() ? decimalTip(at.row() + 1) : QString());
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Form22::closeEvent(QCloseEvent* event)
{
    // Closing is never refused; the capacity-table object went with the loading.
    event->accept();
    // QDialog answers the close of a visible dialog with reject(), so the close box ends the
    // dialog as 取消 does, without committing.
    QDialog::closeEvent(event);
}

} // namespace planbay
