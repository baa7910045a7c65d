// The record-document container, its header copy and the template.
#include "dbfixture.h"

#include "platform/db/container.h"
#include "platform/db/errordetail.h"
#include "platform/db/recordtables.h"
#include "platform/text/gbk.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A file that can't be opened reads as empty, so a missing file shows up as a mismatch when
// compared with a document's bytes.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Must return void, since ASSERT_TRUE leaves the function with a plain return. A failed open
// therefore ends this helper and marks the test failed, but the test itself runs on. The bytes are
// flushed when f goes out of scope, so callers can read the file at once.
void writeAll(const QString& path, const QByteArray& b)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

class ContainerTest : public ::testing::Test {
protected:
    // A document: Chinese header text, a password, the record database with rows.
    QString makeDocument()
    {
        dbtest::addTankRow(d.conn, "B1-0001", "新", "2007-1-2 3:04", "T1", "柴油", "0.8500");
        // 23 digits, 7 Chinese characters and 42 NULs: 72 characters but 79 bytes in GBK, so a
        // length counted in characters would be noticed. The NULs also show that the text is not
        // cut at the first one.
        const QString header = QString(23, u'1') + QStringLiteral("罐明细字段说明") + QChar(0) + QString(41, QChar(0));
        const QString doc = d.file("a.rcdf");
        // The password fills its eight-byte field exactly. EXPECT is used because ASSERT can't
        // stand in a function that returns a value.
        EXPECT_TRUE(db::writeContainer(doc, db::makeHeader(5, header, "ab1cd2e*"), d.path).ok());
        return doc;
    }

    // GoogleTest builds a new fixture for each test, so rows and file names such as 1.tmp don't
    // carry over from one test to the next.
    dbtest::RecordDb d;
};

TEST_F(ContainerTest, ReadingAndWritingBackGivesTheSameBytes)
{
    const QString doc = makeDocument();
    const QByteArray original = readAll(doc);
    const QString work = d.file("1.tmp"), top = d.file("1.top");
    auto h = db::extractContainer(doc, work, top);
    ASSERT_TRUE(h.ok()) << h.message().toStdString();
    EXPECT_EQ(h->version, 5);
    EXPECT_EQ(h->password(), "ab1cd2e*");
    EXPECT_EQ(h->headerText().left(30), QString(23, u'1') + QStringLiteral("罐明细字段说明"));
    // N counts GBK bytes: 23 + 7 Chinese characters * 2 + 42 NULs
    EXPECT_EQ(h->headerBytes.size(), 23 + 14 + 42);
    // The length field is ten bytes at offset 10, just after the ten-byte tag: a decimal number,
    // left-aligned and padded with spaces.
    EXPECT_EQ(original.mid(10, 10), QByteArray("79        "));
    // the header copy followed by the working copy is the document again
    EXPECT_EQ(readAll(top) + readAll(work), original);
    // Tag and length take 20 bytes, the header text 79 and the password 8, so the database image
    // starts at byte 107.
    EXPECT_EQ(readAll(top).size(), 20 + 79 + 8);

    const QString back = d.file("b.rcdf");
    ASSERT_TRUE(db::writeContainer(back, h.value(), work).ok());
    EXPECT_EQ(readAll(back), original);

    // Writing over a longer file leaves nothing of it behind.
    writeAll(back, QByteArray(original.size() * 2, 'x'));
    ASSERT_TRUE(db::writeContainer(back, h.value(), work).ok());
    EXPECT_EQ(readAll(back), original);

    // Opened only after the byte comparisons, so nothing this connection does to the working copy
    // can affect them.
    db::Connection c;
    ASSERT_TRUE(c.open(work).ok());
    // The time entered as 3:04 comes back as 3:4:0, while the density keeps its trailing zeros
    // because it is held as text.
    EXPECT_EQ(dbtest::rows(c, "select 液位_m, 时间 from 罐明细").toStdString(), "0.8500|2007-1-2 3:4:0");
}

TEST_F(ContainerTest, TagVersions)
{
    struct V {
        const char* tag;
        int version;
    };
    // Each tag is the full ten characters. The number after "velk" decides: 4.6 gives 5 rather
    // than being cut to 4, while a missing number, letters or zero give version 2.
    const V cases[] = {{"velk5     ", 5}, {"velk      ", 2}, {"velkabcdef", 2}, {"velk7     ", 7},
                       {"velk 4.6  ", 5}, {"velk3     ", 3}, {"velk0     ", 2},
                       {"velk1D999 ", 2}, {"velk9E9999", 2}};  // too large for a number: damaged
    for (const auto& c : cases)
        EXPECT_EQ(db::versionFromTag(c.tag), c.version) << c.tag;
    EXPECT_EQ(db::tagForVersion(7), QByteArray("velk7     "));

    // A header copy (no image) reads too; a version above 5 is written back with its own number.
    db::ContainerHeader h = db::makeHeader(7, "0", QByteArray(8, ' '));
    const QString top = d.file("3.top");
    ASSERT_TRUE(db::writeHeaderCopy(top, h).ok());
    auto r = db::readContainerHeader(top);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->version, 7);
    // The file ends right after the password, at 10 + 10 + 1 + 8 = 29 bytes, so nothing remains to
    // count as an image.
    EXPECT_EQ(r->imageSize, 0);
    EXPECT_EQ(readAll(top), QByteArray("velk7     1         0        "));
}

