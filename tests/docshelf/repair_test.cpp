// 文档修复与压缩 on record documents made from the template: the answer paths
// of the row checks, the damaged image, and every refusal that must leave
// the document as it was.
#include "tests/common/menuinput.h"
#include "shelffixture.h"

#include "docshelf/repair.h"
#include "docshelf/pagesalvage.h"
#include "tests/common/englishtext.h"
#include "tests/common/jetsamples.h"
#include "tests/common/jetwait.h"

#include "common/filehold.h"
#include "common/lockfile.h"
#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/jetreader.h"
#include "platform/db/recordset.h"

#include <QDir>

#include <QFile>
#include <QLineEdit>
#include <QSysInfo>

#include <map>
#include <random>
#include <set>
#include <vector>

#include <csignal>
#include <functional>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace shelftest {
namespace {


// Batch 1 with two tank rows; orphans and equipment-less rows in 罐明细 and 车船明细.
QStringList fixtureRows()
{
    // Sorted by 明细号, the tank rows come out as ...-0001, ...-0002, 99999, 999999999999999-0001 and
    // 999999999999999-0002, because a shorter key sorts before a longer one that it begins. The
    // mark lists in the tests follow that order. A row counts as an orphan when no 汇总 row carries
    // its batch number, which here is only 240101120000001.
    return {
        QStringLiteral("insert into 汇总 (汇总号, ★) values ('240101120000001', '')"),
        QStringLiteral("insert into 罐明细 (明细号, ★, 罐号) values ('240101120000001-0001', 'A', 'T1')"),
        QStringLiteral("insert into 罐明细 (明细号, ★, 罐号) values ('240101120000001-0002', '', '')"),   // no tank
        QStringLiteral("insert into 罐明细 (明细号, ★, 罐号) values ('999999999999999-0001', 'B', 'T2')"),   // orphan
        QStringLiteral("insert into 罐明细 (明细号, ★, 罐号) values ('999999999999999-0002', '作废 旧', 'T3')"),   // orphan, void
        QStringLiteral("insert into 罐明细 (明细号, ★, 罐号) values ('99999', null, 'T4')"),   // orphan, no mark
        QStringLiteral("insert into 车船明细 (明细号, ★, 车船号) values ('240101120000001-0003', 'C', '')"),
        QStringLiteral("insert into 车船明细 (明细号, ★, 车船号) values ('240101120000001-0004', 'D', null)"),   // Null: not selected
    };
}

// Each test starts with one record document built from the fixture rows, listed in the open
// window, with its bytes kept in original. Tests that need other contents remove the document and
// make it anew under the same path, so the list entry still names it.
class Repair : public Shelf {
protected:
    // The base fixture comes first because the document folder and the list are its own. The
    // document has to exist and be listed before open(), and the apostrophe and space in its name
    // take every test through a name that needs care in quoting.
    void SetUp() override
    {
        Shelf::SetUp();
        path = doc(QStringLiteral("O'Neil 的文档.rcdf"));
        original = makeDocument(path, fixtureRows());
        setList({{QStringLiteral("显示"), m_docs, QStringLiteral("O'Neil 的文档.rcdf"), QString(), QString(), 0}});
        open();
    }
    // Queues the answers and then calls the repair directly. Tests about the lock file's users go
    // through the form's 修复文件 action instead.
    void repair(const QList<int>& buttons)
    {
        press(buttons);
        docshelf::repairRecordFile(*form, path, QStringLiteral("qarmof"));
    }
    // The boxes answered as press answers them, and atRewrite done while the
    // box just before the document is rewritten (its size before the
    // compaction) is up: what another program finds, or does, at that time.
    static void pressAtRewrite(const QList<int>& buttons, std::function<void()> atRewrite)
    {
        // The hook is set after press({}), so it is the one that answers. It owns a copy of the
        // buttons and uses them up one box at a time; once they run out every further box gets 1,
        // the OK answer. With {6, 6, 6} the three row checks get 6 and the size box and all later
        // ones get 1.
        press({});
        common::setBoxHook([left = buttons, atRewrite = std::move(atRewrite)](const common::ShownBox& box) mutable {
            // The box is recognised by how its text begins, so a change to that message has to be
            // made here too; otherwise atRewrite is not called and the tests that rely on it check
            // nothing of that moment.
            if (box.text.startsWith(QStringLiteral("文件压缩前大小为")))
                atRewrite();
            return common::ScriptedAnswer {left.isEmpty() ? 1 : left.takeFirst()};
        });
    }
    // column values of table, ordered by `order`, from the repaired document.
    QStringList column(const QString& table, const QString& column, const QString& order = QStringLiteral("明细号"))
    {
        // The image is unpacked into a scratch folder and queried there, so looking at the result
        // can't change the document that later checks compare byte by byte.
        QTemporaryDir scratch;
        const QString work = scratch.filePath(QStringLiteral("w.tmp"));
        QStringList out;
        // A file that can't be unpacked gives one marker row, which tells it apart from a table
        // without rows. A failing connection or query gives an empty list instead.
        if (!db::extractContainer(path, work))
            return {QStringLiteral("<not a document>")};
        db::Connection conn;
        if (!conn.open(work))
            return out;
        db::Recordset rs(conn);
        if (!rs.open(QStringLiteral("select ") + column + QStringLiteral(" from ") + table + QStringLiteral(" order by ") + order,
                     db::CursorType::Static, db::LockType::ReadOnly))
            return out;
        for (; !rs.eof(); (void)rs.moveNext())
            out << (rs.value(0).isNull() ? QStringLiteral("<null>") : rs.text(0));
        return out;
    }
    // rcdf.modl made a template of the Windows system around image, read by
    // the program folder's reader, and the document cut in half, so that the
    // repair rebuilds it on that template; the bytes of both as written.
    void damagedOnWindowsTemplate(const QByteArray& image, QByteArray* windows, QByteArray* damaged)
    {
        // The ASSERT macros return from the function at the first failure, which is why this is a
        // void function with output parameters and why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(jetsamples::putReader(m_prog));
        const auto header = db::readContainerHeader(prog(QStringLiteral("rcdf.modl")));
        // The template keeps its own container header and only the image behind it is exchanged,
        // so it is still recognised as a container and the repair gets as far as the image.
        ASSERT_TRUE(header);
        *windows = header->headerCopyBytes() + image;
        *damaged = original.left(original.size() / 2);
        // Both files are overwritten in place, and the written length is checked, because a short
        // write would itself look like the damage under test.
        for (const auto& [file, bytes] : {std::pair {prog(QStringLiteral("rcdf.modl")), *windows}, std::pair {path, *damaged}}) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(bytes), bytes.size());
        }
    }
    QStringList titles() const
    {
        QStringList out;
        for (const common::ShownBox& b : common::shownBoxes())
            out << b.title;
        return out;
    }

    QString path;
    QByteArray original;
};

