// The query file, the run text and its SELECT test, the export statement and
// book names, the private copy, and the book an export writes.
#include "sqlbench/privatecopy.h"
#include "sqlbench/queryfile.h"
#include "sqlbench/queryrun.h"

#include "platform/db/recordset.h"
#include "platform/workbook/value.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsx.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <sqlite3.h>

#include "tests/sqlbench/benchfixture.h"

using namespace sqlbench;
using sqlbenchtest::BenchFolder;
using sqlbenchtest::readBytes;
using sqlbenchtest::writeBytes;

TEST_F(BenchFolder, QueryFileKeepsEveryQueryInPlaceOnDisk)
{
    const QString file = queryFilePath(folder);
    // Five entries go in and four come back: the one with an empty text is dropped, while the one
    // with an empty name is kept because it has a text.
    const QList<SavedQuery> queries = {
        {"罐", "select * from 罐明细"},
        {"删了", ""},                                    // dropped with its name
        {"三行", "select 罐号\nfrom 罐明细\nwhere 罐号 like '1%'"},
        {"罐", "select 罐号 from 罐明细"},              // same name, another entry
        {"", "select 1"},
    };
    QString error;
    ASSERT_TRUE(writeQueryFile(file, queries, &error)) << error.toStdString();
    // Each query takes two lines in GBK, name then text, both ended by CR LF. A line break inside
    // a text is stored as character 23, since a real one would shift every following name and text
    // by a line. The empty name shows as a blank line before select 1.
    const QByteArray expected = text::toGbk(QStringLiteral("罐\r\nselect * from 罐明细\r\n三行\r\nselect 罐号") + QChar(23) +
                                            QStringLiteral("from 罐明细") + QChar(23) +
                                            QStringLiteral("where 罐号 like '1%'\r\n罐\r\nselect 罐号 from 罐明细\r\n\r\nselect 1\r\n"));
    EXPECT_EQ(readBytes(file), expected);
    const QList<SavedQuery> back = readQueryFile(file);
    ASSERT_EQ(back.size(), 4);
    // The dropped entry moves the rest up by one, so back[1] is compared with queries[2].
    EXPECT_EQ(back[1].text, queries[2].text) << "the break comes back";
    EXPECT_EQ(back[2].name, QStringLiteral("罐"));
    EXPECT_EQ(back[3].name, QString());
    EXPECT_EQ(back[3].text, QStringLiteral("select 1"));
}

TEST_F(BenchFolder, QueryFileReadingEdges)
{
    const QString file = queryFilePath(folder);
    // Missing: made empty.
    EXPECT_TRUE(readQueryFile(file).isEmpty());
    // Reading has a side effect: the missing file now exists.
    EXPECT_TRUE(QFile::exists(file));
    // A name line alone at the end gives an empty text.
    writeBytes(file, text::toGbk(QStringLiteral("a\r\nselect 1\r\n孤名\r\n")));
    const QList<SavedQuery> odd = readQueryFile(file);
    ASSERT_EQ(odd.size(), 2);
    EXPECT_EQ(odd[1].name, QStringLiteral("孤名"));
    EXPECT_EQ(odd[1].text, QString());
}

