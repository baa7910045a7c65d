/*
 * Runs the options dialog over a shared PlanbayState and sends one reply when it ends. build()
 * makes page 0; ensurePages() makes the other pages when they are first needed, and loadPages()
 * fills them once both they and Form_Load() are done. refreshWindow() and refreshPages() carry the
 * state into the controls; commitOk() carries the controls back, writes the files and closes. 确定,
 * 取消 and Escape all end in closeEvent() and sendAndEnd(), which sends the options after 确定 and a
 * closing notice otherwise.
 */
#include "planbay/form1.h"
#include "platform/winui/widgets/windowend.h"
#include "common/fittext.h"

#include "planbay/form22.h"
#include "planbay/form4.h"
#include "planbay/form5.h"
#include "planbay/passworddialogs.h"
#include "planbay/permission.h"

#include "common/ddeclient.h"
#include "common/msgbox.h"
#include "common/optionsfile.h"
#include "common/syscolours.h"
#include "platform/winui/objectfactory.h"
#include "platform/winui/widgets/fixeddialog.h"
#include "planbay/geometry.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QTimer>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLinearGradient>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QValidator>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>

#include <algorithm>
#include <cmath>

namespace planbay {

using winui::twipsToPixels;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Every page's tab in sight, as the design has them.
const QString kNarrowTabs = QStringLiteral("QTabBar::tab { padding: 3px 4px; }");

QCheckBox* check(QWidget* parent, const QString& caption, int left, int top, int width = 4800)
{
    auto* c = new QCheckBox(caption, parent);
    c->setGeometry(tw(left, top, width, 300));
    return c;
}

QLabel* label(QWidget* parent, const QString& caption, int left, int top, int width, int height = 255)
{
    auto* l = new QLabel(caption, parent);
    l->setGeometry(tw(left, top, width, height));
    return l;
}

// A box that takes only the characters of a set: a text with any other is
// refused whole. (A regular expression would be compiled for every box as
// the dialog fills them.)
class CharacterSetValidator : public QValidator {
public:
    CharacterSetValidator(QString allowed, QObject* parent) : QValidator(parent), m_allowed(std::move(allowed)) {}
    State validate(QString& input, int&) const override
    {
        // An empty text passes, so the box can be cleared. Intermediate is not used: QLineEdit
        // holds back editingFinished for it, and Text5_LostFocus() has to run for a text such as
        // “-.” too.
        for (QChar c : input)
            if (!m_allowed.contains(c))
                return Invalid;
        return Acceptable;
    }

private:
    QString m_allowed;
};

// Boxes whose text goes into a comma-separated item: digits only.
void digitsOnly(QLineEdit* box)
{
    box->setValidator(new CharacterSetValidator(QStringLiteral("0123456789"), box));
}

QString withoutLineBreaks(QString s)
{
    s.remove(u'\r');
    s.remove(u'\n');
    return s;
}

// "0000" format: a number padded with zeros, any other text unchanged.
QString fourDigits(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        return text;
    // 15 becomes “0015” and 2.5 “0003”; the sign stands outside the four digits, so -5 becomes
    // “-0005”. A longer number is not cut.
    const long long n = std::llround(v);
    return (n < 0 ? QStringLiteral("-") : QString()) + QString::number(std::llabs(n)).rightJustified(4, u'0');
}

// A whole number without sign read from text, nullopt when there is none.
std::optional<int> unsignedNumber(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // toInt() would read “-001” as -1 and “+5” as 5, so the sign is looked for in the text itself.
    if (!ok || text.trimmed().startsWith(u'-') || text.trimmed().startsWith(u'+'))
        return std::nullopt;
    return v;
}

struct Balloon {
    const char* title;
    const char* text;
};

} // namespace

// Returns input with ASCII commas and brackets turned into their full-width forms, or emptied when
// reject is set, with a message for each kind found. Without reject, “a,b(c)” gives “a，b（c）” and
// three messages; with it, the comma empties the text, the later tests find nothing and one
// message is shown. checkSpaces also bars blanks, which are taken out and not replaced.
QString checkNameText(const QString& input, QWidget* owner, bool reject, bool checkSpaces)
{
    QString text = input;
    const QString suffix = reject ? QStringLiteral("。") : QStringLiteral("，已替换为中文。");
    const auto say = [&](const QString& message) {
        common::msgDialogLog(owner, message, QStringLiteral("错误"), QStringLiteral("16"), false);
    };
    const struct {
        QChar bad;
        const char* message;
        const char* replacement;
    } kinds[] = {{u',', "不能输入英文逗号", "，"}, {u'(', "不能输入英文括号", "（"}, {u')', "不能输入英文括号", "）"}};
    for (const auto& k : kinds) {
        if (!text.contains(k.bad))
            continue;
        say(QString::fromUtf8(k.message) + suffix);
        if (reject)
            text.clear();
        else
            text.replace(k.bad, QString::fromUtf8(k.replacement));
    }
    if (checkSpaces && text.contains(u' ')) {
        say(QStringLiteral("不能输入空格"));
        if (reject)
            text.clear();
        else
            text.remove(u' ');
    }
    return text;
}

namespace {

// Where a caret that stood at `at` in the typed text stands in its checked
// form: the check puts one character for one and takes out only blanks.
int caretAfterCheck(const QString& typed, const QString& checked, int at)
{
    // Equal lengths mean that characters were only exchanged, so the caret stays. Otherwise the
    // blanks to its left are gone: “a b” with the caret at 2 becomes “ab” with it at 1. The clamp
    // covers a checked text that was emptied.
    if (checked.size() != typed.size())
        at -= int(typed.left(at).count(u' '));
    return std::clamp(at, 0, int(checked.size()));
}

} // namespace

void putCheckedText(QLineEdit* box, const QString& typed, const QString& checked)
{
    // The caret is read before setText(), which moves it to the end of the new text.
    const int at = caretAfterCheck(typed, checked, box->cursorPosition());
    box->setText(checked);
    box->setCursorPosition(at);
}

void putCheckedText(QPlainTextEdit* box, const QString& typed, const QString& checked)
{
    // Here too the old position is needed first, as setPlainText() resets the caret. textCursor()
    // returns a copy, so the moved cursor has to be set back into the box.
    const int at = caretAfterCheck(typed, checked, box->textCursor().position());
    box->setPlainText(checked);
    QTextCursor caret = box->textCursor();
    caret.setPosition(at);
    box->setTextCursor(caret);
}

