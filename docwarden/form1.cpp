/*
 * Reads the start line into an AdminStart and runs the window in which an administrator logs in or
 * out and edits the administrator table. Form_Load turns the start data into the table, the
 * logged-in letter and the check box; the buttons then work on the table and the login, and
 * closing packs all three into one reply. Both lists hold the administrators in the same order, so
 * one row number stands for the same person in each, and m_selecting marks the program's own
 * changes to them. parseAdminArgs takes characters by position without judging them, so
 * adminArgsReadable has to be asked first.
 */
#include "docwarden/form1.h"
#include "platform/winui/widgets/windowend.h"

#include "common/ddeclient.h"
#include "common/fontfamilies.h"
#include "common/msgbox.h"
#include "platform/text/vbconv.h"
#include "platform/text/vberror.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>

namespace docwarden {

namespace {

const QString kCaption = QStringLiteral("文档管理员身份验证");
const QString kInfoFirst = QStringLiteral("请进行文档管理员身份验证。普通访客点击关闭即可。");
const QString kInfoFirstMode2 = QStringLiteral("请进行文档管理员身份验证,验证通过后即可打开文档。");
const QString kInfoRest = QStringLiteral("文档管理员享有一些特权，比如：创建他人无法篡改(但可标记作废)的明细记录、代替文档口令验证等。")
    + QChar(10) + QStringLiteral("第一管理员(编号为A)还有创建、删除其他管理员及删除任意记录的权利。");
const QString kErrorTitle = QStringLiteral("文档管理员");
const QString kCodeRule = QStringLiteral("(只允许8位有效数字,不能以0开头)");

// A character that is no digit counts as mode 0, so '2' gives 2 and 'x' gives 0. The upper limit
// of 2 is kept by adminArgsReadable, not here.
int modeOf(QChar c)
{
    return c.isDigit() ? c.digitValue() : 0;
}

// replyText maps the state back the same way, so a document that arrives with 2 and is left alone
// is answered with 2.
Qt::CheckState stateOf(int mode)
{
    switch (mode) {
    case 1: return Qt::Checked;
    case 2: return Qt::PartiallyChecked;
    default: return Qt::Unchecked;
    }
}

// The start line without its outer blanks (blanks only, as the line was
// built) and without the line break that ends a line written to the standard
// input (LF or CR LF, once).
QString withoutOuterBlanks(const QString& raw)
{
    QString line = raw;
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    if (line.endsWith(QLatin1Char('\n')))
        line.chop(line.endsWith(QLatin1String("\r\n")) ? 2 : 1);
    while (line.startsWith(QLatin1Char(' ')))
        line.remove(0, 1);
    // Blanks that stood before the line break are at the end only now: "1A \r\n" is "1A " at this
    // point and leaves as "1A".
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    return line;
}

} // namespace

// Mode, letter and table are told apart by position alone: "1B" followed by a table gives mode 1,
// letter B and everything from the third character on as table text.
std::optional<AdminStart> parseAdminArgs(const QString& raw)
{
    const QString line = withoutOuterBlanks(raw);
    if (line.isEmpty())
        return std::nullopt;
    AdminStart s;
    s.mode = modeOf(line.at(0));
    // A blank letter with no table behind it is trimmed away with the outer blanks, so "1 "
    // arrives here as the single character "1" as well.
    if (line.size() == 1) {
        s.singleCharacter = true;
        return s;
    }
    s.letter = line.at(1);
    s.table = line.mid(2);
    return s;
}

bool adminArgsReadable(const QString& raw)
{
    const QString line = withoutOuterBlanks(raw);
    if (line.isEmpty())
        return true;   // ends at once, as an empty line does
    // Chr(4) passes because it separates the table's fields. Surrogates are refused too, so one
    // character beyond the basic plane makes the whole line unreadable.
    for (const QChar c : line)
        if ((c.unicode() < 32 && c != QChar(4)) || c.unicode() == 127 || c == QChar::ReplacementCharacter
            || c.isSurrogate())
            return false;
    // Compared by range because QChar::isDigit would also accept digits of other scripts, such as
    // full-width ones.
    if (line.at(0) < u'0' || line.at(0) > u'2')
        return false;
    if (line.size() == 1)
        return true;
    const QChar letter = line.at(1);
    if (letter != u' ' && (letter < u'A' || letter > u'Z'))
        return false;
    const QString table = line.mid(2);
    if (table.isEmpty())
        return true;
    // Only too many fields are refused. A table that stops early passes, and the loop below checks
    // just the fields that are there.
    const QStringList fields = table.split(QChar(4));
    if (fields.size() > kAdminFields)
        return false;
    // The first 27 fields have to be digits, at most ten of them each; the fields after them may
    // hold any text that passed the character test above. An empty field passes, since it has no
    // character to fail on.
    for (int i = 0; i < std::min<int>(27, int(fields.size())); ++i) {
        const QString& f = fields[i];
        if (f.size() > 10)
            return false;
        for (const QChar c : f)
            if (c < u'0' || c > u'9')
                return false;
    }
    return true;
}

QString unreadableArgsText()
{
    return QStringLiteral("收到的文档管理员数据无法读取（可能已损坏），不能进行文档管理员身份验证。") + QChar(10)
           + QStringLiteral("文档的管理员数据保持不变。");
}

Form1::Form1(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    buildWindow();
}

Form1::~Form1()
{
    // Done in the destructor body, while this is still a whole Form1; the child widgets are
    // deleted later, by QWidget's destructor.
    winui::endWindowConnections(this);
}

// Makes the widgets and their connections only. Whatever depends on the start line, such as the
// list contents and the enabled buttons, is set by Form_Load.
void Form1::buildWindow()
{
    setWindowTitle(kCaption);
    // CustomizeWindowHint switches off the default title bar buttons, so only the parts named here
    // are asked for.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint
                   | Qt::CustomizeWindowHint);
    QFont song;
    song.setFamilies(common::installedFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC")}));
    song.setPointSize(9);
    setFont(song);

    Label0 = new QLabel(this);
    Label0->setObjectName(QStringLiteral("Label0"));
    Label0->setWordWrap(true);
    Label0->setText(kInfoFirst + QChar(10) + kInfoRest);

    Image3 = new QLabel(this);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    Image3->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    for (int i = 0; i < 2; ++i) {
        Combo1[size_t(i)] = new QComboBox(this);
        Combo1[size_t(i)]->setObjectName(QStringLiteral("Combo1(%1)").arg(i));
        // activated comes for the user's choice and not for setCurrentIndex, and it also comes
        // when the same row is chosen again. The m_selecting test keeps out anything that arrives
        // while the program itself changes the lists.
        connect(Combo1[size_t(i)], &QComboBox::activated, this, [this, i] {
            if (!m_selecting)
                Combo1_Click(i);
        });
    }
    Combo1[0]->setMinimumWidth(60);
    Combo1[1]->setMinimumWidth(150);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setEchoMode(QLineEdit::Password);
    Text1->setMaxLength(8);

    const char* captions[6] = {nullptr, "关闭(Esc)", "登录/登出", "更改(&E)", "创建(&N)", "删除(&D)"};
    const char* tips[6] = {nullptr, nullptr, nullptr, "更改姓名和口令", "添加管理员", "删除管理员"};
    // Entry 0 of Command1 stays null, so that a button's index is also its number in
    // Command1_Click.
    for (int i = 1; i <= 5; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(captions[i]), this);
        b->setObjectName(QStringLiteral("Command1(%1)").arg(i));
        if (tips[i])
            b->setToolTip(QString::fromUtf8(tips[i]));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        Command1[size_t(i)] = b;
    }
    Command1[2]->setDefault(true);
    // These three wait for a login; Form_Load or login() switches them on through enableCommands.
    for (int i = 3; i <= 5; ++i)
        Command1[size_t(i)]->setEnabled(false);