TEST_F(BenchFolder, QueryFileWriteThatFailsSaysWhyAndKeepsTheOldFile)
{
    // A folder in the file's place refuses the new file.
    const QString file = queryFilePath(folder);
    // mkpath puts a folder where the query file belongs. Its child x lets the last check see that
    // the failed write left alone what stood there.
    ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/x")));
    QString error;
    EXPECT_FALSE(writeQueryFile(file, {{"a", "select 1"}}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(file + QStringLiteral("/x")).isDir());
}

TEST(SqlbenchRun, TextAndSelectTest)
{
    struct Case { QString box; QString text; bool runs; };
    // box is what the user typed, text what runText makes of it, runs whether beginsWithSelect
    // accepts that text. Blanks at both ends go and Latin letters become capitals, even inside
    // quotes: 'tk' turns into 'TK'. SELECT must be followed by a blank, so SELECT* and SELECT with
    // a line break are turned down.
    const Case cases[] = {
        {"select * from 罐明细", "SELECT * FROM 罐明细", true},
        {"   Select 罐号 from 罐明细  ", "SELECT 罐号 FROM 罐明细", true},
        {"select * from 罐明细 where 备注='tk'", "SELECT * FROM 罐明细 WHERE 备注='TK'", true},
        {"SELECT*FROM 罐明细", "SELECT*FROM 罐明细", false},
        {"SELECT\n* FROM 罐明细", "SELECT\n* FROM 罐明细", false},
        {"\tselect * from 罐明细", "\tSELECT * FROM 罐明细", false},         // only blanks are trimmed
        {"update 罐明细 set 罐号='x'", "UPDATE 罐明细 SET 罐号='X'", false},
        {"delete from 罐明细", "DELETE FROM 罐明细", false},
        {"insert into 罐明细 (罐号) values ('x')", "INSERT INTO 罐明细 (罐号) VALUES ('X')", false},
        {"select ｓｕｍ(1) from 罐明细", "SELECT ＳＵＭ(1) FROM 罐明细", true},   // full-width Latin too
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runText(c.box), c.text) << c.box.toStdString();
        // The test is applied to the run text and not to the typed one: "   Select" passes only
        // because it has been trimmed and put in capitals first.
        EXPECT_EQ(beginsWithSelect(runText(c.box)), c.runs) << c.box.toStdString();
    }
}

TEST(SqlbenchRun, ExportStatementGoesBeforeTheMainFrom)
{
    EXPECT_EQ(exportStatement("SELECT * FROM 罐明细", "/p/Book1.xlsx"),
              "SELECT * INTO [Excel 8.0;Database=/p/Book1.xlsx].[Sheet1] FROM 罐明细");
    // Only the outer FROM gets the INTO part; the one in the subquery stays as it was.
    EXPECT_EQ(exportStatement("SELECT 罐号 FROM 罐明细 WHERE 罐号 IN (SELECT 罐号 FROM 汇总)", "/p/b.xlsx"),
              "SELECT 罐号 INTO [Excel 8.0;Database=/p/b.xlsx].[Sheet1] FROM 罐明细 WHERE 罐号 IN (SELECT 罐号 FROM 汇总)");
    // A FROM that follows a line break instead of a blank is not found, and the result is an empty
    // string instead of a statement.
    EXPECT_EQ(exportStatement("SELECT *\nFROM 罐明细", "/p/b.xlsx"), QString());
}