int widestItemWidth(const QStringList& items, const QFont& font)
{
    if (items.isEmpty())
        return 0;
    // Shaping thousands of names is slow: each is estimated from the
    // advances of its characters, and only the widest estimates (a few) are
    // measured whole; kerning moves a width by a pixel or two at most.
    const QFontMetrics fm(font);
    QHash<QChar, int> advance;
    QList<int> estimates;
    estimates.reserve(items.size());
    int widestEstimate = 0;
    for (const QString& item : items) {
        int w = 0;
        for (QChar c : item) {
            auto it = advance.find(c);
            if (it == advance.end())
                it = advance.insert(c, fm.horizontalAdvance(c));
            w += *it;
        }
        estimates << w;
        widestEstimate = qMax(widestEstimate, w);
    }
    // Only items that tie with the widest estimate are measured, 16 at most, so thousands of equal
    // names cost no more. The estimate is the lower bound: 120 estimated and 122 measured give 122
    // + 30 = 152. An empty list gives 0, without the 30 pixels of room.
    int widest = widestEstimate;
    for (int i = 0, measured = 0; i < items.size() && measured < 16; ++i)
        if (estimates[i] == widestEstimate) {
            widest = qMax(widest, fm.horizontalAdvance(items[i]));
            ++measured;
        }
    return widest + 30;
}

Form1::Form1(PlanbayState& state, QWidget* parent, bool pagesLater) : QDialog(parent), m_state(state)
{
    sendReply = [](const QString& reply) { common::sendDdeCommand(reply); };
    build();
    // Form_Load() sets m_loaded later, so this only builds the pages and leaves filling them to
    // Form_Load(). With pagesLater the building waits too, until something needs a page.
    if (!pagesLater)
        ensurePages();
}

Form1::~Form1()
{
    winui::endWindowConnections(this);
}

void Form1::build()
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    winui::makeFixedDialog(this);
    setWindowTitle(QStringLiteral("选项卡"));
    setFixedSize(twipsToPixels(8685), twipsToPixels(5640));

    auto* picture = new QLabel(this);
    picture->setGeometry(tw(0, 0, 2775, 5655));
    // Palette and font rather than a style sheet, which would put the start
    // through a style-sheet pass for this one label.
    QLinearGradient gradient(0, 0, 0, 1);
    // In this mode the gradient is measured in fractions of the label, so 0 to 1 runs from its top
    // to its bottom at any size.
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, QColor(0x0a, 0x24, 0x6a));
    gradient.setColorAt(1, QColor(0xa6, 0xca, 0xf0));
    QPalette colours = picture->palette();
    colours.setBrush(QPalette::Window, gradient);
    colours.setColor(QPalette::WindowText, Qt::white);
    picture->setPalette(colours);
    picture->setAutoFillBackground(true);
    QFont large = picture->font();
    large.setPointSize(20);
    picture->setFont(large);
    picture->setText(QStringLiteral("选项"));
    picture->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    SSTab1 = new QTabWidget(this);
    SSTab1->setGeometry(tw(2880, 120, 5685, 4935));
    const char* pages[6] = {"系统(&S)", "文档(&F)", "编辑(&E)", "计算(&J)", "查看(&V)", "外观(&G)"};
    // Only the page in front is enabled, which the currentChanged handler below keeps up. The
    // event filter on each page stops the pointer timer and, for page 5, sizes the labels when it
    // is shown.
    for (int i = 0; i < 6; ++i) {
        Frame1[size_t(i)] = new QWidget;
        SSTab1->addTab(Frame1[size_t(i)], QString::fromUtf8(pages[i]));
        Frame1[size_t(i)]->setEnabled(i == 0);
        Frame1[size_t(i)]->installEventFilter(this);
    }
    // The sheet once the tabs stand: each tab added measures all of them.
    SSTab1->tabBar()->setStyleSheet(kNarrowTabs);
    // Connected only after the tabs are added: the first addTab() already changes the current
    // page, and the handler would then build all pages here. From now on the first change of tab
    // builds them.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int t) {
        ensurePages();
        for (int i = 0; i < 6; ++i)
            Frame1[size_t(i)]->setEnabled(i == t);
    });

    Command1[1] = new QPushButton(QStringLiteral("确定"), this);
    Command1[1]->setGeometry(tw(5280, 5160, 1455, 375));
    Command1[1]->setDefault(true);
    Command1[2] = new QPushButton(QStringLiteral("取消"), this);
    Command1[2]->setGeometry(tw(6840, 5160, 1455, 375));

    // Page 0 系统
    QWidget* p = Frame1[0];
    QLabel* userLabel = label(p, QStringLiteral("用户名(&N):"), 120, 240, 1200);
    Text3 = new QLineEdit(p);
    userLabel->setBuddy(Text3);
    Text3->setGeometry(tw(1320, 180, 3900, 360));
    QFont song12(QStringLiteral("宋体"));
    song12.setPointSize(12);
    Text3->setFont(song12);
    Text3->installEventFilter(this);
    label(p, QStringLiteral("工作路径:"), 120, 720, 1200);
    TextAppPath = new QPlainTextEdit(p);
    TextAppPath->setGeometry(tw(1320, 660, 3900, 600));
    TextAppPath->setReadOnly(true);
    TextAppPath->setFrameShape(QFrame::NoFrame);
    TextAppPath->setBackgroundRole(QPalette::Window);
    label(p, QStringLiteral("权限验证              被勾选的功能使用前会验证口令:"), 120, 1440, 5200);
    const char* ticks[6] = {"1.数据维护", "2.数据备份", "3.文档管理器", "4.自定义查询", "5.报表设计", "6.打开本软件"};
    for (int k = 0; k < 6; ++k) {
        // Two columns of three: k = 3 stands at left 2760, top 2200. The order is that of the
        // characters in optionTexts[textPermissionTicks]. The boxes stay disabled until
        // Command5_Click() opens them.
        Check5[size_t(k)] = check(p, QString::fromUtf8(ticks[k]), 360 + (k % 2) * 2400, 1800 + (k / 2) * 400, 2300);
        Check5[size_t(k)]->setEnabled(false);
    }
    Check5[0]->setToolTip(QStringLiteral("用户数据的编辑和引用"));
    Check5[1]->setToolTip(QStringLiteral("用户数据的导入和导出"));
    Command5 = new QPushButton(QStringLiteral("设置权限(&W)"), p);
    Command5->setGeometry(tw(1320, 3240, 1700, 375));
    Command5->setToolTip(QStringLiteral("设置以下功能的使用权限,被勾选的功能使用前会验证口令"));
    Command4 = new QPushButton(QStringLiteral("修改口令(&R)"), p);
    Command4->setGeometry(tw(3240, 3240, 1700, 375));
    Command4->setToolTip(QStringLiteral("为勾选的权限设置口令"));

    for (int i = 1; i <= 2; ++i)
        connect(Command1[size_t(i)], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    connect(Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &Form1::Command5_Click);
    // textChanged also comes for text set by code, so putCheckedText() enters this handler again
    // with the checked text; that pass finds nothing to replace.
    connect(Text3, &QLineEdit::textChanged, this, [this](const QString& t) {
        const QString checked = checkNameText(t, this, false, true);
        if (checked != t)
            putCheckedText(Text3, t, checked);
        if (m_loaded)
            ensurePages();
        // A change counts only once setSpareCaptions() has replaced the one-character “*” on
        // Command2[1]. Without this test the setText() in refreshWindow(), called by Form_Load(),
        // would pass for an edit by the user.
        if (Command2[1] && Command2[1]->text().size() > 1)
            m_userNameChanged = true;
    });
    connect(Text3, &QLineEdit::editingFinished, this, &Form1::Text3_LostFocus);

    // The pointer nudge: on over the option boxes, 修改口令 and the user
    // name, off over a page or the dialog's own surface.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [] { QCursor::setPos(QCursor::pos() + QPoint(1, 0)); });
    Timer1->start();
    setMouseTracking(true);
    Command4->installEventFilter(this);
}