// Three questions can come up, in this order: orphans in 罐明细, tank rows without a tank, and ship
// rows without a ship. Yes deletes the rows; No leads to a second question, whether to mark them
// void. So the cases take three, six and five answers before the three closing OK boxes.
TEST_F(Repair, EachAnswerPathHasItsEffectAndMessages)
{
    const int yes = 6, no = 7, ok = 1;
    struct Case {
        const char* what;
        QList<int> answers;
        QStringList tankMarks;   // 罐明细 ★ after
        QStringList shipMarks;   // 车船明细 ★ after
        QString note;
    };
    // In the second case the empty mark becomes "作废 " and B becomes "作废 B", while a Null mark
    // stays Null and a mark that already begins with 作废 isn't given the word twice. In the third
    // case both tank questions are refused twice, so those rows stay, and only ship row C is
    // deleted. Row D has a Null 车船号 and is left alone in all three.
    const Case cases[] = {
        {"delete all", {yes, yes, yes, ok, ok, ok}, {QStringLiteral("A")}, {QStringLiteral("D")},
         QStringLiteral("无设备号记录已经被删除。")},
        {"mark all void", {no, yes, no, yes, no, yes, ok, ok, ok},
         {QStringLiteral("A"), QStringLiteral("作废 "), QStringLiteral("<null>"), QStringLiteral("作废 B"),
          QStringLiteral("作废 旧")},
         {QStringLiteral("作废 C"), QStringLiteral("D")}, QStringLiteral("已将无设备号记录标记为“作废”。")},
        {"void refused, then delete", {no, no, no, no, yes, ok, ok, ok},
         {QStringLiteral("A"), QStringLiteral(""), QStringLiteral("<null>"), QStringLiteral("B"), QStringLiteral("作废 旧")},
         {QStringLiteral("D")}, QStringLiteral("无设备号记录已经被删除。")},
    };
    // A repair rewrites the document, so each case needs a fresh one. original is renewed with it
    // because the size box and the header comparison below are measured against it.
    for (const Case& c : cases) {
        QFile::remove(path);
        original = makeDocument(path, fixtureRows());
        repair(c.answers);
        const QList<common::ShownBox>& shown = common::shownBoxes();
        ASSERT_GE(shown.size(), 3) << c.what;
        EXPECT_EQ(shown[0].text, QStringLiteral("罐明细中发现无汇总记录\n是彻底删除，还是标记作废？")) << c.what;
        EXPECT_EQ(shown[0].style, 67);
        // The closing boxes are counted from the end, since the number of questions before them
        // differs with the answers: the result, then the size before the compaction, then the size
        // after it.
        EXPECT_EQ(shown[shown.size() - 3].text, QStringLiteral("文件修复完毕。\n\n") + c.note) << c.what;
        EXPECT_EQ(shown[shown.size() - 2].text, QStringLiteral("文件压缩前大小为%1").arg(original.size())) << c.what;
        const QByteArray now = readAll(path);
        // The image offset splits the file into the part that must survive unchanged and the part
        // that the repair writes anew.
        const qsizetype head = db::readContainerHeader(path)->imageOffset;
        EXPECT_EQ(now.left(head), original.left(head)) << "header, options and password kept";
        EXPECT_TRUE(shown.last().text.startsWith(QStringLiteral("文件压缩后大小为%1\n压缩率 = ").arg(now.size())))
            << shown.last().text.toStdString();
        EXPECT_EQ(column(QStringLiteral("罐明细"), QStringLiteral("★")), c.tankMarks) << c.what;
        EXPECT_EQ(column(QStringLiteral("车船明细"), QStringLiteral("★")), c.shipMarks) << c.what;
        EXPECT_EQ(titles(), QStringList(shown.size(), QStringLiteral("文件修复")));
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".ing"))) << "the repair's lock line is gone";
        EXPECT_FALSE(QFile::exists(prog(QStringLiteral("被修复文件1.tmp"))));
        EXPECT_FALSE(QFile::exists(prog(QStringLiteral("被压缩文件1.tmp"))));
        // Unlike the numbered temporaries, rcdf.tmp remains after a successful repair, and it has
        // to be a sound database.
        db::Connection check;
        ASSERT_TRUE(check.open(prog(QStringLiteral("rcdf.tmp"))));
        EXPECT_TRUE(check.checkIntegrity());
    }
    // The replies of all three cases add up here, one for each.
    EXPECT_EQ(replies().size(), 3) << "each success rebuilds the list window, which replies";
}

// The first two answers delete the orphans and the tank rows without a tank; the third, 2, is
// Cancel at the ship rows. The deletions had been made in the working copy only, so the document
// must still equal its first bytes, and no closing box may follow the three questions.
TEST_F(Repair, CancelLeavesTheDocumentAsItWas)
{
    // Deleted in 罐明细, then Cancel at 车船明细: nothing reaches the document.
    repair({6, 6, 2});
    EXPECT_EQ(common::shownBoxes().size(), 3);
    EXPECT_EQ(readAll(path), original);
    EXPECT_TRUE(replies().isEmpty());
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".ing")));
}

