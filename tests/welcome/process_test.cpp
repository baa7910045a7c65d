// welcome as a program on a first run's folder: Options.dat is built before
// the window is up, and a SIGTERM closes the window as 确定 would and ends
// the program.
#include "tests/common/terminate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(WelcomeProgram, ASignalClosesTheWindowAfterTheFirstRunAndEndsTheProgram)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/Options0.dat"), folder.filePath(QStringLiteral("Options0.dat"))));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELK_PROGRAM_FOLDER"), folder.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/welcome"), {});
    ASSERT_TRUE(p.waitForStarted(20000));
    ASSERT_TRUE(testsupport::endsCleanlyOnTerminate(p));
    QFile options(folder.filePath(QStringLiteral("Options.dat")));
    ASSERT_TRUE(options.open(QIODevice::ReadOnly));
    EXPECT_GT(options.size(), 0);
}

} // namespace
