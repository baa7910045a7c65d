// The program docshelf as velk6 starts it: an empty line ends it with no
// reply; otherwise the list loads (file facts refreshed) and SIGTERM closes
// the window as the user would, with its one reply to the command service.
#include "shelffixture.h"

#include "tests/common/terminate.h"

#include "common/ddeclient.h"
#include "platform/ipc/commandserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>

#include <csignal>

namespace shelftest {
namespace {

class DocshelfProgram : public Shelf {
protected:
    void SetUp() override
    {
        Shelf::SetUp();
        ASSERT_TRUE(channel.isValid());
        qputenv("VELK_CHANNEL_DIR", QFile::encodeName(channel.path()));
        ASSERT_EQ(server.claim(common::ddeService()), ipc::CommandServer::Claim::Owner);
        server.setHandler([this](const ipc::ReceivedCommand& c) {
            received.append(c.text);
            return true;
        });
    }
    void TearDown() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
        server.close();
        qunsetenv("VELK_CHANNEL_DIR");
        Shelf::TearDown();
    }
    void start(const QString& line)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELK_PROGRAM_FOLDER"), m_prog);
        env.insert(QStringLiteral("VELK_CHANNEL_DIR"), channel.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/docshelf"), {line});
        ASSERT_TRUE(process.waitForStarted());
    }
    static bool waitFor(const std::function<bool()>& done, int ms = 20000)
    {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    QTemporaryDir channel;
    ipc::CommandServer server;
    QProcess process;
    QStringList received;
};

TEST_F(DocshelfProgram, AnEmptyLineEndsAtOnceWithoutAReply)
{
    start(QString());
    ASSERT_TRUE(waitFor([this] { return process.state() == QProcess::NotRunning; }));
    EXPECT_EQ(process.exitCode(), 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(DocshelfProgram, TerminateClosesTheListAndRepliesWithTheKey)
{
    writeFile(doc(QStringLiteral("甲.rcdf")), 10);
    setList({{QStringLiteral("显示"), m_docs, QStringLiteral("甲.rcdf"), QString(), QString(), 4},
             {QStringLiteral("显示"), m_docs, QStringLiteral("删了.rcdf"), QString(), QString(), 9}});
    struct Case {
        const char* line;
        const char* reply;
    };
    // A line with control characters gives none of them back: Chr(5) in the
    // reply would have velk6 open the path that follows.
    for (const Case& c : {Case {":", "\x05"}, Case {"文件名 DESC", "\x05文件名 DESC"},
                          Case {":\x05/etc/passwd\x05" "1", "\x05"}}) {
        received.clear();
        start(QString::fromUtf8(c.line));
        // The facts are refreshed once the list stands.
        ASSERT_TRUE(waitFor([this] { return listRows().size() == 2 && listRows()[1].size == -9; }));
        ASSERT_TRUE(waitFor([this] { return testsupport::catchesTerminate(process.processId()); }));
        ::kill(pid_t(process.processId()), SIGTERM);
        ASSERT_TRUE(waitFor([this] { return process.state() == QProcess::NotRunning && !received.isEmpty(); }));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        EXPECT_EQ(received, QStringList {QString::fromUtf8(c.reply)}) << c.line;
        EXPECT_EQ(listRows()[1].mark, QStringLiteral("(文件无)"));
        EXPECT_EQ(listRows()[0].size, 10);
    }
    EXPECT_FALSE(QFile::exists(prog(QStringLiteral("对话记录.txt")))) << "no box was shown";
}

} // namespace
} // namespace shelftest
