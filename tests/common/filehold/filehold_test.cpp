/*
 * Checks holds on temporary files from three sides: several holds within one process, a hold in a
 * forked child that is killed, and a hold beside an open SQLite connection. Each test takes a hold
 * through FileHold and asks fileHeld() whether the file counts as held.
 */
#include "common/filehold.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString makeFile(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("x");
    return path;
}

TEST(FileHold, HeldWhileAnyHoldLivesAndFreeAfter)
{
    QTemporaryDir dir;
    const QString path = makeFile(dir, "1.tmp");
    EXPECT_FALSE(common::fileHeld(path));
    {
        common::FileHold first(path);
        ASSERT_TRUE(first.held());
        EXPECT_TRUE(common::fileHeld(path));
        common::FileHold second(path);   // holds are shared
        EXPECT_TRUE(second.held());
        first.release();
        EXPECT_TRUE(common::fileHeld(path));
        // Moving hands the hold over: the source no longer has it, yet the file stays held
        // throughout.
        common::FileHold moved(std::move(second));
        EXPECT_FALSE(second.held());
        EXPECT_TRUE(common::fileHeld(path));
    }
    EXPECT_FALSE(common::fileHeld(path));
}

TEST(FileHold, MissingFileIsNeitherHeldNorHoldable)
{
    QTemporaryDir dir;
    common::FileHold hold(dir.filePath("none.tmp"));
    EXPECT_FALSE(hold.held());
    EXPECT_FALSE(common::fileHeld(dir.filePath("none.tmp")));
}

TEST(FileHold, SeenFromAnotherProcessAndGoneWithIt)
{
    QTemporaryDir dir;
    const QString path = makeFile(dir, "2.tmp");
    // A child holds the file until it is killed.
    const pid_t child = ::fork();
    if (child == 0) {
        common::FileHold hold(path);
        // The child leaves through _exit, so it neither runs the rest of the tests nor removes the
        // parent's temporary folder.
        if (!hold.held())
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ASSERT_GT(child, 0);
    bool seen = false, ended = false;
    int status = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Ends when the hold is seen, when the child has exited, or after a minute; WNOHANG makes
    // waitpid return 0 while the child runs.
    while (!(seen = common::fileHeld(path)) && !(ended = ::waitpid(child, &status, WNOHANG) == child)
           && std::chrono::steady_clock::now() < limit)
        ::usleep(10000);
    // Returns before the kill below, as the child is already reaped and its pid may be reused.
    ASSERT_FALSE(ended) << "the child could not hold the file";
    EXPECT_TRUE(seen);
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    // SIGKILL lets no destructor run, so the kernel alone ends the hold; waiting for the child
    // first makes sure its descriptors are closed.
    EXPECT_FALSE(common::fileHeld(path));
}

TEST(FileHold, DoesNotDisturbSqliteLocking)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("3.tmp"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "create table t(a); insert into t values(1);", nullptr, nullptr, nullptr), SQLITE_OK);
    common::FileHold hold(QString::fromLocal8Bit(path));
    ASSERT_TRUE(hold.held());
    // An exclusive transaction needs SQLite's locks on the whole database and would fail as busy
    // if the hold clashed with them.
    EXPECT_EQ(sqlite3_exec(db, "begin exclusive; insert into t values(2); commit;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // Closing any descriptor of a file drops the process's POSIX record locks on it, so the hold
    // is checked again after SQLite has closed its own.
    EXPECT_TRUE(common::fileHeld(QString::fromLocal8Bit(path)));
}

} // namespace