// Each case replaces the document with bytes that the repair must refuse, and checks the first
// box, the unchanged bytes, the removed lock file and the missing reply. Nothing may be written to
// the document before its header and image have been accepted.
TEST_F(Repair, RefusalsAndFailuresLeaveTheDocumentByteIdentical)
{
    const QByteArray header = QByteArrayLiteral("velk5     8         文档头12pw12345 ");
    // A page of zeros with the signature of a Jet database: the byte 01 at offset 1 and the text
    // "Standard Jet DB" from offset 4. That is enough for the image to be told apart from one of
    // SQLite.
    QByteArray jet(4096, '\0');
    jet[1] = '\x01';
    jet.replace(4, 15, "Standard Jet DB");
    struct Case {
        const char* what;
        QByteArray bytes;      // empty: the fixture document
        QString box;           // the first box ("title|text"), startsWith
    };
    // The header cases fail one step apart: a tag in the wrong case, a length field that is no
    // number, a length of 900 in a file of 23 bytes, and a file of 8 bytes that ends before the
    // length field. The same Jet page is used behind two different headers and gets a different
    // message for each.
    const Case cases[] = {
        {"tag", QByteArrayLiteral("VELK5     8         "), QStringLiteral("文件修复|这不是记录文件,无法修复。")},
        {"jet image", header + jet, QStringLiteral("文件修复|文件格式错误，无法修复。")},
        {"old system's document", QByteArrayLiteral("velk5     0                 ") + jet,
         QStringLiteral("文件修复|这个文档由旧版系统建立，文档管理器不能修复它。")},
        {"garbage image", header + QByteArray(5000, 'z'), QStringLiteral("文件修复|文件格式错误，无法修复。")},
        {"length no number", QByteArrayLiteral("velk5     abc       xxxxxxxxxxxxxxxx"),
         QStringLiteral("文件修复|1004: 记录文件的文档头已损坏（文件头长度不是数字），无法修复。")},
        {"shorter than its header", QByteArrayLiteral("velk5     900       abc"),
         QStringLiteral("文件修复|1004: 记录文件的文档头已损坏（文档头长度超出了文件的长度），无法修复。")},
        {"shorter than the length field", QByteArrayLiteral("velk5   "),
         QStringLiteral("文件修复|1004: 记录文件的文档头已损坏（文件短于文件头），无法修复。")},
    };
    for (const Case& c : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        repair({});
        ASSERT_FALSE(boxes().isEmpty()) << c.what;
        // Only the beginning is compared, as title and text joined by a bar, so a message may go
        // on with more detail.
        EXPECT_TRUE(boxes().first().startsWith(c.box)) << c.what << ": " << boxes().first().toStdString();
        // The user must see no English words, for instance from a library's own error text passed
        // on as it came.
        EXPECT_EQ(testsupport::englishWords(boxes().first()), QStringList()) << c.what;
        EXPECT_EQ(readAll(path), c.bytes) << c.what;
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".ing"))) << c.what;
    }
    EXPECT_TRUE(replies().isEmpty());
}

// Three situations in turn: the document is open elsewhere, the shared working file is taken, and
// the repair itself is running. The first two must refuse without touching the document; the third
// looks at what others find while the repair holds both files.
TEST_F(Repair, GuardsAgainstOpeningsAndOtherRepairs)
{
    // The document open somewhere: the lock file's users are listed.
    {
        // The last argument is false for an ordinary opening; the lines of a running repair are
        // made with true. An ordinary opening is enough to refuse the repair.
        common::Registration held = common::registerOpening(
            path + QStringLiteral(".ing"), common::inUseLine(QStringLiteral("张三"), QStringLiteral("2024-01-02 03:04:05"), false));
        ASSERT_EQ(held.outcome, common::Registration::Outcome::Registered);
        press({});
        EXPECT_EQ(uitest::usedItem(*form, form->action(QStringLiteral("修复文件"))), QString());
        EXPECT_EQ(boxes(), QStringList {QStringLiteral("修复|( ") + path
                                        + QStringLiteral(" )\n该文档已被下列用户打开，此时不能修复！\n张三 2024-01-02 03:04:05")});
        // The lock file is removed by hand so that the next block is refused for the working file
        // and not for this user.
        QFile::remove(path + QStringLiteral(".ing"));
    }
    // Another repair in rcdf.tmp: this one is told to wait.
    {
        // Every repair from this program folder uses the same rcdf.tmp, so an exclusive hold on it
        // stands for another repair, even one of a different document.
        common::FileHold other = common::FileHold::exclusive(prog(QStringLiteral("rcdf.tmp")));
        ASSERT_TRUE(other.held());
        repair({});
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_TRUE(boxes().first().contains(QStringLiteral("正在修复另一个文档")));
        EXPECT_EQ(readAll(path), original);
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".ing")));
    }
    // While the repair runs, velk6 finds the document opened exclusively.
    QStringList lockLines;
    bool workHeld = false;
    // The hook only records what it sees, and the checks follow after the repair has returned.
    // Both facts have to be read while the box is up, because the lock line and the hold are gone
    // afterwards.
    pressAtRewrite({6, 6, 6}, [&] {
        lockLines = common::readLockFile(path + QStringLiteral(".ing")).lines;
        workHeld = common::fileHeld(prog(QStringLiteral("rcdf.tmp")));
    });
    docshelf::repairRecordFile(*form, path, QStringLiteral("qarmof"));
    ASSERT_EQ(lockLines.size(), 1);
    // Exclusive, and telling which process on which host holds it.
    EXPECT_TRUE(lockLines.first().endsWith(QChar(1) + QStringLiteral("文档修复:") + QString::number(::getpid()) + u'@'
                                           + QSysInfo::machineHostName()))
        << lockLines.first().toStdString();
    EXPECT_TRUE(workHeld);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".ing")));
}