void Form1::ensurePages()
{
    if (m_pagesBuilt)
        return;
    // Set before building, because loadPages() reaches labelAutoSize(), which calls ensurePages()
    // again. If Form_Load() has not run yet, the filling is left to it; whichever of the two comes
    // last calls loadPages().
    m_pagesBuilt = true;
    buildPages();
    if (m_loaded)
        loadPages();
}

// Creates pages 1 to 5 with their design values; refreshPages() puts in the user's. The array
// indices do not follow the order on the screen. They are what the tables in loadPages(),
// refreshPages() and commitOk() refer to, so a box can be moved on its page but not renumbered
// alone.
void Form1::buildPages()
{
    QWidget* p = nullptr;
    // Page 1 文档
    p = Frame1[1];
    auto* frame6 = new QGroupBox(QStringLiteral("所有文档"), p);
    frame6->setGeometry(tw(120, 120, 5300, 2000));
    Check3[6] = check(frame6, QStringLiteral("保存前自动备份(&B)"), 240, 300);
    Check3[3] = check(frame6, QStringLiteral("以共享方式打开所有记录文档(&O)"), 240, 700);
    // Each box sits in the blanks of its caption.
    const auto boxInCaption = [&](const QString& caption, const QString& before, int top, const QString& designerText) {
        QLabel* l = label(frame6, caption, 240, top + 60, 3600);
        auto* box = new QLineEdit(designerText, frame6);
        const QFontMetrics fm(l->font());
        // Blanks are counted in the whole caption, so it may hold none but those meant for the
        // box. before is the start of the caption without the &, which is not drawn; the box
        // begins 2 pixels after it and is 4 pixels narrower than the blanks.
        const int blanks = int(caption.count(u' '));
        box->setGeometry(l->x() + fm.horizontalAdvance(before) + 2, twipsToPixels(top),
                         fm.horizontalAdvance(QString(blanks, u' ')) - 4, twipsToPixels(330));
        box->setAlignment(Qt::AlignCenter);
        box->setMaxLength(4);
        l->setBuddy(box);
        return box;
    };
    Text5 = boxInCaption(QStringLiteral("(&T)历史保留期          天"), QStringLiteral("(T)历史保留期"), 1080, QStringLiteral("15"));
    Text6 = boxInCaption(QStringLiteral("(&N)最少保留            个历史缓存"), QStringLiteral("(N)最少保留"), 1500, QStringLiteral("3"));
    // 确定 by Enter does not leave the box: only what reads as a number may
    // stand in it, or a comma would reach the reply.
    Text5->setValidator(new CharacterSetValidator(QStringLiteral("-+0123456789."), Text5));
    digitsOnly(Text6);
    auto* frame5 = new QGroupBox(QStringLiteral("当前文档"), p);
    frame5->setGeometry(tw(120, 2280, 5300, 1200));
    Check3[13] = check(frame5, QStringLiteral("文档录入要求验证管理员身份(&A)"), 240, 300);
    Check3[7] = check(frame5, QStringLiteral("这个文档被打开时自动加载筛选条件(&K)"), 240, 700);

    // Page 2 编辑
    p = Frame1[2];
    const struct {
        int index;
        const char* caption;
    } editBoxes[] = {{14, "根据油品种类自动选择记忆组更新列表(&M)"}, {9, "录入栏回车填空(&K)"}, {5, "录入栏自动修改相同时间(&A)"},
                     {8, "记录表单元格可直接编辑(&B)"}, {10, "录入栏自动预装入(&L)"}, {12, "回车填空内容仅限在当前批次内搜索(&K)"}};
    int top = 240;
    for (const auto& b : editBoxes) {
        Check3[size_t(b.index)] = check(p, QString::fromUtf8(b.caption), 240, top, 5200);
        top += 480;
    }

    // Page 3 计算
    p = Frame1[3];
    auto* frame4 = new QGroupBox(QStringLiteral("汇总表自动计算"), p);
    frame4->setGeometry(tw(120, 60, 5300, 1380));
    Check2 = check(frame4, QStringLiteral("将参与计量的设备名写入汇总表备注中(&B)"), 240, 280);
    const char* comboCaptions[2] = {"分类汇总(&K)", "汇总合计(&H)"};
    for (int i = 0; i < 2; ++i) {
        QLabel* l = label(frame4, QString::fromUtf8(comboCaptions[i]), 240 + i * 2600, 780, 1200);
        Combo1[size_t(i)] = new QComboBox(frame4);
        l->setBuddy(Combo1[size_t(i)]);
        Combo1[size_t(i)]->setGeometry(tw(1400 + i * 2600, 720, 1300, 360));
    }
    auto* frame3 = new QGroupBox(QStringLiteral("明细表计算方案"), p);
    frame3->setGeometry(tw(120, 1500, 5300, 2950));
    Check3[2] = check(frame3, QStringLiteral("非预设计算方案警报(&P)"), 240, 280);
    // The two “*” give way to the spare schemes' names in setSpareCaptions(); their length of one
    // is what Text3's handler tests. The captions shown later must end in a mnemonic of four
    // characters, such as (&U), because Command2_Focus() cuts off that many.
    const char* schemeCaptions[4] = {"常用(&U)", "*", "*", "当前(&A)"};
    for (int i = 0; i < 4; ++i) {
        Command2[size_t(i)] = new QPushButton(QString::fromUtf8(schemeCaptions[i]), frame3);
        Command2[size_t(i)]->setGeometry(tw(240 + i * 1000, 680, 960, 375));
        Command2[size_t(i)]->setToolTip(i == 3 ? QStringLiteral("修改当前记录的计算方案") : QStringLiteral("修改自动计算方案"));
        connect(Command2[size_t(i)], &QPushButton::clicked, this, [this, i] { Command2_Click(i); });
        Command2[size_t(i)]->installEventFilter(this);
    }
    Command3 = new QPushButton(QStringLiteral("更多(&M)..."), frame3);
    Command3->setGeometry(tw(4240, 680, 960, 375));
    Command3->setToolTip(QStringLiteral("修改非自动方案"));
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    Command3->installEventFilter(this);
    Text4 = new QPlainTextEdit(frame3);
    Text4->setGeometry(tw(240, 1160, 4960, 1680));
    Text4->setReadOnly(true);
    Text4->setBackgroundRole(QPalette::Window);
    Text4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // Page 4 查看
    p = Frame1[4];
    auto* viewFrame = new QGroupBox(p);
    viewFrame->setGeometry(tw(120, 60, 5300, 1600));
    Check3[1] = check(viewFrame, QStringLiteral("隐藏作废的记录(&H)"), 240, 240);
    Check3[0] = check(viewFrame, QStringLiteral("编辑栏下拉列表内容排序(&O)"), 240, 680);
    Check3[4] = check(viewFrame, QStringLiteral("滚动跟踪(&A)"), 240, 1120);
    Check3[11] = check(p, QStringLiteral("编辑栏显示函数式(&O)"), 360, 1900);

    // Page 5 外观
    p = Frame1[5];
    QLabel* titleLabel = label(p, QStringLiteral("标题(&N):"), 120, 150, 900);
    titleLabel->setToolTip(QStringLiteral("软件主窗口标题栏内容"));
    Text1 = new QLineEdit(p);
    titleLabel->setBuddy(Text1);
    Text1->setGeometry(tw(1000, 90, 4400, 330));
    QLabel* viewLabel = label(p, QStringLiteral("视图(&T):"), 120, 540, 900);
    const char* bars[4] = {"工具栏", "编辑栏", "选录栏", "状态栏"};
    const char* barKeys[4] = {"(&T)", "(&D)", "(&R)", "(&M)"};
    for (int k = 0; k < 4; ++k) {
        // Each bar gets a widget of its own, because radio buttons with the same parent exclude
        // each other: under one parent all eight would allow a single choice. Bar k has
        // Option1[2k] for 上部 and Option1[2k + 1] for 下部, so k = 3 has 6 and 7.
        auto* f = new QWidget(p);
        f->setGeometry(tw(120 + (k % 2) * 2700, 780 + (k / 2) * 760, 2640, 720));
        const QString bar = QString::fromUtf8(bars[k]);
        QLabel* barLabel = label(f, bar + QString::fromUtf8(barKeys[k]), 0, 30, 1100);
        Check4[size_t(k)] = check(f, QStringLiteral("可见"), 1150, 0, 900);
        barLabel->setBuddy(Check4[size_t(k)]);
        if (k == 0)
            viewLabel->setBuddy(Check4[0]);
        Option1[size_t(2 * k)] = new QRadioButton(QStringLiteral("上部"), f);
        Option1[size_t(2 * k)]->setGeometry(tw(0, 360, 800, 300));
        Option1[size_t(2 * k)]->setToolTip(bar + QStringLiteral("与主窗口顶端连接"));
        Option1[size_t(2 * k + 1)] = new QRadioButton(QStringLiteral("下部"), f);
        Option1[size_t(2 * k + 1)]->setGeometry(tw(780, 360, 800, 300));
        Option1[size_t(2 * k + 1)]->setToolTip(bar + QStringLiteral("与主窗口底端连接"));
        label(f, QStringLiteral("位置"), 1560, 390, 450)->setToolTip(bar + QStringLiteral("与主窗口顶端的距离"));
        Text2[size_t(k)] = new QLineEdit(QStringLiteral("5899"), f);
        Text2[size_t(k)]->setGeometry(tw(2000, 330, 620, 330));
        digitsOnly(Text2[size_t(k)]);
    }
    QLabel* documentLabel = label(p, QStringLiteral("文档(&D):"), 120, 2340, 900);
    documentLabel->setToolTip(QStringLiteral("特指当前文档"));
    Check1[0] = check(p, QStringLiteral("音效(&O)"), 1000, 2310, 1100);
    documentLabel->setBuddy(Check1[0]);
    Check1[5] = check(p, QStringLiteral("当前文档网格大小与字体大小适配(&H)"), 2100, 2310, 3400);
    Check1[5]->setToolTip(QStringLiteral("字号大小决定行高列宽，改变行高也会改变字号大小和列宽。"));
    Check1[6] = check(p, QStringLiteral("最大列宽(&W)"), 1950, 2310, 1500);
    Check1[6]->setToolTip(QStringLiteral("以可输入字符的最大长度作为记录表列宽"));
    Check1[6]->hide();
    // clicked comes from the user's clicks and not from setChecked(); refreshPages() therefore
    // calls labelAutoSize() itself after setting the box.
    connect(Check1[5], &QCheckBox::clicked, this, [this] { labelAutoSize(); });
    SSTab2 = new QTabWidget(p);
    SSTab2->setGeometry(tw(120, 2700, 4300, 1680));
    const char* tables[5] = {"汇总(&1)", "罐(&2)", "管线(&3)", "流量计(&4)", "车船(&5)"};
    const char* labels[5] = {"汇总表外观效果", "罐明细表外观效果", "管线明细表外观效果", "流量计明细表外观效果", "车船明细表外观效果"};
    for (int k = 0; k < 5; ++k) {
        // k is the table's place from textAppearance0 on and also the tab index that
        // Command1_Click() uses, so the order of the pages is bound to that of the option texts.
        auto* page = new QWidget;
        Label1[size_t(k)] = new AppearanceLabel(QString::fromUtf8(labels[k]), page);
        Label1[size_t(k)]->move(0, 0);
        SSTab2->addTab(page, QString::fromUtf8(tables[k]));
    }
    SSTab2->tabBar()->setStyleSheet(kNarrowTabs);
    const struct {
        int index;
        const char* caption;
        const char* tip;
    } tableButtons[] = {{3, "字体(&Z)", "当前文档的表的字体"}, {4, "底色(&B)", "当前文档的表的单元格的颜色"},
                        {5, "字段说明(&A)", "鼠标指向当前文档的表的各列名称时显示的批注。"}};
    for (const auto& b : tableButtons) {
        Command1[size_t(b.index)] = new QPushButton(QString::fromUtf8(b.caption), p);
        Command1[size_t(b.index)]->setGeometry(tw(4500, 2760 + (b.index - 3) * 480, 1000, 375));
        Command1[size_t(b.index)]->setToolTip(QString::fromUtf8(b.tip));
    }

    for (int i = 3; i <= 5; ++i)
        connect(Command1[size_t(i)], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    // Unlike textChanged, textEdited is not sent for setText(), so neither refreshPages() nor the
    // corrected text comes back here. Blanks are allowed in a title.
    connect(Text1, &QLineEdit::textEdited, this, [this](const QString& t) {
        const QString checked = checkNameText(t, this, false, false);
        if (checked != t)
            putCheckedText(Text1, t, checked);
    });
    // This goes through the whole array, so each entry of Check3 must have been created above.
    for (QCheckBox* c : Check3)
        c->installEventFilter(this);
    connect(Text5, &QLineEdit::editingFinished, this, &Form1::Text5_LostFocus);
}

void Form1::mouseMoveEvent(QMouseEvent* event)
{
    Timer1->stop();
    QDialog::mouseMoveEvent(event);
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) {
        // Until the pages are built, the entries of Check3 match no watched object, and only
        // Command4 and Text3 can switch the timer on.
        const bool nudging = watched == Command4 || watched == Text3
                             || std::find(Check3.begin(), Check3.end(), watched) != Check3.end();
        if (nudging)
            Timer1->start();
        else if (std::find(Frame1.begin(), Frame1.end(), watched) != Frame1.end())
            Timer1->stop();
    }
    // At its Show event the page already counts as visible, so labelAutoSize() measures now and
    // clears m_labelsUnsized; later shows skip the work.
    if (event->type() == QEvent::Show && watched == Frame1[5] && m_labelsUnsized)
        labelAutoSize();
    // editingFinished may report the same loss of focus. Text3_LostFocus() clears its mark on the
    // first call, so the two together give one message.
    if (event->type() == QEvent::FocusOut && watched == Text3)
        Text3_LostFocus();
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::Enter) {
        for (int i = 0; i < 4; ++i)
            if (watched == Command2[size_t(i)])
                Command2_Focus(i);
        if (watched == Command3)
            Text4->setPlainText(QStringLiteral("【更多...】计算方案说明：") + kCrLf + kCrLf + QStringLiteral("用于建立、修改非自动计算方案。")
                                + kCrLf + kCrLf + QStringLiteral("所谓“非自动计算方案”是指不会根据设备名自动运行的计算方案。") + kCrLf + kCrLf
                                + QStringLiteral("执行这类计算方案时，需要在主窗口“计算”菜单中选用，无法靠“自动计算”来执行。") + kCrLf + kCrLf);
    }
    return QDialog::eventFilter(watched, event);
}