TEST_F(ContainerTest, BadContainersAreRefusedAndNothingIsWritten)
{
    const QString doc = makeDocument();
    const QByteArray good = readAll(doc);
    struct Bad {
        const char* what;
        QByteArray bytes;
        int number;
    };
    // The first 107 bytes stay intact, so header reading succeeds and the refusal has to come from
    // the image.
    QByteArray notDb = good.left(20 + 79 + 8) + QByteArray(4096, 'z');
    // The expected number depends on how far reading gets. Without a lower-case "velk" tag the
    // file is no record at all; with the tag, a header that can't be read whole is damaged; with a
    // whole header, the image is judged. For example, 60 bytes hold the fixed fields but not the
    // 79 bytes of text, which end at byte 99, and "7x" is not accepted as 7.
    const Bad cases[] = {
        {"empty", QByteArray(), db::err::ContainerNotRecord},
        {"foreign tag", "VELK5     " + good.mid(10), db::err::ContainerNotRecord},
        // The tag, and a header whose length is absurd: a record document damaged.
        {"shorter than the fixed fields", "velk5", db::err::ContainerDamagedHeader},
        {"shorter than its header", good.left(60), db::err::ContainerDamagedHeader},
        {"length not a number", good.left(10) + "7x        " + good.mid(20), db::err::ContainerDamagedHeader},
        {"length beyond the file", good.left(10) + "999999999 " + good.mid(20), db::err::ContainerDamagedHeader},
        {"image not a database", notDb, db::err::UnrecognizedFormat},
        {"image cut short", good.left(20 + 79 + 8 + 1000), db::err::UnrecognizedFormat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = d.file("bad.rcdf");
        // The same path serves every case; truncating it keeps a long case from leaving bytes
        // behind a shorter one.
        writeAll(path, c.bytes);
        const QString work = d.file("9.tmp"), top = d.file("9.top");
        auto r = db::extractContainer(path, work, top);
        EXPECT_EQ(r.number(), c.number) << r.message().toStdString();
        if (c.number == db::err::ContainerNotRecord) {
            EXPECT_EQ(r.error().description, QStringLiteral("这不是VELK记录文件,无法打开：\n") + path);
        }
        if (c.number == db::err::ContainerDamagedHeader) {
            EXPECT_EQ(r.error().description, QStringLiteral("VELK记录文件的文档头已损坏,无法打开：\n") + path);
        }
        EXPECT_FALSE(QFile::exists(work));
        // This matters most for the two image cases: their header is good, yet no header copy may
        // remain once the image is refused.
        EXPECT_FALSE(QFile::exists(top));
        // Nothing on its way to the working copy is left beside it.
        EXPECT_EQ(QDir(d.file(".")).entryList({"*9.tmp*"}, QDir::Files | QDir::Hidden), QStringList());

        // The same refusal when the check is the opening of the caller's own
        // copy: the connection stays closed and no copy is left.
        db::Connection conn;
        // The checks above found no file at this path, so anything the listing below finds comes
        // from this call.
        auto opened = db::extractContainerOpen(path, work, conn);
        EXPECT_EQ(opened.number(), c.number) << opened.message().toStdString();
        EXPECT_EQ(opened.error().description, r.error().description);
        EXPECT_FALSE(conn.isOpen());
        EXPECT_EQ(QDir(d.file(".")).entryList({"*9.tmp*"}, QDir::Files | QDir::Hidden), QStringList());
    }
}

// A copy of the caller's own is opened once, and that opening is its check:
// the connection reads the copy at its own name, which holds the image
// byte for byte as the checked extraction writes it.
TEST_F(ContainerTest, AnOwnCopyIsCheckedByItsOneOpening)
{
    const QString doc = makeDocument();
    const QString checked = d.file("1.tmp"), own = d.file("2.tmp");
    ASSERT_TRUE(db::extractContainer(doc, checked).ok());
    db::Connection conn;
    auto h = db::extractContainerOpen(doc, own, conn);
    ASSERT_TRUE(h.ok()) << h.message().toStdString();
    EXPECT_EQ(h->version, 5);
    // Compared after the opening, so it also shows that opening the copy left its bytes unchanged.
    EXPECT_EQ(readAll(own), readAll(checked));
    ASSERT_TRUE(conn.isOpen());
    EXPECT_TRUE(conn.readOnly());
    EXPECT_EQ(conn.path(), own);
    EXPECT_EQ(conn.scalar(QStringLiteral("select 罐号 from 罐明细 where 明细号 = 'B1-0001'")).value().toString(),
              QStringLiteral("T1"));
    // The pattern also matches names with something before or after 2.tmp, such as a journal, so
    // the copy must be the only such file.
    EXPECT_EQ(QDir(d.file(".")).entryList({"*2.tmp*"}, QDir::Files | QDir::Hidden), QStringList{QStringLiteral("2.tmp")});
}

TEST_F(ContainerTest, ImageIsNeverTornWhileAnotherConnectionWrites)
{
    // The writer adds 20 rows per transaction, at most three transactions
    // ahead of the snapshots (so that a busy machine cannot starve the
    // reader); every image must be a sound database holding a whole number
    // of transactions. A failed check is reported and the writer is always
    // stopped and joined.
    std::mutex m;
    std::condition_variable cv;
    bool stop = false;
    int snapshots = 0;
    // Atomic because the writer raises it without holding m; stop and snapshots are changed only
    // under m.
    std::atomic<int> batches{0};
    std::atomic<bool> writerOpened{false};
    std::thread writer([&] {
        db::Connection w;
        // A failed open just ends the thread. writerOpened then stays false, and the main thread
        // reports it after the join.
        if (!w.open(d.path).ok())
            return;
        writerOpened = true;
        w.setBusyTimeout(10000);
        for (int b = 0;; ++b) {
            {
                std::unique_lock lock(m);
                // With no snapshot begun, the writer stops after 3 transactions (60 rows); the
                // first snapshot raises the limit to 6, the next to 9. The lock is released before
                // the transaction starts, so the main thread can raise the limit while rows are
                // being written.
                cv.wait(lock, [&] { return stop || batches < (snapshots + 1) * 3; });
                if (stop)
                    return;
            }
            db::Transaction tx(w);
            for (int i = 0; i < 20; ++i)
                (void)w.execute("insert into 罐明细 (明细号, 备注) values (?, ?)",
                                {QStringLiteral("W%1-%2").arg(b).arg(i), QString(500, u'备')});
            // Only a successful commit counts towards the limit. b moves on either way, so a later
            // batch never reuses the keys of one that failed.
            if (tx.commit())
                ++batches;
        }
    });
    // Setting the flag under m keeps the writer from missing the wake-up between testing its
    // condition and going to sleep. The joinable test makes a second call harmless, which is
    // needed because the guard below calls this again after the explicit call.
    auto stopWriter = [&] {
        {
            std::lock_guard lock(m);
            stop = true;
        }
        cv.notify_all();
        if (writer.joinable())
            writer.join();
    };
    // Declared after the thread, so it is destroyed first: destroying a std::thread that is still
    // joinable ends the whole program.
    struct AtExit {
        std::function<void()> f;
        ~AtExit() { f(); }
    } atExit{stopWriter};

    const db::ContainerHeader h = db::makeHeader(5, db::templateHeaderText(), QByteArray(8, ' '));
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        {
            // Each round allows three more transactions and wakes the writer before the container
            // is written, so that commits can fall while the image is being taken.
            std::lock_guard lock(m);
            ++snapshots;
        }
        cv.notify_all();
        const QString doc = d.file(QStringLiteral("snap%1.rcdf").arg(i));
        auto written = db::writeContainer(doc, h, d.path);
        EXPECT_TRUE(written.ok()) << written;
        // Goes on to the next round instead of ending the test, so one failure doesn't hide the
        // results of the others.
        if (!written.ok())
            continue;
        const QString work = d.file(QStringLiteral("snap%1.tmp").arg(i));
        auto extracted = db::extractContainer(doc, work);
        EXPECT_TRUE(extracted.ok()) << extracted;
        db::Connection c;
        auto opened = c.open(work, db::Connection::Mode::ReadOnly);
        EXPECT_TRUE(opened.ok()) << opened;
        if (!opened.ok())
            continue;
        EXPECT_TRUE(c.checkIntegrity().ok());
        auto n = c.scalar("select count(*) from 罐明细");
        EXPECT_TRUE(n.ok()) << n;
        if (n.ok()) {
            // A snapshot taken in mid-transaction would show a remainder. makeDocument is not used
            // in this test, since its single row would make the count 20k + 1.
            EXPECT_EQ(n.value().toLongLong() % 20, 0);
        }
    }
    stopWriter();
    EXPECT_TRUE(writerOpened.load());
    // Without a committed batch, every snapshot would hold 0 rows and pass the remainder check
    // without proving anything.
    EXPECT_GT(batches.load(), 0);
}

