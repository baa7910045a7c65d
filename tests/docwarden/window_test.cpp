// docwarden's window on scripted boxes: the start forms of the command line,
// login and logout, 更改, 创建 and 删除, and the reply sent at closing.
#include "tests/common/menuinput.h"
#include "tests/common/replylistener.h"
#include "docwarden/form1.h"

#include "common/msgbox.h"
#include "platform/text/gbk.h"
#include "platform/text/vberror.h"
#include "tests/common/terminate.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <csignal>
#include <memory>
#include <random>

namespace {

using common::ScriptedAnswer;

// Drives the docwarden window without a user and judges it by the boxes it shows and the replies
// it sends. A start line is a mode digit, a letter or a blank, and a table whose fields are joined
// by `sep`, character 4; a reply puts character 8 before the same form. The usual path is to start
// the window, queue the box answers, click a button, then compare box texts, table and replies.
// Answers have to be queued before the click, because the boxes come up while the click is still
// being handled.
const QChar sep(4);

// Each test gets its own folder, settings store, box script and listener, so neither a saved
// setting nor a reply can carry over into the next test.
class Docwarden : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QApplication keeps references to argc and argv for as long as it lives, so these are
        // static; plain locals would be gone when SetUp returns.
        static int argc = 1;
        static char name[] = "docwarden_window_test";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process. The first test creates it and the later
        // ones find it here.
        if (!QApplication::instance())
            new QApplication(argc, argv);
        ASSERT_TRUE(dir.isValid());
        // The folder is redirected before the listener is made. The child process started further
        // down is given this same folder, so that a reply from it would arrive here.
        winui::setProgramFolder(dir.path());
        winui::settings::setStoreFolder(dir.filePath(QStringLiteral("settings")));
        common::setProfile(common::docwardenProfile());
        // An empty script also starts the record of shown boxes afresh. A box that comes up
        // without a queued answer is still recorded and does not block, which the wrong-code test
        // relies on.
        common::scriptAnswers({});
        listener = std::make_unique<testsupport::ReplyListener>();
        ASSERT_TRUE(listener->listening()) << listener->error().toStdString();
    }
    void TearDown() override
    {
        // The window goes first, while the listener, the script and the folder it was started with
        // are still in place. The process-wide settings are put back last.
        form.reset();
        listener.reset();
        common::clearScript();
        winui::setProgramFolder(QString());
        winui::settings::setStoreFolder(QString());
    }
    // Starts the window on a command line; its replies reach `listener`.
    bool start(const QString& line)
    {
        // The new window is built before the assignment destroys the old one, so both exist for a
        // moment. A test that wants the old one gone first resets `form` itself.
        form = std::make_unique<docwarden::Form1>();
        const auto parsed = docwarden::parseAdminArgs(line);
        // False means either that the line did not parse or that Form_Load refused it. The shown
        // boxes tell the two apart.
        if (!parsed)
            return false;
        return form->Form_Load(*parsed);
    }
    void select(QChar letter)
    {
        const int at = form->Combo1[0]->findText(QString(letter));
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
        // its old choice.
        ASSERT_GE(at, 0);
        QString why;
        EXPECT_TRUE(uitest::choose(form->Combo1[0], at, &why)) << why.toStdString();
    }
    // The code typed into the code box over what it holds.
    void typeCode(const QString& code) { EXPECT_EQ(uitest::filledIn(form->Text1, code), QString()); }
    // Title and text of the boxes recorded since the last scriptAnswers call, oldest first.
    // start() does not empty the record, so tests that start twice look at last().
    QStringList boxes() const
    {
        QStringList out;
        for (const common::ShownBox& b : common::shownBoxes())
            out << b.title + QLatin1Char('|') + b.text;
        return out;
    }
    // The head is three characters long: reply("1", "A", t) is character 8, then 1, then A. That
    // is why mid(3) of a reply gives back the bare table.
    static QString reply(const QString& digit, const QString& letter, const QString& table)
    {
        return QString(QChar(8)) + digit + letter + table;
    }
    // A table with A (code 11111111) and B "乙" (default code), key 0.
    static QString twoAdministrators()
    {
        // Field 0 is the key, fields 1 to 26 are the codes of A to Z and fields 27 to 52 their
        // names: 1 + 26 + 26 = 53. B is the second letter, so its code is field 2 and its name
        // field 28. Letters whose fields stay empty are not listed by the window.
        QStringList f(53);
        f[0] = QStringLiteral("0");
        f[1] = QStringLiteral("11111111");
        f[2] = QStringLiteral("73920561");
        f[27] = QStringLiteral("甲");
        f[28] = QStringLiteral("乙");
        return f.join(sep);
    }

    QTemporaryDir dir;
    std::unique_ptr<docwarden::Form1> form;
    // velk6's end of the channel, where the replies arrive.
    std::unique_ptr<testsupport::ReplyListener> listener;
    // Reads the replies without removing them. Where one test collects several, listener->take()
    // empties the list in between.
    QStringList replies() const { return listener->texts(); }
};