void Form1::Form_Load()
{
    setWindowTitle(QStringLiteral("选项卡 V%1.%2.%3").arg(VELK_VERSION_MAJOR).arg(VELK_VERSION_MINOR).arg(VELK_VERSION_PATCH));
    TextAppPath->setPlainText(m_state.programFolder);
    // If the object cannot be created, m_commonDialog is null; Command1_Click() reports that only
    // when a font or colour dialog is asked for.
    auto created = winui::createObject<askbox::_velkDialog>(QString::fromLatin1(askbox::kProgId));
    m_commonDialog = std::move(created.object);
    // m_loaded is still unset here, so only page 0 is refreshed; the other pages have to wait
    // until loadPages() has filled their lists.
    refreshWindow();
    // On arrival method(0, 0) tells whether a document is open. It is copied now because
    // Command2_Click() and commitOk() overwrite row 0 later; a current scheme needs both an open
    // document and method(20, 0).
    m_documentOpen = m_state.options.method(0, 0);
    m_state.currentSchemeAvailable = m_documentOpen && m_state.options.method(20, 0);
    SSTab1->setCurrentIndex(0);
    m_loaded = true;
    if (m_pagesBuilt)
        loadPages();
}

void Form1::loadPages()
{
    // The lists must be filled before refreshPages(), which accepts a stored digit only when it is
    // below count(). The digit is the position itself, so moving an entry would change the meaning
    // of saved options, and one digit allows ten entries at most.
    Combo1[0]->addItems({QString(), QStringLiteral("全部"), QStringLiteral("罐"), QStringLiteral("管线"), QStringLiteral("流量计"),
                         QStringLiteral("车船")});
    Combo1[1]->addItems({QString(), QStringLiteral("罐"), QStringLiteral("管线"), QStringLiteral("流量计"), QStringLiteral("车船"),
                         QStringLiteral("罐+管线"), QStringLiteral("管线-车船"), QStringLiteral("流量计+管线")});
    // addItems() selects the first entry of an empty list. With -1 nothing is selected until
    // refreshPages() finds a usable digit.
    Combo1[0]->setCurrentIndex(-1);
    Combo1[1]->setCurrentIndex(-1);
    refreshPages();
    setSpareCaptions();

    static const Balloon kBalloons[21] = {
        {"列表内容排序", "只对编辑列表中的常用记忆有效\n临时记忆始终以输入先后为序"},
        {"隐藏作废的记录", "不显示被标记为“作废”的记录。\n\n(提示：无论隐藏与否，作废的记录均不参与汇总计算。)"},
        {"计算方案警报", "如果当前记录的算法与记录中设备的预设计算方案相异时，鸣响警报。\n\n（设备或容器的预设计算方案需要用户在选项卡中设定）"},
        {"文档打开方式", "勾选则允许其他用户同时打开同一文档，\n否则以独占方式打开。"},
        {"滚动跟踪", "保持记录与录入栏活动项位置同步，令当前记录、字段可见。\n\n选择录入栏中某项时，记录表自动滚动，将对应的列做为记录表的首列，令当前记录在可见范围。"},
        {"自动修改相同时间", "如果在同一个明细表中输入了(粘贴除外)相同的计量时间，软件会自动\n\n将后输入的时间增加1秒，以保证当前表中没有完全相同的时间。\n\n（为了保证计算正常，建议输入的时间不要与其它记录完全相同。）"},
        {"文档保存前自动备份", "所有文档在保存之前，自动备份到工作路径中，备份文档名为:(备份)*.rcdf \n\n一次错误的保存会让你追悔莫及，该功能可帮您在第一时间找回被覆盖的数据。"},
        {"自动加载筛选条件", "对于刚打开的文档，各表都采用上一次关闭前保存的自动筛选条件或高级筛选条件。"},
        {"直接编辑单元格", "允许直接在记录表的单元格中键入内容。\n\n警告：直接清除单元格产生的Null值，可能会影响打印、计算等操作，慎用！"},
        {"录入栏回车自动填空", "在录入栏中通过按回车键将焦点移到空白项时，自动根据历史记录进行智能填空。\n该功能方便输入也可用于查询没完成的记录，但该功能会稍微降低速度。\n\n（所谓得到焦点就是成为活动的对象。例如在录入栏中按回车键会将焦点移到录入栏下一个录入项）"},
        {"权限口令", "在公用电脑上安装使用时，建议设置权限口令。\n设置口令后，以下功能需要口令验证。"},
        {"自动预装入", "可帮助完成输入。\n在录入栏中键入内容时，软件会自动在同列和记忆列表中搜索字头匹配的词组，\n用加亮的方式将找到的内容插入光标处。\n用户也可不理会它，继续键入即可覆盖加亮内容。"},
        {"用户名", "用户名是一台电脑上安装的澈岚报表程序的身份标识。\n程序使用中生成的数据含有用户名。\n使用本软件与其它电脑进行数据共享时，用户名可用来区分数据来源。\n如果您在多台电脑上安装本软件，建议不要重名。"},
        {"编辑栏显示函数式", "在编辑框中显示录入栏函数项的“公式”。\n编辑函数式需按“=”键或点编辑框左边的“=”钮。"},
        {"历史缓存保留天数", "缓存文件在磁盘中的保留天数，从文档正常关闭时算起。\n软件退出时会自动删除缓存文件，该参数可使在保留期之内的缓存文件不被删除"},
        {"分类汇总", "在汇总表中使用自动计算时，对选定的明细表的同批次收付量求和。\n求和的结果写入汇总表对应的汇总字段。\n\n例如：选择“罐”之后，汇总表将只计算同批次罐明细记录的收付量之和，\n求和结果写入汇总表的罐毛量、罐净量、罐毛桶、罐净桶等字段。"},
        {"汇总合计", "在汇总表中使用自动计算时，对选定的分类汇总字段求和，\n求和的结果写入汇总表的合计字段。\n\n例如：选择“罐+管线”之后，汇总表将计算罐和管线的收付量之和，\n求和结果写入合计罐毛量、合计罐净量、合计罐毛桶、合计罐净桶等字段。"},
        {"回车填空内容", "发生回车填空时,仅在当前批次中搜索应填入的内容。\n若不勾选，会在全部记录中搜索应填入的内容。"},
        {"文档录入需要管理员身份", "勾选此项后，则非管理员无权修改文档内容和格式，且再打开文档时自动弹出登录窗口。\n\n以管理员身份登录后，新建的明细记录有管理员ID签名，以防篡改。\n管理员登录适用于多人操作的共享文档。"},
        {"历史缓存最低保留数量", "缓存文件在磁盘中的最低保留数量。\n软件退出时会自动删除缓存文件，该参数可使较近的一些缓存文件不被删除。"},
        {"自动选组", "根据“油品种类”，自动选择记忆组按钮，并更新下拉列表。\n若记忆不是按油品分组的（比如按地点分组等）则不能勾选该项。"},
    };
    // targets[i] gets kBalloons[i], so both arrays must keep the same order and length. Most
    // targets come from buildPages(), so the balloons cannot be made in build().
    QWidget* const targets[21] = {Check3[0], Check3[1], Check3[2], Check3[3], Check3[4], Check3[5], Check3[6],
                                  Check3[7], Check3[8], Check3[9], Command4, Check3[10], Text3, Check3[11],
                                  Text5, Combo1[0], Combo1[1], Check3[12], Check3[13], Text6, Check3[14]};
    for (int i = 0; i < 21; ++i) {
        auto* b = new winui::BalloonTip(this);
        b->Icon = 1;
        b->DelayTime = 500;
        b->VisibleTime = 30000;
        b->Style = 1;
        b->Title = QString::fromUtf8(kBalloons[i].title);
        b->TipText = QString::fromUtf8(kBalloons[i].text).replace(u'\n', kCrLf);
        b->Create(targets[i]);
        m_balloons[size_t(i)] = b;
    }
}