    Check1 = new QCheckBox(QStringLiteral("本文档录入需要管理员身份(&A)"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setToolTip(QStringLiteral("勾选后,非管理员无权修改本文档内容,且再打开这个文档时自动弹出本窗口。"));
    // The box shows the document's state from the start but can be changed only after Form_Load or
    // login() has found a logged-in administrator. Its state goes into the reply either way.
    Check1->setEnabled(false);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    LabelHello = new QLabel(QStringLiteral("Wellcome"), this);
    LabelHello->setObjectName(QStringLiteral("LabelHello"));

    auto* fields = new QGridLayout;
    const char* labels[3] = {"编号(&I)：", "姓名(&N)：", "口令(&P)："};
    // The buddy is the control that gets the focus when the label's & letter is pressed with Alt,
    // so the order here has to match the labels.
    QWidget* buddies[3] = {Combo1[0], Combo1[1], Text1};
    for (int r = 0; r < 3; ++r) {
        auto* l = new QLabel(QString::fromUtf8(labels[r]), this);
        l->setBuddy(buddies[r]);
        fields->addWidget(l, r, 0);
        fields->addWidget(buddies[r], r, 1);
    }
    fields->addWidget(Check1, 3, 0, 1, 2);
    fields->addWidget(Label2, 4, 0, 1, 2);
    fields->addWidget(LabelHello, 5, 0, 1, 2);

    auto* buttons = new QVBoxLayout;
    for (int i : {2, 3, 4, 5, 1})
        buttons->addWidget(Command1[size_t(i)]);
    buttons->addStretch();

    auto* middle = new QHBoxLayout;
    middle->addWidget(Image3);
    middle->addLayout(fields, 1);
    middle->addLayout(buttons);

    auto* top = new QVBoxLayout(this);
    top->addWidget(Label0);
    top->addLayout(middle);
    resize(470, 280);

    // Enter presses the default button (or the button that has the focus),
    // Esc presses 关闭.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, [this] { Command1_Click(1); });
    // A default button answers Enter by itself only in a QDialog, and this window is a plain
    // QWidget, so both Enter keys get a shortcut of their own.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        connect(enter, &QShortcut::activated, this, [this] {
            // A focused button counts only when it belongs to this window; in all other cases,
            // such as focus in the code field, Enter means login.
            if (auto* b = qobject_cast<QPushButton*>(QApplication::focusWidget()); b && b->window() == this)
                b->click();
            else if (Command1[2]->isEnabled())
                Command1[2]->click();
        });
    }
}