// A limit on file size makes the rewrite fail part way, as a full disk would. The document must
// come through with all its bytes, so a failed write may not leave a half-written document behind.
TEST_F(Repair, AWriteFailureAtTheRewriteLeavesTheDocumentWhole)
{
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error instead, and that error is what the repair has to
    // handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // The limit is lowered only at the box before the rewrite. Set any earlier, it would already
    // stop the working files, which are larger than 1000 bytes, and the failure would come at the
    // wrong step.
    pressAtRewrite({6, 6, 6}, [&] {
        struct rlimit small = old;
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again after the repair.
        small.rlim_cur = 1000;
        ::setrlimit(RLIMIT_FSIZE, &small);
    });
    docshelf::repairRecordFile(*form, path, QStringLiteral("qarmof"));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(readAll(path), original);
    EXPECT_TRUE(common::shownBoxes().last().text.contains(QStringLiteral(": "))) << common::shownBoxes().last().text.toStdString();
    EXPECT_EQ(form->Text1->text().isEmpty(), false);
    EXPECT_TRUE(replies().isEmpty());
}

// One table page is destroyed and the repair must bring back nearly all the rest. A row takes more
// than 220 bytes, so a page of 4096 bytes holds at most 18 of them, and the loss has to stay far
// below the 100 rows allowed.
TEST_F(Repair, ADamagedImageKeepsEveryRowThatStillReads)
{
    QStringList rows = {QStringLiteral("insert into 汇总 (汇总号, ★) values ('240101120000001', '')")};
    for (int i = 0; i < 3000; ++i)
        rows << QStringLiteral("insert into 罐明细 (明细号, ★, 罐号, 备注) values ('240101120000001-%1', '', 'T', '%2')")
                    .arg(i, 4, 10, QLatin1Char('0'))
                    .arg(QString(200, u'x'));
    QFile::remove(path);
    original = makeDocument(path, rows);
    // One leaf page of 罐明细 in the middle overwritten.
    const auto header = db::readContainerHeader(path);
    ASSERT_TRUE(header);
    QByteArray bytes = original;
    // A table page (its rows carry the remarks) holding row 1500.
    const int page = 4096;
    // The search steps through the image page by page from the image offset, because database
    // pages are counted from there and not from the start of the document. The remark of 200
    // characters rules out index pages, which hold the key alone.
    qsizetype victim = -1;
    for (qsizetype at = header->imageOffset; at + page <= bytes.size() && victim < 0; at += page) {
        const QByteArray p = bytes.mid(at, page);
        if (p.contains(QByteArray(200, 'x')) && p.contains("240101120000001-1500"))
            victim = at;
    }
    // Without a page found, the overwriting below would start at an offset before the data, so the
    // test stops here.
    ASSERT_GE(victim, 0);
    for (int i = 0; i < page; ++i)
        bytes[victim + i] = char(0x5a);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();

    repair({1, 1, 1, 1});
    EXPECT_TRUE(boxes().first().startsWith(QStringLiteral("文件修复|文件修复完毕。"))) << boxes().join(u'\n').toStdString();
    const QStringList keys = column(QStringLiteral("罐明细"), QStringLiteral("明细号"));
    EXPECT_GT(keys.size(), 2900);
    // Fewer than 3000 rows shows that the damage really hit the table; with all rows back, the
    // test would have proved nothing about salvage.
    EXPECT_LT(keys.size(), 3000);
    EXPECT_EQ(column(QStringLiteral("汇总"), QStringLiteral("汇总号"), QStringLiteral("汇总号")).size(), 1);
    QTemporaryDir scratch;
    const QString work = scratch.filePath(QStringLiteral("w.tmp"));
    ASSERT_TRUE(db::extractContainer(path, work));
    // The repaired image is checked through SQLite itself and not through the program's own
    // database layer. For a sound database the integrity check returns a single row reading "ok".
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(work).constData(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    sqlite3_close(db);
}


// A copy damaged in the ways copies are: cut short, a page overwritten, the
// database header's size field lying. The repair gives back at least every
// row that a plain reading of the damaged image still reaches; when it
// cannot repair, the document stays byte for byte as it was.
TEST_F(Repair, DamagedCopiesGiveBackEveryReadableRowOrStayAsTheyWere)
{
    QStringList rows = {QStringLiteral("insert into 汇总 (汇总号, ★) values ('240101120000001', '')")};
    for (int i = 0; i < 2000; ++i)
        rows << QStringLiteral("insert into 罐明细 (明细号, ★, 罐号, 备注) values ('240101120000001-%1', '', 'T', '%2')")
                    .arg(i, 4, 10, QLatin1Char('0'))
                    .arg(QString(200, u'x'));
    QFile::remove(path);
    const QByteArray whole = makeDocument(path, rows);
    const auto header = db::readContainerHeader(path);
    ASSERT_TRUE(header);
    const qsizetype image = header->imageOffset;
    const qsizetype imageSize = whole.size() - image;

    // The rows of 罐明细 a plain reading reaches before the first error.
    auto readable = [](const QByteArray& document, qsizetype offset) {
        // The image is written to a file of its own, because SQLite expects its header at the
        // first byte. If the file can't be opened or the query can't be prepared the count stays
        // 0, and then any number of rows given back satisfies the comparison.
        QTemporaryDir scratch;
        const QString work = scratch.filePath(QStringLiteral("r.db"));
        QFile f(work);
        f.open(QIODevice::WriteOnly);
        f.write(document.mid(offset));
        f.close();
        sqlite3* db = nullptr;
        int n = 0;
        if (sqlite3_open_v2(QFile::encodeName(work).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "select * from 罐明细", -1, &st, nullptr) == SQLITE_OK)
                while (sqlite3_step(st) == SQLITE_ROW)
                    ++n;
            sqlite3_finalize(st);
        }
        // SQLite may hand out a connection even when opening fails, so it is closed on both paths.
        // Finalizing a null statement above is harmless.
        sqlite3_close(db);
        return n;
    };

    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
    };
    const Case cases[] = {
        {"cut short", [&](QByteArray& b) { b.truncate(image + imageSize * 6 / 10); }},
        {"cut inside the first page", [&](QByteArray& b) { b.truncate(image + 60); }},
        {"a page overwritten", [&](QByteArray& b) {
             // The division cuts down to a whole page, so exactly one page is hit: an image of
             // 1000000 bytes has 244 full pages, half of that is page index 122, and the damage
             // starts at byte 499712 of the image.
             const qsizetype at = image + (imageSize / 4096 / 2) * 4096;
             for (int i = 0; i < 4096; ++i)
                 b[at + i] = char(0xa5);
         }},
        {"size field lying", [&](QByteArray& b) {
             // bytes 28 to 31 of the database header: the database size in pages
             b[image + 28] = char(0x00);
             // The field is big-endian, so the four bytes 00 10 00 00 claim 1048576 pages, far
             // more than the file has. A reader that believes the field takes the image for
             // truncated.
             b[image + 29] = char(0x10);
             b[image + 30] = char(0x00);
             b[image + 31] = char(0x00);
         }},
    };
    for (const Case& c : cases) {
        QByteArray bytes = whole;
        c.damage(bytes);
        // The measure is taken from the damaged bytes before the repair runs, since the repair may
        // replace the document.
        const int reachable = readable(bytes, image);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        repair({1, 1, 1, 1});
        ASSERT_FALSE(boxes().isEmpty()) << c.what;
        // Both outcomes are allowed, but nothing between them: a reported success has to give back
        // at least the rows counted before, and any other first box requires the damaged bytes to
        // be untouched.
        if (boxes().first().startsWith(QStringLiteral("文件修复|文件修复完毕。"))) {
            EXPECT_GE(column(QStringLiteral("罐明细"), QStringLiteral("明细号")).size(), reachable) << c.what;
        } else {
            EXPECT_EQ(readAll(path), bytes) << c.what << ": " << boxes().join(u'|').toStdString();
        }
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".ing"))) << c.what;
    }
}