void Form1::refreshWindow()
{
    const QStringList& t = m_state.options.optionTexts;
    Text3->setText(t[textUserName]);
    const QString& ticks = t[textPermissionTicks];
    // Any digit but 0 ticks a box; another character, or a text that ends early, leaves it clear:
    // “101” ticks boxes 0 and 2.
    for (int k = 0; k < 6; ++k)
        Check5[size_t(k)]->setChecked(k < ticks.size() && ticks[k] != u'0' && ticks[k].isDigit());
    if (m_pagesBuilt && m_loaded)
        refreshPages();
}

void Form1::refreshPages()
{
    const OptionState& o = m_state.options;
    const QStringList& t = o.optionTexts;
    // commitOk() has the same pairs of box and flag number. Both tables must change together, or a
    // box would show one option and save another.
    const struct {
        QCheckBox* box;
        int sw;
    } boxes[] = {{Check3[0], 0},   {Check1[5], 21},  {Check3[7], 22},  {Check3[13], 23}, {Check3[6], 24},
                 {Check3[8], 25},  {Check3[4], 26},  {Check3[10], 27}, {Check1[0], 28},  {Check3[2], 29},
                 {Check3[3], 30},  {Check3[1], 31},  {Check3[5], 32},  {Check3[9], 33},  {Check3[11], 34},
                 {Check3[12], 35}, {Check2, 36},     {Check3[14], 37}};
    for (const auto& b : boxes)
        b.box->setChecked(o.optionFlags[size_t(b.sw)]);
    Check3[13]->setEnabled(!o.adminLetter.isEmpty());

    // The limits are two four-digit numbers in one text: “00150003” gives 15 days and 3 caches. A
    // half that is not a plain number leaves its box as it was.
    const QString& limits = t[textHistoryLimits];
    if (const auto days = unsignedNumber(limits.left(4)))
        Text5->setText(QString::number(*days));
    if (const auto count = unsignedNumber(limits.right(4)))
        Text6->setText(QString::number(*count));
    const QString& summary = t[textSummaryCalc];
    // The first character is the position in 分类汇总, the second that in 汇总合计: “15” selects 全部 and
    // 罐+管线. Anything but a digit within the list leaves the selection alone.
    for (int i = 0; i < 2; ++i)
        if (i < summary.size() && summary[i].isDigit() && summary[i].digitValue() < Combo1[size_t(i)]->count())
            Combo1[size_t(i)]->setCurrentIndex(summary[i].digitValue());
    Text1->setText(t[textTitle]);
    for (int k = 0; k < 4; ++k) {
        // A bar's text holds the tick, the edge, a separator and the position: “12_300” means
        // visible, 下部 and 300. From the fourth character on only digits are taken.
        const QString& s = t[textBar0 + k];
        Check4[size_t(k)]->setChecked(s.left(1) == QStringLiteral("1"));
        // A checked auto-exclusive radio button ignores setChecked(false), so the rule is lifted
        // while both are set. An edge other than 1 or 2 leaves both clear.
        Option1[size_t(2 * k)]->setAutoExclusive(false);
        Option1[size_t(2 * k + 1)]->setAutoExclusive(false);
        Option1[size_t(2 * k)]->setChecked(s.mid(1, 1) == QStringLiteral("1"));
        Option1[size_t(2 * k + 1)]->setChecked(s.mid(1, 1) == QStringLiteral("2"));
        Option1[size_t(2 * k)]->setAutoExclusive(true);
        Option1[size_t(2 * k + 1)]->setAutoExclusive(true);
        QString position;
        for (QChar c : QStringView(s).mid(3))
            if (c >= u'0' && c <= u'9')
                position += c;
        Text2[size_t(k)]->setText(position);
    }
    for (int k = 0; k < 5; ++k) {
        // Starting from the label's present appearance, parts of the text that do not convert keep
        // what the label shows. The text itself is kept as well, for commitOk() to write back
        // unless the user picks a font or colour.
        TableAppearance a = Label1[size_t(k)]->appearance();
        applyAppearanceText(a, t[textAppearance0 + k]);
        Label1[size_t(k)]->setAppearance(a);
        m_appearanceLoaded[size_t(k)] = t[textAppearance0 + k];
        m_appearanceChanged[size_t(k)] = false;
    }
    labelAutoSize();
}