TEST_F(BenchFolder, BookAndCopyNumbersFillGaps)
{
    for (const char* f : {"book1.xlsx", "book3.xlsx"})
        writeBytes(path(f), "x");
    // Numbers 1 and 3 are taken, so the first gap is 2. The claim creates the file itself, which
    // is why the next call goes on to 4 without anything having been written.
    EXPECT_EQ(claimExportBook(folder, nullptr), path("book2.xlsx"));
    EXPECT_EQ(claimExportBook(folder, nullptr), path("book4.xlsx"));
    EXPECT_TRUE(QFile::exists(path("book4.xlsx"))) << "taken at once";
    QFile::remove(path("book1.xlsx"));
    // The search starts from 1 on each call, so a number that has become free is used again.
    EXPECT_EQ(claimExportBook(folder, nullptr), path("book1.xlsx"));
    // 1.tmp is velk6's working copy.
    EXPECT_EQ(claimPrivateCopy(folder, nullptr), path("2.tmp"));
    QString error;
    // In a folder that does not exist no file can be created: the name comes back empty and error
    // says why.
    EXPECT_EQ(claimPrivateCopy(path("none"), &error), QString());
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(BenchFolder, PrivateCopyIsOneCommittedStateOfTheWorkingCopy)
{
    // velk6 is in the middle of a change: the copy has what was committed
    // before it and is a sound database.
    ASSERT_TRUE(work.beginTransaction().ok());
    ASSERT_TRUE(work.execute("insert into 罐明细 (明细号, 罐号) values ('200801010000001009', '9#罐')").ok());
    const QString copy = claimPrivateCopy(folder, nullptr);
    ASSERT_TRUE(backupDatabase(workPath, copy).ok());
    ASSERT_TRUE(work.rollback().ok());
    db::Connection c;
    ASSERT_TRUE(c.open(copy, db::Connection::Mode::ReadOnly).ok());
    EXPECT_TRUE(c.checkIntegrity().ok());
    // Three are the rows SetUp committed; a fourth would be the uncommitted one.
    EXPECT_EQ(c.scalar("select count(*) from 罐明细")->toInt(), 3);

    // A working copy that is not a database.
    writeBytes(path("junk.tmp"), QByteArray(4096, 'x'));
    // The first copy is still there, so this claim yields another file and the failure below
    // cannot touch the good copy.
    const QString second = claimPrivateCopy(folder, nullptr);
    const db::Status st = backupDatabase(path("junk.tmp"), second);
    EXPECT_EQ(st.number(), db::err::UnrecognizedFormat) << st;
    // The claim left an empty file, and the refused source must not have put a single page into
    // it.
    EXPECT_EQ(QFileInfo(second).size(), 0);
}

TEST_F(BenchFolder, PrivateCopyHoldsEveryPageOfALargeOrWalDatabase)
{
    // Several megabytes: the copy runs in more than one piece and must end
    // as the same file.
    {
        // One transaction holds all 1500 rows. It has to be committed before the size check and
        // the copy, which both go by the committed state of the file.
        db::Transaction t(work);
        // 1500 characters of three bytes each in UTF-8 make about 4.5 kB a row, and 1500 rows
        // about 6.7 MB, well above the 3 MB asked for below.
        const QString pad(1500, u'备');
        for (int r = 0; r < 1500; ++r)
            ASSERT_TRUE(work.execute("insert into 罐明细 (明细号, 罐号, 备注) values (?, '3#罐', ?)",
                                     {QStringLiteral("2008010100000%1").arg(r + 2000, 5), QString::number(r) + pad})
                            .ok());
        ASSERT_TRUE(t.commit().ok());
    }
    ASSERT_GT(QFileInfo(workPath).size(), 3 << 20);
    const QString copy = claimPrivateCopy(folder, nullptr);
    ASSERT_TRUE(backupDatabase(workPath, copy).ok());
    // Compares byte for byte, which is stricter than counting rows. EXPECT_TRUE around the
    // comparison keeps a failure from printing megabytes of content.
    EXPECT_TRUE(readBytes(copy) == readBytes(workPath));

    // A WAL database keeps its latest rows beside the file: the copy has them.
    const QString walPath = path("wal.db");
    sqlite3* wal = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(walPath).constData(), &wal), SQLITE_OK);
    // Without automatic checkpoints the inserted rows stay in the WAL file, so a copy of the main
    // file alone would miss them.
    ASSERT_EQ(sqlite3_exec(wal, "pragma journal_mode=wal; pragma wal_autocheckpoint=0; create table t(v);"
                                "insert into t values (1), (2), (3)", nullptr, nullptr, nullptr), SQLITE_OK);
    const QString walCopy = claimPrivateCopy(folder, nullptr);
    const db::Status st = backupDatabase(walPath, walCopy);
    // This connection must stay open until the copy is done: closing the last one moves the WAL
    // into the main file, and the case under test would be gone. It is closed before the ASSERT,
    // so that a failure does not leave it open.
    sqlite3_close(wal);
    ASSERT_TRUE(st.ok()) << st;
    db::Connection c;
    ASSERT_TRUE(c.open(walCopy, db::Connection::Mode::ReadOnly).ok());
    EXPECT_EQ(c.scalar("select count(*) from t")->toInt(), 3);
}

