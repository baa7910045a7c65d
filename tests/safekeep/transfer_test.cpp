// safekeep's file lists and copy engine: which files each type lists, the
// twins that go with them, replacing without deleting, the reload flags,
// failures that keep the old target, and files in use that an import leaves
// alone.
#include "safekeep/transfer.h"

#include "common/filehold.h"
#include "common/lockfile.h"
#include "platform/text/gbk.h"
#include "gaugetab/velktank.h"
#include "tests/common/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>

namespace {

using safekeep::Mode;

// Each test gets two empty sibling folders. An export copies from program to other and an import
// from other to program, yet copyEntries takes them as program, other in both modes, so the mode
// alone sets the direction.
class Transfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with folder
        // paths derived from an invalid root.
        ASSERT_TRUE(root.isValid());
        program = root.filePath(QStringLiteral("program"));
        other = root.filePath(QStringLiteral("other"));
        QDir().mkpath(program);
        QDir().mkpath(other);
    }
    static void put(const QString& folder, const QString& name, const QByteArray& bytes)
    {
        QFile f(folder + QLatin1Char('/') + name);
        // ASSERT returns from this helper only, not from the calling test, which goes on with the
        // failure recorded. It also requires the helper to return void.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The bytes reach the disk when f is destroyed at the end of the helper, so a copy started
        // after the call sees the whole file.
        f.write(bytes);
    }
    static QByteArray read(const QString& folder, const QString& name)
    {
        QFile f(folder + QLatin1Char('/') + name);
        // The marker keeps an absent or unreadable file apart from an empty one, which reads as an
        // empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Builds a database with one table t holding one row. The path must not already hold a table
    // t, or the create statement fails and nothing is inserted.
    static void makeDatabase(const QString& path, const char* value)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        // The value is pasted between single quotes unescaped, so it must not contain a quote
        // itself.
        const QByteArray sql = QByteArray("create table t(v); insert into t values('") + value + "');";
        ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Returns the first value of t, or a null string if the open, the query or the row fails, so a
    // missing or damaged database shows up as a failed comparison in the test.
    static QString databaseValue(const QString& path)
    {
        sqlite3* db = nullptr;
        QString out;
        // Opening read-only keeps the check from creating an empty database at a missing path, as
        // plain sqlite3_open would.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "select v from t", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            // Finalizing frees the column text, so it comes after the copy into out. It is
            // harmless on the null statement a failed prepare leaves.
            sqlite3_finalize(st);
        }
        // SQLite wants the handle closed after a failed open too, hence the call outside the if.
        sqlite3_close(db);
        return out;
    }

    // Removes the whole tree when the fixture is destroyed, so nothing carries over between tests.
    QTemporaryDir root;
    QString program, other;
};

TEST_F(Transfer, TypesListTheirFilesWithTheirTwins)
{
    // The near misses matter as much as the matches: b.xlsx has no .rdsl and usercdf.tmp no .top
    // beside it, .hidden.rcdf is a hidden file, and byh.dat differs from by.dat by one letter.
    for (const char* name : {"a.xlsx", "a.rdsl", "b.xlsx", "5.tmp", "5.top", "usercdf.tmp", "Options.dat", "甲.cp",
                             "乙.cp", "ship1.dat", "ship2.dat", "doc.rcdf", ".hidden.rcdf", "flist.dat", "by.dat", "byh.dat"})
        put(program, QString::fromUtf8(name), "x");
    // A folder whose name fits the document pattern; type 1 must still list doc.rcdf alone.
    QDir().mkpath(program + QStringLiteral("/folder.rcdf"));
    struct Case {
        int type;
        QStringList entries;
    };
    // The comparison includes order: entries come sorted by character code, so Options.dat stands
    // before the Chinese names, and 乙 (U+4E59) before 甲 (U+7532). Twins such as a.rdsl and 5.top
    // are not entries of their own, and type 15 yields an empty list.
    for (const Case& c : {Case {2, {"a.xlsx"}}, Case {13, {"5.tmp"}}, Case {4, {"Options.dat", QStringLiteral("乙.cp"), QStringLiteral("甲.cp")}},
                          Case {8, {"ship1.dat", "ship2.dat"}}, Case {1, {"doc.rcdf"}}, Case {0, {"flist.dat"}},
                          Case {7, {"by.dat"}}, Case {15, {}}})
        EXPECT_EQ(safekeep::typeEntries(c.type, program), c.entries) << c.type;
    // 丙.cp is not among the files created above, so the answer rests on the name and the type:
    // type 4 covers it, type 3 does not.
    EXPECT_TRUE(safekeep::clearedWithType(4, QStringLiteral("丙.cp"), {}));
    EXPECT_FALSE(safekeep::clearedWithType(3, QStringLiteral("丙.cp"), {}));
    EXPECT_EQ(QString::fromUtf8(safekeep::kDataTypes[7].tip), QStringLiteral("by.dat"));
}

