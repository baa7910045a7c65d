/*
 * Runs the local command channel and the child process tracker against real sockets, threads and
 * programs in temporary folders. In the channel tests a CommandServer claims a name in the folder
 * that the environment selects, and sendCommand blocks on a second thread while the test thread
 * spins the Qt event loop, where the server's handler answers. A sender must therefore not be
 * joined before the loop has served it. The environment and the program folder are process-wide,
 * so each test that sets them also puts them back.
 */
#include "platform/ipc/channel.h"
#include "platform/ipc/commandclient.h"
#include "platform/ipc/commandserver.h"
#include "platform/ipc/processtracker.h"
#include "platform/winui/programfolder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// The limit of a command's answer and of a wait for another thread or
// process: it only bounds a failure, on any machine and under the
// sanitizers.
constexpr int kWaitMs = 60000;

// The instance is created on the first call and never deleted, so event loops keep working
// whichever test comes first.
QCoreApplication* app()
{
    // QCoreApplication holds argc by reference and keeps argv, so both must live as long as the
    // instance; locals would dangle.
    static int argc = 1;
    static char name[] = "test_ipc";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return instance;
}

// Each test gets a channel folder of its own.
class Channel : public ::testing::Test {
protected:
    // The folder is only named here. Creating it with the right mode is left to the channel code,
    // or to a test that wants it to exist beforehand.
    void SetUp() override
    {
        app();
        ASSERT_TRUE(m_dir.isValid());
        m_channel = m_dir.path() + QStringLiteral("/channel");
        qputenv("VELK_CHANNEL_DIR", QFile::encodeName(m_channel));
    }
    void TearDown() override { qunsetenv("VELK_CHANNEL_DIR"); }

    // Sends from another thread while this one runs the event loop.
    ipc::SendResult send(const QString& text, int timeoutMs = kWaitMs)
    {
        // Written by the thread before it sets done and read only after the join, so the plain
        // variable needs no lock.
        ipc::SendResult result = ipc::SendResult::NoServer;
        std::atomic<bool> done {false};
        std::thread t([&] {
            result = ipc::sendCommand(QStringLiteral("velkX|MDIFDDE"), text, timeoutMs);
            done = true;
        });
        // The extra two seconds let sendCommand's own limit run out first, so a timeout shows up
        // as its result. A failed wait is an EXPECT because returning early would destroy a
        // joinable thread, which ends the process.
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, timeoutMs + 2000));
        t.join();
        return result;
    }

    // Removes the folder and everything in it when the fixture is destroyed.
    QTemporaryDir m_dir;
    QString m_channel;
};

TEST(FrameReader, ReassemblesFramesFedInPieces)
{
    // The last 1 is appended separately: written straight after \x05 it would be read as a further
    // digit of the hex escape.
    const QString text = QStringLiteral("\x05修改时间 DESC\x05/home/u/甲.rcdf\x05") + QStringLiteral("1");
    const QByteArray frame = ipc::encodeFrame(text);
    // Pieces of 1 to 5 bytes cut the frame at many different places, inside multibyte characters
    // too; 1000 is more than its whole length, so it arrives in a single feed.
    for (int piece : {1, 2, 3, 5, 1000}) {
        ipc::FrameReader reader;
        QBuffer buffer;
        for (int at = 0; at < frame.size(); at += piece) {
            // Checked before each feed, so a reader that reports completion while bytes are still
            // outstanding fails here.
            EXPECT_FALSE(reader.complete());
            reader.feed(frame.mid(at, piece));
        }
        ASSERT_TRUE(reader.complete()) << piece;
        EXPECT_EQ(reader.text(), text);
    }
    // An empty text still makes a frame, and feed reports it complete at once instead of waiting
    // for content.
    ipc::FrameReader empty;
    EXPECT_TRUE(empty.feed(ipc::encodeFrame(QString())));
    EXPECT_EQ(empty.text(), QString());
}

TEST(FrameReader, RefusesAnOversizedLength)
{
    ipc::FrameReader reader;
    // These four bytes are enough for the refusal: no content follows, so the reader must not wait
    // for it.
    reader.feed(QByteArray("\x7f\xff\xff\xff", 4));
    EXPECT_TRUE(reader.bad());
    EXPECT_FALSE(reader.complete());
}