// A document of tank rows whose remarks fill a leaf page every few rows,
// and where each row of 罐明细 lies: the leaf pages and their cell counts as
// SQLite's own page statistics give them.
struct PagedImage {
    // The bytes start at the database's first page, without the container header, so page p begins
    // at (p - 1) * pageSize.
    QByteArray bytes;     // the database image
    int pageSize = 0;
    std::map<qint64, qint64> leafRows;   // page number -> rows of 罐明细 on it
    // Pages listed here but missing from leafRows are the ones above the leaves; the salvage test
    // picks its interior pages that way.
    std::vector<qint64> treePages;       // every page of 罐明细's tree
};

// The remarks are between 200 and 236 characters long, for instance 203 for row 40, so the leaves
// don't all hold the same number of rows and a count by page can't be replaced by a fixed figure.
// Every row has a tank and an existing batch, which leaves the row checks nothing to ask.
QStringList tankRows(int count)
{
    QStringList rows = {QStringLiteral("insert into 汇总 (汇总号, ★) values ('240101120000001', '')")};
    for (int i = 0; i < count; ++i)
        rows << QStringLiteral("insert into 罐明细 (明细号, ★, 罐号, 备注) values ('240101120000001-%1', '', 'T', '%2')")
                    .arg(i, 4, 10, QLatin1Char('0'))
                    .arg(QString(200 + i % 37, u'x'));
    return rows;
}