TEST_F(Transfer, OwnDataFilterIgnoresCase)
{
    // OPTIONS and options are two files only on a case-sensitive file system; elsewhere the second
    // would overwrite the first and the expected list would be one short.
    for (const char* name : {"OPTIONS", "options", "Name", "x.RCDF", "Ship7", "ship7.dat", "ay", "xyz", "TKDT6.TKB", "other.txt"})
        put(other, QString::fromUtf8(name), "x");
    // Case is ignored for matching but not for sorting, so capitals come first: TKDT6.TKB precedes
    // ay. Ship7 matches while ship7.dat, xyz and other.txt do not.
    EXPECT_EQ(safekeep::matchingFiles(other, QString::fromLatin1(safekeep::kOwnDataPatterns), Qt::CaseInsensitive),
              (QStringList {"Name", "OPTIONS", "Ship7", "TKDT6.TKB", "ay", "options", "x.RCDF"}));
}

TEST_F(Transfer, ExportCopiesTwinsAndReplacesWithoutDeleting)
{
    put(program, QStringLiteral("a.xlsx"), "book");
    put(program, QStringLiteral("a.rdsl"), "script");
    put(program, QStringLiteral("7.tmp"), "work");
    put(program, QStringLiteral("7.top"), "head");
    put(program, QStringLiteral("name.dat"), "new names");
    put(other, QStringLiteral("name.dat"), "old names");
    put(other, QStringLiteral("keep.txt"), "mine");
    const auto r = safekeep::copyEntries(Mode::Export, program, other,
                                         {QStringLiteral("a.xlsx"), QStringLiteral("7.tmp"), QStringLiteral("name.dat")});
    // The count is of entries, not files: five files are written here, but a.rdsl and 7.top travel
    // with their entries and add nothing.
    EXPECT_EQ(r.copied, 3);
    EXPECT_TRUE(r.failures.isEmpty()) << r.failures.toStdString();
    EXPECT_EQ(r.reloadFlags, 0);
    for (const char* name : {"a.xlsx", "a.rdsl", "7.tmp", "7.top", "name.dat"})
        EXPECT_EQ(read(other, QString::fromLatin1(name)), read(program, QString::fromLatin1(name))) << name;
    EXPECT_EQ(read(other, QStringLiteral("keep.txt")), QByteArray("mine"));
    // The five copied files plus keep.txt make six. Hidden files are counted so that a leftover
    // with a dot name would show as well.
    EXPECT_EQ(QDir(other).entryList(QDir::Files | QDir::Hidden).size(), 6) << "no temporary file left behind";
}

TEST_F(Transfer, ImportSetsTheReloadFlags)
{
    struct Case {
        QStringList entries;
        int flags;
    };
    put(other, QStringLiteral("flist.dat"), "list");
    put(other, QStringLiteral("Options.dat"), "options");
    put(other, QStringLiteral("sqr.dat"), "owners");
    // flist.dat contributes 1 and Options.dat 2, and they combine to 3 whatever else is imported;
    // sqr.dat adds nothing. The later cases import over files the earlier ones already placed.
    for (const Case& c : {Case {{"flist.dat", "Options.dat"}, 3}, Case {{"Options.dat"}, 2}, Case {{"sqr.dat", "flist.dat"}, 1},
                          Case {{"sqr.dat"}, 0}})
        EXPECT_EQ(safekeep::copyEntries(Mode::Import, program, other, c.entries).reloadFlags, c.flags);
    EXPECT_EQ(read(program, QStringLiteral("Options.dat")), QByteArray("options"));
}

