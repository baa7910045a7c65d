/*
 * Drives the message boxes with prepared answers, so no user is needed, and checks the returned
 * string, the record of boxes shown and the dialog log on disk. The fixture redirects the program
 * folder, fixes the clock and installs a profile, all before a test opens its first box. Answers
 * are queued ahead of the calls and taken in order, or a hook supplies them while the box is up.
 * Logged boxes append to one file, so tests with several boxes delete it in between or count
 * matches.
 */
#include "common/msgbox.h"

#include "platform/text/clock.h"
#include "platform/text/gbk.h"
#include "platform/winui/programfolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using common::ScriptedAnswer;

namespace {

class MsgBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp and gtest skips the test body, so no box is opened
        // with the program folder still unset.
        ASSERT_TRUE(dir.isValid());
        winui::setProgramFolder(dir.path());
        // Month, day, hour, minute and second are single digits on purpose: the log must show
        // 2026-3-4 9:05:07, with minutes and seconds padded and the rest not.
        text::clock::setFixed(QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7)));
        // The callback returns an optional that holds an empty string, meaning there is a document
        // slot but no current document. TearDown does not reset the profile; the next SetUp
        // replaces whatever a test installed.
        common::setProfile(common::velk6Profile([] { return std::optional<QString>(QString()); }));
    }
    void TearDown() override
    {
        // Answers and hooks outlive a test, so they are dropped here before the next one queues
        // its own. The directory member is destroyed after TearDown, so the folder still exists
        // while the settings are undone.
        common::clearScript();
        text::clock::clearFixed();
        winui::setProgramFolder({});
    }
    // Decodes the whole log for text searches. A log that cannot be opened reads as empty text, so
    // a search for an expected line fails without a crash.
    QString log() const
    {
        QFile f(common::dialogLogPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return text::fromGbk(f.readAll());
    }
    // Returns the bytes undecoded and without the Text flag, so both the encoding and the CRLF
    // line ends can be compared exactly.
    QByteArray logBytes() const
    {
        QFile f(common::dialogLogPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

const QString dashes = QString(50, QChar(0x2014));

TEST_F(MsgBoxTest, BlockIsByteExactInGbkWithCrLf)
{
    // Style 65 is 64 + 1, the information icon with OK and Cancel. The single caption replaces OK,
    // and answer 2 picks Cancel, which is returned as "2" but logged by its caption. The second
    // prompt line is indented by 14 blanks, the width of the seven full-width characters of the
    // label above it.
    common::setProfile(common::velk6Profile([] { return std::optional<QString>(QStringLiteral("/data/油罐.rcdf")); }));
    common::scriptAnswers({ScriptedAnswer{2, {}}});
    const QString r = common::myMsgBox(nullptr, QStringLiteral("第一行\n第二行"), QStringLiteral("保存"), 65,
                                       QStringLiteral("全部关闭"));
    EXPECT_EQ(r, QStringLiteral("2"));
    const QString expected = QStringLiteral(
        "【对话时间】：2026-3-4 9:05:07\r\n"
        "【工作文档】：/data/油罐.rcdf\r\n"
        "【对话标题】：保存\r\n"
        "【对话类型】：信息......\r\n"
        "【系统提示】：第一行\r\n"
        "              第二行\r\n"
        "【可选按钮】：全部关闭、取消\r\n"
        "【用户选择】：取消\r\n") + dashes + QStringLiteral("\r\n");
    EXPECT_EQ(logBytes(), text::toGbk(expected));
}

// One row of the style table: the arguments of the call, the button number to answer with, and the
// log words and returned string expected from them.
struct StyleCase {
    int style;
    QList<QString> captions;  // caption1..n
    int answer;
    QString kind, buttons, choice, result;
};

TEST_F(MsgBoxTest, KindWordsButtonSetsAndChoices)
{
    // Styles are sums of icon, button set and default button: 305 is 256 + 48 + 1, a warning with
    // OK and Cancel, and 276 is 256 + 16 + 4, an error with Yes and No. Without an icon, as in
    // style 2, the kind is logged as information. Caption n belongs to button number n, so the
    // last row fills places 6 and 7 to rename Yes and No; the ampersand is left out of the log.
    const QList<StyleCase> cases = {
        {305, {}, 1, QStringLiteral("警告！"), QStringLiteral("确定、取消"), QStringLiteral("确定"), QStringLiteral("1")},
        {276, {}, 7, QStringLiteral("错误×"), QStringLiteral("是(Y)、否(N)"), QStringLiteral("否(N)"), QStringLiteral("7")},
        {35, {}, 6, QStringLiteral("提问？"), QStringLiteral("是(Y)、否(N)、取消"), QStringLiteral("是(Y)"), QStringLiteral("6")},
        {2, {}, 4, QStringLiteral("信息......"), QStringLiteral("终止(A)、重试(R)、忽略(I)"), QStringLiteral("重试(R)"), QStringLiteral("4")},
        {5, {}, 4, QStringLiteral("信息......"), QStringLiteral("重试(R)、取消"), QStringLiteral("重试(R)"), QStringLiteral("4")},
        {64, {}, 1, QStringLiteral("信息......"), QStringLiteral("确定"), QStringLiteral("确定"), QStringLiteral("1")},
        {4, {{}, {}, {}, {}, {}, QStringLiteral("立即替换 &Y"), QStringLiteral("继续查找 &N")}, 6,
         QStringLiteral("信息......"), QStringLiteral("立即替换 Y、继续查找 N"), QStringLiteral("立即替换 Y"), QStringLiteral("6")},
    };
    for (const StyleCase& c : cases) {
        // The log is appended to, so without this a row could pass on text written by an earlier
        // one.
        QFile::remove(common::dialogLogPath());
        common::scriptAnswers({ScriptedAnswer{c.answer, {}}});
        // Seven places match the seven caption parameters. Places a row does not give stay empty,
        // which keeps the standard button text.
        QString cap[7];
        for (int i = 0; i < c.captions.size(); ++i) cap[i] = c.captions[i];
        const QString r = common::myMsgBox(nullptr, QStringLiteral("x"), QStringLiteral("t"), c.style,
                                           cap[0], cap[1], cap[2], cap[3], cap[4], cap[5], cap[6]);
        SCOPED_TRACE(c.style);
        EXPECT_EQ(r, c.result);
        const QString l = log();
        EXPECT_TRUE(l.contains(QStringLiteral("【对话类型】：") + c.kind + QStringLiteral("\r\n")));
        EXPECT_TRUE(l.contains(QStringLiteral("【可选按钮】：") + c.buttons + QStringLiteral("\r\n"))) << l.toStdString();
        EXPECT_TRUE(l.contains(QStringLiteral("【用户选择】：") + c.choice + QStringLiteral("\r\n"))) << l.toStdString();
    }
}

TEST_F(MsgBoxTest, InputBoxOkEmptyAndCancel)
{
    // Style -1 asks for an input box under this profile. OK with nothing typed returns an empty
    // string, while Cancel returns a string of one NUL character, so callers can tell the two
    // apart; the log marks the second as cancelled.
    common::scriptAnswers({ScriptedAnswer{1, QString()}, ScriptedAnswer{2, std::nullopt}});
    EXPECT_EQ(common::myMsgBox(nullptr, QStringLiteral("输入名称"), QString(), -1), QString());
    EXPECT_EQ(common::myMsgBox(nullptr, QStringLiteral("输入名称"), QString(), -1), QString(QChar(0)));
    const QString l = log();
    EXPECT_EQ(l.count(QStringLiteral("【对话类型】：输入：\r\n")), 2);
    // The ideographic space pads the three-character label to the width of the four-character
    // ones.
    EXPECT_EQ(l.count(QStringLiteral("【默认值】\u3000：\r\n")), 2);
    EXPECT_TRUE(l.contains(QStringLiteral("【用户输入】：\r\n")));
    EXPECT_TRUE(l.contains(QStringLiteral("【用户输入】：(取消)\r\n")));
    // An input box with no title logs an empty title.
    EXPECT_EQ(l.count(QStringLiteral("【对话标题】：\r\n")), 2);
    ASSERT_EQ(common::shownBoxes().size(), 2);
    EXPECT_TRUE(common::shownBoxes()[0].isInput);
}

TEST_F(MsgBoxTest, DefaultInputGivesInputBoxWithTypedText)
{
    // The style is 0 here, so it is the non-empty default text, after seven empty captions, that
    // turns the box into an input box. The typed text is returned with its ampersand, but the log
    // drops ampersands from both the default and the answer.
    common::scriptAnswers({ScriptedAnswer{1, QStringLiteral("&新值")}});
    EXPECT_EQ(common::myMsgBox(nullptr, QStringLiteral("p"), QStringLiteral("标题"), 0, {}, {}, {}, {}, {}, {}, {},
                               QStringLiteral("旧&值")),
              QStringLiteral("&新值"));
    EXPECT_TRUE(log().contains(QStringLiteral("【默认值】\u3000：旧值\r\n【用户输入】：新值\r\n")));
}

TEST_F(MsgBoxTest, EmptyTitleShowsExecutableNameAndNoteIsAppended)
{
    common::scriptAnswers({ScriptedAnswer{1, {}}});
    common::myMsgBox(nullptr, QStringLiteral("文本"), QString(), 0);
    ASSERT_EQ(common::shownBoxes().size(), 1);
    const auto& box = common::shownBoxes().first();
    EXPECT_EQ(box.title, winui::executableName());
    EXPECT_FALSE(box.title.isEmpty());
    // The note is added to the prompt on screen after a blank line, and the log keeps the prompt
    // without it.
    EXPECT_EQ(box.prompt, QStringLiteral("文本\n\n本提示已记载到[帮助]—[对话记录]中"));
    EXPECT_TRUE(log().contains(QStringLiteral("【对话标题】：") + winui::executableName() + QStringLiteral("\r\n")));
    EXPECT_FALSE(log().contains(QStringLiteral("本提示")));
}

TEST_F(MsgBoxTest, ToolTmpHoldsTheTitleWhileTheBoxIsUp)
{
    std::optional<QString> seen;
    // The hook runs while the box is up, the one moment the title file can be observed. It holds a
    // reference to the local variable, so it must not run after the test body ends.
    common::setBoxHook([&](const common::ShownBox&) {
        seen = common::readToolTmpTitle();
        return ScriptedAnswer{1, {}};
    });
    common::myMsgBox(nullptr, QStringLiteral("x"), QStringLiteral("打开文档,其他"), 0);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(*seen, QStringLiteral("打开文档"));  // up to the first comma
    EXPECT_FALSE(common::readToolTmpTitle().has_value());
    EXPECT_FALSE(QFile::exists(winui::programFile(QStringLiteral("tool.tmp"))));
}

TEST_F(MsgBoxTest, CompanionProfilesChangeNoteLineTwoAndInputRule)
{
    common::setProfile(common::equiplistProfile());
    // Both answers are queued at once; the second is used after the change of profile below.
    common::scriptAnswers({ScriptedAnswer{1, {}}, ScriptedAnswer{1, {}}});
    common::myMsgBox(nullptr, QStringLiteral("x"), QStringLiteral("t"), -1);  // no input box here
    EXPECT_FALSE(common::shownBoxes().first().isInput);
    EXPECT_TRUE(common::shownBoxes().first().prompt.endsWith(QStringLiteral("本提示可查看[帮助]—[对话记录]")));
    EXPECT_FALSE(log().contains(QStringLiteral("【工作文档】")));
    EXPECT_EQ(log().count(QStringLiteral("\r\n")), 7);  // six lines and the dashes

    QFile::remove(common::dialogLogPath());
    common::setProfile(common::docwardenProfile());
    // The same -1 that gave a plain box under the previous profile gives an input box here. Shown
    // boxes accumulate, so this one is read with last().
    common::myMsgBox(nullptr, QStringLiteral("x"), QStringLiteral("t"), -1);
    EXPECT_TRUE(common::shownBoxes().last().isInput);
    EXPECT_TRUE(log().contains(QStringLiteral("【对话窗口】：《管理员登录》\r\n")));
    EXPECT_FALSE(QFile::exists(winui::programFile(QStringLiteral("tool.tmp"))));
}

TEST_F(MsgBoxTest, NoCurrentDocumentGivesEmptyLineTwoAndNoSlotsLeaveItOut)
{
    common::scriptAnswers({ScriptedAnswer{1, {}}});
    common::myMsgBox(nullptr, QStringLiteral("x"), QStringLiteral("t"), 0);
    EXPECT_TRUE(log().contains(QStringLiteral("【工作文档】：\r\n")));

    QFile::remove(common::dialogLogPath());
    // This optional holds no value, unlike the empty string of the fixture's callback: no value
    // drops the document line, an empty string keeps the label with nothing after it.
    common::setProfile(common::velk6Profile([] { return std::optional<QString>(); }));
    common::scriptAnswers({ScriptedAnswer{1, {}}});
    common::myMsgBox(nullptr, QStringLiteral("x"), QStringLiteral("t"), 0);
    EXPECT_FALSE(log().contains(QStringLiteral("【工作文档】")));
}

TEST_F(MsgBoxTest, LogIsAppendedNeverTruncated)
{
    {
        // The inner scope closes the file, which flushes the old line to disk before the first box
        // appends to it.
        QFile f(common::dialogLogPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old\r\n");
    }
    common::scriptAnswers({ScriptedAnswer{1, {}}, ScriptedAnswer{1, {}}});
    common::myMsgBox(nullptr, QStringLiteral("a"), QStringLiteral("t"), 0);
    common::myMsgBox(nullptr, QStringLiteral("b"), QStringLiteral("t"), 0);
    const QByteArray bytes = logBytes();
    EXPECT_TRUE(bytes.startsWith("old\r\n"));
    // Each block ends with one run of exactly fifty dashes, so two boxes give two matches. A
    // longer run would match more than once, because count() includes overlapping matches.
    EXPECT_EQ(log().count(dashes), 2);
}

TEST_F(MsgBoxTest, PlainBoxIsNotLoggedAndTakesScriptedAnswers)
{
    common::scriptAnswers({ScriptedAnswer{6, {}}});
    EXPECT_EQ(common::plainMsgBox(nullptr, QStringLiteral("错误！"), QStringLiteral("启动"), 4 + 16), 6);
    EXPECT_FALSE(QFile::exists(common::dialogLogPath()));
    // No answer left: the default button (second here).
    EXPECT_EQ(common::plainMsgBox(nullptr, QStringLiteral("x"), QStringLiteral("y"), 4 + 256), 7);
    EXPECT_EQ(common::shownBoxes().size(), 2);
}

} // namespace
