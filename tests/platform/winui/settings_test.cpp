/*
 * Drives the settings store through its public functions and checks what comes back, both in the
 * values read and in the file on disk. The tests write with saveSetting or saveSettings, then read
 * with getSetting, getSettingInt, getAllSettings or readSection, and compare. The store's folder
 * is state shared by the whole process, so the fixture points it at a temporary folder before a
 * test body runs and resets it afterwards. Where it matters whether the file was rewritten, the
 * tests compare its inode before and after a save. The two-process test forks after the folder is
 * set, so both sides write to the same store.
 */
#include "platform/winui/settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../text/texttest.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace winui::settings;

class SettingsTest : public ::testing::Test {
protected:
    // A new fixture, and so a new empty folder, is made for each test; nothing saved in one test
    // can be read in the next.
    void SetUp() override { setStoreFolder(dir.path()); }
    // Runs before the fixture's members are destroyed, so the folder setting is replaced while the
    // temporary folder still exists.
    void TearDown() override { setStoreFolder({}); }
    // The store file's inode: a rewrite puts a new file in its place; 0 when there is none.
    static ino_t storeInode(const QString& app)
    {
        struct stat st {};
        // The encoded name is a temporary that lives to the end of the whole expression, so the
        // pointer from constData() stays valid during the stat call.
        return ::stat(QFile::encodeName(storeFile(app)).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    }
    QTemporaryDir dir;
};

TEST_F(SettingsTest, KeysMatchWithoutCaseAndKeepFirstSpelling)
{
    // The two saves differ in letter case in program, section and key, yet must land on one entry:
    // the value becomes 1200 and the key stays spelled "Left".
    saveSetting(QStringLiteral("velkX"), QStringLiteral("main"), QStringLiteral("Left"), QStringLiteral("1000"));
    saveSetting(QStringLiteral("VELKX"), QStringLiteral("MAIN"), QStringLiteral("LEFT"), QStringLiteral("1200"));
    EXPECT_EQ(getSetting(QStringLiteral("velkX"), QStringLiteral("Main"), QStringLiteral("left")), QStringLiteral("1200"));
    const auto all = getAllSettings(QStringLiteral("velkX"), QStringLiteral("main"));
    // Stops the test here if the list is empty, because the next line indexes its first element.
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].first, QStringLiteral("Left"));
}

// Saving what the store already holds does not rewrite its file (a rewrite
// puts a new file in its place); a new value or a new key does.
TEST_F(SettingsTest, AnUnchangedValueLeavesTheFileAsItIs)
{
    const QString app = QStringLiteral("velkX");
    // Asks the file system anew at each call; a number kept from before would not notice that the
    // file was replaced.
    auto inode = [&] { return storeInode(app); };
    ASSERT_TRUE(saveSetting(app, QStringLiteral("main"), QStringLiteral("Left"), QStringLiteral("1000")).ok);
    const ino_t first = inode();
    // With no file every call would give 0, and the "unchanged" comparison below would pass as 0
    // == 0 without showing anything.
    ASSERT_NE(first, ino_t(0));
    // Other letter case with the same value still counts as no change, so the stored spelling
    // alone is no reason to rewrite.
    EXPECT_TRUE(saveSetting(app, QStringLiteral("MAIN"), QStringLiteral("left"), QStringLiteral("1000")).ok);
    EXPECT_EQ(inode(), first);
    EXPECT_TRUE(saveSetting(app, QStringLiteral("main"), QStringLiteral("Left"), QStringLiteral("1015")).ok);
    const ino_t second = inode();
    EXPECT_NE(second, first);
    // The value 1015 is already stored under Left; under a key not yet there it is still a change.
    EXPECT_TRUE(saveSetting(app, QStringLiteral("main"), QStringLiteral("Top"), QStringLiteral("1015")).ok);
    // Compared with the file just replaced, not with the first one: the inode number of a file
    // that is gone may be given out again.
    EXPECT_NE(inode(), second);
    EXPECT_EQ(getSetting(app, QStringLiteral("main"), QStringLiteral("Left")), QStringLiteral("1015"));
    EXPECT_EQ(getSetting(app, QStringLiteral("main"), QStringLiteral("Top")), QStringLiteral("1015"));
}

