#include "common/msgbox.h"
#include "common/boxcount.h"
#include "common/noticebox.h"
#include "common/showntext.h"

#include "platform/db/errordetail.h"
#include "platform/text/clock.h"
#include "platform/text/gbk.h"
#include "platform/text/seqfile.h"
#include "platform/text/vbdate.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/widgets/fixeddialog.h"
#include "platform/winui/widgets/onscreen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace common {
namespace {

const QString kDefaultCaptions[8] = {
    QString(),
    QStringLiteral("确定"),
    QStringLiteral("取消"),
    QStringLiteral("终止(&A)"),
    QStringLiteral("重试(&R)"),
    QStringLiteral("忽略(&I)"),
    QStringLiteral("是(&Y)"),
    QStringLiteral("否(&N)"),
};

// Module state of the box: one copy per program, user-interface thread only.
struct BoxState {
    MsgBoxProfile profile;
    bool profileSet = false;
    QString buttonCaptions[8];
    bool keepPosition = false;
    QRect boxRect;  // where the user last left a message box
    bool scripted = false;
    QList<ScriptedAnswer> answers;
    QList<ShownBox> shown;
    std::function<ScriptedAnswer(const ShownBox&)> hook;
    bool ending = false;   // the program ends on SIGTERM: no box is shown any more
    quint64 count = 0;     // boxes shown so far
    bool notice = false;   // the box under way is a notice (noticeBox)
};

BoxState& state()
{
    static BoxState s;
    if (!s.profileSet) {
        s.profile = velk6Profile({});
        s.profileSet = true;
    }
    return s;
}

QString withoutAmpersands(QString s)
{
    return s.remove(QLatin1Char('&'));
}

// Identifiers of the buttons a style shows, in order.
QList<int> buttonSet(int style)
{
    switch ((style % 256) % 16) {
    case 0: return {1};
    case 1: return {1, 2};
    case 2: return {3, 4, 5};
    case 3: return {6, 7, 2};
    case 4: return {6, 7};
    case 5: return {4, 2};
    default: return {};
    }
}

QString kindWord(int style)
{
    switch ((style % 256) / 16) {
    case 1: return QStringLiteral("错误×");
    case 2: return QStringLiteral("提问？");
    case 3: return QStringLiteral("警告！");
    default: return QStringLiteral("信息......");
    }
}

int defaultButtonIndex(int style)
{
    const int d = (style & 0xF00) >> 8;
    return d;  // 0 first, 1 second, 2 third
}

QRect screenRect()
{
    if (QGuiApplication::primaryScreen())
        return QGuiApplication::primaryScreen()->geometry();
    return QRect(0, 0, 1024, 768);
}

// The width a box needs for the whole of its title in the title bar: the
// title in the bold face title bars use, and room for the window icon and the
// close button on either side; never wider than the screen. The bold title
// is taken as a fifth wider than the plain one (a bold Chinese character is
// as wide as a plain one, a bold Latin letter a little wider), so that a box
// does not load the bold faces of its fonts for a measure alone.
int titleBarRoom(const QWidget* box)
{
    const QFontMetrics fm(box->font());
    const int decorations = 4 * fm.height() + 24;
    const int bold = (fm.horizontalAdvance(box->windowTitle()) * 6 + 4) / 5;
    return std::min(bold + decorations, screenRect().width());
}

// A key held down since before a box came up answers nothing: the box of a
// long run stopped by Esc stays up until the user has read it, however long
// the key repeats, and a new press answers it. The X server repeats a held
// key as a release and a press of one time stamp; the press is marked as a
// repeat only when both were read together, so a press at the time of the
// release before it is a repeat too. An input box takes the repeats of the
// keys that type and edit, Esc's aside; a message box none.
class HeldKey {
public:
    explicit HeldKey(bool everyKey) : m_everyKey(everyKey) {}
    bool repeats(const QKeyEvent* e) const
    {
        return (m_everyKey || e->key() == Qt::Key_Escape)
               && (e->isAutoRepeat()
                   || (m_releasedAt && m_releasedKey == e->key() && *m_releasedAt == e->timestamp() && e->timestamp() != 0));
    }
    void released(const QKeyEvent* e)
    {
        if (m_everyKey || e->key() == Qt::Key_Escape) {
            m_releasedAt = e->timestamp();
            m_releasedKey = e->key();
        }
    }

private:
    bool m_everyKey;
    std::optional<quint64> m_releasedAt;
    int m_releasedKey = 0;
};

// A message box as wide as its title: Qt sizes the box at each show from its
// text and buttons, with too little room for a long title; the box then
// grows to show it whole, as the system's own box does.
class TitledMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    // Stands beside its window, which takes the keys and clicks that do not
    // answer it: the box blocks no window (a message box is modal of its
    // own, which dropped the keys the window had not yet read when the box
    // came up), and its button, which has the focus, never sees those keys
    // (it would take an arrow key or Tab as a move of the focus within the
    // box).
    void setNotice()
    {
        m_notice = true;
        setWindowModality(Qt::NonModal);
        for (QWidget* w : findChildren<QWidget*>())
            w->installEventFilter(this);
    }

private:
    HeldKey m_held {true};
    bool m_notice = false;

