// Jet images that are not whole, through the reader program as the programs
// start it: a copy cut short is refused as damaged, never read short; an
// image that comes through a pipe reads as from its file, and one that stalls
// there is given up at a stop, leaving nothing behind.
#include "dbfixture.h"
#include "tests/common/jetsamples.h"

#include "platform/db/jetreader.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <stop_token>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

const char* const kSamples[] = {"nwind.mdb",          "DateTestDatabase.mdb", "flowmeter-jet4.mdb",
                                "mismatch-jet3.mdb",  "codepage936-jet3.mdb", "tanks-jet4.mdb"};

// Each table of a database the reader wrote, with its number of rows.
QMap<QString, qint64> contents(const QString& path)
{
    QMap<QString, qint64> out;
    const QStringList tables = dbtest::storedValue(path, QStringLiteral("SELECT group_concat(name, char(10)) FROM "
                                                                        "(SELECT name FROM sqlite_master WHERE type = 'table' "
                                                                        "AND name NOT LIKE 'sqlite%' ORDER BY name)"))
                                   .split(u'\n', Qt::SkipEmptyParts);
    for (const QString& t : tables)
        out[t] = dbtest::storedValue(path, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(t)).toLongLong();
    EXPECT_FALSE(out.isEmpty()) << path.toStdString();
    return out;
}

qint64 pageSizeOf(const QByteArray& image) { return image[0x14] == 0 ? 2048 : 4096; }   // Jet 3 or Jet 4

// The processes this one started that are still there.
QStringList children()
{
    QStringList out;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (f.open(QIODevice::ReadOnly))
            out += QString::fromLatin1(f.readAll()).split(u' ', Qt::SkipEmptyParts);
    }
    return out;
}

class JetShort : public ::testing::Test {
protected:
    jetsamples::ReaderFolder folder;
    QStringList files() const { return QDir(folder.file(QString())).entryList(QDir::Files | QDir::System, QDir::Name); }
    // A pipe in the folder and its writing end, opened before the reader's
    // so that the reader never finds the pipe without a writer (an empty
    // image); -1 where either fails.
    int openPipe(const QString& pipe)
    {
        if (::mkfifo(QFile::encodeName(pipe).constData(), 0600) != 0)
            return -1;
        return ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_CLOEXEC);
    }
};

} // namespace

// Every shared sample cut at points through its length: a cut inside a page
// is refused as damaged; a cut at a page's end either takes pages the file
// does not use (the copy reads as the whole file) or is refused as damaged.
// Never does a table go missing or come back short. The first quarter of
// each file holds a page of its catalogue or of a table in the rest.
TEST_F(JetShort, CutCopiesOfEverySampleAreRefusedAsDamagedOrReadWhole)
{
    for (const char* name : kSamples) {
        const QByteArray image = jetsamples::bytes(name);
        const qint64 page = pageSizeOf(image);
        const QString target = folder.file(QStringLiteral("read.db"));
        ASSERT_TRUE(db::readJetDatabase(folder.written(QStringLiteral("whole.mdb"), image), 0, target).ok()) << name;
        const QMap<QString, qint64> whole = contents(target);
        const qint64 pages = image.size() / page;
        const struct {
            qint64 cut;
            bool refused;   // else refused or whole
        } cuts[] = {{pages / 8 * page, true},         {pages / 4 * page, true},     {pages / 2 * page, false},
                    {pages * 3 / 4 * page, false},    {(pages - 1) * page, false},  {pages / 2 * page + 100, true},
                    {image.size() - 1, true}};
        for (const auto& c : cuts) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(c.cut));
            auto r = db::readJetDatabase(folder.written(QStringLiteral("cut.mdb"), image.left(c.cut)), 0, target);
            if (r.ok()) {
                EXPECT_FALSE(c.refused);
                EXPECT_EQ(contents(target), whole);
                continue;
            }
            EXPECT_EQ(r.error().number, db::err::JetDamaged);
            EXPECT_EQ(r.error().description, QStringLiteral("旧版系统的数据库已损坏，无法完整读取。")) << r.error().detail.toStdString();
            EXPECT_FALSE(QFile::exists(target));
        }
    }
}

// The pipe's way in is the file's: the same tables and rows.
TEST_F(JetShort, AnImageFromAPipeReadsAsFromItsFile)
{
    const QByteArray image = jetsamples::bytes("nwind.mdb");
    const QString fifo = folder.file(QStringLiteral("image.pipe"));
    const int writer = openPipe(fifo);
    ASSERT_GE(writer, 0);
    const QString fromPipe = folder.file(QStringLiteral("pipe.db"));
    db::Result<QStringList> read = db::jetRefusal(QStringLiteral("not read"));
    std::thread reading([&] { read = db::readJetDatabase(fifo, 0, fromPipe); });
    for (qsizetype done = 0; done < image.size();) {
        const ssize_t n = ::write(writer, image.constData() + done, size_t(image.size() - done));
        ASSERT_GT(n, 0);
        done += n;
    }
    ::close(writer);
    reading.join();
    ASSERT_TRUE(read.ok()) << read.message().toStdString();
    const QString fromFile = folder.file(QStringLiteral("file.db"));
    ASSERT_TRUE(db::readJetDatabase(folder.written(QStringLiteral("image.mdb"), image), 0, fromFile).ok());
    EXPECT_EQ(contents(fromPipe), contents(fromFile));
    EXPECT_EQ(contents(fromPipe).value(QStringLiteral("Order Details")), 2155);
}

// An image that stops coming (a pipe whose writer is silent, as a disk that
// does not answer): the copy into the reader's memory file waits for it,
// and a stop ends the reading there. No reader was started, no database is
// left, and the writer's bytes were taken up to the stall.
TEST_F(JetShort, AStopEndsTheCopyOfAnImageThatStalls)
{
    const QByteArray image = jetsamples::bytes("nwind.mdb");
    const QString fifo = folder.file(QStringLiteral("stalled.pipe"));
    const int writer = openPipe(fifo);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, image.constData(), 32768), 32768);
    const QStringList before = files();
    const QString target = folder.file(QStringLiteral("stalled.db"));
    std::stop_source stop;
    db::Result<QStringList> read = db::jetRefusal(QStringLiteral("not read"));
    std::atomic<bool> ended = false;
    std::thread reading([&] {
        read = db::readJetDatabase(fifo, 0, target, stop.get_token());
        ended = true;
    });
    // The copy has taken what was written: it waits for the rest now.
    int inPipe = 1;
    while (inPipe > 0 && !ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(::ioctl(writer, FIONREAD, &inPipe), 0);
    }
    EXPECT_FALSE(ended) << "the reading ended before its stop: " << read.message().toStdString();
    stop.request_stop();
    reading.join();
    ::close(writer);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().number, db::err::JetReadCancelled);
    EXPECT_EQ(files(), before);
    EXPECT_EQ(children(), QStringList());
}