// Several keys saved at once read as saved one by one; the file is not
// rewritten when the store already holds every value.
TEST_F(SettingsTest, SeveralKeysOfASectionInOneChange)
{
    const QString app = QStringLiteral("velkX");
    auto inode = [&] { return storeInode(app); };
    ASSERT_TRUE(saveSetting(app, QStringLiteral("main"), QStringLiteral("Width"), QStringLiteral("8865")).ok);
    // Mixes two new keys with one that is already stored under another spelling, so that one call
    // has to both add and replace.
    const QList<QPair<QString, QString>> placed {{QStringLiteral("Left"), QStringLiteral("3500")},
                                                 {QStringLiteral("width"), QStringLiteral("10000")},
                                                 {QStringLiteral("WindowState"), QStringLiteral("2")}};
    ASSERT_TRUE(saveSettings(app, QStringLiteral("MAIN"), placed).ok);
    const ino_t written = inode();
    // Width comes first because it was stored first: replacing 8865 by 10000 keeps its place and
    // its capital letter. The new keys follow in the order they were given.
    const QList<QPair<QString, QString>> expected {{QStringLiteral("Width"), QStringLiteral("10000")},
                                                   {QStringLiteral("Left"), QStringLiteral("3500")},
                                                   {QStringLiteral("WindowState"), QStringLiteral("2")}};
    EXPECT_EQ(getAllSettings(app, QStringLiteral("main")), expected);
    EXPECT_TRUE(saveSettings(app, QStringLiteral("main"), placed).ok);
    EXPECT_EQ(inode(), written);
    // One changed pair, 3500 to 3515, is enough for the file to be written again.
    EXPECT_TRUE(saveSettings(app, QStringLiteral("main"), {{QStringLiteral("Left"), QStringLiteral("3515")}}).ok);
    EXPECT_NE(inode(), written);
    EXPECT_EQ(getSetting(app, QStringLiteral("main"), QStringLiteral("left")), QStringLiteral("3515"));
}

TEST_F(SettingsTest, SectionNamesWithBlanksDotsSlashesAndAwkwardValues)
{
    const QString app = QStringLiteral("kvor");
    const QString section = QStringLiteral("查看 1.2/报表");
    // The key holds the equals sign, and the value holds an equals sign, a line break and a
    // backslash, which a store made of text lines has to escape to read them back whole.
    saveSetting(app, section, QStringLiteral("a=b"), QStringLiteral("x=y\nz\\w"));
    saveSetting(app, section, QStringLiteral("second"), QStringLiteral("2"));
    EXPECT_EQ(getSetting(app, section, QStringLiteral("a=b")), QStringLiteral("x=y\nz\\w"));
    const auto all = getAllSettings(app, section);
    // Exactly two entries show that the line break in the first value did not split it into an
    // extra key.
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1].first, QStringLiteral("second"));
    EXPECT_EQ(getSetting(app, QStringLiteral("missing"), QStringLiteral("k"), QStringLiteral("dflt")), QStringLiteral("dflt"));
}

TEST_F(SettingsTest, BadNumberReadsAsZeroAndMissingAsDefault)
{
    // The default is for a missing key only. Top is stored as "abc", so it reads as 0 and not as
    // the 1000 passed in; Width was never saved and gives its default, 16000.
    saveSetting(QStringLiteral("velkX"), QStringLiteral("main"), QStringLiteral("Top"), QStringLiteral("abc"));
    EXPECT_EQ(getSettingInt(QStringLiteral("velkX"), QStringLiteral("main"), QStringLiteral("Top"), 1000), 0);
    EXPECT_EQ(getSettingInt(QStringLiteral("velkX"), QStringLiteral("main"), QStringLiteral("Width"), 16000), 16000);
}