    // A key pressed or let go on a notice, before its control takes it:
    // true when it went to the window or was dropped as a repeat.
    bool noticeKey(QKeyEvent* e)
    {
        if (e->type() == QEvent::KeyRelease) {
            m_held.released(e);
            if (answers(e))
                return false;
        } else if (m_held.repeats(e)) {
            return true;
        } else if (answers(e)) {
            return false;
        }
        forward(e);
        return true;
    }
    // A key that does not answer the notice was meant for the window it
    // stands beside, which gets the key and the focus back. The window is
    // made the active one at once, before the window system moves the focus,
    // so that the key does there exactly what it does without the box: its
    // shortcuts (a menu's key, Ctrl+End, F5) answer only in the active
    // window, and a key sent to a widget meets them first.
    void forward(const QKeyEvent* e)
    {
        QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        if (!owner)
            return;
        if (e->type() == QEvent::KeyPress) {
            QApplication::setActiveWindow(owner);
            owner->activateWindow();
        }
        QWidget* target = owner->focusWidget() ? owner->focusWidget() : owner;
        QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(),
                       e->nativeModifiers(), e->text(), false, ushort(e->count()));
        copy.setTimestamp(e->timestamp());
        QCoreApplication::sendEvent(target, &copy);
    }
    // The keys that press a button of the box: Enter and Return its default
    // one, Space the one with the focus, Esc its escape button; with Ctrl,
    // Alt or Meta they are the window's.
    static bool answers(const QKeyEvent* e)
    {
        const int key = e->key();
        return (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Escape)
               && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (m_notice && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
            && noticeKey(static_cast<QKeyEvent*>(e)))
            return true;
        return QMessageBox::eventFilter(watched, e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (m_held.repeats(e))
            return;
        QMessageBox::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override
    {
        m_held.released(e);
        QMessageBox::keyReleaseEvent(e);
    }
    bool event(QEvent* e) override
    {
        if (m_notice && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
            && noticeKey(static_cast<QKeyEvent*>(e)))
            return true;
        const bool done = QMessageBox::event(e);
        switch (e->type()) {
        case QEvent::Show:
        case QEvent::LayoutRequest:
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::LanguageChange:
            if (const int room = titleBarRoom(this); width() < room)
                setFixedSize(room, height());
            break;
        default:
            break;
        }
        // A box of many lines stands whole on the screen, its buttons too.
        if (e->type() == QEvent::Show)
            winui::keepOnScreen(this);
        return done;
    }
};

// An input box as wide as its title. Its layout sets its least size from
// the contents whenever it lays them out, so the width is kept at each show.
class TitledInputBox : public QInputDialog {
public:
    using QInputDialog::QInputDialog;

private:
    HeldKey m_held {false};

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (m_held.repeats(e))
            return;
        QInputDialog::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override
    {
        m_held.released(e);
        QInputDialog::keyReleaseEvent(e);
    }
    void showEvent(QShowEvent* e) override
    {
        QInputDialog::showEvent(e);
        const int room = titleBarRoom(this);
        setMinimumWidth(std::max(minimumWidth(), room));
        if (width() < room)
            resize(room, height());
        // A box of a fixed size, as the system's input box: its layout, which
        // would set the greatest width back to unlimited at its next pass
        // (the window manager then lets the box be stretched sideways),
        // sizes it no more.
        if (layout())
            layout()->setSizeConstraint(QLayout::SetNoConstraint);
        setFixedSize(size());
        winui::keepOnScreen(this);
    }
};

// A box that waits for an answer opens above the windows that keep
// themselves on top (a companion's window, docshelf's 历史): one of them
// could otherwise cover it whole while the program waits for good. So do the
// boxes of a program without a window of its own (a second start of velk6),
// which nothing else of the program would bring forward.
void standAboveWindowsOnTop(QWidget* box, QWidget* owner)
{
    if (!owner || state().profile.boxesOnTop)
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
}

// Shows an input box as wide as its title: what was typed, or nothing when
// the box was cancelled. A hidden box shows no typed character.
std::optional<QString> execInputBox(QWidget* owner, const QString& title, const QString& prompt,
                                    const QString& defaultText, bool hidden)
{
    TitledInputBox box(owner);
    winui::makeFixedDialog(&box);
    standAboveWindowsOnTop(&box, owner);
    box.setWindowTitle(title);
    box.setLabelText(shownText(prompt));
    box.setTextValue(defaultText);
    if (hidden) {
        box.setTextEchoMode(QLineEdit::Password);
        box.setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    }
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

// Where a message box goes: centred on the owner, or where the previous box
// was left; only when the whole box lies inside the screen. A box of a
// program's start, before its window shows, stands in the middle of the
// screen, where the window will stand.
void placeBox(QWidget* box, QWidget* owner)
{
    BoxState& s = state();
    box->adjustSize();
    QRect target;
    if (s.keepPosition) {
        target = s.boxRect;
    } else {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect ownerRect = owner && owner->isVisible() ? owner->frameGeometry()
                                : screen                    ? screen->availableGeometry()
                                                            : QRect(0, 0, 0, 0);
        QSize size = box->frameGeometry().size();
        size.rwidth() += std::max(0, titleBarRoom(box) - box->width());
        target = QRect(ownerRect.left() + (ownerRect.width() - size.width()) / 2,
                       ownerRect.top() + (ownerRect.height() - size.height()) / 2,
                       size.width(), size.height());
    }
    const QRect scr = screenRect();
    if (target.left() > 0 && target.top() > 0 && target.left() + target.width() < scr.width()
        && target.top() + target.height() < scr.height()) {
        box->move(target.topLeft());
        if (s.keepPosition)
            box->resize(target.size());
    }
}

ShownBox describeBox(const QString& title, const QString& text, const QString& prompt,
                     const QString (&captions)[8])
{
    ShownBox shown;
    shown.title = title;
    shown.text = text;
    shown.prompt = prompt;
    for (int i = 1; i <= 7; ++i)
        shown.captions << captions[i];
    return shown;
}

ScriptedAnswer nextScripted(const ShownBox& box, const QList<int>& buttons, int style)
{
    BoxState& s = state();
    if (s.hook)
        return s.hook(box);
    if (!s.answers.isEmpty())
        return s.answers.takeFirst();
    ScriptedAnswer a;
    if (box.isInput) {
        a.input = std::nullopt;
    } else if (!buttons.isEmpty()) {
        const int idx = std::min<int>(defaultButtonIndex(style), buttons.size() - 1);
        a.button = buttons.at(idx);
    }
    return a;
}

// The answer of a box closed without a button: Cancel where it has one, else
// its only button.
int closedAnswer(const QList<int>& buttons)
{
    if (buttons.contains(2))
        return 2;
    return buttons.size() <= 1 ? buttons.value(0, 1) : 0;
}

int showMessageBox(QWidget* owner, const QString& prompt, const QString& title, int style,
                   const QList<int>& buttons)
{
    BoxState& s = state();
    if (s.ending)
        return closedAnswer(buttons);
    // A notice lives on once shown, until the user answers it.
    auto owned = std::make_unique<TitledMessageBox>(owner);
    TitledMessageBox& box = *owned;
    winui::makeFixedDialog(&box);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    // The text is read, not selected, as in the system's box: a label that
    // can be selected lays its text out as a document, several times over
    // while the box finds its size.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setTextInteractionFlags(Qt::NoTextInteraction);
    box.setText(shownText(prompt));
    switch ((style % 256) / 16) {
    case 1: box.setIcon(QMessageBox::Critical); break;
    case 2: box.setIcon(QMessageBox::Question); break;
    case 3: box.setIcon(QMessageBox::Warning); break;
    case 4: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    QList<QPair<QAbstractButton*, int>> made;
    for (int id : buttons) {
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        if (id == 2 || id == 7) role = id == 2 ? QMessageBox::RejectRole : QMessageBox::NoRole;
        if (id == 6) role = QMessageBox::YesRole;
        QPushButton* b = box.addButton(s.buttonCaptions[id], role);
        made.append({b, id});
    }
    if (made.isEmpty())
        made.append({box.addButton(s.buttonCaptions[1], QMessageBox::AcceptRole), 1});
    const int def = std::min<int>(defaultButtonIndex(style), made.size() - 1);
    box.setDefaultButton(qobject_cast<QPushButton*>(made.at(def).first));
    // Escape answers Cancel where the box has one, as the system box does.
    for (const auto& m : made)
        if (m.second == 2) box.setEscapeButton(m.first);
    // A notice stands beside its window and waits for nothing.
    if (!s.notice)
        standAboveWindowsOnTop(&box, owner);
    placeBox(&box, owner);
    if (s.notice) {
        // Shown beside the window, with the focus, and left standing until
        // the user answers it: its one button is the answer.
        box.setNotice();
        box.setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(&box, &QDialog::finished, &box, [&box] { state().boxRect = box.frameGeometry(); });
        box.show();
        box.raise();
        box.activateWindow();
        (void)owned.release();
        return made.first().second;
    }
    box.exec();
    s.boxRect = box.frameGeometry();
    for (const auto& m : made)
        if (box.clickedButton() == m.first)
            return m.second;
    // Closed without a button: Cancel where there is one, else the only button.
    for (const auto& m : made)
        if (m.second == 2) return 2;
    return made.size() == 1 ? made.first().second : 0;
}

} // namespace

MsgBoxProfile velk6Profile(std::function<std::optional<QString>()> currentDocument)
{
    MsgBoxProfile p;
    p.documentText = std::move(currentDocument);
    return p;
}

MsgBoxProfile companionProfile(const QString& line2Text)
{
    MsgBoxProfile p;
    p.note = QStringLiteral("本提示可查看[帮助]—[对话记录]");
    p.documentText = [line2Text]() -> std::optional<QString> { return line2Text; };
    p.styleMinusOneIsInput = false;
    p.writesToolTmp = false;
    p.boxesOnTop = false;
    return p;
}

MsgBoxProfile equiplistProfile()
{
    MsgBoxProfile p = companionProfile({});
    p.documentText = nullptr;
    return p;
}

MsgBoxProfile docwardenProfile()
{
    MsgBoxProfile p = companionProfile(QStringLiteral("《管理员登录》"));
    p.documentLabel = QStringLiteral("【对话窗口】：");
    p.styleMinusOneIsInput = true;
    return p;
}

void setProfile(const MsgBoxProfile& profile)
{
    state().profile = profile;
    state().profileSet = true;
}

const MsgBoxProfile& profile()
{
    return state().profile;
}

QString myMsgBox(QWidget* owner, const QString& text, const QString& title, int style,
                 const QString& caption1, const QString& caption2, const QString& caption3,
                 const QString& caption4, const QString& caption5, const QString& caption6,
                 const QString& caption7, const QString& defaultInput, bool keepPosition)
{
    BoxState& s = state();
    const QString captions[8] = {QString(), caption1, caption2, caption3, caption4,
                                 caption5, caption6, caption7};
    for (int i = 1; i <= 7; ++i)
        s.buttonCaptions[i] = captions[i].isEmpty() ? kDefaultCaptions[i] : captions[i];
    s.keepPosition = keepPosition;
    if (!defaultInput.isEmpty() || (style == -1 && s.profile.styleMinusOneIsInput))
        return msgDialogLog(owner, text, title, defaultInput, true);
    const QString shownTitle = title.isEmpty() ? winui::executableName() : title;
    return msgDialogLog(owner, text, shownTitle, QString::number(style), false);
}

void noticeBox(QWidget* owner, const QString& text, const QString& title, int style)
{
    BoxState& s = state();
    s.notice = true;
    (void)myMsgBox(owner, text, title, style - style % 16);
    s.notice = false;
}

QString errorNumberBox(QWidget* owner, int number, const QString& description, const QString& title)
{
    return myMsgBox(owner,
                    QStringLiteral("错误号：") + QString::number(number) + QStringLiteral("\n错误信息：\n") + description,
                    title, Critical, QStringLiteral("知道了"));
}

QString msgDialogLog(QWidget* owner, const QString& text, const QString& title,
                     const QString& styleOrDefault, bool isInput)
{
    BoxState& s = state();
    ++s.count;
    // A box that shows a database error's description: the engine's own
    // detail is recorded in the block, never shown.
    std::optional<db::ErrorDetail> detail = db::takeLastErrorDetail();
    if (detail && (detail->description.isEmpty() || !text.contains(detail->description)))
        detail.reset();
    const QString prompt = text + QLatin1String("\n\n") + s.profile.note;
    // A notice holds nothing up: no marker of a box standing.
    const bool marks = s.profile.writesToolTmp && !s.notice;
    if (marks)
        writeToolTmp(title);

    ShownBox shown = describeBox(title, text, prompt, s.buttonCaptions);
    shown.isInput = isInput;
    shown.toolTmpExisted = marks && QFile::exists(winui::programFile(QStringLiteral("tool.tmp")));

    QString result;
    QString kind, line6, line7;
    if (isInput) {
        shown.defaultInput = styleOrDefault;
        shown.style = -1;
        std::optional<QString> typed;
        if (s.scripted || s.hook) {
            typed = nextScripted(shown, {}, -1).input;
        } else if (!s.ending) {
            typed = execInputBox(owner, title, prompt, styleOrDefault, false);
        }
        result = typed ? *typed : QString(QChar(0));
        kind = QStringLiteral("输入：");
        line6 = QStringLiteral("【默认值】\u3000：") + styleOrDefault;
        line7 = QStringLiteral("【用户输入】：") + (typed ? *typed : QStringLiteral("(取消)"));
    } else {
        const int style = styleOrDefault.toInt();
        shown.style = style;
        const QList<int> buttons = buttonSet(style);
        int pressed;
        if (s.scripted || s.hook)
            pressed = nextScripted(shown, buttons, style).button;
        else
            pressed = showMessageBox(owner, prompt, title, style, buttons);
        result = QString::number(pressed);
        kind = kindWord(style);
        QStringList listed;
        for (int id : buttons)
            listed << s.buttonCaptions[id];
        line6 = QStringLiteral("【可选按钮】：") + listed.join(QStringLiteral("、"));
        line7 = QStringLiteral("【用户选择】：")
                + (pressed >= 1 && pressed <= 7 ? s.buttonCaptions[pressed] : QString());
    }
    shown.result = result;
    if (s.scripted || s.hook)
        s.shown.append(shown);

    if (marks)
        deleteToolTmp();

    QStringList lines;
    lines << QStringLiteral("【对话时间】：") + text::generalDateText(text::clock::now());
    if (s.profile.documentText) {
        if (const auto doc = s.profile.documentText())
            lines << s.profile.documentLabel + *doc;
    }
    lines << QStringLiteral("【对话标题】：") + title;
    lines << QStringLiteral("【对话类型】：") + kind;
    const QString continuation = QStringLiteral("\r\n") + QString(14, QLatin1Char(' '));
    QString logged = text;
    logged.replace(QLatin1Char('\n'), continuation);
    lines << QStringLiteral("【系统提示】：") + logged;
    lines << withoutAmpersands(line6);
    lines << withoutAmpersands(line7);
    if (detail)
        lines << QStringLiteral("【错误详情】：") + QString(detail->detail).replace(QLatin1Char('\n'), continuation);
    appendDialogLog(lines);
    return result;
}

quint64 boxCount() { return state().count; }

QString dialogLogDashes()
{
    return QString(50, QChar(0x2014));
}

QString dialogLogPath()
{
    return winui::programFile(QStringLiteral("对话记录.txt"));
}

QByteArray dialogLogBlock(const QStringList& lines)
{
    QString block;
    for (const QString& l : lines)
        block += l + QLatin1String("\r\n");
    block += dialogLogDashes() + QLatin1String("\r\n");
    return text::toGbk(block);
}

void appendDialogLog(const QStringList& lines)
{
    text::appendToFile(dialogLogPath(), dialogLogBlock(lines));
}

// The marker lives only while the box is up: it is put in place whole, for
// another start of the program to read, without waiting for the disk.
void writeToolTmp(const QString& title)
{
    text::FileBeside file(winui::programFile(QStringLiteral("tool.tmp")));
    file.deferSync();
    if (file.write(text::toGbk(title + QLatin1String("\r\n"))) && file.finish())
        file.replace();
}

void deleteToolTmp()
{
    QFile::remove(winui::programFile(QStringLiteral("tool.tmp")));
}

std::optional<QString> readToolTmpTitle()
{
    QFile f(winui::programFile(QStringLiteral("tool.tmp")));
    if (!f.exists())
        return std::nullopt;
    QString line;
    if (f.open(QIODevice::ReadOnly)) {
        text::SeqReader reader(f.readAll());
        if (!reader.atEnd())
            line = reader.lineInput();
    }
    return line.section(QLatin1Char(','), 0, 0);
}

void scriptAnswers(const QList<ScriptedAnswer>& answers)
{
    state().scripted = true;
    state().answers = answers;
    state().shown.clear();
}

void clearScript()
{
    state().scripted = false;
    state().answers.clear();
    state().shown.clear();
    state().hook = nullptr;
}

bool scripted()
{
    return state().scripted || bool(state().hook);
}

const QList<ShownBox>& shownBoxes()
{
    return state().shown;
}

void setBoxHook(std::function<ScriptedAnswer(const ShownBox&)> hook)
{
    state().hook = std::move(hook);
}

int plainMsgBox(QWidget* owner, const QString& text, const QString& title, int style)
{
    BoxState& s = state();
    const QList<int> buttons = buttonSet(style);
    const QString shownTitle = title.isEmpty() ? winui::executableName() : title;
    if (s.scripted || s.hook) {
        ShownBox shown = describeBox(shownTitle, text, text, kDefaultCaptions);
        shown.style = style;
        const int pressed = nextScripted(shown, buttons, style).button;
        shown.result = QString::number(pressed);
        s.shown.append(shown);
        return pressed;
    }
    QString saved[8];
    for (int i = 1; i <= 7; ++i) {
        saved[i] = s.buttonCaptions[i];
        s.buttonCaptions[i] = kDefaultCaptions[i];
    }
    const bool keep = s.keepPosition;
    s.keepPosition = false;
    const int pressed = showMessageBox(owner, text, shownTitle, style, buttons);
    s.keepPosition = keep;
    for (int i = 1; i <= 7; ++i)
        s.buttonCaptions[i] = saved[i];
    return pressed;
}

namespace {

// An input box that writes nothing to the dialog log; scripted like the others
// (recorded without what was typed).
std::optional<QString> unloggedInputBox(QWidget* owner, const QString& prompt, const QString& title,
                                        const QString& defaultText, bool hidden)
{
    BoxState& s = state();
    if (s.scripted || s.hook) {
        ShownBox shown = describeBox(title, prompt, prompt, kDefaultCaptions);
        shown.isInput = true;
        if (!hidden) {
            shown.style = -1;
            shown.defaultInput = defaultText;
        }
        const std::optional<QString> typed = nextScripted(shown, {}, -1).input;
        if (!hidden)
            shown.result = typed.value_or(QString());
        s.shown.append(shown);
        return typed;
    }
    if (s.ending)
        return std::nullopt;
    return execInputBox(owner, title, prompt, defaultText, hidden);
}

} // namespace

std::optional<QString> secretInputBox(QWidget* owner, const QString& prompt, const QString& title)
{
    return unloggedInputBox(owner, prompt, title, {}, true);
}

QString plainInputBox(QWidget* owner, const QString& prompt, const QString& title, const QString& defaultText)
{
    const QString shownTitle = title.isEmpty() ? winui::executableName() : title;
    return unloggedInputBox(owner, prompt, shownTitle, defaultText, false).value_or(QString());
}

QRect lastBoxRect()
{
    return state().boxRect;
}

void setEnding(bool ending)
{
    state().ending = ending;
}

bool ending()
{
    return state().ending;
}

} // namespace common