// The order matters: the table is read first, the lists are filled from it, the passed letter is
// looked up in them, and the login controls follow from whether a row was found.
bool Form1::Form_Load(const AdminStart& start)
{
    if (start.mode == 2) {
        Label0->setText(kInfoFirstMode2 + QChar(10) + kInfoRest);
        if (!start.singleCharacter)
            setWindowTitle(QStringLiteral("文档口令验证.管理员"));
    }
    if (start.singleCharacter) {
        if (start.mode == 2) {
            // Nothing to verify against: the reply carries no letter and no
            // table, and velk6 closes the document.
            Check1->setCheckState(Qt::PartiallyChecked);
            common::myMsgBox(this, QStringLiteral("未曾设置文档管理员，不能进行文档口令验证"),
                             QStringLiteral("管理员验证"), 16);
            // Set before close(), because closeEvent builds the reply from it. The reply is then
            // Chr(8), "2" and a blank, without a table.
            m_refused = true;
            close();
            return false;
        }
        m_table = AdminTable::defaults();
        Check1->setCheckState(start.mode == 1 ? Qt::Checked : Qt::Unchecked);
    } else {
        // The third state is offered only for a document that came with mode 2; with 0 or 1 a
        // click just moves between clear and ticked.
        Check1->setTristate(start.mode == 2);
        Check1->setCheckState(stateOf(start.mode));
        m_table = AdminTable::fromText(start.table);
    }
    fillLists();
    const QChar passed = start.singleCharacter ? QLatin1Char(' ') : start.letter;
    const int at = Combo1[0]->findText(QString(passed));
    // With a blank, or a letter the table does not hold, both lists stay at -1 and the login
    // controls below stay off.
    if (passed != QLatin1Char(' ') && at >= 0) {
        Combo1[0]->setCurrentIndex(at);
        Combo1_Click(0);
    }
    // Combo1_Click ran while m_loggedIn was still a blank and therefore left button 3 off;
    // enableCommands below switches it on.
    m_loggedIn = passed;
    if (Combo1[0]->currentIndex() >= 0) {
        Label2->setText(QStringLiteral("已登录"));
        LabelHello->setText(Combo1[1]->currentText() + QStringLiteral(" 你好"));
        enableCommands(true, selectedLetter());
        Check1->setEnabled(true);
    }
    return true;
}

void Form1::fillLists()
{
    m_selecting = true;
    for (QComboBox* c : Combo1)
        c->clear();
    for (const Administrator& a : m_table.administrators()) {
        Combo1[0]->addItem(QString(a.letter));
        Combo1[1]->addItem(a.name);
    }
    // A combo box selects its first item as soon as one is added to the empty list. Going back to
    // -1 leaves nobody chosen.
    for (QComboBox* c : Combo1)
        c->setCurrentIndex(-1);
    m_selecting = false;
}

// With no selection the result is a null QChar, not the blank that stands for nobody in
// m_loggedIn, so the two never compare equal.
QChar Form1::selectedLetter() const
{
    const QString t = Combo1[0]->currentIndex() >= 0 ? Combo1[0]->currentText() : QString();
    return t.isEmpty() ? QChar() : t.at(0);
}

// Changing is open to whoever is logged in, creating and deleting only to A. With on false all
// three go off, whatever the letter.
void Form1::enableCommands(bool on, QChar letter)
{
    Command1[3]->setEnabled(on);
    const bool first = on && letter == QLatin1Char('A');
    Command1[4]->setEnabled(first);
    Command1[5]->setEnabled(first);
}

