/*
 * Drives the dialog that asks for a password and the one that changes a document's password, with
 * key presses and clicks on their named widgets. Both work on the current document slot: its
 * password field holds the scrambled password, and they leave a new password or a mark there for
 * the cancelled and the administrator route. While a dialog is up it also sets a state flag and a
 * shared title, which must be gone once it ends. For calls that block in a modal dialog, the click
 * has to be queued before the call is made.
 */
#include "testapp.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/passworddialog.h"

#include "common/msgbox.h"
#include "common/passwordkeys.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"
#include "platform/winui/widgets/sound.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace documents;
namespace pw = common::passwords;

namespace {

class PasswordDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt widgets need an application object before the first one is made, so this call stands
        // ahead of everything else.
        testApp();
        ASSERT_TRUE(dir.isValid());
        winui::setProgramFolder(dir.path());
        winui::settings::setStoreFolder(dir.path());
        // Empty files under the names of the sounds are enough, because the tests compare which
        // names were played and in what order.
        for (const char* wav : {"surf.wav", "popo0.wav", "popo1.wav", "di.wav"}) {
            QFile f(dir.filePath(QString::fromLatin1(wav)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        winui::sound::setRecording(true);
        winui::sound::clearPlayed();
        common::scriptAnswers({});
        // The slot is taken, made current and marked before the environment is built from the
        // table; docs.current() in the tests is this slot 1.
        docs.takeSlot();
        docs.setCurrentSlot(1);
        docs.markInUse(1);
        env = passwordEnv(docs, true);
    }
    void TearDown() override
    {
        // Script, sound recording and both folders are global, so they are put back for the tests
        // that follow.
        common::clearScript();
        winui::sound::setRecording(false);
        winui::settings::setStoreFolder({});
        winui::setProgramFolder({});
    }
    QStringList sounds() const
    {
        QStringList names;
        // The recorded entries are paths in the temporary folder; only the part after the last
        // slash is kept, so "/tmp/x/di.wav" becomes "di.wav".
        for (const QString& p : winui::sound::played())
            names << p.section(u'/', -1);
        return names;
    }
    bool toolTmpSaysPassword() const { return common::readToolTmpTitle() == QStringLiteral("口令"); }
    template <class T>
    static T* child(QWidget* w, const char* name)
    {
        // Looks up by object name among the descendants and gives null if there is none of that
        // type and name.
        return w->findChild<T*>(QString::fromUtf8(name));
    }
    // Types the text key by key (any character, as an input method would give it).
    static void enter(QWidget* dlg, const char* box, const QString& text)
    {
        QLineEdit* e = child<QLineEdit>(dlg, box);
        e->clear();
        for (QChar c : text) {
            // The key code is 0 and the character travels as the event's text, so Chinese
            // characters need no key of their own. The box handles them one at a time, so it can
            // drop one and still take the next, which setText would not show.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(e, &press);
        }
    }
    // The buttons are told apart by index: 0 cancels, 1 confirms, 2 takes the administrator route.
    // The temporary byte array lives until the whole call has finished, so the pointer stays
    // valid.
    static void click(QWidget* dlg, int index)
    {
        QTest::mouseClick(child<QPushButton>(dlg, QStringLiteral("Command1(%1)").arg(index).toUtf8().constData()),
                          Qt::LeftButton);
    }

    DocPasswordAnswer askDocumentPasswordScripted(int button)
    {
        // askDocumentPassword returns only after the dialog has closed, so the click is queued
        // first and runs in the dialog's own event loop, when it is the active modal widget.
        QTimer::singleShot(0, [button] { click(QApplication::activeModalWidget(), button); });
        return askDocumentPassword(nullptr, env);
    }

    QTemporaryDir dir;
    DocTable docs;
    PasswordDialogEnv env;
};

TEST_F(PasswordDialogTest, DocumentPasswordWrongThenRight)
{
    docs.current().passwordField = *pw::scrambleDocumentPassword(QStringLiteral("Ab 1"), 4);
    Form_openPWD dlg(QStringLiteral("文档密码"), env);
    // The flag and the title are set by the constructor, before the dialog is shown.
    EXPECT_TRUE(docs.stateFlag(PasswordPrompt));
    EXPECT_TRUE(toolTmpSaysPassword());
    dlg.show();
    EXPECT_EQ(dlg.prompt(), QStringLiteral(" ★☆ 请输入文档密码： ☆★"));
    EXPECT_FALSE(child<QPushButton>(&dlg, "Command1(2)")->isVisible());   // no administrator route yet

    // Differs from "Ab 1" only in the case of one letter and must be refused. The dialog then
    // stays open with an empty box and another prompt.
    enter(&dlg, "Text2", QStringLiteral("ab 1"));
    click(&dlg, 1);
    EXPECT_EQ(dlg.outcome(), Form_openPWD::Outcome::Open);
    EXPECT_EQ(dlg.prompt(), QStringLiteral("错误！请重输口令："));
    EXPECT_TRUE(child<QLineEdit>(&dlg, "Text2")->text().isEmpty());

    enter(&dlg, "Text2", QStringLiteral("Ab 1"));
    click(&dlg, 1);
    EXPECT_EQ(dlg.outcome(), Form_openPWD::Outcome::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    // One sound for the wrong entry, another for the accepted one.
    EXPECT_EQ(sounds(), (QStringList{QStringLiteral("popo0.wav"), QStringLiteral("di.wav")}));
    // The dialog object still exists here, so the flag is cleared by accepting and not by the
    // destructor.
    EXPECT_FALSE(docs.stateFlag(PasswordPrompt));
    EXPECT_FALSE(common::readToolTmpTitle());
}

TEST_F(PasswordDialogTest, CancellingADocumentPromptMarksTheSlot)
{
    // By the button, by Esc and by the window's close: all count as 取消.
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        // Set anew in each round, because cancelling overwrites the field with its mark.
        docs.current().passwordField = *pw::scrambleDocumentPassword(QStringLiteral("x"), 1);
        Form_openPWD dlg(QStringLiteral("文档密码"), env);
        dlg.show();
        if (how == 0)
            click(&dlg, 0);
        else if (how == 1)
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else
            dlg.close();
        EXPECT_EQ(dlg.outcome(), Form_openPWD::Outcome::Cancelled);
        EXPECT_EQ(docs.current().passwordField, pw::cancelledOpeningMark());
        EXPECT_FALSE(docs.stateFlag(PasswordPrompt));
    }
    // The record runs over all three rounds: one sound per cancelling, whichever way it was done.
    EXPECT_EQ(sounds().count(QStringLiteral("popo1.wav")), 3);
}

TEST_F(PasswordDialogTest, AdministratorRouteMarksTheField)
{
    const QString field = *pw::scrambleDocumentPassword(QStringLiteral("x"), 1);
    docs.current().passwordField = field;
    env.administratorRoute = true;
    EXPECT_EQ(askDocumentPasswordScripted(2), DocPasswordAnswer::Administrator);
    // The mark goes in front of the scrambled password and does not replace it, so the original
    // field can still be had from behind the mark.
    EXPECT_EQ(docs.current().passwordField, pw::adminVerifyMark() + field);
}

TEST_F(PasswordDialogTest, UserAndPermissionPrompts)
{
    const QString stored = pw::scrambleUserPassword(QStringLiteral("Op3n"));
    for (const QString& mode : {QStringLiteral("用户口令"), QStringLiteral("权限口令")}) {
        SCOPED_TRACE(mode.toStdString());
        // The route is switched on, yet its button must stay hidden below: these two modes do not
        // offer it.
        env.administratorRoute = true;
        // Mode and scrambled password are handed over as one string, the mode first; the prompt
        // repeats only the mode.
        Form_openPWD dlg(mode + stored, env);
        dlg.show();
        EXPECT_FALSE(child<QPushButton>(&dlg, "Command1(2)")->isVisible());
        EXPECT_EQ(dlg.prompt(), QStringLiteral(" ★☆ 请输入") + mode + QStringLiteral("： ☆★"));
        enter(&dlg, "Text2", QStringLiteral("open"));
        click(&dlg, 1);
        EXPECT_FALSE(dlg.passwordAccepted());
        enter(&dlg, "Text2", QStringLiteral("Op3n"));
        click(&dlg, 1);
        EXPECT_TRUE(dlg.passwordAccepted());
    }
    // The slot is never touched by these modes.
    EXPECT_TRUE(docs.current().passwordField.isEmpty());
}

TEST_F(PasswordDialogTest, StartupAndPermissionCallsAnswerAcceptedOrRefused)
{
    const QString stored = pw::scrambleUserPassword(QStringLiteral("k"));
    // Queues typing and clicking for the next blocking call, so it must come before that call.
    // Text and button are captured by value, since the timer fires after this function has
    // returned.
    auto answerWith = [](const QString& text, int button) {
        QTimer::singleShot(0, [text, button] {
            QWidget* dlg = QApplication::activeModalWidget();
            ASSERT_TRUE(dlg);
            enter(dlg, "Text2", text);
            click(dlg, button);
        });
    };
    answerWith(QStringLiteral("k"), 1);
    EXPECT_TRUE(askStartupPassword(stored, env));
    answerWith(QString(), 0);
    EXPECT_FALSE(askStartupPassword(stored, env));
    answerWith(QStringLiteral("k"), 1);
    EXPECT_TRUE(askPermissionPassword(nullptr, stored, env));
    // Closing the window counts as a refusal, the same as the cancel button does for the startup
    // call.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(askPermissionPassword(nullptr, stored, env));
}

TEST_F(PasswordDialogTest, SoundsFollowTheSwitchExceptTheAcceptedOne)
{
    // Switched off before the dialog is built from the environment.
    env.soundOn = false;
    docs.current().passwordField = *pw::scrambleDocumentPassword(QStringLiteral("x"), 1);
    Form_openPWD dlg(QStringLiteral("文档密码"), env);
    dlg.show();
    enter(&dlg, "Text2", QStringLiteral("y"));
    click(&dlg, 1);
    enter(&dlg, "Text2", QStringLiteral("x"));
    click(&dlg, 1);
    // The wrong entry was silent, but the sound of acceptance is played regardless of the switch.
    EXPECT_EQ(sounds(), QStringList{QStringLiteral("di.wav")});
}

// Starts with a document that already has the password "old", so the old password has to be given
// before a new one is taken.
class EditPasswordTest : public PasswordDialogTest {
protected:
    void SetUp() override
    {
        // The base version comes first, because it takes the slot whose field is set here.
        PasswordDialogTest::SetUp();
        docs.current().passwordField = *pw::scrambleDocumentPassword(QStringLiteral("old"), 2);
    }
};

TEST_F(EditPasswordTest, WrongOldPasswordOrDifferentRepetitionKeepsTheDialogOpen)
{
    // Two answers for the two error boxes: the wrong old password, then the repetition that
    // differs.
    common::scriptAnswers({{1, {}}, {1, {}}});
    Form_editPWD dlg(env);
    EXPECT_TRUE(docs.stateFlag(PasswordChange));
    EXPECT_TRUE(toolTmpSaysPassword());
    dlg.show();
    enter(&dlg, "Text0", QStringLiteral("OLD"));
    enter(&dlg, "Text1", QStringLiteral("new"));
    enter(&dlg, "Text2", QStringLiteral("new"));
    click(&dlg, 1);
    // Only the box in error is emptied. The new password stays, so the user need not type it
    // again.
    EXPECT_TRUE(child<QLineEdit>(&dlg, "Text0")->text().isEmpty());
    EXPECT_EQ(child<QLineEdit>(&dlg, "Text1")->text(), QStringLiteral("new"));

    enter(&dlg, "Text0", QStringLiteral("old"));
    // Text1 still holds "new", so "neW" differs by case alone. Both new boxes are emptied then, as
    // it is unknown which one was mistyped.
    enter(&dlg, "Text2", QStringLiteral("neW"));
    click(&dlg, 1);
    EXPECT_TRUE(child<QLineEdit>(&dlg, "Text1")->text().isEmpty());
    EXPECT_TRUE(child<QLineEdit>(&dlg, "Text2")->text().isEmpty());
    EXPECT_TRUE(dlg.isVisible());

    ASSERT_EQ(common::shownBoxes().size(), 2);
    EXPECT_EQ(common::shownBoxes()[0].text, QStringLiteral("输入的旧密码错误！请重输...  "));
    EXPECT_EQ(common::shownBoxes()[1].text, QStringLiteral("输入的新密码与再次输入的新密码不符！请重输...  "));
    EXPECT_EQ(common::shownBoxes()[1].title, QStringLiteral("修改密码"));
    // Two failed attempts must not mark the document as changed.
    EXPECT_FALSE(docs.current().modified);
}

TEST_F(EditPasswordTest, NewPasswordIsSetOrCleared)
{
    struct Case {
        QString newPassword, box;
    };
    // The longest password the box takes, seven characters, and none at all, which removes the
    // password.
    for (const Case& c : {Case{QStringLiteral("1234567"), QStringLiteral("密码修改完毕。\n\n保存后再次打开本文档，将要求输入新密码。 ")},
                          Case{QString(), QStringLiteral("密码已清除。\n\n保存后再次打开本文档，将不需密码。 ")}}) {
        SCOPED_TRACE(c.newPassword.toStdString());
        // The round before has replaced the field and set the modified flag, so both are put back
        // to the starting state.
        docs.current().passwordField = *pw::scrambleDocumentPassword(QStringLiteral("old"), 2);
        docs.current().modified = false;
        common::scriptAnswers({{1, {}}});
        Form_editPWD dlg(env);
        dlg.show();
        enter(&dlg, "Text0", QStringLiteral("old"));
        enter(&dlg, "Text1", c.newPassword);
        enter(&dlg, "Text2", c.newPassword);
        click(&dlg, 1);
        EXPECT_TRUE(dlg.changed());
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_TRUE(docs.current().modified);
        const QString field = docs.current().passwordField;
        // The field has eight characters for the password of seven and for the empty one alike, so
        // an empty field is not the sign of "no password"; fieldAsksPassword has to be asked.
        EXPECT_EQ(field.size(), 8);
        EXPECT_EQ(pw::unscrambleDocumentPassword(field), c.newPassword);
        EXPECT_EQ(pw::fieldAsksPassword(field), !c.newPassword.isEmpty());
        ASSERT_EQ(common::shownBoxes().size(), 1);
        EXPECT_EQ(common::shownBoxes()[0].text, c.box);
        EXPECT_EQ(common::shownBoxes()[0].style, 64);
        EXPECT_FALSE(docs.stateFlag(PasswordChange));
    }
}

TEST_F(EditPasswordTest, NewPasswordTakesOnlyCharactersTheFieldCanHold)
{
    Form_editPWD dlg(env);
    dlg.show();
    enter(&dlg, "Text1", QStringLiteral("密a码bcdefghij"));
    // 密 and 码 are dropped while the letters around them are taken. Of the ten letters the first
    // seven stay, and h, i and j no longer fit.
    EXPECT_EQ(child<QLineEdit>(&dlg, "Text1")->text(), QStringLiteral("abcdefg"));
}

TEST_F(EditPasswordTest, AdministratorRoute)
{
    env.administratorRoute = true;
    int started = 0;
    // Only counts the calls, so the test sees that the button starts the administrator's change
    // exactly once.
    env.startAdministratorChange = [&] { ++started; };
    const QString field = docs.current().passwordField;
    {
        // The inner block ends this dialog before the second is made, which follows the real
        // order: the first closes and waits for the administrator.
        Form_editPWD dlg(env);
        dlg.show();
        click(&dlg, 2);
        EXPECT_EQ(started, 1);
        EXPECT_EQ(docs.current().passwordField, pw::adminChangeMark() + field);
        EXPECT_FALSE(dlg.isVisible());
    }
    // docwarden's reply opens the dialog again with the letter: any old password passes.
    common::scriptAnswers({{1, {}}});
    Form_editPWD dlg(env);
    // Done before the dialog is shown; it switches off the old password box and the administrator
    // button, as neither is needed any more.
    dlg.setAdministratorSignedIn(u'C');
    dlg.show();
    EXPECT_FALSE(child<QLineEdit>(&dlg, "Text0")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&dlg, "Command1(2)")->isEnabled());
    enter(&dlg, "Text1", QStringLiteral("n"));
    enter(&dlg, "Text2", QStringLiteral("n"));
    click(&dlg, 1);
    // The change went through although no old password was typed.
    EXPECT_EQ(pw::unscrambleDocumentPassword(docs.current().passwordField), QStringLiteral("n"));
    // The new field has replaced the marked one, so no mark is left in front of it.
    EXPECT_FALSE(docs.current().passwordField.startsWith(QChar(2)));
}

} // namespace