TEST(RecordTemplate, FiveTablesWithTheirColumns)
{
    QTemporaryDir dir;
    const QString path = db::templatePath(dir.path());
    ASSERT_TRUE(db::writeTemplate(path).ok());
    auto h = db::extractContainer(path, dir.filePath("1.tmp"));
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(h->formatTag, QByteArray("velk5     "));
    EXPECT_EQ(h->passwordField, QByteArray(8, ' '));
    // No field description stands between the digits and the NULs here, unlike in the fixture's
    // document.
    EXPECT_EQ(h->headerText(), QString(23, u'0') + QString(42, QChar(0)));

    db::Connection c;
    ASSERT_TRUE(c.open(dir.filePath("1.tmp")).ok());
    EXPECT_EQ(c.tableNames(), QStringList({"汇总", "罐明细", "管线明细", "流量计明细", "车船明细"}));
    // Written out here rather than taken from recordTableDefs, so a column lost from the
    // definitions fails even though the file agrees with them.
    const int counts[] = {44, 37, 36, 35, 38};
    for (int k = 0; k < 5; ++k) {
        const auto& def = db::recordTableDefs()[k];
        auto t = c.table(def.name);
        ASSERT_TRUE(t.has_value());
        ASSERT_EQ(t->columns.size(), counts[k]) << def.name.toStdString();
        for (int i = 0; i < counts[k]; ++i) {
            EXPECT_EQ(t->columns[i].name, def.columns[i].name);
            EXPECT_EQ(t->columns[i].kind, def.columns[i].kind);
            // Sizes are compared for text columns only; for the other kinds, name and kind must
            // match.
            if (def.columns[i].kind == db::ColumnKind::Text) {
                EXPECT_EQ(t->columns[i].size, def.columns[i].size) << def.columns[i].name.toStdString();
            }
        }
    }
    // spot checks against the published positions
    struct P {
        const char* table;
        int pos;
        const char* name;
        int size;
    };
    // Positions count from 0, so 43 is the last of the 44 columns of 汇总. The loop above compares
    // the file with the definitions it is checked by; these literal values catch a mistake in the
    // definitions themselves.
    const P spots[] = {{"汇总", 11, "备注", db::kLongTextSize}, {"汇总", 41, "计量", 12}, {"汇总", 43, "备用", 20},
                       {"罐明细", 26, "15℃密度_g／cm3", 10}, {"罐明细", 30, "f值", 10}, {"罐明细", 35, "io", 67},
                       {"管线明细", 6, "管线内径_m", 6}, {"管线明细", 25, "15℃密度_g／cm3", 10},
                       {"流量计明细", 14, "压力_kPa", 20}, {"车船明细", 4, "表号／舱号", 20}, {"车船明细", 37, "opt", db::kLongTextSize}};
    for (const auto& s : spots) {
        auto t = c.table(s.table);
        EXPECT_EQ(t->columns[s.pos].name, QString::fromUtf8(s.name)) << s.table << s.pos;
        EXPECT_EQ(t->columns[s.pos].size, s.size) << s.table << s.pos;
    }
    // column 0 of every table is indexed
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(c.handle(), "SELECT tbl_name FROM sqlite_master WHERE type = 'index' ORDER BY rowid", -1, &st, nullptr),
              SQLITE_OK);
    QStringList indexed;
    while (sqlite3_step(st) == SQLITE_ROW)
        indexed << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    // Equality of the lists asks for exactly one index per table, created in the order of the
    // tables.
    EXPECT_EQ(indexed, c.tableNames());
    EXPECT_EQ(c.table("罐明细")->columns[2].kind, db::ColumnKind::DateText);
    // The column is called f值 in the table description but has a longer name in the file.
    EXPECT_EQ(c.table("罐明细")->columns[30].storedName, "温度系数f值");
    // TEXT affinity keeps a number's text as written
    ASSERT_TRUE(c.execute("insert into 罐明细 (明细号, VCF) values ('k', 0.8500)").ok());
    ASSERT_TRUE(c.execute("insert into 罐明细 (明细号, VCF) values ('l', '0.8500')").ok());
    // The unquoted 0.8500 is a number before it reaches the column, so its zeros are gone; the
    // quoted one is stored as typed. Key 'k' sorts before 'l', which fixes the order of the
    // results.
    EXPECT_EQ(dbtest::rows(c, "select VCF from 罐明细 order by 明细号").toStdString(), "0.85;0.8500");
    // Just the two rows inserted above, so the template itself brings none in this table.
    EXPECT_TRUE(dbtest::rows(c, "select count(*) from 罐明细").startsWith("2"));
}

} // namespace
