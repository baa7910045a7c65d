// infopane as a program: without a command line it shows nothing, removes a
// leftover first-run program and ends; with one it opens its window, which
// reads the tanks through the real capacity-table library, and a SIGTERM
// closes it as the user would.
#include "tests/common/terminate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QProcessEnvironment environmentFor(const QString& folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELK_PROGRAM_FOLDER"), folder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

TEST(InfopaneProgram, WithoutACommandLineItRemovesWelcomeAndEnds)
{
    QTemporaryDir folder;
    // The capacity-table library is there (without it a box would wait).
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/gaugetab.so"), folder.filePath(QStringLiteral("gaugetab.so"))));
    for (const bool leftover : {true, false}) {
        if (leftover) {
            QFile f(folder.filePath(QStringLiteral("welcome")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        QProcess p;
        p.setProcessEnvironment(environmentFor(folder.path()));
        p.start(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/infopane"), {});
        ASSERT_TRUE(p.waitForFinished(20000)) << leftover;
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("welcome"))));
    }
}

TEST(InfopaneProgram, ASignalClosesTheAboutBoxAndEndsTheProgram)
{
    QTemporaryDir folder;
    for (const char* f : {"gaugetab.so", "tkdt6.tkb"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/") + QLatin1String(f), folder.filePath(QLatin1String(f))));
    QProcess p;
    p.setProcessEnvironment(environmentFor(folder.path()));
    p.start(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/infopane"), {QStringLiteral("6.0001.0")});
    ASSERT_TRUE(p.waitForStarted(20000));
    ASSERT_TRUE(testsupport::endsCleanlyOnTerminate(p));
}

} // namespace