void Form1::Combo1_Click(int index)
{
    m_selecting = true;
    // 1 - index is the other list: a choice in list 0 moves list 1 to the same row, and the
    // reverse.
    Combo1[size_t(1 - index)]->setCurrentIndex(Combo1[size_t(index)]->currentIndex());
    m_selecting = false;
    Text1->clear();
    // change() works on the selected letter, so choosing anyone but the logged-in administrator
    // switches its button off.
    Command1[3]->setEnabled(selectedLetter() == m_loggedIn);
    Text1->setText(QString::number(defaultAdministratorCode()));
}

// The actions run inside a Qt slot, which an exception must not leave. A VbError from any of them,
// such as error 5 from change(), therefore ends here as a message box.
void Form1::Command1_Click(int index)
{
    try {
        switch (index) {
        case 1: close(); break;
        case 2: login(); break;
        case 3: change(); break;
        case 4: create(); break;
        case 5: remove(); break;
        default: break;
        }
    } catch (const text::VbError& e) {
        common::myMsgBox(this, e.description(), kErrorTitle, 16);
    }
}

void Form1::login()
{
    const QChar letter = selectedLetter();
    if (letter.isNull()) {
        // The list may show a letter that was never chosen; the clerk is
        // asked for one rather than told of an invalid call.
        common::myMsgBox(this, QStringLiteral("请选择一个要登录的管理员"), QStringLiteral("管理员登录"), 16);
        return;
    }
    // One button serves both ways: a letter other than the logged-in one is verified, the
    // logged-in one is asked whether to log out.
    if (letter != m_loggedIn) {
        const QString name = Combo1[1]->currentText();
        if (!m_table.verify(letter, Text1->text())) {
            // A failed attempt switches the edit buttons off but leaves m_loggedIn as it was, and
            // the reply goes on carrying that letter.
            enableCommands(false, letter);
            Label2->setText(QStringLiteral("管理员口令错误"));
            LabelHello->clear();
            common::myMsgBox(this, QStringLiteral("管理员") + letter + QStringLiteral("身份验证未通过!"),
                             QStringLiteral("管理员登录"), 16);
            return;
        }
        m_loggedIn = letter;
        Label2->setText(name + QStringLiteral(" 登录成功"));
        LabelHello->setText(name + QStringLiteral(" 你好"));
        Check1->setEnabled(true);
        const QString answer = common::myMsgBox(this, QStringLiteral("管理员身份确认完毕，是否返回主窗口？"),
                                                QStringLiteral("管理员"), 65, QStringLiteral("返回"),
                                                QStringLiteral("稍候"));
        // Answer "1" closes at once and the reply already carries the new letter. Any other answer
        // keeps the window open, and only then are the edit buttons needed.
        if (answer == QLatin1String("1")) {
            close();
            return;
        }
        enableCommands(true, letter);
        return;
    }
    const QString answer = common::myMsgBox(this, QStringLiteral("是否退出") + letter + QStringLiteral("管理员登录状态？"),
                                            QStringLiteral("管理员登出"), 49);
    if (answer == QLatin1String("1")) {
        // The blank has to be in place before close(), which sends m_loggedIn in the reply.
        m_loggedIn = QLatin1Char(' ');
        close();
    }
}

// The table is written only after the name, the code and its repetition have passed, so leaving at
// any step keeps the old entry whole.
void Form1::change()
{
    const QChar letter = selectedLetter();
    if (letter.isNull())
        throw text::VbError(5);
    const QString title = QStringLiteral("修改管理员");
    const QString name = common::myMsgBox(this, QStringLiteral("请输入管理员姓名"), QStringLiteral("更改"), -1, {}, {}, {},
                                          {}, {}, {}, {}, m_table.name(letter));
    // A lone Chr(0) ends the action silently, while a name that is not acceptable gets a message.
    if (name == QString(QChar(0)))
        return;
    if (!acceptableName(name)) {
        common::myMsgBox(this, QStringLiteral("管理员姓名不能为空"), title, 16);
        return;
    }
    // The codes go through the unlogged box only.
    const QString typed = common::plainInputBox(this, QStringLiteral("请输入") + name + QStringLiteral("的口令") + kCodeRule, title);
    const std::optional<qint32> code = acceptedCode(typed);
    if (!code) {
        common::myMsgBox(this, QStringLiteral("管理员信息更改失败") + kCodeRule, title, 16);
        return;
    }
    const QString again = common::plainInputBox(this, QStringLiteral("请再次输入") + name + QStringLiteral("的口令"), title);
    // The repetition is compared as a number, not as typed text. A double holds every qint32
    // exactly, so the comparison loses nothing.
    if (text::valInRange(again) != double(*code)) {
        common::myMsgBox(this, QStringLiteral("两次口令不一致，更改失败！"), title, 16);
        return;
    }
    m_table.changeCode(letter, *code, name, clockKey(QTime::currentTime()));
    m_selecting = true;
    // Renaming the row in place keeps the selection and the pairing with the letter list;
    // fillLists would clear the selection.
    Combo1[1]->setItemText(Combo1[1]->currentIndex(), name);
    m_selecting = false;
    common::myMsgBox(this, QStringLiteral("管理员信息修改成功！") + QChar(10) + QStringLiteral("下次验证管理员身份时，需输入新口令。"),
                     title, 64);
}