void Form1::setSpareCaptions()
{
    for (int k = 1; k <= 2; ++k) {
        const QString& name = m_state.options.optionTexts[k == 1 ? textSpare1Name : textSpare2Name];
        const QString caption = (name.isEmpty() ? QStringLiteral("备用") : name) + QStringLiteral("(&%1)").arg(k);
        QPushButton* button = Command2[size_t(k)];
        button->setText(caption);
        // A name the user gave may be longer than the button: its font shrinks.
        button->setFont(QFont());
        common::shrinkFontToFit(button, caption, button->width() - 4);
    }
}

void Form1::labelAutoSize()
{
    ensurePages();
    // Measured when their page comes up: measuring them loads the tables'
    // fonts, which the first sight of the dialog does not need.
    m_labelsUnsized = !Frame1[5]->isVisible();
    if (m_labelsUnsized)
        return;
    // With the box ticked the height follows the font, otherwise it is 615 twips; the width ends
    // at 4000 twips in both cases, whatever adjustSize() made of it.
    for (AppearanceLabel* l : Label1) {
        if (Check1[5]->isChecked())
            l->adjustSize();
        else
            l->resize(l->width(), twipsToPixels(615));
        l->resize(twipsToPixels(4000), l->height());
    }
}

void Form1::Command2_Focus(int index)
{
    ensurePages();
    const int remarkIndex = index == 3 ? textSchemeNote : textPresetRemark0 + index;
    const QString caption = Command2[size_t(index)]->text();
    QString remark = m_state.options.optionTexts[remarkIndex];
    // The stored note marks its line breaks with character 7.
    remark.replace(QChar(7), kCrLf);
    Text4->setPlainText(QStringLiteral("【") + caption.left(caption.size() - 4) + QStringLiteral("】计算方案说明：") + kCrLf + kCrLf
                        + remark);
}