TEST_F(Channel, FolderIsPrivateAndALinkIsRefused)
{
    // The folder exists and is opened with 0755 first, so the 0700 found below proves that an
    // existing folder is tightened, not just a new one created privately.
    ASSERT_TRUE(QDir().mkpath(m_channel));
    ::chmod(QFile::encodeName(m_channel).constData(), 0755);
    QString error;
    EXPECT_EQ(ipc::channelDirectory(&error), m_channel);
    struct stat st {};
    ::stat(QFile::encodeName(m_channel).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The link leads to the folder that was accepted just above, so the refusal can only be due to
    // the link itself. It shows as an empty path with the error text filled.
    const QString link = m_dir.path() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(m_channel, link));
    qputenv("VELK_CHANNEL_DIR", QFile::encodeName(link));
    EXPECT_TRUE(ipc::channelDirectory(&error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(Channel, RoundTripCarriesTextPeerAndAnswer)
{
    ipc::CommandServer server;
    ASSERT_EQ(server.claim(QStringLiteral("velkX|MDIFDDE")), ipc::CommandServer::Claim::Owner);
    QList<ipc::ReceivedCommand> got;
    // The handler's return value becomes the sender's result: true gives Accepted, and false, here
    // for a text starting with x, gives Refused.
    server.setHandler([&](const ipc::ReceivedCommand& c) {
        got.append(c);
        return !c.text.startsWith(QLatin1Char('x'));
    });
    EXPECT_EQ(send(QStringLiteral("/数据/二号罐.rcdf")), ipc::SendResult::Accepted);
    EXPECT_EQ(send(QStringLiteral("x")), ipc::SendResult::Refused);
    EXPECT_EQ(send(QString()), ipc::SendResult::Accepted);
    // An ASSERT, since the lines below index the list. The count of 3 also shows that the empty
    // text reached the handler as a command.
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0].text, QStringLiteral("/数据/二号罐.rcdf"));
    EXPECT_EQ(got[2].text, QString());
    // The sender is a thread of this same process, so the peer must carry this process's own id
    // and effective user.
    EXPECT_EQ(got[0].peer.pid, static_cast<qint64>(::getpid()));
    EXPECT_EQ(got[0].peer.uid, static_cast<qint64>(::geteuid()));
}

TEST_F(Channel, NoOwnerMeansNoServer)
{
    // Called directly on the test thread: with no server there is nobody who needs the event loop
    // to answer.
    EXPECT_EQ(ipc::sendCommand(QStringLiteral("velkX|MDIFDDE"), QStringLiteral("a"), 200), ipc::SendResult::NoServer);
}

TEST_F(Channel, SecondClaimFindsTheOwnerAndALeftSocketIsCleanedUp)
{
    // A socket file left by a crashed owner: bound, never unlinked.
    ASSERT_FALSE(ipc::channelDirectory().isEmpty());
    const QByteArray path = QFile::encodeName(ipc::socketPath(QStringLiteral("velkX|MDIFDDE")));
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroing the address and copying at most one byte less than the field keeps the path
    // terminated. A path too long for it would be cut, and the exists check below would then fail.
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
    // Binding creates the socket file and closing the descriptor leaves it there, so a file
    // remains that nobody listens on.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(QFile::decodeName(path)));

    ipc::CommandServer first;
    ASSERT_EQ(first.claim(QStringLiteral("velkX|MDIFDDE")), ipc::CommandServer::Claim::Owner);
    first.setHandler([](const ipc::ReceivedCommand&) { return true; });
    ipc::CommandServer second;
    // A live owner must be told apart from the leftover file, and the send that follows shows that
    // the failed claim did not disturb it.
    EXPECT_EQ(second.claim(QStringLiteral("velkX|MDIFDDE")), ipc::CommandServer::Claim::AnotherRunning);
    EXPECT_EQ(send(QStringLiteral("a")), ipc::SendResult::Accepted);

    // Closing frees the name, and a server whose claim failed before can claim again with the same
    // object.
    first.close();
    EXPECT_EQ(second.claim(QStringLiteral("velkX|MDIFDDE")), ipc::CommandServer::Claim::Owner);
}

TEST_F(Channel, HeldMessagesAndPostedWorkRunInOrderOfArrival)
{
    ipc::CommandServer server;
    ASSERT_EQ(server.claim(QStringLiteral("velkX|MDIFDDE")), ipc::CommandServer::Claim::Owner);
    QStringList order;
    server.setHandler([&](const ipc::ReceivedCommand& c) {
        order << c.text;
        return true;
    });
    // The hook gets the command by reference and the handler sees its change, so "1" is recorded
    // as "1!".
    server.setArrivalHook([](ipc::ReceivedCommand& c) { c.text += QStringLiteral("!"); });
    server.hold();

    ipc::SendResult r1 {}, r2 {};
    std::atomic<int> done {0};
    std::thread a([&] { r1 = ipc::sendCommand(QStringLiteral("velkX|MDIFDDE"), QStringLiteral("1"), kWaitMs); ++done; });
    // Waiting for each item to be queued before adding the next fixes the order; otherwise the
    // start of the threads would decide it. Posted work counts too, hence 3 after two commands.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.queued() == 1; }, kWaitMs));
    server.post([&] { order << QStringLiteral("posted"); });
    std::thread b([&] { r2 = ipc::sendCommand(QStringLiteral("velkX|MDIFDDE"), QStringLiteral("2"), kWaitMs); ++done; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.queued() == 3; }, kWaitMs));
    // Spins the loop a little longer, so that a queue running in spite of the hold would show up
    // in order.
    QTest::qWait(50);
    EXPECT_TRUE(order.isEmpty());

    server.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return done == 2; }, 2 * kWaitMs));
    a.join();
    b.join();
    EXPECT_EQ(order, (QStringList{QStringLiteral("1!"), QStringLiteral("posted"), QStringLiteral("2!")}));
    EXPECT_EQ(r1, ipc::SendResult::Accepted);
    EXPECT_EQ(r2, ipc::SendResult::Accepted);
}

