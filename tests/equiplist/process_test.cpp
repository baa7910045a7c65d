// The program equiplist as velk6 starts it: a line without Chr(1) ends it
// with no reply; SIGTERM closes its window as the user would and the one
// reply reaches the command service.
#include "common/ddeclient.h"
#include "platform/ipc/commandserver.h"
#include "tests/common/terminate.h"

#include "fixture.h"
#include "tests/common/jetsamples.h"
#include "platform/db/connection.h"
#include "platform/db/jetreader.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <csignal>

namespace {

class EquiplistProgram : public equiptest::Folder {
protected:
    void SetUp() override
    {
        Folder::SetUp();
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
        server.close();
        qunsetenv("VELK_CHANNEL_DIR");
        Folder::TearDown();
    }
    void start(const QString& line)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELK_PROGRAM_FOLDER"), dir.path());
        env.insert(QStringLiteral("VELK_CHANNEL_DIR"), channel.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/equiplist"), {line});
        ASSERT_TRUE(process.waitForStarted());
    }
    // Runs the event loop until the condition holds or the time is up.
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

} // namespace

TEST_F(EquiplistProgram, ALineWithoutChr1EndsAtOnceWithoutAReply)
{
    start(QStringLiteral("原油柴油"));
    ASSERT_TRUE(waitFor([this] { return process.state() == QProcess::NotRunning; }));
    EXPECT_EQ(process.exitCode(), 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.isEmpty());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("name.dat")))) << "no window was loaded";
}

TEST_F(EquiplistProgram, TerminateClosesTheWindowAndRepliesOnce)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/tkdt6.tkb"), path(QStringLiteral("tkdt6.tkb"))));
    start(QStringLiteral("原油\x01柴油\x01汽油\x01" "A组\x01" "B组\x01" "0\x01" "0\x01"));
    // The lists are read while the window is built; its close handler is in
    // place once it stands.
    ASSERT_TRUE(waitFor([this] {
        return QFile::exists(path(QStringLiteral("by.dat"))) && testsupport::catchesTerminate(process.processId());
    }));
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(waitFor([this] { return process.state() == QProcess::NotRunning && !received.isEmpty(); }));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(received, QStringList{QString(QChar(3))});
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("对话记录.txt")))) << "no box was shown";
}

// A tank database of the Windows system (the Jet sample with a table tk) in
// the program folder: equiplist converts it before its window loads, keeps
// the original beside it and says so.
TEST_F(EquiplistProgram, ConvertsAWindowsTankDatabaseKeepingTheOriginal)
{
    ASSERT_TRUE(jetsamples::putReader(dir.path()));
    ASSERT_TRUE(jetsamples::copyTo("tanks-jet4.mdb", path(QStringLiteral("tkdt6.tkb"))));
    const QByteArray original = jetsamples::bytes("tanks-jet4.mdb");
    start(QStringLiteral("原油\x01柴油\x01汽油\x01" "A组\x01" "B组\x01" "0\x01" "0\x01"));
    const QString kept = path(QStringLiteral("(旧版原件)tkdt6.tkb"));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(kept) && !db::jetImageAt(path(QStringLiteral("tkdt6.tkb"))); }))
        << process.readAllStandardError().toStdString();
    EXPECT_EQ(testfiles::bytesOf(kept), original);
    db::Connection tanks;
    ASSERT_TRUE(tanks.open(path(QStringLiteral("tkdt6.tkb")), db::Connection::Mode::ReadOnly).ok());
    auto n = tanks.scalar(QStringLiteral("select count(*) from tk"));
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(n->toInt(), 6);
    tanks.close();
    // libmdb's talk never reaches the program's own output.
    process.kill();
    process.waitForFinished();
    EXPECT_FALSE(process.readAllStandardError().contains("mdb_"));
}