void Form1::Command2_Click(int index)
{
    ensurePages();
    OptionState& o = m_state.options;
    // Row 0 is cleared for all schemes and set below for the one opened, so one column at most is
    // marked. Buttons and columns differ: buttons 0, 1 and 2 open columns 1, 2 and 3, and button 3
    // opens column 0, the current record's scheme.
    for (int s = 0; s < kSchemes; ++s)
        o.method(0, s) = false;
    int column = 0;
    QString caption;
    switch (index) {
    case 0:
        column = 1;
        caption = QStringLiteral("常用计算方案内容");
        break;
    case 1:
    case 2: {
        column = index + 1;
        const QString& name = o.optionTexts[index == 1 ? textSpare1Name : textSpare2Name];
        caption = name.isEmpty() ? QStringLiteral("备用%1计算方案内容").arg(index) : name + QStringLiteral("计算方案内容");
        break;
    }
    case 3:
        if (!m_state.currentSchemeAvailable) {
            common::myMsgBox(this, QStringLiteral("因为没有打开文档或没有打开明细表，所以没有当前计算方案。"), QStringLiteral("当前计算方案"),
                             common::Critical);
            return;
        }
        column = 0;
        caption = QStringLiteral("当前记录计算方案内容");
        break;
    default: return;
    }
    o.method(0, column) = true;
    {
        // The wait cursor covers only the making and loading of the editor. It has to go before
        // exec(), or it would stay while the user works there.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Form22 editor(m_state, column, QString(), caption, this);
        editor.Form_Load();
        if (column == 0) {
            editor.Check5->hide();
            editor.Check4->setEnabled(true);
        }
        QApplication::restoreOverrideCursor();
        editor.exec();
    }
    // The captions are built again from optionTexts, so a spare name changed there in the meantime
    // shows at once.
    setSpareCaptions();
}

void Form1::Command3_Click()
{
    ensurePages();
    Form4 manager(m_state, this);
    manager.exec();
}

void Form1::Text5_LostFocus()
{
    ensurePages();
    bool ok = false;
    const double v = Text5->text().trimmed().toDouble(&ok);
    // floor() comes before the sign is dropped: 2.5 gives 2, but -2.5 gives 3. What does not read
    // as a number, such as an empty box, becomes 15.
    Text5->setText(ok ? QString::number(std::llabs(static_cast<long long>(std::floor(v)))) : QStringLiteral("15"));
}

void Form1::Text3_LostFocus()
{
    if (!m_userNameChanged)
        return;
    // Cleared before the message, which takes the focus from the box and can so lead back here;
    // otherwise a second message would follow.
    m_userNameChanged = false;
    common::myMsgBox(this,
                     QStringLiteral("您修改了用户名。") + u'\n' + u'\n'
                         + QStringLiteral("注意不要与其他用户重名，以免使用“全部关闭”等功能时出现误操作。"),
                     QStringLiteral("警告"), common::Exclamation);
}

void Form1::Command4_Click()
{
    if (!m_state.recordReadable) {
        common::myMsgBox(this, QStringLiteral("无法读取权限口令记录d0.dll：") + m_state.recordError, QStringLiteral("修改口令错误"),
                         common::Critical);
        return;
    }
    Form2 dialog(m_state.userPasswordText, this);
    dialog.exec();
    // This changes only the state; the record on disk is written by commitOk().
    if (dialog.changed())
        m_state.userPasswordText = dialog.newPasswordText();
}

void Form1::Command5_Click()
{
    if (!m_state.recordReadable) {
        common::myMsgBox(this, QStringLiteral("无法读取权限口令记录d0.dll：") + m_state.recordError, QStringLiteral("设置权限错误"),
                         common::Critical);
        return;
    }
    // With no password set the boxes open at once, otherwise only after Form_openPWD has accepted
    // one. The ticks themselves are saved by commitOk().
    bool unlock = m_state.userPasswordText.isEmpty();
    if (!unlock) {
        Form_openPWD dialog(m_state.userPasswordText, this);
        dialog.exec();
        unlock = dialog.passwordAccepted();
    }
    if (unlock)
        for (QCheckBox* c : Check5)
            c->setEnabled(true);
}