TEST_F(SettingsTest, OneReadOfASectionAnswersAsSingleReads)
{
    const QString app = QStringLiteral("velkX");
    saveSetting(app, QStringLiteral("main"), QStringLiteral("Left"), QStringLiteral("1200"));
    saveSetting(app, QStringLiteral("main"), QStringLiteral("Top"), QStringLiteral("abc"));
    // For the value with blanks around it, the loop below only asks that both ways of reading
    // agree; it does not fix which number comes out.
    saveSetting(app, QStringLiteral("main"), QStringLiteral("EditBoxHeight"), QStringLiteral(" 15 "));
    const Section stored = readSection(app, QStringLiteral("MAIN"));
    // Covers a key in other letter case, a text that is no number, a padded number and a key that
    // is not stored.
    for (const char* key : {"left", "Top", "EditBoxHeight", "Width"}) {
        const QString k = QString::fromLatin1(key);
        EXPECT_EQ(stored.value(k, QStringLiteral("d")), getSetting(app, QStringLiteral("main"), k, QStringLiteral("d"))) << key;
        EXPECT_EQ(stored.intValue(k, 16000), getSettingInt(app, QStringLiteral("main"), k, 16000)) << key;
    }
    // Agreement alone would also hold if both ways were wrong in the same manner, so three results
    // are checked against fixed numbers too.
    EXPECT_EQ(stored.intValue(QStringLiteral("Left"), 0), 1200);
    EXPECT_EQ(stored.intValue(QStringLiteral("Top"), 1000), 0);
    EXPECT_EQ(stored.intValue(QStringLiteral("Width"), 16000), 16000);
    // A section that does not exist reads as an empty one, which answers with the caller's
    // default.
    EXPECT_EQ(readSection(app, QStringLiteral("none")).value(QStringLiteral("Left"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST_F(SettingsTest, DeleteKeyAndSection)
{
    const QString app = QStringLiteral("a");
    saveSetting(app, QStringLiteral("s"), QStringLiteral("k1"), QStringLiteral("1"));
    saveSetting(app, QStringLiteral("s"), QStringLiteral("k2"), QStringLiteral("2"));
    // Names match without case here as well: "S" and "K1" remove k1 and leave k2.
    deleteSetting(app, QStringLiteral("S"), QStringLiteral("K1"));
    EXPECT_EQ(getAllSettings(app, QStringLiteral("s")).size(), 1);
    // Without a key the whole section goes, k2 included.
    deleteSetting(app, QStringLiteral("s"));
    EXPECT_TRUE(getAllSettings(app, QStringLiteral("s")).isEmpty());
    // Deleting what is not there counts as success.
    EXPECT_TRUE(deleteSetting(app, QStringLiteral("none")).ok);
}

// Two programs that write one store at the same time keep every key they
// were told was written. A write that waited for the other's lock beyond the
// store's bound (a loaded machine can starve one writer) says so, and its key
// is simply not there; no key told written is lost to the other's write.
TEST_F(SettingsTest, TwoProcessesWritingAtOnceKeepEveryKey)
{
    // The child hands its count of refused writes back as its exit status, which holds 0 to 255.
    // With 200 keys the count stays below 255, so 255 is free to mean a failure of another kind.
    constexpr int kKeys = 200;
    const QString app = QStringLiteral("kvor");
    // The writer's name is part of the key, as in "child7" and "parent7", so the two processes do
    // not write the same key and any missing one is a lost write.
    auto key = [](const char* who, int i) { return QStringLiteral("%1%2").arg(QLatin1String(who)).arg(i); };
    // The keys whose write said it failed, each with the reason told.
    auto writeKeys = [&](const char* who, QList<int>* refused) {
        // Gives the number of writes refused for the wait, or -1 at the first one refused for
        // another reason.
        int failed = 0;
        for (int i = 0; i < kKeys; ++i) {
            const Written w = saveSetting(app, QStringLiteral("recentFiles"), key(who, i), QString::number(i));
            if (!w.ok) {
                ++failed;
                // The child passes null: a list filled in its memory would not be seen by the
                // parent after the fork.
                if (refused)
                    refused->append(i);
                if (!w.error.contains(QStringLiteral("等待超时")))
                    return -1;
            }
        }
        return failed;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child leaves through _exit, which runs no destructors or exit handlers; otherwise it
        // would remove the shared temporary folder and go on with the test run as a second
        // process.
        const int failed = writeKeys("child", nullptr);
        ::_exit(failed < 0 ? 255 : failed);
    }
    QList<int> refused;
    const int parentFailed = writeKeys("parent", &refused);
    int status = 0;
    // The store is read only after the child has ended, so its keys are complete when they are
    // counted.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status below has a meaning only for a process that ended by itself; a child killed
    // by a signal fails here.
    ASSERT_TRUE(WIFEXITED(status));
    const int childFailed = WEXITSTATUS(status);
    ASSERT_NE(childFailed, 255) << "a write of the child failed for another reason than the wait";
    ASSERT_GE(parentFailed, 0) << "a write of the parent failed for another reason than the wait";
    const auto all = getAllSettings(app, QStringLiteral("recentFiles"));
    // With 3 writes refused in the parent and 2 in the child, 400 - 5 = 395 keys must be there.
    EXPECT_EQ(all.size(), 2 * kKeys - parentFailed - childFailed);
    // The parent knows which of its keys were refused, so each one is checked: a refused key reads
    // as empty, a written one as its number.
    for (int i = 0; i < kKeys; ++i)
        EXPECT_EQ(getSetting(app, QStringLiteral("recentFiles"), key("parent", i)),
                  refused.contains(i) ? QString() : QString::number(i));
    // Of the child only the number of refusals is known, so its keys are counted. An empty text
    // means absent, since each value written is a number.
    int childKept = 0;
    for (int i = 0; i < kKeys; ++i) {
        const QString v = getSetting(app, QStringLiteral("recentFiles"), key("child", i));
        if (!v.isEmpty()) {
            EXPECT_EQ(v, QString::number(i));
            ++childKept;
        }
    }
    EXPECT_EQ(childKept, kKeys - childFailed);
}

// A change that cannot be written says so, names the store's file and keeps
// what was stored.
TEST_F(SettingsTest, WriteFailuresAreReported)
{
    const QString app = QStringLiteral("velkX");
    // Stored before the failures, so that the test can see that they leave it alone.
    ASSERT_TRUE(saveSetting(app, QStringLiteral("main"), QStringLiteral("Left"), QStringLiteral("1000")).ok);

    // A full disk: the new file cannot grow past a few bytes.
    Written full;
    // The result is kept whole in an outer variable, because the lambda itself returns just the
    // success flag and the error text is checked below.
    withFileSizeLimit(4, [&] {
        full = saveSetting(app, QStringLiteral("main"), QStringLiteral("Top"), QStringLiteral("2000"));
        return full.ok;
    });
    EXPECT_FALSE(full.ok);
    EXPECT_TRUE(full.error.contains(storeFile(app))) << full.error.toStdString();
    EXPECT_EQ(getSetting(app, QStringLiteral("main"), QStringLiteral("Left")), QStringLiteral("1000"));
    // The default "none" differs from both an empty text and 2000, so it shows that the key is
    // absent rather than stored in part.
    EXPECT_EQ(getSetting(app, QStringLiteral("main"), QStringLiteral("Top"), QStringLiteral("none")), QStringLiteral("none"));

    // A store folder that cannot be made (a file stands in its way).
    QFile blocker(dir.filePath(QStringLiteral("blocked")));
    // Opening for writing creates an empty ordinary file; no folder can be made beneath it.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    setStoreFolder(dir.filePath(QStringLiteral("blocked/velk")));
    const Written noFolder = saveSetting(app, QStringLiteral("main"), QStringLiteral("Left"), QStringLiteral("1"));
    EXPECT_FALSE(noFolder.ok);
    EXPECT_TRUE(noFolder.error.contains(dir.filePath(QStringLiteral("blocked/velk")))) << noFolder.error.toStdString();
}