TEST_F(Transfer, FailedCopyKeepsTheOldTargetAndNamesTheFile)
{
    // The disk fills in the copy of by.dat, the one file too large for the room left.
    const QStringList names {"sqr.dat", "sqd.dat", "by.dat", "name.dat", "gxdat.dat"};
    for (const QString& n : names) {
        // by.dat comes to 65546 bytes, well over the 16384 allowed below, while the other files
        // hold a few bytes each.
        put(program, n, "new " + n.toUtf8() + (n == QLatin1String("by.dat") ? QByteArray(64 << 10, 'b') : QByteArray()));
        put(other, n, "old " + n.toUtf8());
    }
    // Declared outside the block so that the result outlives the size limit, which is meant to
    // cover the copy and not the checks.
    safekeep::CopyResult r;
    {
        const testfiles::FileSizeLimit room(16 << 10);
        r = safekeep::copyEntries(Mode::Export, program, other, names);
    }
    // by.dat is third of five, so a count of 4 means the run went on to name.dat and gxdat.dat
    // after the failure.
    EXPECT_EQ(r.copied, 4);
    // One line break, together with the check that the text ends in it, means exactly one complete
    // failure line.
    ASSERT_EQ(r.failures.count(QChar(10)), 1);
    EXPECT_TRUE(r.failures.startsWith(QStringLiteral("“by.dat”导出失败，"))) << r.failures.toStdString();
    EXPECT_TRUE(r.failures.endsWith(QChar(10)));
    EXPECT_EQ(read(other, QStringLiteral("by.dat")), QByteArray("old by.dat"));
    EXPECT_EQ(read(other, QStringLiteral("gxdat.dat")), QByteArray("new gxdat.dat"));
    EXPECT_EQ(QDir(other).entryList(QDir::Files | QDir::Hidden).size(), names.size()) << "no copy left beside its target";

    // A missing twin fails its entry, named by the file that failed.
    put(program, QStringLiteral("r.xlsx"), "book");
    const auto twin = safekeep::copyEntries(Mode::Export, program, other, {QStringLiteral("r.xlsx")});
    EXPECT_TRUE(twin.failures.startsWith(QStringLiteral("“r.rdsl”导出失败，"))) << twin.failures.toStdString();
    // The failure of the twin does not undo its partner: r.xlsx has been copied although its entry
    // is reported as failed.
    EXPECT_EQ(read(other, QStringLiteral("r.xlsx")), QByteArray("book"));
}

TEST_F(Transfer, ImportLeavesFilesInUseAlone)
{
    put(other, QStringLiteral("5.tmp"), "restored");
    put(other, QStringLiteral("5.top"), "restored head");
    put(other, QStringLiteral("6.tmp"), "restored");
    put(other, QStringLiteral("6.top"), "restored head");
    put(program, QStringLiteral("5.tmp"), "open document");
    put(program, QStringLiteral("5.top"), "open head");
    put(program, QStringLiteral("6.tmp"), "closed document");
    put(program, QStringLiteral("6.top"), "closed head");
    makeDatabase(other + QStringLiteral("/tkdt6.tkb"), "imported tanks");
    makeDatabase(program + QStringLiteral("/tkdt6.tkb"), "tanks in use");

    // velk6 holds the working copy of an open document; gaugetab its
    // connection's database.
    common::FileHold document(program + QStringLiteral("/5.tmp"));
    // Without the hold in place the refusals checked below would prove nothing, so both holds are
    // asserted before the import.
    ASSERT_TRUE(document.held());
    gaugetab::velktankRdqn tables(program + QStringLiteral("/tkdt6.tkb"));
    ASSERT_TRUE(common::fileHeld(program + QStringLiteral("/tkdt6.tkb")));

    const auto r = safekeep::copyEntries(Mode::Import, program, other,
                                         {QStringLiteral("5.tmp"), QStringLiteral("6.tmp"), QStringLiteral("tkdt6.tkb")});
    // Only 6.tmp, the entry that nobody holds, goes through.
    EXPECT_EQ(r.copied, 1);
    const QStringList lines = r.failures.split(QChar(10), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << r.failures.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("“5.tmp”导入失败，")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("“tkdt6.tkb”导入失败，")));
    EXPECT_EQ(read(program, QStringLiteral("5.tmp")), QByteArray("open document"));
    // 5.top is not held itself, but it stays with 5.tmp, so a working copy and its head never come
    // from two different sources.
    EXPECT_EQ(read(program, QStringLiteral("5.top")), QByteArray("open head"));
    EXPECT_EQ(read(program, QStringLiteral("6.tmp")), QByteArray("restored"));
    EXPECT_EQ(databaseValue(program + QStringLiteral("/tkdt6.tkb")), QStringLiteral("tanks in use"));

    // Once the documents and the tank tables are closed, the import goes through.
    document.release();
    // Opening tables at another path moves the hold away from tkdt6.tkb although the object tables
    // is still in scope: the hold follows the connection, not the object's lifetime.
    gaugetab::velktankRdqn elsewhere(root.filePath(QStringLiteral("none.tkb")));
    EXPECT_FALSE(common::fileHeld(program + QStringLiteral("/tkdt6.tkb")));
    const auto again = safekeep::copyEntries(Mode::Import, program, other, {QStringLiteral("5.tmp"), QStringLiteral("tkdt6.tkb")});
    EXPECT_TRUE(again.failures.isEmpty()) << again.failures.toStdString();
    EXPECT_EQ(databaseValue(program + QStringLiteral("/tkdt6.tkb")), QStringLiteral("imported tanks"));
}

