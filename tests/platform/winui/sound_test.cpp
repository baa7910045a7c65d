// The wave player is a module beside the programs, loaded on the first sound.
#include "platform/winui/widgets/sound.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

TEST(Sound, ThePlayerModuleStandsBesideTheProgramsAndPlaysOrSaysNo)
{
    QLibrary module(QStringLiteral(VELK_PROGRAM_DIR "/velksound.so"));
    ASSERT_TRUE(module.load()) << module.errorString().toStdString();
    using PlayWave = bool (*)(const char16_t*, int);
    auto play = reinterpret_cast<PlayWave>(module.resolve("velkPlayWave"));
    ASSERT_NE(play, nullptr);
    int argc = 1;
    char name[] = "sound_test";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);
    // Without an audio device the player declines; with one it plays. Either
    // way it answers without a crash, also for a file that is not a wave.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ding.wav"));
    std::ofstream(path.toStdString()) << "not a wave";
    const bool played = play(reinterpret_cast<const char16_t*>(path.utf16()), int(path.size()));
    (void)played;
    // A missing file is never played, module or not.
    EXPECT_FALSE(winui::sound::playWave(dir.filePath(QStringLiteral("missing.wav"))));
    winui::sound::setRecording(true);
    EXPECT_TRUE(winui::sound::playWave(path));
    EXPECT_EQ(winui::sound::played(), QStringList {path});
    winui::sound::setRecording(false);
}
