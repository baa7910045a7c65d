#include "platform/winui/keystate.h"
#include "platform/winui/widgets/sound.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
void makeApplication()
{
    static int argc = 1;
    static char name[] = "winui_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    winui::keys::installKeyTracker();
}
} // namespace

// Esc pressed on a window is held until released, and sets the latch that a
// long operation polls, which stays set after the release until the next
// operation arms it again.
TEST(KeyStateTest, EscPressedOnAWindowSetsTheLatchUntilArmedAgain)
{
    makeApplication();
    QLineEdit edit;
    edit.show();
    winui::keys::armEscape();
    EXPECT_FALSE(winui::keys::escapePressed());
    QTest::keyPress(&edit, Qt::Key_Escape);
    EXPECT_TRUE(winui::keys::isKeyDown(Qt::Key_Escape));
    EXPECT_FALSE(winui::keys::isKeyDown(Qt::Key_Shift));
    QTest::keyRelease(&edit, Qt::Key_Escape);
    EXPECT_FALSE(winui::keys::isKeyDown(Qt::Key_Escape));
    EXPECT_TRUE(winui::keys::escapePressed());
    winui::keys::armEscape();
    EXPECT_FALSE(winui::keys::escapePressed());
}

// Shift and Ctrl pressed on a window count as held until they are released,
// in any order. A key's press carries the modifiers as they were before it
// (as X delivers it), and a plain click in between says nothing of the keys:
// the held keys are known from the presses and releases themselves.
TEST(KeyStateTest, ModifierKeysPressedOnAWindowAreHeldUntilReleased)
{
    makeApplication();
    QLineEdit edit;
    edit.show();
    const Qt::KeyboardModifiers none;
    EXPECT_EQ(winui::keys::modifiers(), none);
    QTest::keyPress(&edit, Qt::Key_Shift, none);
    EXPECT_EQ(winui::keys::modifiers(), Qt::ShiftModifier);
    QTest::mouseClick(&edit, Qt::LeftButton, none);
    EXPECT_EQ(winui::keys::modifiers(), Qt::ShiftModifier);
    QTest::keyPress(&edit, Qt::Key_Control, Qt::ShiftModifier);
    EXPECT_EQ(winui::keys::modifiers(), Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_TRUE(winui::keys::isKeyDown(Qt::Key_Control));
    QTest::keyRelease(&edit, Qt::Key_Shift, Qt::ControlModifier);
    EXPECT_EQ(winui::keys::modifiers(), Qt::ControlModifier);
    // A letter typed with Ctrl held leaves Ctrl held.
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(winui::keys::modifiers(), Qt::ControlModifier);
    QTest::keyRelease(&edit, Qt::Key_Control, none);
    EXPECT_EQ(winui::keys::modifiers(), none);
    // A key held while the application loses the focus is let go.
    QTest::keyPress(&edit, Qt::Key_Shift, none);
    QEvent away(QEvent::ApplicationDeactivate);
    QApplication::sendEvent(qApp, &away);
    EXPECT_EQ(winui::keys::modifiers(), none);
}

TEST(SoundTest, RecordsExistingFilesAndRefusesMissingOnes)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("di.wav"));
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RIFF");
    f.close();
    winui::sound::setRecording(true);
    EXPECT_TRUE(winui::sound::playWave(wav));
    EXPECT_FALSE(winui::sound::playWave(dir.filePath(QStringLiteral("missing.wav"))));
    EXPECT_EQ(winui::sound::played(), QStringList{wav});
    winui::sound::clearPlayed();
    winui::sound::setRecording(false);
}
