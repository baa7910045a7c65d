#include "platform/winui/keystate.h"
#include "platform/winui/widgets/sound.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(KeyStateTest, SeamFixesModifiersKeysAndEscapeLatch)
{
    winui::keys::setTestModifiers(Qt::ShiftModifier | Qt::ControlModifier);
    winui::keys::setTestKeyDown(Qt::Key_Control, true);
    EXPECT_EQ(winui::keys::modifiers(), Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_TRUE(winui::keys::isKeyDown(Qt::Key_Control));
    EXPECT_FALSE(winui::keys::isKeyDown(Qt::Key_Shift));
    winui::keys::setTestEscape(true);
    EXPECT_TRUE(winui::keys::escapePressed());
    winui::keys::armEscape();
    EXPECT_FALSE(winui::keys::escapePressed());
    winui::keys::clearTestState();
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