void Form1::Command1_Click(int index)
{
    ensurePages();
    const int t = SSTab2->currentIndex();
    const bool documentOpen = m_documentOpen;
    const auto fail = [&](const QString& description) {
        QString caption = Command1[size_t(index)]->text();
        common::myMsgBox(this, description, caption + QStringLiteral("错误"), common::Critical);
    };
    // The font and colour dialogs need a document and the dialog library.
    const auto ready = [&](const QString& what) {
        if (!documentOpen) {
            common::myMsgBox(this, QStringLiteral("请先打开文档，再使用%1对话框。").arg(what), what + QStringLiteral("对话框"),
                             common::OkOnly);
            return false;
        }
        if (!m_commonDialog) {
            fail(QStringLiteral("找不到对话框组件askbox：无法创建对象“askbox.velkDialog”。"));
            return false;
        }
        m_commonDialog->set(QStringLiteral("hwnd"), qint32(winId()));
        return true;
    };
    switch (index) {
    case 1: commitOk(); return;
    case 2:
        // Without the mark, sendAndEnd() sends the closing notice and not the options.
        m_okPressed = false;
        close();
        return;
    case 3: {
        if (ready(QStringLiteral("字体")) && m_commonDialog->ShowFont(Label1[size_t(t)])) {
            // The present appearance is the base because the font dialog gives no background,
            // which must survive. The property names are the library's, FontBlob for bold
            // included, and the size is read as whole points.
            TableAppearance a = Label1[size_t(t)]->appearance();
            a.name = m_commonDialog->get(QStringLiteral("FontName")).toString();
            a.underline = m_commonDialog->get(QStringLiteral("Underline")).toBool();
            a.strikeOut = m_commonDialog->get(QStringLiteral("StrikeOut")).toBool();
            a.italic = m_commonDialog->get(QStringLiteral("Italic")).toBool();
            a.bold = m_commonDialog->get(QStringLiteral("FontBlob")).toBool();
            a.fore = m_commonDialog->get(QStringLiteral("FontColor")).toInt();
            a.size = m_commonDialog->get(QStringLiteral("FontSize")).toInt();
            Label1[size_t(t)]->setAppearance(a);
            // With this mark commitOk() writes a new text for the table and not the loaded one.
            // The labels are sized again because the new font may need another height.
            m_appearanceChanged[size_t(t)] = true;
            labelAutoSize();
        }
        return;
    }
    case 4: {
        if (ready(QStringLiteral("颜色")) && m_commonDialog->ShowColor(QString(""))) {
            TableAppearance a = Label1[size_t(t)]->appearance();
            // Only the background changes here; the text colour comes with the font dialog. The
            // font stays, so the labels need no new size.
            a.back = m_commonDialog->get(QStringLiteral("Color")).toInt();
            Label1[size_t(t)]->setAppearance(a);
            m_appearanceChanged[size_t(t)] = true;
        }
        return;
    }
    case 5: {
        if (!documentOpen) {
            common::myMsgBox(this, QStringLiteral("请先打开文档，再使用字段说明。"), QStringLiteral("字段说明"), common::OkOnly);
            return;
        }
        Form5 form5(m_state.options.optionTexts[textFieldNotes], t, this);
        if (form5.listColumns(m_state.programFolder, m_state.options.documentPath))
            form5.exec();
        return;
    }
    default: return;
    }
}

void Form1::commitOk()
{
    // 确定 may be pressed before another tab was opened. The pages are then built and filled first,
    // since the lines below read their controls.
    ensurePages();
    // After the closing reply velk6 no longer waits for these options.
    if (m_ended)
        return;
    OptionState& o = m_state.options;
    // Command2_Click() used row 0 to mark the scheme it opened. sendAndEnd() sets column 0 again
    // before it builds the reply.
    for (int s = 0; s < kSchemes; ++s)
        o.method(0, s) = false;
    const struct {
        int sw;
        QCheckBox* box;
    } boxes[] = {{0, Check3[0]},   {21, Check1[5]},  {22, Check3[7]},  {23, Check3[13]}, {24, Check3[6]},
                 {25, Check3[8]},  {26, Check3[4]},  {27, Check3[10]}, {28, Check1[0]},  {29, Check3[2]},
                 {30, Check3[3]},  {31, Check3[1]},  {32, Check3[5]},  {33, Check3[9]},  {34, Check3[11]},
                 {35, Check3[12]}, {36, Check2},     {37, Check3[14]}};
    for (const auto& b : boxes)
        o.optionFlags[size_t(b.sw)] = b.box->isChecked();
    o.optionTexts[textUserName] = withoutLineBreaks(Text3->text());
    if (Text1->text() == QStringLiteral("重复打开"))
        Text1->setText(QStringLiteral("重复打开_"));
    o.optionTexts[textTitle] = withoutLineBreaks(Text1->text());
    // An untouched table gets back the very text it came with, so parts that did not convert are
    // not lost.
    for (int k = 0; k < 5; ++k)
        o.optionTexts[textAppearance0 + k] = m_appearanceChanged[size_t(k)] ? appearanceText(Label1[size_t(k)]->appearance())
                                                                            : m_appearanceLoaded[size_t(k)];
    o.optionTexts[textHistoryLimits] = fourDigits(Text5->text()) + fourDigits(Text6->text());
    o.optionTexts[textSummaryCalc] = QString::number(Combo1[0]->currentIndex()) + QString::number(Combo1[1]->currentIndex());
    // This is the form refreshPages() reads: a visible bar at 下部 with 300 gives “12_300”. With
    // neither radio button checked, 1 is written.
    for (int k = 0; k < 4; ++k)
        o.optionTexts[textBar0 + k] = QString(Check4[size_t(k)]->isChecked() ? u'1' : u'0')
                                      + (Option1[size_t(2 * k + 1)]->isChecked() ? u'2' : u'1') + u'_'
                                      + Text2[size_t(k)]->text().trimmed();
    QString ticks;
    for (QCheckBox* c : Check5)
        ticks += c->isChecked() ? u'1' : u'0';
    o.optionTexts[textPermissionTicks] = ticks;

    const QString optionsPath = m_state.programFolder + QStringLiteral("/Options.dat");
    // A failed write returns before m_okPressed is set, so the dialog stays open, no reply is
    // sent, and the user can try again or cancel. The same holds for the permission record below.
    if (!common::writeOptionsFile(optionsPath, optionsFileItems(o))) {
        common::myMsgBox(this, QStringLiteral("无法写入文件：") + optionsPath, QStringLiteral("确定错误"), common::Critical);
        return;
    }
    // A record that could not be read is left as it is: writing it would
    // delete the password nobody could see.
    if (m_state.recordReadable) {
        QString error;
        if (!writePermissionRecord(m_state.programFolder + QStringLiteral("/d0.dll"), m_state.userPasswordText,
                                   Check5[5]->isChecked(), &error)) {
            common::myMsgBox(this, error, QStringLiteral("确定错误"), common::Critical);
            return;
        }
    }
    // This must come before close(), because closeEvent() runs within that call and sendAndEnd()
    // chooses the reply by it.
    m_okPressed = true;
    close();
}

// Escape arrives here; going through close() brings it to closeEvent() and so to the reply.
void Form1::reject() { close(); }

void Form1::closeEvent(QCloseEvent* event)
{
    // The base class is not called: its closeEvent() calls reject(), which here would close again.
    event->accept();
    sendAndEnd();
}

void Form1::sendAndEnd()
{
    if (m_ended)
        return;
    // Set before the other steps, so that a second close, even one they cause, sends no second
    // reply.
    m_ended = true;
    QString reply;
    if (m_okPressed) {
        // commitOk() has cleared row 0, so column 0 now tells only whether the current record's
        // scheme was edited.
        m_state.options.method(0, 0) = m_state.currentSchemeEdited;
        reply = optionsReturn(m_state.options);
    } else {
        reply = toolClosed();
    }
    hide();
    if (sendReply)
        sendReply(reply);
    m_commonDialog.reset();
    // Called last, so nothing in this method touches the window afterwards.
    if (finished)
        finished();
}

} // namespace planbay