void Form1::create()
{
    const QString title = QStringLiteral("增加管理员");
    QString entry = common::myMsgBox(this, QStringLiteral("输入管理员编号(字母 A - Z)"), title, -1);
    if (entry == QString(QChar(0)))
        return;
    // Raised to capitals before the letter is taken, so "b" creates administrator B.
    entry = entry.toUpper();
    if (entry.isEmpty()) {
        common::myMsgBox(this, QStringLiteral("管理员编号不能为空 ！"), title, 16);
        return;
    }
    // The letter is the entry's first character; whatever follows it is
    // passed over, and an existing administrator is never replaced.
    const QChar letter = entry.at(0);
    if (AdminTable::letterNumber(letter) == 0) {
        common::myMsgBox(this, QStringLiteral("编号") + entry + QStringLiteral("不是字母，请另选！"), title, 16);
        return;
    }
    if (m_table.exists(letter)) {
        common::myMsgBox(this, QStringLiteral("编号") + entry + QStringLiteral("已经存在，请另选！"), title, 16);
        return;
    }
    const QString name = common::myMsgBox(this, QStringLiteral("输入管理员") + letter + QStringLiteral("的姓名"), title, -1);
    if (name == QString(QChar(0)))
        return;
    if (!acceptableName(name)) {
        common::myMsgBox(this, QStringLiteral("管理员的姓名不能为空 ！"), title, 16);
        return;
    }
    m_table.create(letter, name);
    common::myMsgBox(this,
                     QStringLiteral("创建管理员成功，口令默认。") + QChar(10) + QStringLiteral("用") + name
                         + QStringLiteral("的名字登录，即可“更改”管理员口令！"),
                     QStringLiteral("创建管理员"), 64);
    Text1->clear();
    // Filling from the table again puts the new administrator at the row the table gives him, in
    // both lists, and leaves nobody selected. The login is not touched.
    fillLists();
}

void Form1::remove()
{
    const QString title = QStringLiteral("删除管理员");
    const int at = Combo1[1]->currentIndex();
    // Covers both no selection (-1) and the first row, which the message gives to administrator A.
    if (at < 1) {
        common::myMsgBox(this, QStringLiteral("请选择一个要删除的管理员（不能删除第一管理员A）"), title, 16);
        return;
    }
    const QChar letter = selectedLetter();
    if (common::myMsgBox(this, QStringLiteral("删除管理员 ") + Combo1[1]->currentText() + QStringLiteral(" ?"), title, 65)
        != QLatin1String("1"))
        return;
    m_table.remove(letter);
    Text1->clear();
    m_selecting = true;
    // at was read before the first removal, because removeItem can move a list's own current row.
    // The same row has to go from both lists to keep them paired.
    for (QComboBox* c : Combo1) {
        c->removeItem(at);
        c->setCurrentIndex(-1);
    }
    m_selecting = false;
}

// After the leading Chr(8) the layout is that of the start line: a ticked box with A logged in
// begins Chr(8) "1A", and the table follows.
QString Form1::replyText() const
{
    QString digit = QStringLiteral("0");
    if (Check1->checkState() == Qt::Checked)
        digit = QStringLiteral("1");
    else if (Check1->checkState() == Qt::PartiallyChecked)
        digit = QStringLiteral("2");
    // A refused single "2" read no table: its reply carries none.
    return QString(QChar(8)) + digit + m_loggedIn + (m_refused ? QString() : m_table.toText());
}

void Form1::closeEvent(QCloseEvent* e)
{
    if (!m_closed) {
        // Set before sending, so that a close event arriving during the send is accepted without a
        // second reply.
        m_closed = true;
        (void)common::sendDdeCommand(replyText());
        emit closed();
    }
    e->accept();
}

} // namespace docwarden