// Unpacks the document and asks SQLite's dbstat table where the rows lie, which needs an SQLite
// built with that table. Filtering by the table's name leaves out its indexes. Failures are
// reported with EXPECT, because ASSERT can't be used in a function that returns a value.
PagedImage pagedImage(const QString& document)
{
    PagedImage out;
    QTemporaryDir scratch;
    const QString work = scratch.filePath(QStringLiteral("w.tmp"));
    EXPECT_TRUE(db::extractContainer(document, work));
    out.bytes = readAll(work);
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(work).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT pageno, pagetype, ncell FROM dbstat WHERE name = '罐明细'", -1, &st, nullptr),
              SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW) {
        out.treePages.push_back(sqlite3_column_int64(st, 0));
        // On a leaf of a table each cell is one row, so the cell count is the number of rows lost
        // with that page.
        if (QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))) == "leaf")
            out.leafRows[sqlite3_column_int64(st, 0)] = sqlite3_column_int64(st, 2);
    }
    sqlite3_finalize(st);
    EXPECT_EQ(sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
    out.pageSize = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Returns the row count only if the keys are all distinct; a row salvaged twice gives -1, which no
// expected count can equal. The conditions on key and tank leave out rows whose values ended up in
// the wrong columns.
qint64 rowCount(const QString& database, const char* table)
{
    sqlite3* db = nullptr;
    qint64 n = -1;
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QByteArray("SELECT count(*), count(DISTINCT 明细号) FROM ") + table
                               + " WHERE 明细号 LIKE '240101120000001-%' AND 罐号 = 'T'";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW
            && sqlite3_column_int64(st, 0) == sqlite3_column_int64(st, 1))
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

// Tests salvagePages alone, without the window. Each leaf that is still whole must give back
// exactly its rows, whether or not the pages leading to it survive, so the expected number comes
// from the leaf statistics and the list of damaged pages.
TEST_F(Repair, EveryRowOfAWholeLeafPageComesBack)
{
    QFile::remove(path);
    makeDocument(path, tankRows(4000));
    const PagedImage image = pagedImage(path);
    // The picks below start at the fourth leaf and go up to index 119 (3 + 4 * 29), and the 58
    // scattered ones up to index 117 (3 + 57 * 2). With more than 150 leaves neither list comes
    // out short.
    ASSERT_GT(image.leafRows.size(), 150u);
    std::vector<qint64> leaves;
    for (const auto& [page, rows] : image.leafRows)
        leaves.push_back(page);
    std::vector<qint64> interior;
    for (qint64 p : image.treePages)
        if (!image.leafRows.count(p))
            interior.push_back(p);
    ASSERT_FALSE(interior.empty());
    const qint64 pages = image.bytes.size() / image.pageSize;

    struct Case {
        const char* what;
        qint64 keep;                  // bytes kept of the image
        // Page numbers count from 1, as SQLite gives them.
        std::vector<qint64> damaged;  // pages overwritten with noise
    };
    auto every = [&](int step, int count) {
        std::vector<qint64> v;
        for (std::size_t k = 3; k < leaves.size() && int(v.size()) < count; k += std::size_t(step))
            v.push_back(leaves[k]);
        return v;
    };
    std::vector<qint64> run;   // 100 pages in a row, the interior pages among them
    // The run starts 50 pages before the first interior page, so that this page falls inside it.
    // It starts at page 2 at the earliest, because page 1 has a case of its own.
    for (qint64 p = std::max<qint64>(2, interior.front() - 50); int(run.size()) < 100 && p <= pages; ++p)
        run.push_back(p);
    std::vector<qint64> scattered = every(2, 58);
    // Losing interior pages costs no rows in the expected count, as the leaves below them are
    // still whole and have to be found without their parents.
    scattered.insert(scattered.end(), interior.begin(), interior.begin() + std::min<std::size_t>(2, interior.size()));
    const qint64 size = image.bytes.size();
    const Case cases[] = {
        {"truncated to 10 %", size / 10, {}},
        {"truncated to 50 %", size / 2, {}},
        {"truncated to 90 %", size * 9 / 10, {}},
        {"truncated to 99.9 %", size * 999 / 1000, {}},
        {"first page", size, {1}},
        {"5 pages", size, every(29, 5)},
        {"60 pages, interior ones among them", size, scattered},
        {"100 pages in a row", size, run},
    };
    // The fixed seed makes the noise the same in every run, so a failure can be repeated.
    std::mt19937 noise(43);
    for (const Case& c : cases) {
        QByteArray bytes = image.bytes.left(c.keep);
        std::set<qint64> lost;
        for (qint64 p : c.damaged) {
            for (int i = 0; i < image.pageSize; ++i)
                bytes[(p - 1) * image.pageSize + i] = char(noise());
            lost.insert(p);
        }
        qint64 expected = 0;
        // A leaf counts when it wasn't overwritten and ends within the kept bytes: with pages of
        // 4096 bytes, page 3 needs 12288 of them. A leaf cut through by the truncation is expected
        // to give nothing. For the damaged first page no leaf is lost, so all 4000 rows are
        // expected.
        for (const auto& [page, rows] : image.leafRows)
            if (!lost.count(page) && page * image.pageSize <= c.keep)
                expected += rows;

        QTemporaryDir scratch;
        const QString damaged = scratch.filePath(QStringLiteral("damaged.tmp"));
        const QString target = scratch.filePath(QStringLiteral("target.tmp"));
        {
            QFile f(damaged);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        // The target is the template's image, so its tables are there before the salvage puts rows
        // into them. This matters most when the first page, with the schema's root, is noise.
        ASSERT_TRUE(db::extractContainer(prog(QStringLiteral("rcdf.modl")), target));
        const docshelf::SalvageCount got = docshelf::salvagePages(damaged, target);
        EXPECT_GT(got.leafPages, 0) << c.what;
        EXPECT_EQ(rowCount(target, "罐明细"), expected) << c.what;
    }
}

// The row shapes decide this case: a leaf with five columns turns up under a table with two. A
// salvage that trusts the damaged pointer would put the rows of 宽 into 窄 or lose them.
TEST_F(Repair, ALeafReachedThroughAnotherTablesDamagedPointerStaysItsOwn)
{
    // 窄 (two columns, walked first) gets a damaged pointer to a leaf of 宽
    // (five columns): that leaf's rows still come back to 宽, and 窄's leaf
    // the pointer lost comes back to 窄.
    QTemporaryDir scratch;
    const QString damaged = scratch.filePath(QStringLiteral("damaged.tmp"));
    const QString target = scratch.filePath(QStringLiteral("target.tmp"));
    const char* schema = "CREATE TABLE 窄 (a TEXT, b TEXT); CREATE TABLE 宽 (a TEXT, b TEXT, c TEXT, d TEXT, e TEXT);";
    auto run = [](const QString& path, const QByteArray& sql) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
    run(target, schema);
    // The padded texts make 300 rows too large for a single page in either table, so 窄 gets an
    // interior root with a child pointer to damage and 宽 gets several leaves.
    run(damaged, QByteArray(schema)
                     + "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                       "INSERT INTO 窄 SELECT printf('%060d', i), 'x' FROM n;"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                       "INSERT INTO 宽 SELECT printf('%040d', i), 'b', 'c', 'd', 'e' FROM n;");
    // The root of 窄 and a leaf of 宽, from SQLite's page statistics.
    qint64 narrowRoot = 0, wideLeaf = 0;
    int pageSize = 0;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(damaged).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name, pageno, pagetype, path FROM dbstat", -1, &st, nullptr), SQLITE_OK);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            const QByteArray type(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
            // The path "/" marks a tree's root page. A root that is itself a leaf gives -1, which
            // the check below refuses together with 0 for a root not found.
            if (name == QStringLiteral("窄") && QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) == "/")
                narrowRoot = type == "internal" ? sqlite3_column_int64(st, 1) : -1;
            if (name == QStringLiteral("宽") && type == "leaf" && wideLeaf == 0)
                wideLeaf = sqlite3_column_int64(st, 1);
        }
        sqlite3_finalize(st);
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        pageSize = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    ASSERT_GT(narrowRoot, 1) << "窄 needs an interior root";
    ASSERT_GT(wideLeaf, 1);
    {
        // The right-most child pointer of 窄's root now names 宽's leaf.
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // In an interior page the right-most child pointer is the four bytes at offset 8 of the
        // page header. Only page 1 has the database header in front of it, and the root is known
        // to be a later page.
        ASSERT_TRUE(f.seek((narrowRoot - 1) * pageSize + 8));
        // The pointer is stored big-endian: page 263 would be written as 00 00 01 07.
        const char pointer[4] = {char(wideLeaf >> 24), char(wideLeaf >> 16), char(wideLeaf >> 8), char(wideLeaf)};
        ASSERT_EQ(f.write(pointer, 4), 4);
    }
    docshelf::salvagePages(damaged, target);
    auto count = [&](const char* table) {
        sqlite3* db = nullptr;
        qint64 n = -1;
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(target).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, (QByteArray("SELECT count(*) FROM ") + table).constData(), -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return n;
    };
    // Exact counts catch both errors: the leaf of 宽 can be reached from two trees and must be
    // taken once, and the leaf of 窄 that no pointer names any more must still be found.
    EXPECT_EQ(count("宽"), 300);
    EXPECT_EQ(count("窄"), 300);
}

// The whole path through the window for a document cut in half: the rows of the remaining leaves
// come back, the header is kept, and the damaged original is saved under a backup name that the
// closing box tells the user.
TEST_F(Repair, ATruncatedDocumentIsRebuiltAndItsOriginalKept)
{
    QFile::remove(path);
    makeDocument(path, tankRows(1500));
    const PagedImage image = pagedImage(path);
    const auto header = db::readContainerHeader(path);
    ASSERT_TRUE(header);
    // Half of the image, not of the document; the header's length is added when the file is cut,
    // so the leaf check compares positions within the image.
    const qint64 keep = image.bytes.size() / 2;
    qint64 expected = 0;
    for (const auto& [page, rows] : image.leafRows)
        if (page * image.pageSize <= keep)
            expected += rows;
    ASSERT_GT(expected, 100);
    const QByteArray damaged = readAll(path).left(header->imageOffset + keep);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(damaged);
    }

    repair({});
    const QString backup = doc(QStringLiteral("(备份)O'Neil 的文档.rcdf"));
    ASSERT_FALSE(boxes().isEmpty());
    // The line for the row checks is empty here, as no row had to be deleted or marked, which
    // leaves three line breaks in a row before the backup note.
    EXPECT_EQ(boxes().first(), QStringLiteral("文件修复|文件修复完毕。\n\n\n文档已损坏，修复前的原文档保存为：\n") + backup);
    EXPECT_EQ(readAll(backup), damaged);
    EXPECT_EQ(column(QStringLiteral("罐明细"), QStringLiteral("明细号")).size(), expected);
    EXPECT_EQ(readAll(path).left(header->imageOffset), damaged.left(header->imageOffset));
}

