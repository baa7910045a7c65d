#pragma once
// The message and input box shared by velk6 and the companions, and the
// dialog log 对话记录.txt in the program folder.
//
// Each shown box appends one block to the log (GBK, CR LF), written in one
// write(2) on an append-only descriptor so that blocks of several programs
// never interleave:
//   【对话时间】：<general date text>
//   【工作文档】：<document>            (left out where the program has none)
//   【对话标题】：<title>
//   【对话类型】：<kind word | 输入：>
//   【系统提示】：<text, each LF -> CR LF + 14 blanks>
//   【可选按钮】：<captions joined by 、>  |  【默认值】　：<default>
//   【用户选择】：<caption>               |  【用户输入】：<input | (取消)>
//   ——————… (50 × U+2014)
#include <QString>
#include <QStringList>
#include <QRect>
#include <functional>
#include <optional>

class QWidget;

namespace common {

// Which program's copy of the box this is: decides the note appended to the
// text, line 2 of the block, whether style -1 gives an input box, and whether
// tool.tmp is written before a box.
struct MsgBoxProfile {
    QString note = QStringLiteral("本提示已记载到[帮助]—[对话记录]中");
    // Line 2 of the block: label ("【工作文档】：" or "【对话窗口】：") and a
    // provider of its text; no provider leaves the line out.
    QString documentLabel = QStringLiteral("【工作文档】：");
    std::function<std::optional<QString>()> documentText;
    bool styleMinusOneIsInput = true;
    bool writesToolTmp = true;
    // The boxes that wait for an answer stand above the windows that keep
    // themselves on top (the companions' windows): velk6's, whose companions
    // stay open beside it.
    bool boxesOnTop = true;
};

// Profiles of every program that links the box.
MsgBoxProfile velk6Profile(std::function<std::optional<QString>()> currentDocument);
MsgBoxProfile companionProfile(const QString& line2Text);  // "《报表设计》" etc.
MsgBoxProfile equiplistProfile();                          // no line 2
MsgBoxProfile docwardenProfile();                          // 【对话窗口】：《管理员登录》, input boxes

void setProfile(const MsgBoxProfile& profile);
const MsgBoxProfile& profile();

// Style bits as the system message box has them.
enum MsgStyle : int {
    OkOnly = 0, OkCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5,
    Critical = 16, Question = 32, Exclamation = 48, Information = 64,
    DefaultButton2 = 256, DefaultButton3 = 512,
};

// myMsgBox: a message box (style >= 0) or an input box (style -1 where the
// profile allows it, or a non-empty defaultInput). Returns the pressed
// button's identifier as decimal text ("1" OK ... "7" No), or for an input box
// the typed text, or QString(QChar(0)) when cancelled.
QString myMsgBox(QWidget* owner, const QString& text, const QString& title, int style,
                 const QString& caption1 = {}, const QString& caption2 = {},
                 const QString& caption3 = {}, const QString& caption4 = {},
                 const QString& caption5 = {}, const QString& caption6 = {},
                 const QString& caption7 = {}, const QString& defaultInput = {},
                 bool keepPosition = false);

// The box of a step that failed on an error of the database or the runtime:
// "错误号：" and its number, "错误信息：" and its text, the error icon and 知道了.
QString errorNumberBox(QWidget* owner, int number, const QString& description, const QString& title);

// Shows the box and writes the block; isInput gives an input box with
// styleOrDefault as default text, otherwise styleOrDefault is the style in
// decimal text.
QString msgDialogLog(QWidget* owner, const QString& text, const QString& title,
                     const QString& styleOrDefault, bool isInput);

// Builds one log block (without showing anything); exposed for the other
// writers of the log (the administrator login start, the closing block).
QByteArray dialogLogBlock(const QStringList& lines);
// Appends a block of the given lines (each without line end) plus the closing
// line of dashes to 对话记录.txt. Failures are passed over.
void appendDialogLog(const QStringList& lines);
QString dialogLogPath();
QString dialogLogDashes();

// tool.tmp: the busy marker. writeToolTmp replaces the file with title + CR LF;
// deleteToolTmp removes it (a missing file is no error); readToolTmpTitle
// gives the first line up to the first comma, or nullopt when there is none.
void writeToolTmp(const QString& title);
void deleteToolTmp();
std::optional<QString> readToolTmpTitle();

// ---- test seam ----------------------------------------------------------
// A scripted answer: for a message box the button identifier (1..7); for an
// input box the typed text, or nullopt for Cancel.
struct ScriptedAnswer {
    int button = 1;
    std::optional<QString> input = std::nullopt;
};
struct ShownBox {
    QString title, text, prompt;   // prompt = text with the note appended
    int style = 0;
    bool isInput = false;
    QString defaultInput;
    QStringList captions;          // captions 1..7 as shown (defaults filled in)
    QString result;
    bool toolTmpExisted = false;   // tool.tmp held the title while the box was up
};
// While a script is installed no window is shown: each box takes the next
// answer (a box with no answer left takes its default button / Cancel) and is
// recorded in shownBoxes().
void scriptAnswers(const QList<ScriptedAnswer>& answers);
void clearScript();
bool scripted();
const QList<ShownBox>& shownBoxes();
// Called with each box instead of showing it, when set (tests that need to
// look at the state while the box is up).
void setBoxHook(std::function<ScriptedAnswer(const ShownBox&)> hook);

// The plain, unlogged system box used by start-up checks (no note, no log,
// no tool.tmp). Goes through the same scripted answers in tests.
int plainMsgBox(QWidget* owner, const QString& text, const QString& title, int style);

// An input box that hides what is typed and leaves no trace in the dialog
// log, for passwords. nullopt when cancelled. Goes through the same scripted
// answers in tests (recorded without the typed text).
std::optional<QString> secretInputBox(QWidget* owner, const QString& prompt, const QString& title);

// The plain system input box, unlogged (no note, no log, no tool.tmp): the
// typed text, or an empty text when cancelled. Scripted like the others
// (a scripted Cancel gives the empty text).
QString plainInputBox(QWidget* owner, const QString& prompt, const QString& title,
                      const QString& defaultText = {});

// The last screen rectangle of a shown message box (keepPosition uses it).
QRect lastBoxRect();

// A program ending on SIGTERM (closeOnTerminate): from then on every box is
// answered at once as a box closed without a button (Cancel where it has
// one, else its only button; an input box as cancelled) and none is shown;
// the dialog log still records each. Scripted boxes keep their script.
void setEnding(bool ending = true);
bool ending();

} // namespace common