TEST_F(Transfer, DatabaseCopiedAsAConsistentImage)
{
    const QString source = program + QStringLiteral("/flist.dat");
    makeDatabase(source, "listed");
    // A reader of the database in another connection does not stop the copy.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(source).constData(), &reader), SQLITE_OK);
    // The select inside an open transaction keeps SQLite's read lock until the commit, so the
    // export runs while the source is locked for reading.
    ASSERT_EQ(sqlite3_exec(reader, "begin; select * from t;", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto r = safekeep::copyEntries(Mode::Export, program, other, {QStringLiteral("flist.dat")});
    sqlite3_exec(reader, "commit;", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    EXPECT_TRUE(r.failures.isEmpty()) << r.failures.toStdString();
    EXPECT_EQ(databaseValue(other + QStringLiteral("/flist.dat")), QStringLiteral("listed"));
}

TEST(TransferNotice, ReloadCodesAndQuestions)
{
    struct Case {
        int answer, flags;
        const char* code;
    };
    // The code is character 4 followed by answer times flags, for example 7 * 3 = 21. The six
    // products differ, so each stands for one answer and one set of flags. Answer 0 gives
    // character 4 alone, not a "0".
    for (const Case& c : {Case {6, 1, "6"}, Case {7, 1, "7"}, Case {6, 2, "12"}, Case {7, 2, "14"}, Case {6, 3, "18"},
                          Case {7, 3, "21"}, Case {0, 0, ""}, Case {0, 3, ""}})
        EXPECT_EQ(safekeep::transferClosed(c.answer, c.flags), QString(QChar(4)) + QString::fromLatin1(c.code));
    EXPECT_EQ(safekeep::reloadQuestion(3), QStringLiteral("导入了常用文档列表、选项设置，是否立即更新？"));
    EXPECT_TRUE(safekeep::reloadQuestion(0).isEmpty());
    EXPECT_EQ(safekeep::parseTransferArgs(QStringLiteral("数据导入")), Mode::Import);
    // Only the leading word decides; what follows the space is ignored. A partial word or an empty
    // string gives no mode.
    EXPECT_EQ(safekeep::parseTransferArgs(QStringLiteral("数据导出 其余不读")), Mode::Export);
    EXPECT_FALSE(safekeep::parseTransferArgs(QStringLiteral("数据")));
    EXPECT_FALSE(safekeep::parseTransferArgs(QString()));
}

} // namespace

namespace {

TEST_F(Transfer, ImportRefusesADocumentHeldOpenAndNamesTheHolder)
{
    // Set before the import, which has to find velk6's list of openings in this temporary folder.
    qputenv("VELK_PROGRAM_FOLDER", QFile::encodeName(program));
    for (const char* name : {"open.rcdf", "listed.rcdf", "closed.rcdf"}) {
        put(other, QString::fromLatin1(name), "restored");
        put(program, QString::fromLatin1(name), "in use");
    }
    // open.rcdf: a lock line of an exclusive opening; listed.rcdf: only
    // velk6's list of its openings names it.
    const QString openDoc = program + QStringLiteral("/open.rcdf");
    common::Registration reg = common::registerOpening(
        common::lockFilePath(openDoc), common::inUseLine(QStringLiteral("张三"), QStringLiteral("2024-01-02 03:04:05"), true));
    ASSERT_EQ(reg.outcome, common::Registration::Outcome::Registered);
    // One record of the list: lock file path, working copy and opening time, separated by
    // character 1, ended by CR LF and encoded in GBK.
    put(program, QStringLiteral("fopen.use"),
        text::toGbk(common::lockFilePath(program + QStringLiteral("/listed.rcdf")) + QChar(1) + QStringLiteral("3.tmp")
                        + QChar(1) + QStringLiteral("2024-01-02 05:06:07") + QStringLiteral("\r\n")));

    const auto r = safekeep::copyEntries(Mode::Import, program, other,
                                         {QStringLiteral("open.rcdf"), QStringLiteral("listed.rcdf"), QStringLiteral("closed.rcdf")});
    // The environment belongs to the whole process, so the variable is removed before a failing
    // ASSERT below could leave the test and pass it on to later ones.
    qunsetenv("VELK_PROGRAM_FOLDER");
    EXPECT_EQ(r.copied, 1);
    const QStringList lines = r.failures.split(QChar(10), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << r.failures.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("“open.rcdf”导入失败，")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("该文档已被下列用户打开：张三 2024-01-02 03:04:05"))) << lines[0].toStdString();
    // The list record carries no user name, so velk6 itself is named as the holder, with the time
    // from the record's third field.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("该文档已被下列用户打开：velk6 2024-01-02 05:06:07"))) << lines[1].toStdString();
    EXPECT_EQ(read(program, QStringLiteral("open.rcdf")), QByteArray("in use"));
    EXPECT_EQ(read(program, QStringLiteral("listed.rcdf")), QByteArray("in use"));
    EXPECT_EQ(read(program, QStringLiteral("closed.rcdf")), QByteArray("restored"));
}

} // namespace