// A damaged document is rebuilt on an image of the template, read off the
// window's thread when it is a template of the Windows system. Refused for
// what it holds, the template is named in a box; a reading still at work
// (the program folder's reader here never ends by itself) takes 取消 on the
// box that shows meanwhile, and the stop ends the repair without a word.
// Either way the document, the template and the lock file stay as they were.
TEST_F(Repair, AWindowsTemplateIsReadWhileTheWindowAnswersAndCancelLeavesEverything)
{
    const QString templ = prog(QStringLiteral("rcdf.modl"));
    QByteArray windows, damaged;
    ASSERT_NO_FATAL_FAILURE(damagedOnWindowsTemplate(jetsamples::unreadable(), &windows, &damaged));
    // rcdf.tmp, the repair's own working file, stays for the next repair as
    // after a 取消 among the checks.
    const auto files = [&] {
        // Both folders are compared by file name, so a forgotten temporary, backup or lock file
        // shows up. The record of shown boxes is left out because showing a box may write it.
        QStringList names = QDir(m_prog).entryList(QDir::Files) + QDir(m_docs).entryList(QDir::Files);
        names.removeAll(QStringLiteral("对话记录.txt"));
        names.removeAll(QStringLiteral("rcdf.tmp"));
        return names;
    };
    const QStringList before = files();
    // The order matters: the first round uses the reader that finishes and refuses the image, and
    // the stalled one is put in place only for the second, where nothing but the cancel can end
    // the reading.
    for (const jetwait::Cancel cancel : {jetwait::Cancel::No, jetwait::Cancel::OnTheBox}) {
        if (cancel == jetwait::Cancel::OnTheBox) {
            ASSERT_TRUE(jetsamples::putStalledReader(m_prog));
        }
        press({});
        const bool cancelled = jetwait::whileReading(
            [&] { EXPECT_EQ(uitest::usedItem(*form, form->action(QStringLiteral("修复文件"))), QString()); }, cancel);
        EXPECT_EQ(cancelled, cancel == jetwait::Cancel::OnTheBox);
        if (cancel == jetwait::Cancel::No) {
            ASSERT_EQ(boxes().size(), 1);
            EXPECT_TRUE(boxes().first().startsWith(QStringLiteral("文件修复|下面的模板由旧版系统建立，")))
                << boxes().first().toStdString();
            EXPECT_EQ(boxes().first().count(templ), 1);
            EXPECT_TRUE(boxes().first().endsWith(QStringLiteral("模板没有任何改动。")));
        } else {
            // Not even an error box may follow the cancel; the repair ends as if it hadn't been
            // asked for.
            EXPECT_EQ(boxes(), QStringList());
        }
        EXPECT_EQ(readAll(path), damaged);
        EXPECT_EQ(readAll(templ), windows);
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".ing")));
        EXPECT_EQ(files(), before);
    }
    EXPECT_TRUE(replies().isEmpty());
}

// A template of the Windows system cut short is named, once, as damaged;
// the document, the template and the lock file stay as they were.
TEST_F(Repair, AWindowsTemplateCutShortIsNamedAsDamaged)
{
    const QString templ = prog(QStringLiteral("rcdf.modl"));
    QByteArray windows, damaged;
    // The sample is a real kind of Jet database that breaks off early, so the reader fails on
    // missing data and not on contents it can't handle. The message differs from the one for an
    // unreadable template.
    ASSERT_NO_FATAL_FAILURE(damagedOnWindowsTemplate(jetsamples::cutShort("flowmeter-jet4.mdb"), &windows, &damaged));
    press({});
    EXPECT_EQ(uitest::usedItem(*form, form->action(QStringLiteral("修复文件"))), QString());
    ASSERT_EQ(boxes().size(), 1) << boxes().join(u'\n').toStdString();
    EXPECT_TRUE(boxes().first().startsWith(QStringLiteral("文件修复|下面的模板由旧版系统建立，已经损坏，无法完整读取：\n") + templ
                                           + QStringLiteral("\n\n")))
        << boxes().first().toStdString();
    EXPECT_TRUE(boxes().first().endsWith(QStringLiteral("。\n\n模板没有任何改动。"))) << boxes().first().toStdString();
    // The path may appear only once, so the reader's own error text must not bring it in a second
    // time.
    EXPECT_EQ(boxes().first().count(templ), 1);
    EXPECT_EQ(readAll(path), damaged);
    EXPECT_EQ(readAll(templ), windows);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".ing")));
}