TEST_F(Channel, AHandlerInANestedLoopDoesNotReenter)
{
    ipc::CommandServer server;
    ASSERT_EQ(server.claim(QStringLiteral("velkX|MDIFDDE")), ipc::CommandServer::Claim::Owner);
    int depth = 0, maxDepth = 0, handled = 0;
    server.setHandler([&](const ipc::ReceivedCommand&) {
        // A second command handled during the wait below would raise depth to 2. Both being
        // handled in the end shows that the later one is deferred, not dropped.
        maxDepth = std::max(maxDepth, ++depth);
        QTest::qWait(150);   // a message box would spin the loop like this
        --depth;
        ++handled;
        return true;
    });
    std::atomic<int> done {0};
    std::thread a([&] { ipc::sendCommand(QStringLiteral("velkX|MDIFDDE"), QStringLiteral("1"), kWaitMs); ++done; });
    std::thread b([&] { ipc::sendCommand(QStringLiteral("velkX|MDIFDDE"), QStringLiteral("2"), kWaitMs); ++done; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done == 2; }, 2 * kWaitMs));
    a.join();
    b.join();
    EXPECT_EQ(handled, 2);
    EXPECT_EQ(maxDepth, 1);
}

TEST(ProcessTracker, FeedsStandardInputAndReportsTheEnd)
{
    app();
    QTemporaryDir dir;
    ipc::ProcessTracker tracker;
    QList<qint64> ended;
    // Connected before the start, so that even a child that ends at once is recorded.
    QObject::connect(&tracker, &ipc::ProcessTracker::exited, [&](qint64 id, int) { ended << id; });

    ipc::StartRequest request;
    request.program = QStringLiteral("/bin/sh");
    // cat reads until its input ends, so the shell gets to echo and exits only if the tracker
    // closes the pipe after the last byte. The echo then appends the variable, which proves the
    // environment arrived.
    request.arguments = {QStringLiteral("-c"), QStringLiteral("cat > \"$OUT\"; echo \"$VELK_T\" >> \"$OUT\"")};
    request.standardInput = QByteArray(200000, 'k');   // more than a pipe holds at once
    request.environment = {{"OUT", QFile::encodeName(dir.filePath(QStringLiteral("out")))}, {"VELK_T", "秘"}};
    const qint64 id = tracker.start(request);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.contains(id); }, kWaitMs));
    EXPECT_FALSE(tracker.isRunning(id));
    QFile out(dir.filePath(QStringLiteral("out")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), QByteArray(200000, 'k') + "秘\n");
}

