// The one writer of "a new file beside, then renamed over": FileBeside, and
// the locked read-modify-write of small shared files built on it.
#include "platform/text/lockedfile.h"
#include "platform/text/seqfile.h"
#include "tests/common/filecalls.h"

#include <gtest/gtest.h>

#include "texttest.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <unistd.h>

using namespace text;

namespace {

unsigned modeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Replaces the file through each of the writers built on FileBeside.
using Writer = std::function<bool(const QString& path, const QByteArray& bytes)>;
const std::pair<const char*, Writer> kWriters[] = {
    {"replaceFileAtomically", [](const QString& p, const QByteArray& b) { return replaceFileAtomically(p, b); }},
    {"lockedfile::replace", [](const QString& p, const QByteArray& b) { return lockedfile::replace(p, b); }},
    {"lockedfile::edit",
     [](const QString& p, const QByteArray& b) {
         return lockedfile::edit(p, [&](const lockedfile::Content&) { return lockedfile::Change::write(b); }).ok;
     }},
};

} // namespace

TEST(FileBesideTest, LinksAreFollowedToTheFileAndKept)
{
    for (const auto& [name, write] : kWriters) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        const QString real = dir.filePath(QStringLiteral("data/real.txt"));
        const QString middle = dir.filePath(QStringLiteral("middle.txt"));
        const QString link = dir.filePath(QStringLiteral("link.txt"));
        writeBytes(real, "old");
        ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0604), 0);
        // link -> middle (relative) -> data/real.txt (relative)
        ASSERT_EQ(::symlink("data/real.txt", QFile::encodeName(middle).constData()), 0);
        ASSERT_EQ(::symlink("middle.txt", QFile::encodeName(link).constData()), 0);

        ASSERT_TRUE(write(link, "new"));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_TRUE(QFileInfo(middle).isSymLink());
        EXPECT_EQ(readBytes(real), QByteArray("new"));
        EXPECT_EQ(modeOf(real), 0604u);
        EXPECT_EQ(entries(dir.filePath(QStringLiteral("data"))), QStringList {"real.txt"});

        // A link to a missing file makes that file; the link stays.
        const QString dangling = dir.filePath(QStringLiteral("dangling.txt"));
        ASSERT_EQ(::symlink("data/made.txt", QFile::encodeName(dangling).constData()), 0);
        ASSERT_TRUE(write(dangling, "made"));
        EXPECT_TRUE(QFileInfo(dangling).isSymLink());
        EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("data/made.txt"))), QByteArray("made"));
    }
}

TEST(FileBesideTest, FailuresKeepTheOldFileAndLeaveNothingBehind)
{
    for (const auto& [name, write] : kWriters) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fopen.use"));
        writeBytes(path, "old\r\n");
        // A full disk half-way through the new file.
        EXPECT_FALSE(withFileSizeLimit(3, [&] { return write(path, QByteArray(4096, 'x')); }));
        EXPECT_EQ(readBytes(path), QByteArray("old\r\n"));
        EXPECT_EQ(entries(dir.path()), QStringList {"fopen.use"});
        // A link that never ends in a file.
        const QString loop = dir.filePath(QStringLiteral("loop"));
        ASSERT_EQ(::symlink("loop", QFile::encodeName(loop).constData()), 0);
        EXPECT_FALSE(write(loop, "x"));
        EXPECT_TRUE(QFileInfo(loop).isSymLink());
        // A folder that does not exist.
        EXPECT_FALSE(write(dir.filePath(QStringLiteral("no/such/file")), "x"));
    }

    FileBeside file(QStringLiteral("/proc/no-such-folder/x"));
    EXPECT_NE(file.error(), 0);
    EXPECT_FALSE(file.write("x", 1));
    EXPECT_FALSE(file.finish());
    EXPECT_FALSE(file.replace());
}

TEST(FileBesideTest, PlaceNewMakesTheFileOnlyWhenItIsMissing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.rcdf.ing"));
    {
        FileBeside first(path);
        ASSERT_TRUE(first.write("first") && first.finish());
        ASSERT_TRUE(first.placeNew());
    }
    {
        FileBeside second(path);
        ASSERT_TRUE(second.write("second") && second.finish());
        EXPECT_FALSE(second.placeNew());
        EXPECT_EQ(second.error(), EEXIST);
    }
    EXPECT_EQ(readBytes(path), QByteArray("first"));
    EXPECT_EQ(entries(dir.path()), QStringList {"a.rcdf.ing"});
}

TEST(FileBesideTest, PlaceNewWithoutHardLinksTakesTheNameThenTheWholeFile)
{
    // What link(2) answers where the file system has none, and one failure
    // that is not about links at all: each link into the folder fails so.
    for (const int err : {EPERM, EXDEV, ENOTSUP, EIO}) {
        SCOPED_TRACE(err);
        QTemporaryDir dir;
        const filecalls::Watch noHardLinks([&](filecalls::Call call, const QString& to, qint64) {
            return call == filecalls::Call::Link && QFileInfo(to).absolutePath() == dir.path() ? err : 0;
        });
        const QString path = dir.filePath(QStringLiteral("(备份)a.rcdf"));
        bool placed;
        {
            FileBeside first(path);
            ASSERT_TRUE(first.write("first") && first.finish());
            placed = first.placeNew();
            EXPECT_EQ(first.error(), placed ? 0 : err);
        }
        if (err == EIO) {
            EXPECT_FALSE(placed);
            EXPECT_TRUE(entries(dir.path()).isEmpty());
            continue;
        }
        EXPECT_TRUE(placed);
        {
            FileBeside second(path);
            ASSERT_TRUE(second.write("second") && second.finish());
            EXPECT_FALSE(second.placeNew());
            EXPECT_EQ(second.error(), EEXIST);
        }
        // Through the locked files built on it: the file stands, so none is made.
        EXPECT_EQ(lockedfile::create(path, "third"), lockedfile::Made::Exists);
        EXPECT_EQ(readBytes(path), QByteArray("first"));
        EXPECT_EQ(entries(dir.path()), QStringList {"(备份)a.rcdf"});
    }
}