TEST_F(Repair, AnEarlierBackupIsNeverReplaced)
{
    // The backup saving made, then an earlier repair's: each stays as it
    // was, and the original goes under the next free name.
    const QString first = doc(QStringLiteral("(备份)O'Neil 的文档.rcdf"));
    const QString second = doc(QStringLiteral("(备份)O'Neil 的文档(1).rcdf"));
    const QString third = doc(QStringLiteral("(备份)O'Neil 的文档(2).rcdf"));
    // With (备份) taken, the original goes to the name with (1); with that taken too, to the one
    // with (2).
    const struct {
        const char* what;
        QStringList earlier;
        QString kept;
    } cases[] = {
        {"the backup of a save", {first}, second},
        {"and an earlier repair's", {first, second}, third},
    };
    for (const auto& c : cases) {
        // All three names are cleared, since the case before left its own backup under one of them
        // and that would shift the next free name.
        for (const QString& f : {first, second, third})
            QFile::remove(f);
        // Each earlier backup holds its own path as its contents, which makes a replaced or
        // swapped file show at once in the comparison at the end.
        for (const QString& f : c.earlier) {
            QFile file(f);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(f.toUtf8());
        }
        QFile::remove(path);
        makeDocument(path, tankRows(1500));
        const QByteArray whole = readAll(path);
        const QByteArray damaged = whole.left(whole.size() * 2 / 3);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(damaged);
        }
        repair({});
        ASSERT_FALSE(boxes().isEmpty()) << c.what;
        EXPECT_EQ(boxes().first(), QStringLiteral("文件修复|文件修复完毕。\n\n\n文档已损坏，修复前的原文档保存为：\n") + c.kept)
            << c.what;
        EXPECT_EQ(readAll(c.kept), damaged) << c.what;
        for (const QString& f : c.earlier)
            EXPECT_EQ(readAll(f), f.toUtf8()) << c.what << ": " << f.toStdString();
    }
}

// The same leftovers are met twice: first with a lock line of a process that still runs, then with
// one of a process that has ended. Only in the second case may the line and the files be cleared.
TEST_F(Repair, TheLinesAndTemporariesOfAKilledRepairAreCleared)
{
    // A repair killed in the middle: its lock line, its temporaries and a
    // journal of rcdf.tmp that must never be rolled into the next image.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    // The child ends at once and is then waited for, so its process number is known but belongs to
    // no running process. Without the wait it would linger as a zombie, and the number would still
    // look alive.
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const QString host = QSysInfo::machineHostName();
    const QString lockPath = path + QStringLiteral(".ing");
    // Builds the line as a running repair writes it, with the process number and host at its end.
    // The host is needed because a process number means something only on its own machine.
    auto lockLine = [&](const QString& user, qint64 pid) {
        return common::inUseLine(user, QStringLiteral("2024-01-02 03:04:05"), true) + QStringLiteral("文档修复:")
            + QString::number(pid) + u'@' + host;
    };
    for (const char* name : {"被修复文件1.tmp", "被压缩文件1.tmp", "被压缩文件2.tmp-journal", "rcdf.tmp-journal"})
        writeFile(prog(QString::fromUtf8(name)), 3000);

    // One of a repair that still runs (this process) is left alone.
    ASSERT_EQ(common::registerOpening(lockPath, lockLine(QStringLiteral("王五"), ::getpid())).outcome,
              common::Registration::Outcome::Registered);
    press({});
    EXPECT_EQ(uitest::usedItem(*form, form->action(QStringLiteral("修复文件"))), QString());
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().contains(QStringLiteral("该文档已被下列用户打开，此时不能修复！"))) << boxes().first().toStdString();
    // The temporary may belong to the repair that still runs, so a refused start must leave it
    // there.
    EXPECT_TRUE(QFile::exists(prog(QStringLiteral("被修复文件1.tmp"))));
    QFile::remove(lockPath);

    ASSERT_EQ(common::registerOpening(lockPath, lockLine(QStringLiteral("李四"), gone)).outcome,
              common::Registration::Outcome::Registered);
    QStringList linesDuring;
    // Read while the repair is at its rewrite: the dead repair's line has been removed and not
    // just joined by a new one, so exactly one line is found, with this process's number.
    pressAtRewrite({6, 6, 6}, [&] { linesDuring = common::readLockFile(lockPath).lines; });
    EXPECT_EQ(uitest::usedItem(*form, form->action(QStringLiteral("修复文件"))), QString());
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_TRUE(boxes().contains(QStringLiteral("文件修复|文件修复完毕。\n\n无设备号记录已经被删除。"))) << boxes().join(u'\n').toStdString();
    ASSERT_EQ(linesDuring.size(), 1);
    EXPECT_TRUE(linesDuring.first().contains(QStringLiteral("文档修复:") + QString::number(::getpid()) + u'@' + host));
    EXPECT_FALSE(QFile::exists(lockPath));
    // The list also has files that this repair may not have made itself, such as the journal of a
    // second compaction file, so the clearing can't be limited to the names it uses.
    for (const char* name : {"被修复文件1.tmp", "被压缩文件1.tmp", "被压缩文件2.tmp-journal", "rcdf.tmp-journal"})
        EXPECT_FALSE(QFile::exists(prog(QString::fromUtf8(name)))) << name;
}

} // namespace
} // namespace shelftest