TEST_F(Docwarden, EmptyLineStartsNothing)
{
    // Blanks count as an empty line: the result holds no value, and so there is nothing to pass to
    // Form_Load.
    EXPECT_FALSE(docwarden::parseAdminArgs(QStringLiteral("   ")));
}

TEST_F(Docwarden, ABlockItCannotReadIsRefusedAndNothingIsSent)
{
    const QString table = twoAdministrators();
    // The fixed seed gives the same bytes on every run with the same standard library, so a
    // failure can be repeated.
    std::mt19937 random(2912);
    QByteArray garbage(2912, 0);
    for (char& c : garbage)
        c = char(std::uniform_int_distribution<int>(0, 255)(random));
    // One trailing line break, with or without CR and a following blank, is accepted; two are not,
    // nor is one inside the block. The table joined with one more field has 54 and is refused. In
    // the last case the key is 0 and the code of A contains an x.
    const struct {
        const char* what;
        QByteArray block;
        bool readable;
    } cases[] = {
        {"velk6's line", (QStringLiteral("1A") + table).toUtf8(), true},
        {"a blank letter", (QStringLiteral("2 ") + table).toUtf8(), true},
        {"the mode alone", "0", true},
        {"velk6's line ended by a line break", (QStringLiteral("1A") + table + u'\n').toUtf8(), true},
        {"velk6's line ended by CR LF and a blank", (QStringLiteral("1A") + table + QStringLiteral("\r\n ")).toUtf8(), true},
        {"the mode alone and a line break", "0\n", true},
        {"two line breaks", (QStringLiteral("1A") + table + QStringLiteral("\n\n")).toUtf8(), false},
        {"a line break inside", (QStringLiteral("1A\n") + table).toUtf8(), false},
        {"random bytes", garbage, false},
        {"bytes that are no text", "1A\xff\xfe" + table.toUtf8(), false},
        {"a control character", (QStringLiteral("1A") + table).toUtf8().replace("\x04", "\x01"), false},
        {"a mode other than 0 to 2", (QStringLiteral("7A") + table).toUtf8(), false},
        {"a letter other than A to Z", (QStringLiteral("1a") + table).toUtf8(), false},
        {"more than 53 fields", (QStringLiteral("1A") + table + sep + QStringLiteral("多")).toUtf8(), false},
        {"a code that is no number", (QStringLiteral("1A0") + sep + QStringLiteral("1111x111")).toUtf8(), false},
    };
    // fromUtf8 turns bytes that are no UTF-8 into replacement characters, so the check is handed
    // text even for the garbage. The case's name is printed when an expectation fails.
    for (const auto& c : cases)
        EXPECT_EQ(docwarden::adminArgsReadable(QString::fromUtf8(c.block)), c.readable) << c.what;

    // The program as velk6 starts it, given random bytes on standard input:
    // a box, and nothing back when it ends (its program folder is the
    // test's: the listener is where velk6 would be).
    QProcess program;
    // setProgramFolder acts in this process only. The child learns the folder, its command line
    // and the platform plugin from its environment.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELK_PROGRAM_FOLDER"), dir.path());
    env.insert(QStringLiteral("VELK_COMMAND_LINE"), QStringLiteral("stdin"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/docwarden"), {});
    ASSERT_TRUE(program.waitForStarted());
    program.write(garbage);
    // Closing the channel gives the child the end of its input; a reader waiting for that end
    // would otherwise wait on.
    program.closeWriteChannel();
    const qint64 pid = program.processId();
    // SIGTERM ends a process at once by default. The signal is therefore held back until the child
    // catches it, so that it can close in its own way with the box already logged.
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::catchesTerminate(pid); }, 20000));
    ::kill(pid_t(pid), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(replies(), QStringList());
    QFile log(dir.filePath(QStringLiteral("对话记录.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log is GBK, so it is decoded before the search. section(QChar(10), 0, 0) takes the
    // message up to its first line feed: "a\nb" would give "a". The rest of the message is not
    // compared.
    EXPECT_TRUE(text::fromGbk(log.readAll()).contains(docwarden::unreadableArgsText().section(QChar(10), 0, 0)));
}

TEST_F(Docwarden, ModeAloneStartsOnTheDefaultTableAndLogsAInAtOnce)
{
    ASSERT_TRUE(start(QStringLiteral("0")));
    EXPECT_EQ(form->Combo1[0]->count(), 1);
    EXPECT_EQ(form->Combo1[1]->itemText(0), QStringLiteral("Administrator"));
    // The default table lists one administrator, but nobody is chosen and no code is shown until
    // the user picks a letter.
    EXPECT_EQ(form->Combo1[0]->currentIndex(), -1);
    EXPECT_TRUE(form->Text1->text().isEmpty());
    EXPECT_FALSE(form->Check1->isEnabled());
    // Choosing A puts the default code into the code box by itself, so the click below logs in
    // with nothing typed.
    select(QLatin1Char('A'));
    EXPECT_EQ(form->Text1->text(), QStringLiteral("73920561"));
    // Answer 1 makes the window reply at once, without a close() from the test. Answer 2, used
    // further down, keeps the window open with the login in force.
    common::scriptAnswers({ScriptedAnswer {1}});   // 返回
    EXPECT_EQ(uitest::clicked(*form, QStringLiteral("Command1(2)")), QString());
    EXPECT_EQ(boxes(), QStringList {QStringLiteral("管理员|管理员身份确认完毕，是否返回主窗口？")});
    EXPECT_EQ(common::shownBoxes()[0].captions.mid(0, 2), (QStringList {QStringLiteral("返回"), QStringLiteral("稍候")}));
    ASSERT_EQ(replies().size(), 1);
    EXPECT_EQ(replies()[0], reply(QStringLiteral("0"), QStringLiteral("A"), docwarden::AdminTable::defaults().toText()));
}

TEST_F(Docwarden, SingleCharacterLines)
{
    // "1" ticks the box; "2" is refused and its reply carries no table.
    ASSERT_TRUE(start(QStringLiteral("1")));
    EXPECT_EQ(form->Check1->checkState(), Qt::Checked);
    form->close();
    // take() also empties the list, so the comparison at the end of the test sees the second
    // start's reply alone.
    EXPECT_EQ(listener->take(), QStringList {reply(QStringLiteral("1"), QStringLiteral(" "), docwarden::AdminTable::defaults().toText())});

    // Mode 2 asks for a verification, which needs a table to check against. Without one Form_Load
    // returns false, yet it has already sent a reply with the digit, a blank letter and no table.
    EXPECT_FALSE(start(QStringLiteral("2")));
    EXPECT_EQ(boxes().last(), QStringLiteral("管理员验证|未曾设置文档管理员，不能进行文档口令验证"));
    EXPECT_EQ(replies(), QStringList {reply(QStringLiteral("2"), QStringLiteral(" "), QString())});
}

TEST_F(Docwarden, StartedLoggedInAndClosedAtOnceGivesBackWhatCame)
{
    // The block as it stands, and ended by the line break of a line written
    // to the standard input: the break is no part of the table.
    for (const QString& end : {QString(), QStringLiteral("\n"), QStringLiteral("\r\n")}) {
        // The length of the ending, 0, 1 or 2, tells in a failure message which turn of the loop
        // it was.
        SCOPED_TRACE(end.size());
        listener->take();
        ASSERT_TRUE(start(QStringLiteral("1A") + twoAdministrators() + end));
        EXPECT_EQ(form->Label2->text(), QStringLiteral("已登录"));
        EXPECT_EQ(form->LabelHello->text(), QStringLiteral("甲 你好"));
        // Command1 is addressed by index throughout: 2 logs in or out, 3 is 更改, 4 is 创建 and 5 is
        // 删除.
        EXPECT_TRUE(form->Command1[3]->isEnabled());
        EXPECT_TRUE(form->Command1[4]->isEnabled());
        EXPECT_TRUE(form->Check1->isEnabled());
        form->close();
        // The second close must not send again: velk6 would otherwise get two replies for one run.
        form->close();
        EXPECT_EQ(replies(), QStringList {reply(QStringLiteral("1"), QStringLiteral("A"), twoAdministrators())}) << "one reply";
    }
}

TEST_F(Docwarden, LogoutClosesWithoutALetter)
{
    ASSERT_TRUE(start(QStringLiteral("0B") + twoAdministrators()));
    EXPECT_FALSE(form->Command1[4]->isEnabled()) << "only A creates";
    // The answers are used up in order, 2 for the first logout box and 1 for the second.
    common::scriptAnswers({ScriptedAnswer {2}, ScriptedAnswer {1}});
    EXPECT_EQ(uitest::clicked(*form, QStringLiteral("Command1(2)")), QString());   // Cancel: still logged in
    EXPECT_TRUE(replies().isEmpty());
    EXPECT_EQ(uitest::clicked(*form, QStringLiteral("Command1(2)")), QString());
    EXPECT_EQ(boxes(), (QStringList {QStringLiteral("管理员登出|是否退出B管理员登录状态？"),
                                     QStringLiteral("管理员登出|是否退出B管理员登录状态？")}));
    // Confirming the logout sends the reply without a close(). The letter is blank now, although
    // the start line named B, and the table is unchanged.
    EXPECT_EQ(replies(), QStringList {reply(QStringLiteral("0"), QStringLiteral(" "), twoAdministrators())});
}

TEST_F(Docwarden, VerificationModeKeepsItsDigitAndCarriesTheLogin)
{
    ASSERT_TRUE(start(QStringLiteral("2 ") + twoAdministrators()));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("文档口令验证.管理员"));
    // The three states of the tick box stand for modes: ticked for 1, partly ticked for 2. In mode
    // 2 it is also disabled, so the user cannot turn a verification into another mode.
    EXPECT_EQ(form->Check1->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(form->Check1->isEnabled());
    EXPECT_TRUE(form->Label0->text().startsWith(QStringLiteral("请进行文档管理员身份验证,验证通过后即可打开文档。")));
    select(QLatin1Char('A'));
    typeCode(QStringLiteral("11111111"));
    common::scriptAnswers({ScriptedAnswer {1}});
    EXPECT_EQ(uitest::clicked(*form, QStringLiteral("Command1(2)")), QString());
    EXPECT_EQ(replies(), QStringList {reply(QStringLiteral("2"), QStringLiteral("A"), twoAdministrators())});

    listener->take();
    // The same start again, closed without a login this time: the digit stays 2 and the blank
    // letter tells that nobody was verified.
    ASSERT_TRUE(start(QStringLiteral("2 ") + twoAdministrators()));
    form->close();
    EXPECT_EQ(replies(), QStringList {reply(QStringLiteral("2"), QStringLiteral(" "), twoAdministrators())});
}

TEST_F(Docwarden, WrongCodeDisablesTheCommandsButKeepsTheLogin)
{
    ASSERT_TRUE(start(QStringLiteral("0A") + twoAdministrators()));
    select(QLatin1Char('B'));
    typeCode(QStringLiteral("12345678"));
    // This button asked about logging out in the test before last. With another administrator
    // chosen and a code typed, it tries a login instead.
    EXPECT_EQ(uitest::clicked(*form, QStringLiteral("Command1(2)")), QString());
    EXPECT_EQ(boxes(), QStringList {QStringLiteral("管理员登录|管理员B身份验证未通过!")});
    EXPECT_EQ(form->Label2->text(), QStringLiteral("管理员口令错误"));
    EXPECT_TRUE(form->LabelHello->text().isEmpty());
    for (int i = 3; i <= 5; ++i)
        EXPECT_FALSE(form->Command1[size_t(i)]->isEnabled()) << i;
    form->close();
    // The failed try for B changed the labels and disabled the commands, but the reply still names
    // A, who was logged in at the start.
    EXPECT_EQ(replies(), QStringList {reply(QStringLiteral("0"), QStringLiteral("A"), twoAdministrators())});
}

TEST_F(Docwarden, DeleteRefusesAAndNothingAndRemovesOthers)
{
    ASSERT_TRUE(start(QStringLiteral("0A") + twoAdministrators()));
    select(QLatin1Char('A'));
    // A is refused without a question. Deletion is offered for the other letters only, and it goes
    // ahead on answer 1.
    EXPECT_EQ(uitest::clicked(*form, QStringLiteral("Command1(5)")), QString());
    const QString refusal = QStringLiteral("删除管理员|请选择一个要删除的管理员（不能删除第一管理员A）");
    EXPECT_EQ(boxes(), QStringList {refusal});
    select(QLatin1Char('B'));
    common::scriptAnswers({ScriptedAnswer {1}});
    EXPECT_EQ(uitest::clicked(*form, QStringLiteral("Command1(5)")), QString());
    EXPECT_EQ(boxes().last(), QStringLiteral("删除管理员|删除管理员 乙 ?"));
    // The list is filled anew after a deletion: one entry is left, and the choice is cleared
    // rather than moved to a neighbour.
    EXPECT_EQ(form->Combo1[0]->count(), 1);
    EXPECT_EQ(form->Combo1[0]->currentIndex(), -1);
    EXPECT_FALSE(form->table().exists(QLatin1Char('B')));
    // The deletion left no administrator chosen: 删除 refuses that too.
    EXPECT_EQ(uitest::clicked(*form, QStringLiteral("Command1(5)")), QString());
    EXPECT_EQ(boxes().last(), refusal);
    EXPECT_TRUE(form->table().exists(QLatin1Char('A')));
}

TEST_F(Docwarden, CreateTakesTheFirstLetterAndNeverReplaces)
{
    ASSERT_TRUE(start(QStringLiteral("0A") + twoAdministrators()));
    struct Case {
        // The entry is the text typed into the first input box. A case without a `name` expects a
        // refusal before the second box, so no answer is queued for it.
        std::optional<QString> entry;
        std::optional<QString> name;
        QString box;
    };
    const QString title = QStringLiteral("增加管理员|");
    // The message quotes the whole entry in capitals, but its first letter decides: "bq" is
    // refused because B is taken, although Q is free. A name holding `sep` is refused like an
    // empty one; inside the table it would split into two fields and make 54 of the 53.
    for (const Case& c : {Case {QStringLiteral(""), {}, title + QStringLiteral("管理员编号不能为空 ！")},
                          Case {QStringLiteral("1x"), {}, title + QStringLiteral("编号1X不是字母，请另选！")},
                          Case {QStringLiteral("b"), {}, title + QStringLiteral("编号B已经存在，请另选！")},
                          Case {QStringLiteral("bq"), {}, title + QStringLiteral("编号BQ已经存在，请另选！")},
                          Case {QStringLiteral("c"), QStringLiteral(""), title + QStringLiteral("管理员的姓名不能为空 ！")},
                          Case {QStringLiteral("c"), QStringLiteral("丙") + sep, title + QStringLiteral("管理员的姓名不能为空 ！")}}) {
        QList<ScriptedAnswer> answers {ScriptedAnswer {1, c.entry}};
        if (c.name)
            answers << ScriptedAnswer {1, c.name};
        common::scriptAnswers(answers);
        EXPECT_EQ(uitest::clicked(*form, QStringLiteral("Command1(4)")), QString());
        EXPECT_EQ(boxes().last(), c.box) << c.entry->toStdString();
        // A refusal leaves the table as it was, so the cases do not depend on one another.
        EXPECT_EQ(form->table().toText(), twoAdministrators());
    }
    // "dz" creates D. The z is dropped, and the new administrator starts with the default code.
    common::scriptAnswers({ScriptedAnswer {1, QStringLiteral("dz")}, ScriptedAnswer {1, QStringLiteral("丁")}});
    EXPECT_EQ(uitest::clicked(*form, QStringLiteral("Command1(4)")), QString());
    EXPECT_EQ(boxes().last(), QStringLiteral("创建管理员|创建管理员成功，口令默认。\n用丁的名字登录，即可“更改”管理员口令！"));
    EXPECT_EQ(form->table().name(QLatin1Char('D')), QStringLiteral("丁"));
    EXPECT_FALSE(form->table().exists(QLatin1Char('Z')));
    EXPECT_TRUE(form->table().verify(QLatin1Char('D'), QStringLiteral("73920561")));
    EXPECT_EQ(form->Combo1[0]->count(), 3);
    EXPECT_EQ(form->Combo1[0]->currentIndex(), -1);
}

TEST_F(Docwarden, ChangeChecksTheCodeTwiceAndKeepsItOutOfTheLog)
{
    ASSERT_TRUE(start(QStringLiteral("0B") + twoAdministrators()));
    const QString before = form->table().toText();
    const QString rule = QStringLiteral("修改管理员|管理员信息更改失败(只允许8位有效数字,不能以0开头)");
    struct Case {
        QString name, code, again, box;
    };
    // The cases stop at successive points: the name, the form of the code (seven digits, nine
    // digits, letters), then the repeated code, which differs in its last digit.
    for (const Case& c : {Case {QStringLiteral(""), {}, {}, QStringLiteral("修改管理员|管理员姓名不能为空")},
                          Case {QStringLiteral("乙"), QStringLiteral("1234567"), {}, rule},
                          Case {QStringLiteral("乙"), QStringLiteral("123456789"), {}, rule},
                          Case {QStringLiteral("乙"), QStringLiteral("abcdefgh"), {}, rule},
                          Case {QStringLiteral("乙"), QStringLiteral("87654321"), QStringLiteral("87654320"),
                                QStringLiteral("修改管理员|两次口令不一致，更改失败！")}}) {
        // Three answers are queued even where the first one already ends the change. What is left
        // over is replaced by the next call.
        common::scriptAnswers({ScriptedAnswer {1, c.name}, ScriptedAnswer {1, c.code}, ScriptedAnswer {1, c.again}});
        EXPECT_EQ(uitest::clicked(*form, QStringLiteral("Command1(3)")), QString());
        EXPECT_EQ(boxes().last(), c.box) << c.code.toStdString();
        EXPECT_EQ(form->table().toText(), before);
    }
    common::scriptAnswers({ScriptedAnswer {1, QStringLiteral("乙二")}, ScriptedAnswer {1, QStringLiteral("87654321")},
                           ScriptedAnswer {1, QStringLiteral("87654321")}});
    // The new key is the clock's at the change: one of the seconds the click took.
    const QTime clickedAt = QTime::currentTime();
    EXPECT_EQ(uitest::clicked(*form, QStringLiteral("Command1(3)")), QString());
    const QTime answeredAt = QTime::currentTime();
    QStringList keys;
    // Collects the key of each whole second from the click to its return: a click lasting from
    // 10:00:07.9 to 10:00:09.1 gives the keys for 07, 08 and 09. addSecs wraps at midnight, so the
    // end is found by equality and not by a comparison of size.
    for (QTime t = QTime(clickedAt.hour(), clickedAt.minute(), clickedAt.second());; t = t.addSecs(1)) {
        keys << QString::number(docwarden::clockKey(t));
        if (t.hour() == answeredAt.hour() && t.minute() == answeredAt.minute() && t.second() == answeredAt.second())
            break;
    }
    EXPECT_EQ(boxes().last(),
              QStringLiteral("修改管理员|管理员信息修改成功！\n下次验证管理员身份时，需输入新口令。"));
    EXPECT_EQ(form->Combo1[1]->currentText(), QStringLiteral("乙二"));
    EXPECT_TRUE(form->table().verify(QLatin1Char('B'), QStringLiteral("87654321")));
    // The key in field 0 serves the whole table. When it changes with B's code, A's code must go
    // on verifying as well.
    EXPECT_TRUE(form->table().verify(QLatin1Char('A'), QStringLiteral("11111111")));
    EXPECT_TRUE(keys.contains(form->table().field(0))) << form->table().field(0).toStdString() << " not of "
                                                       << keys.join(u' ').toStdString();

    // The codes went through the unlogged box only.
    QFile log(dir.filePath(QStringLiteral("对话记录.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_FALSE(logged.contains("87654321"));
    // The digits are the same bytes in GBK and ASCII, so the raw log can be searched. This one
    // search also covers the refused nine-digit code, which begins with these seven.
    EXPECT_FALSE(logged.contains("1234567"));

    // The next run starts on the changed table: both codes still work.
    form->close();
    ASSERT_EQ(replies().size(), 1);
    // mid(3) drops character 8, the digit and the letter. The new head asks for mode 0 with nobody
    // logged in, so both codes really have to be typed.
    ASSERT_TRUE(start(QStringLiteral("0 ") + replies()[0].mid(3)));
    select(QLatin1Char('A'));
    typeCode(QStringLiteral("11111111"));
    common::scriptAnswers({ScriptedAnswer {2}});   // 稍候
    EXPECT_EQ(uitest::clicked(*form, QStringLiteral("Command1(2)")), QString());
    EXPECT_EQ(form->loggedIn(), QLatin1Char('A'));
    select(QLatin1Char('B'));
    typeCode(QStringLiteral("87654321"));
    // Answer 2 left the window open after A's login, so B can take over in the same window.
    common::scriptAnswers({ScriptedAnswer {2}});
    EXPECT_EQ(uitest::clicked(*form, QStringLiteral("Command1(2)")), QString());
    EXPECT_EQ(form->loggedIn(), QLatin1Char('B'));
}

TEST_F(Docwarden, LoginWithNothingChosenOrAnUnreadableCodeAndChangeWithNothingChosen)
{
    ASSERT_TRUE(start(QStringLiteral("0 ") + twoAdministrators()));
    EXPECT_EQ(uitest::clicked(*form, QStringLiteral("Command1(2)")), QString());
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].text, QStringLiteral("请选择一个要登录的管理员"));
    EXPECT_EQ(common::shownBoxes()[0].title, QStringLiteral("管理员登录"));
    EXPECT_EQ(common::shownBoxes()[0].style, 16);
    // A blank, not a null character, stands for nobody logged in, just as in the start line and
    // the reply.
    EXPECT_EQ(form->loggedIn(), QLatin1Char(' '));
    EXPECT_TRUE(replies().isEmpty());

    // A code beyond the range of a number is a wrong code like any other.
    select(QLatin1Char('A'));
    // 1E999 is larger than a double can hold, while 99999999 is merely wrong. Both must end in the
    // ordinary refusal and not in an error box.
    for (const QString& code : {QStringLiteral("1E999"), QStringLiteral("99999999")}) {
        typeCode(code);
        // Emptying the script restarts the record, so boxes() below holds this turn's box and no
        // earlier one.
        common::scriptAnswers({});
        EXPECT_EQ(uitest::clicked(*form, QStringLiteral("Command1(2)")), QString());
        EXPECT_EQ(boxes(), QStringList{QStringLiteral("管理员登录|管理员A身份验证未通过!")}) << code.toStdString();
    }

    // A, logged in at the start, creates C: the lists come back with
    // nothing chosen and 更改 still enabled, which then ends in the error box.
    form.reset();
    ASSERT_TRUE(start(QStringLiteral("0A") + twoAdministrators()));
    common::scriptAnswers({ScriptedAnswer {1, QStringLiteral("c")}, ScriptedAnswer {1, QStringLiteral("丙")}});
    EXPECT_EQ(uitest::clicked(*form, QStringLiteral("Command1(4)")), QString());
    ASSERT_EQ(form->Combo1[0]->currentIndex(), -1);
    ASSERT_TRUE(form->Command1[3]->isEnabled());
    // The record already holds the boxes of the creation, so the change is judged by the one box
    // it adds.
    const qsizetype before = common::shownBoxes().size();
    EXPECT_EQ(uitest::clicked(*form, QStringLiteral("Command1(3)")), QString());
    ASSERT_EQ(common::shownBoxes().size(), before + 1);
    EXPECT_EQ(common::shownBoxes().back().title, QStringLiteral("文档管理员"));
    EXPECT_EQ(common::shownBoxes().back().text, text::errorDescription(5));
}

TEST_F(Docwarden, DefaultCodeIsASetting)
{
    // Saved before the window starts, and into the store folder of this test, so other tests keep
    // the built-in default code.
    ASSERT_TRUE(winui::settings::saveSetting(QStringLiteral("velkX"), QStringLiteral("passwords"),
                                             QStringLiteral("defaultAdministratorCode"), QStringLiteral("24681357"))
                    .ok);
    // Field 1 is A's code, so the setting reaches the default table itself and not just the code
    // box of the window.
    EXPECT_EQ(docwarden::AdminTable::defaults().field(1), QStringLiteral("24681357"));
    ASSERT_TRUE(start(QStringLiteral("0")));
    select(QLatin1Char('A'));
    EXPECT_EQ(form->Text1->text(), QStringLiteral("24681357"));
}

} // namespace