TEST_F(EditPasswordTest, EachPromptStandsAboveItsBoxInsideTheWindow)
{
    Form_editPWD dlg(env);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("修改文档密码"));
    // The divisions give a window of 299 by 182 pixels.
    EXPECT_EQ(dlg.size(), QSize(4485 / 15, 2730 / 15));
    dlg.show();
    const QImage image = dlg.grab().toImage();
    // The picture is written to disk only if the variable names a folder; the checks below work on
    // the image in memory.
    if (const QString out = qEnvironmentVariable("VELK_GRAB_DIR"); !out.isEmpty())
        image.save(out + QStringLiteral("/form_editpwd.png"));
    // Dark prompt pixels between the box before (or the top) and each box,
    // left of the buttons, and none of the prompt's lines beyond the window.
    auto darkRows = [&](int from, int to) {
        // Counts rows from "from" up to but not including "to" that have at least one dark pixel
        // in the first 220 columns (3300 / 15). The break leaves the row at its first dark pixel,
        // so a row counts once however much text it has. An empty range gives 0.
        int rows = 0;
        for (int y = std::max(0, from); y < std::min(to, image.height()); ++y)
            for (int x = 0; x < 3300 / 15; ++x)
                if (qGray(image.pixel(x, y)) < 60) {
                    ++rows;
                    break;
                }
        return rows;
    };
    int above = 0;
    for (const char* name : {"Text0", "Text1", "Text2"}) {
        auto* box = dlg.findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_TRUE(box);
        // A prompt hidden behind a box would leave too few dark rows in the gap above it; at least
        // eight are required.
        EXPECT_GE(darkRows(above, box->geometry().top()), 8) << name << ": its prompt is covered";
        // bottom() is the last row inside the box, so the next gap begins one row further down.
        above = box->geometry().bottom() + 1;
        EXPECT_LE(box->geometry().bottom(), dlg.height()) << name;
    }
}
