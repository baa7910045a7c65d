// planbay as velk6 starts it: the block on standard input, an empty line
// ending it at once, SIGTERM closing the dialog with ToolClosed.
#include "common/ddeclient.h"
#include "platform/ipc/commandserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>

namespace {

class PlanbayProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "planbay_process_test";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        ASSERT_TRUE(channel.isValid() && folder.isValid());
        qputenv("VELK_CHANNEL_DIR", QFile::encodeName(channel.path()));
        ASSERT_EQ(server.claim(common::ddeService()), ipc::CommandServer::Claim::Owner);
        server.setHandler([this](const ipc::ReceivedCommand& c) {
            received.append(c.text);
            return true;
        });
    }
    void TearDown() override
    {
        server.close();
        qunsetenv("VELK_CHANNEL_DIR");
    }
    void start(const QString& line)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELK_PROGRAM_FOLDER"), folder.path());
        env.insert(QStringLiteral("VELK_CHANNEL_DIR"), channel.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QString::fromLatin1(common::commandLineVariable), QString::fromLatin1(common::commandLineOnStdin));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/planbay"), {});
        ASSERT_TRUE(process.waitForStarted());
        process.write(line.toUtf8());
        process.closeWriteChannel();
    }
    static bool waitFor(const std::function<bool()>& done, int ms = 20000)
    {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    QTemporaryDir channel, folder;
    ipc::CommandServer server;
    QProcess process;
    QStringList received;
};

} // namespace

TEST_F(PlanbayProgram, AnEmptyLineEndsAtOnceWithoutFileOrReply)
{
    start(QString());
    ASSERT_TRUE(waitFor([this] { return process.state() == QProcess::NotRunning; }));
    EXPECT_EQ(process.exitCode(), 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.isEmpty());
    EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral("/d0.dll")));
}

TEST_F(PlanbayProgram, TerminateSendsToolClosedAndWritesNoOptions)
{
    start(QString(189, u'0') + QStringLiteral(",用户,"));
    ASSERT_TRUE(waitFor([this] { return QFile::exists(folder.path() + QStringLiteral("/d0.dll")); }));
    // d0.dll is read once the dialog, and with it the SIGTERM handling, exists.
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(waitFor([this] { return process.state() == QProcess::NotRunning && !received.isEmpty(); }));
    EXPECT_EQ(received, QStringList{QString(QChar(2)) + u'0'});
    EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral("/Options.dat")));
}

// A user name of the settings block with ASCII parentheses raises boxes while the
// dialog loads. A SIGTERM while one is up closes it: planbay sends its closing
// reply, ends, and never opens the dialog or writes Options.dat.
TEST_F(PlanbayProgram, TerminateDuringALoadingBoxEndsWithTheReplyAlone)
{
    start(QString(189, u'0') + QStringLiteral(",用户(甲),"));
    // d0.dll is read once the SIGTERM handling exists, right before the loading.
    ASSERT_TRUE(waitFor([this] { return QFile::exists(folder.path() + QStringLiteral("/d0.dll")); }));
    waitFor([] { return false; }, 500);
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(waitFor([this] { return process.state() == QProcess::NotRunning; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(received, QStringList{QString(QChar(2)) + u'0'});
    EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral("/Options.dat")));
}