TEST(ProcessTracker, TerminatesOnlyItsOwnRunningChildren)
{
    app();
    ipc::ProcessTracker tracker;
    QList<qint64> ended;
    QObject::connect(&tracker, &ipc::ProcessTracker::exited, [&](qint64 id, int) { ended << id; });
    ipc::StartRequest request;
    request.program = QStringLiteral("/bin/sleep");
    request.arguments = {QStringLiteral("30")};
    const qint64 id = tracker.start(request);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(tracker.isRunning(id));
    // This process runs but is no child of the tracker, so the request must be refused; carrying
    // it out would end the test program.
    EXPECT_FALSE(tracker.terminate(::getpid()));
    EXPECT_TRUE(tracker.terminate(id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.contains(id); }, kWaitMs));
    EXPECT_FALSE(tracker.terminate(id));

    QString error;
    request.program = QStringLiteral("/nonexistent/planbay");
    // A failed start is reported through 0 and the error text; ids of started children are above
    // 0, so the two cannot be confused.
    EXPECT_EQ(tracker.start(request, &error), 0);
    EXPECT_FALSE(error.isEmpty());
}

} // namespace

// The channel belongs to the program folder: a velk6 of another program folder
// owns a channel of its own, while one folder keeps a single owner.
TEST_F(Channel, EachProgramFolderHasAChannelOfItsOwn)
{
    // Without this variable the channel folder is derived from XDG_RUNTIME_DIR and the program
    // folder, which is the path under test here.
    qunsetenv("VELK_CHANNEL_DIR");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    const QString folderA = m_dir.path() + QStringLiteral("/程序甲"), folderB = m_dir.path() + QStringLiteral("/程序乙");
    ASSERT_TRUE(QDir().mkpath(folderA) && QDir().mkpath(folderB));
    ASSERT_TRUE(QFile::link(folderA, m_dir.path() + QStringLiteral("/甲的链接")));

    winui::setProgramFolder(folderA);
    const QString channelA = ipc::channelDirectory();
    ipc::CommandServer first;
    // Both servers claim the same name, so only the folder can keep them apart.
    ASSERT_EQ(first.claim(QStringLiteral("velkX|MDIFDDE")), ipc::CommandServer::Claim::Owner);
    QStringList gotA, gotB;
    first.setHandler([&](const ipc::ReceivedCommand& c) { gotA << c.text; return true; });
    // The same folder through a link or with a trailing "/" is the same channel.
    winui::setProgramFolder(m_dir.path() + QStringLiteral("/甲的链接/"));
    EXPECT_EQ(ipc::channelDirectory(), channelA);
    ipc::CommandServer again;
    EXPECT_EQ(again.claim(QStringLiteral("velkX|MDIFDDE")), ipc::CommandServer::Claim::AnotherRunning);

    winui::setProgramFolder(folderB);
    const QString channelB = ipc::channelDirectory();
    EXPECT_NE(channelB, channelA);
    EXPECT_TRUE(channelB.startsWith(m_dir.path() + QStringLiteral("/velk/")));
    ipc::CommandServer second;
    ASSERT_EQ(second.claim(QStringLiteral("velkX|MDIFDDE")), ipc::CommandServer::Claim::Owner);
    second.setHandler([&](const ipc::ReceivedCommand& c) { gotB << c.text; return true; });
    EXPECT_EQ(send(QStringLiteral("/乙/文档.rcdf")), ipc::SendResult::Accepted);
    // The folder set at the moment of sending picks the channel. The first server still owns its
    // own although the program folder has changed twice since its claim.
    winui::setProgramFolder(folderA);
    EXPECT_EQ(send(QStringLiteral("/甲/文档.rcdf")), ipc::SendResult::Accepted);
    EXPECT_EQ(gotA, QStringList {QStringLiteral("/甲/文档.rcdf")});
    EXPECT_EQ(gotB, QStringList {QStringLiteral("/乙/文档.rcdf")});

    // The program folder outlives the fixture, so it is cleared for the tests that follow.
    winui::setProgramFolder(QString());
    if (runtime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtime);
}