namespace {

// The cells of the first sheet of a book as text rows.
QList<QStringList> sheetRows(const QString& file)
{
    workbook::Opened opened = workbook::openWorkbook(file);
    // A book that cannot be opened gives one row holding the error text, so the reason appears in
    // the failed comparison.
    if (!opened)
        return {{opened.error}};
    const workbook::Worksheet& s = opened.book->sheet(0);
    const std::optional<workbook::CellRange> used = s.usedRange();
    QList<QStringList> rows;
    // Counts from row and column 0 and not from the start of the used range, so that the indices
    // match the sheet's. A sheet without a used range gives no rows.
    for (int r = 0; used && r <= used->last.row; ++r) {
        QStringList row;
        for (int c = 0; c <= used->last.col; ++c) {
            const workbook::Cell* cell = s.cell(r, c);
            // A missing cell becomes an empty text, which keeps the columns after it in their
            // places.
            row << (cell ? workbook::valueText(cell->value) : QString());
        }
        rows << row;
    }
    return rows;
}

} // namespace

TEST_F(BenchFolder, ExportBookHasHeaderAndTypedRows)
{
    const QString book = claimExportBook(folder, nullptr);
    // runText turns 'tk' into 'TK', yet the fixture rows with tk and with TK must both match. They
    // differ in tank and time, so the grouping leaves two rows with a count of 1 each.
    const QString statement = exportStatement(
        runText("select 罐号, 时间, count(*) as 次数 from 罐明细 where 备注 = 'tk' group by 罐号, 时间 order by 罐号"), book);
    // The book's path is passed only inside the statement, in its INTO part.
    ASSERT_TRUE(writeExportBook(work, statement).ok());
    workbook::Opened opened = workbook::openWorkbook(book);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    EXPECT_EQ(opened.book->sheet(0).name(), QStringLiteral("Sheet1"));
    const QList<QStringList> rows = sheetRows(book);
    ASSERT_EQ(rows.size(), 3) << "a header and the two rows of either case";
    EXPECT_EQ(rows[0], (QStringList{"罐号", "时间", "次数"}));
    EXPECT_EQ(rows[1][0], QStringLiteral("1#罐"));
    // Indices count from 0: row 1 is the first one under the header, columns 1 and 2 are 时间 and
    // 次数.
    const workbook::Cell* when = opened.book->sheet(0).cell(1, 1);
    const workbook::Cell* count = opened.book->sheet(0).cell(1, 2);
    ASSERT_TRUE(when && count);
    EXPECT_TRUE(std::holds_alternative<double>(when->value)) << "a date is a date serial";
    EXPECT_TRUE(std::holds_alternative<double>(count->value));

    // A statement the database refuses writes nothing.
    const QString other = path("refused.xlsx");
    EXPECT_FALSE(writeExportBook(work, exportStatement("SELECT 没有 FROM 罐明细", other)).ok());
    EXPECT_FALSE(QFile::exists(other));
}

TEST_F(BenchFolder, ExportBookOpensInTheOfficeSuite)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "no office suite on this machine";
    const QString book = claimExportBook(folder, nullptr);
    ASSERT_TRUE(writeExportBook(work, exportStatement("SELECT 明细号, 罐号, 时间 FROM 罐明细", book)).ok());
    QProcess p;
    p.setWorkingDirectory(folder);
    // A user profile inside the test folder keeps the run apart from the user's own settings and
    // from an office that is already open.
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + path("lo"), QStringLiteral("--headless"),
                      QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"), path("csv"), book});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString csv = QString::fromUtf8(readBytes(path("csv/book1.csv")));
    const QStringList lines = csv.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A header and the three fixture rows. The error output of the converter is added to the
    // message, since a failed conversion leaves no file and so no lines.
    ASSERT_EQ(lines.size(), 4) << csv.toStdString() << p.readAllStandardError().toStdString();
    EXPECT_EQ(lines[0].trimmed(), QStringLiteral("明细号,罐号,时间"));
    // Only the beginning is compared, because how the time is written is up to the office suite's
    // formatting.
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("200801010000001003,1#罐,"))) << lines[3].toStdString();
}