TEST(LockedFileTest, ConcurrentEditsKeepEveryChange)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("counter"));
    constexpr int kThreads = 4, kRounds = 50;
    std::vector<std::thread> threads;
    std::atomic<int> failures {0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                const auto r = lockedfile::edit(path, [&](const lockedfile::Content& c) {
                    return lockedfile::Change::write(c.bytes + QByteArray::number(t) + ':' + QByteArray::number(i) + '\n');
                }, 30000);
                if (!r.ok)
                    ++failures;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(readBytes(path).count('\n'), kThreads * kRounds);
    EXPECT_EQ(entries(dir.path()), QStringList {"counter"});
}

TEST(FileBesideTest, CopiesWhatIsLeftOfAnOpenFile)
{
    QTemporaryDir dir;
    // Empty, smaller than the buffer, and larger than it; from an offset.
    for (const qsizetype size : {qsizetype(0), qsizetype(5000), qsizetype(700000)}) {
        QByteArray bytes(size, '\0');
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char(i * 7 + 1);
        const QString from = dir.filePath(QStringLiteral("from"));
        const QString to = dir.filePath(QStringLiteral("to"));
        ASSERT_TRUE(replaceFileAtomically(from, bytes));
        ASSERT_TRUE(replaceFileAtomically(to, "old"));
        const int fd = ::open(QFile::encodeName(from).constData(), O_RDONLY);
        ASSERT_GE(fd, 0);
        const off_t skip = size > 10 ? 10 : 0;
        ASSERT_EQ(::lseek(fd, skip, SEEK_SET), skip);
        FileBeside out(to);
        out.deferSync();
        EXPECT_TRUE(out.copyFrom(fd));
        ::close(fd);
        ASSERT_TRUE(out.finish() && out.replace());
        QFile copied(to);
        ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
        EXPECT_EQ(copied.readAll(), bytes.mid(skip)) << size;
    }
    EXPECT_EQ(entries(dir.path()), (QStringList {"from", "to"}));
}

// The temporary file names the host and the process that write it; what a
// writer cut off by a crash left is removed, and nothing else.
TEST(FileBesideTest, LeftTemporaryFilesOfEndedWritersAreRemoved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString host = QString::fromLatin1(text::hostToken());
    {
        text::FileBeside file(dir.filePath(QStringLiteral("目标.dat")));
        ASSERT_EQ(file.error(), 0);
        const QStringList made = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        ASSERT_EQ(made.size(), 1);
        EXPECT_TRUE(made[0].startsWith(QStringLiteral(".目标.dat.") + host + u'.' + QString::number(::getpid()) + u'-'))
            << made[0].toStdString();
        EXPECT_TRUE(made[0].endsWith(QStringLiteral(".tmp")));
    }

    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const QString gone = QString::number(child), me = QString::number(::getpid());
    auto make = [&](const QString& name, int ageSeconds) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        const QDateTime t = QDateTime::currentDateTime().addSecs(-ageSeconds);
        EXPECT_TRUE(f.open(QIODevice::Append) && f.setFileTime(t, QFileDevice::FileModificationTime));
        return name;
    };
    make(QStringLiteral("a.rcdf"), 0);
    struct Case { QString name; bool stays; };
    const Case cases[] = {
        {make(QStringLiteral(".a.rcdf.") + host + u'.' + gone + QStringLiteral("-1.saving"), 0), false},
        {make(QStringLiteral(".新文档.rcdf.") + host + u'.' + gone + QStringLiteral("-2.saving"), 0), false},
        {make(QStringLiteral(".a.rcdf.") + host + u'.' + me + QStringLiteral("-3.saving"), 3600), true},
        {make(QStringLiteral(".a.rcdf.otherhost.") + gone + QStringLiteral("-4.tmp"), 3600), false},
        {make(QStringLiteral(".a.rcdf.otherhost.") + gone + QStringLiteral("-5.tmp"), 60), true},
        {make(QStringLiteral(".b.rcdf.otherhost.") + gone + QStringLiteral("-6.tmp"), 3600), true},
        {make(QStringLiteral(".a.rcdf.") + gone + QStringLiteral("-7.saving"), 3600), false},
        {make(QStringLiteral(".笔记.2024-1.tmp"), 3600), true},
        {make(QStringLiteral("a.rcdf.") + host + u'.' + gone + QStringLiteral("-8.tmp"), 0), true},
        // A database scratch file's journal goes with it; a saving has none.
        {make(QStringLiteral(".a.rcdf.") + host + u'.' + gone + QStringLiteral("-9.tmp-journal"), 0), false},
        {make(QStringLiteral(".a.rcdf.") + host + u'.' + gone + QStringLiteral("-10.saving-journal"), 0), true},
        {make(QStringLiteral(".a.rcdf.") + host + u'.' + gone + QStringLiteral("-11.TMP"), 0), true},
    };
    EXPECT_EQ(text::removeLeftTemps(dir.path()), 5);
    for (const Case& c : cases)
        EXPECT_EQ(QFile::exists(dir.filePath(c.name)), c.stays) << c.name.toStdString();
}
