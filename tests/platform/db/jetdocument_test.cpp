// What the Windows system's Jet files become: the step after the reader for
// record documents (from databases made here in the reader's shape, and from
// the shared Jet samples through the reader), and the conversion in place of
// the program folder's flist.dat and tkdt6.tkb, under refusals and kills.
#include "tests/common/filebytes.h"
#include "tests/common/jetsamples.h"
#include "dbfixture.h"

#include "platform/db/container.h"
#include "platform/db/jetdocument.h"
#include "platform/db/jetreader.h"
#include "platform/db/recordtables.h"
#include "platform/text/seqfile.h"
#include "platform/winui/programfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <sqlite3.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using testfiles::bytesOf;
using testfiles::writeBytes;

namespace {

QByteArray sample(const char* name) { return jetsamples::bytes(name); }

void exec(db::Connection& conn, const QString& sql)
{
    auto r = conn.execute(sql);
    ASSERT_TRUE(r.ok()) << sql.toStdString() << " " << r.message().toStdString();
}

// A database as the reader gives a Windows record document: Jet's types, the
// record tables' names and the columns a Windows document holds (a subset, in
// another order, one name in another case), and a table of the user's own.
void windowsDocumentShape(const QString& path)
{
    db::Connection conn;
    ASSERT_TRUE(conn.open(path, db::Connection::Mode::Create).ok());
    exec(conn, QStringLiteral("CREATE TABLE 汇总 (结束时间 DATETIME, 汇总号 TEXT(15), 船名 TEXT(20), 合计净量_t DOUBLE, "
                              "备注 LONGTEXT, 旧字段 TEXT(10))"));
    ASSERT_TRUE(conn.execute(QStringLiteral("INSERT INTO 汇总 VALUES ('1998-03-04 17:05:09', '980304080000001', '长江1', "
                                            "1234.5, ?, 'x')"),
                             {QStringLiteral("第一行\r\n第二行")})
                    .ok());
    exec(conn, QStringLiteral("INSERT INTO 汇总 (汇总号) VALUES ('980305080000002')"));
    // Rows without a key: none, blank, binary.
    exec(conn, QStringLiteral("INSERT INTO 汇总 (船名) VALUES ('无号')"));
    exec(conn, QStringLiteral("INSERT INTO 汇总 (汇总号, 船名) VALUES ('  ', '空号')"));

    exec(conn, QStringLiteral("CREATE TABLE 罐明细 (明细号 TEXT(20), 时间 DATETIME, 罐号 TEXT(20), 液位_m TEXT(8), "
                              "[F值] TEXT(10), [温度系数f值] TEXT(10), [vcf] TEXT(10))"));
    exec(conn, QStringLiteral("INSERT INTO 罐明细 VALUES ('980304080000001-0001', '1898-01-01 06:00:00', 'T1', '10.255', "
                              "'1.1', '2.2', '0.9876')"));
    // A value its column cannot take: binary data has no text.

    // A record table whose columns are none of the template's.
    exec(conn, QStringLiteral("CREATE TABLE 流量计明细 (CategoryID INTEGER, CategoryName TEXT(15))"));
    exec(conn, QStringLiteral("INSERT INTO 流量计明细 VALUES (1, 'Beverages'), (2, 'Condiments')"));
    exec(conn, QStringLiteral("CREATE TABLE 自用 (名称 TEXT(10), 数量 INTEGER)"));
    exec(conn, QStringLiteral("INSERT INTO 自用 VALUES ('甲', 3)"));
    conn.close();
    // Binary data, as the reader writes an OLE object or a binary column: a
    // key that is none, and a value its text column cannot take.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(raw,
                           "INSERT INTO 汇总 (汇总号, 船名) VALUES (x'0102', '二进制');"
                           "INSERT INTO 罐明细 VALUES ('980304080000001-0002', NULL, x'00ff', '1', NULL, NULL, NULL);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
}

} // namespace

TEST(ShapeRecordDocument, WindowsTablesBecomeTheTemplatesAndOthersStay)
{
    dbtest::RecordDb scratch;   // only for its folder
    const QString path = scratch.file(QStringLiteral("w.db"));
    windowsDocumentShape(path);
    QList<db::LeftOut> leftOut;
    ASSERT_TRUE(db::shapeRecordDocument(path, false, &leftOut).ok());

    // What the template's tables cannot take is named, table by table.
    QStringList named;
    for (const db::LeftOut& l : leftOut)
        named << QStringLiteral("%1 %2 %3 %4").arg(int(l.kind)).arg(l.table, l.columns.join(u',')).arg(l.rows);
    EXPECT_EQ(named, QStringList({QStringLiteral("0 汇总 结束时间,汇总号,船名,合计净量_t,备注,旧字段 3"),
                                  QStringLiteral("2 汇总 旧字段 1"), QStringLiteral("1 罐明细 罐号 1"),
                                  QStringLiteral("0 流量计明细 CategoryID,CategoryName 2")}));

    db::Connection conn;
    ASSERT_TRUE(conn.open(path).ok());
    // Every record table in the template's column order, the missing ones empty.
    for (const db::TableDef& t : db::recordTableDefs()) {
        auto cols = conn.table(t.name);
        ASSERT_TRUE(cols.has_value()) << t.name.toStdString();
        ASSERT_EQ(cols->columns.size(), t.columns.size()) << t.name.toStdString();
        for (int i = 0; i < t.columns.size(); ++i)
            EXPECT_EQ(cols->columns[i].name, t.columns[i].name) << t.name.toStdString() << " " << i;
    }
    EXPECT_EQ(dbtest::rows(conn, QStringLiteral("SELECT 汇总号, 开始时间, 结束时间, 船名, 合计净量_t, 备注 FROM 汇总 ORDER BY 汇总号")),
              QStringLiteral("980304080000001|~|1998-3-4 17:5:9|长江1|1234.5|第一行\r\n第二行;"
                             "980305080000002|~|~|~|~|~"));
    // F值 and f值 keep apart; a name in another case finds its column; a date
    // before 1900 stays a date.
    EXPECT_EQ(dbtest::rows(conn, QStringLiteral("SELECT 明细号, 时间, 罐号, 液位_m, [F值], [f值], VCF FROM 罐明细")),
              QStringLiteral("980304080000001-0001|1898-1-1 6:0:0|T1|10.255|1.1|2.2|0.9876;"
                             "980304080000001-0002|~|~|1|~|~|~"));
    EXPECT_EQ(dbtest::rows(conn, QStringLiteral("SELECT count(*) FROM 流量计明细")), QStringLiteral("0"));
    // Stored sortable, as the template's time columns keep them.
    EXPECT_EQ(dbtest::storedValue(path, QStringLiteral("SELECT 结束时间 FROM 汇总 WHERE 汇总号 = '980304080000001'")),
              QStringLiteral("1998-03-04 17:05:09"));
    EXPECT_EQ(dbtest::rows(conn, QStringLiteral("SELECT 名称, 数量 FROM 自用")), QStringLiteral("甲|3"));
    EXPECT_EQ(dbtest::storedValue(path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE 'velk_jet%'")), QStringLiteral("0"));
    // The key column is indexed, as in the template.
    EXPECT_EQ(dbtest::storedValue(path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = '汇总'")),
              QStringLiteral("1"));
}

TEST(ShapeRecordDocument, NoRecordTablesIsRefusedAndLeftAlone)
{
    jetsamples::ReaderFolder folder;
    dbtest::RecordDb scratch;
    const QString path = scratch.file(QStringLiteral("n.db"));
    {
        db::Connection conn;
        ASSERT_TRUE(conn.open(path, db::Connection::Mode::Create).ok());
        exec(conn, QStringLiteral("CREATE TABLE Customers (CustomerID TEXT(5))"));
    }
    const QByteArray before = bytesOf(path);
    EXPECT_EQ(db::shapeRecordDocument(path).number(), db::err::JetNoRecordTables);
    EXPECT_EQ(bytesOf(path), before);

    // The samples wrapped in a record-document header: no record tables, no working copy.
    for (const char* name : {"nwind.mdb", "DateTestDatabase.mdb"}) {
        const QString doc = scratch.file(QString::fromLatin1(name) + QStringLiteral(".rcdf"));
        writeBytes(doc, db::makeHeader(5, db::templateHeaderText(), QByteArray(8, ' ')).headerCopyBytes()
                           + sample(name));
        EXPECT_TRUE(db::jetContainer(doc)) << name;
        const QString work = scratch.file(QStringLiteral("9.tmp"));
        auto r = db::extractContainer(doc, work, scratch.file(QStringLiteral("9.top")));
        EXPECT_EQ(r.number(), db::err::JetNoRecordTables) << name;
        EXPECT_FALSE(QFile::exists(work)) << name;
        EXPECT_FALSE(QFile::exists(scratch.file(QStringLiteral("9.top")))) << name;
        // Nothing on its way to the working copy is left beside it.
        EXPECT_EQ(QDir(scratch.file(QStringLiteral("."))).entryList({QStringLiteral("*9.tmp*")}, QDir::Files | QDir::Hidden),
                  QStringList()) << name;
    }
}

class InPlace : public ::testing::Test {
protected:
    QTemporaryDir dir;
    jetsamples::ReaderFolder folder;   // where the reader is, apart from the files converted
    QString file(const QString& name) const { return dir.filePath(name); }
    QStringList leftovers() const
    {
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        return names;
    }
};

// A Jet sample standing as flist.dat or tkdt6.tkb lacks their tables: refused,
// the file untouched, nothing beside it.
TEST_F(InPlace, ASampleStandingAsAProgramFileIsRefusedUntouched)
{
    for (const char* name : {"flist.dat", "tkdt6.tkb"}) {
        const QString path = file(QString::fromLatin1(name));
        const QByteArray original = sample("nwind.mdb");
        writeBytes(path, original);
        const db::JetConversion c = db::convertJetFileInPlace(path);
        EXPECT_EQ(c.outcome, db::JetConversion::Refused) << name;
        EXPECT_TRUE(c.error.description.contains(QStringLiteral("没有表"))) << c.error.description.toStdString();
        EXPECT_EQ(bytesOf(path), original) << name;
        EXPECT_EQ(leftovers(), QStringList {QString::fromLatin1(name)}) << name;
        QFile::remove(path);
    }
    // A file that is no Jet file is not this conversion's business.
    writeBytes(file(QStringLiteral("flist.dat")), QByteArray("SQLite format 3\0", 16) + QByteArray(200, 'x'));
    EXPECT_EQ(db::convertJetFileInPlace(file(QStringLiteral("flist.dat"))).outcome, db::JetConversion::NotJet);
    // Bad input claiming Jet: refused with the reason, unchanged.
    const QByteArray fake = sample("nwind.mdb").left(4096 * 3);
    writeBytes(file(QStringLiteral("tkdt6.tkb")), fake);
    const db::JetConversion bad = db::convertJetFileInPlace(file(QStringLiteral("tkdt6.tkb")));
    EXPECT_EQ(bad.outcome, db::JetConversion::Refused);
    EXPECT_EQ(bytesOf(file(QStringLiteral("tkdt6.tkb"))), fake);
}

// tkdt6.tkb as a Jet file (tanks-jet4.mdb: a table tk): converted once, the
// original kept beside under a name that says so, the rows and their values
// as the Jet file held them and the tank table's look-up index made.
TEST_F(InPlace, TheTankDatabaseConvertsOnceKeepingTheOriginal)
{
    const QByteArray jetTank = sample("tanks-jet4.mdb");
    const QString tanks = file(QStringLiteral("tkdt6.tkb"));
    writeBytes(tanks, jetTank);

    const db::JetConversion c = db::convertJetFileInPlace(tanks);
    ASSERT_EQ(c.outcome, db::JetConversion::Converted) << c.error.message().toStdString();
    EXPECT_EQ(c.keptAs, file(QStringLiteral("(旧版原件)tkdt6.tkb")));
    EXPECT_EQ(bytesOf(c.keptAs), jetTank);
    // Once: the converted file is no Jet file.
    EXPECT_EQ(db::convertJetFileInPlace(tanks).outcome, db::JetConversion::NotJet);

    db::Connection tank;
    ASSERT_TRUE(tank.open(tanks).ok());
    EXPECT_EQ(dbtest::rows(tank, QStringLiteral("SELECT tkname FROM tk ORDER BY tkname")), QStringLiteral("1;2;3;4;5;6"));
    EXPECT_EQ(dbtest::storedValue(tanks, QStringLiteral("SELECT DateTimeCol FROM tk WHERE ShortTextCol = 'Year 1999'")),
              QStringLiteral("9999-01-01 00:00:00"));
    EXPECT_EQ(dbtest::storedValue(tanks, QStringLiteral("SELECT LongTextCol FROM tk WHERE tkname = 1")), QStringLiteral("Hello"));
    EXPECT_EQ(dbtest::storedValue(tanks, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'tk_tkname'")), QStringLiteral("1"));
    tank.close();

    // A second Jet file under the same name later keeps its own original.
    writeBytes(tanks, jetTank);
    const db::JetConversion again = db::convertJetFileInPlace(tanks);
    ASSERT_EQ(again.outcome, db::JetConversion::Converted);
    EXPECT_EQ(again.keptAs, c.keptAs);   // the very same bytes: no second copy needed
}

// A stop asked for during a conversion leaves the file as it was, and
// nothing beside it.
TEST_F(InPlace, AStoppedConversionLeavesTheFileAsItWas)
{
    const QByteArray jetTank = sample("tanks-jet4.mdb");
    const QString tanks = file(QStringLiteral("tkdt6.tkb"));
    writeBytes(tanks, jetTank);
    std::stop_source stop;
    stop.request_stop();
    const db::JetConversion c = db::convertJetFileInPlace(tanks, stop.get_token());
    EXPECT_EQ(c.outcome, db::JetConversion::Refused);
    EXPECT_EQ(c.error.number, db::err::JetReadCancelled);
    EXPECT_EQ(bytesOf(tanks), jetTank);
    EXPECT_EQ(leftovers(), QStringList {QStringLiteral("tkdt6.tkb")});
}

// A kill at any point of a conversion leaves the file either the Jet original
// or the whole converted database; a kept original is whole too.
TEST_F(InPlace, AKillAtAnyPointLeavesTheOldOrTheNewFile)
{
    const QByteArray original = sample("nwind.mdb");
    const QString path = file(QStringLiteral("sample.dat"));
    // The system's temporary folder is watched: nothing of the conversion
    // may be left there, where no sweep of this system looks.
    QTemporaryDir systemTemp;
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(systemTemp.path()));
    auto putBack = qScopeGuard([&] { qputenv("TMPDIR", tmpdir); });
    // The kills fall anywhere from the start to a little past the end of a
    // whole conversion as long as this machine takes for one (an instrumented
    // build or a loaded machine takes many times longer); the last round lets
    // the conversion end before its kill.
    writeBytes(path, original);
    QElapsedTimer whole;
    whole.start();
    ASSERT_EQ(db::convertJetFileInPlace(path).outcome, db::JetConversion::Converted);
    const qint64 wholeUs = std::max<qint64>(whole.nsecsElapsed() / 1000, 2000);
    QFile::remove(db::keptOriginalPath(path));
    int oldSeen = 0, newSeen = 0;
    const int rounds = 24;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        for (const QString& n : leftovers())
            QFile::remove(file(n));
        writeBytes(path, original);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const db::JetConversion c = db::convertJetFileInPlace(path);
            ::_exit(c.outcome == db::JetConversion::Converted ? 0 : 1);
        }
        int status = 0;
        if (round == rounds - 1) {
            ::waitpid(child, &status, 0);
        } else {
            const qint64 span = round < 4 ? 2000 : wholeUs * 5 / 4;
            ::usleep(useconds_t(QRandomGenerator::global()->bounded(span)));
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }

        const QByteArray now = bytesOf(path);
        if (now == original) {
            ++oldSeen;
        } else {
            ++newSeen;
            db::Connection conn;
            ASSERT_TRUE(conn.open(path, db::Connection::Mode::ReadOnly).ok());
            EXPECT_EQ(dbtest::rows(conn, QStringLiteral("SELECT count(*) FROM [Order Details]")), QStringLiteral("2155"));
            EXPECT_EQ(bytesOf(db::keptOriginalPath(path)), original);
        }
        if (QFile::exists(db::keptOriginalPath(path))) {
            EXPECT_EQ(bytesOf(db::keptOriginalPath(path)), original);
        }
        // What the kill left goes with the next start's sweep of the folder.
        (void)text::removeLeftTemps(dir.path());
        QStringList expected {QStringLiteral("sample.dat")};
        if (QFile::exists(db::keptOriginalPath(path)))
            expected << QFileInfo(db::keptOriginalPath(path)).fileName();
        QStringList left = leftovers();
        left.sort();
        expected.sort();
        EXPECT_EQ(left, expected);
        EXPECT_EQ(QDir(systemTemp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        // Converting after the kill finishes the job from whatever was left.
        const db::JetConversion after = db::convertJetFileInPlace(path);
        EXPECT_NE(after.outcome, db::JetConversion::Refused) << after.error.message().toStdString();
        EXPECT_EQ(bytesOf(db::keptOriginalPath(path)), original);
        EXPECT_FALSE(QFile::exists(file(QStringLiteral("(旧版原件2)sample.dat"))));
    }
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 0);
}

// A Windows document (the Jet 4 sample with a 流量计明细 of 6 rows, behind
// the template's header) of an early format keeps its record tables'
// columns as they stand, for batch paste to convert by position; one of the
// current format gets the template's, with every row and its values, and
// names the two columns the template lacks.
TEST(JetImageToWorkingCopy, WindowsDocumentsOfEveryFormat)
{
    jetsamples::ReaderFolder folder;
    const QByteArray image = sample("flowmeter-jet4.mdb");
    for (int version : {4, 5}) {
        SCOPED_TRACE(version);
        const QString doc = folder.file(QStringLiteral("v%1.rcdf").arg(version));
        writeBytes(doc, db::makeHeader(version, db::templateHeaderText(), QByteArray(8, ' ')).headerCopyBytes() + image);
        const QString work = folder.file(QStringLiteral("v%1.tmp").arg(version));
        QList<db::LeftOut> leftOut;
        const db::Status st = db::jetImageToWorkingCopy(doc, db::readContainerHeader(doc)->imageOffset, work, &leftOut);
        ASSERT_TRUE(st.ok()) << st.message().toStdString() << " " << st.error().detail.toStdString();
        EXPECT_EQ(bytesOf(doc).mid(bytesOf(doc).size() - image.size()), image);
        db::Connection conn;
        ASSERT_TRUE(conn.open(work).ok());
        const auto flow = conn.table(QStringLiteral("流量计明细"));
        ASSERT_TRUE(flow.has_value());
        if (version < 5) {
            EXPECT_EQ(flow->columns.size(), 6);
            EXPECT_EQ(flow->columns[2].name, QStringLiteral("DateCol"));
            EXPECT_TRUE(leftOut.isEmpty());
            continue;
        }
        EXPECT_EQ(flow->columns.size(), db::recordTableDefs()[3].columns.size());
        EXPECT_EQ(dbtest::rows(conn, QStringLiteral("SELECT 明细号, 流量计号 FROM 流量计明细 ORDER BY 明细号")),
                  QStringLiteral("1|Hello;2|Year 1999;3|Pre-1900 years;4|Pre-1000 years;"
                                 "5|Escaped new line \\r\\n in field;6|No new line"));
        EXPECT_EQ(dbtest::rows(conn, QStringLiteral("SELECT 时间, 备注 FROM 流量计明细 WHERE 明细号 IN ('1', '2') ORDER BY 明细号")),
                  QStringLiteral("2021-12-2 0:0:0|Hello;9999-1-1 0:0:0|Year 9999"));
        EXPECT_EQ(dbtest::rows(conn, QStringLiteral("SELECT 备注 FROM 流量计明细 WHERE 明细号 = '6'")), QStringLiteral("New line\r\nin field"));
        ASSERT_EQ(leftOut.size(), 1);
        EXPECT_EQ(leftOut[0].kind, db::LeftOut::UnknownColumns);
        EXPECT_EQ(leftOut[0].table, QStringLiteral("流量计明细"));
        EXPECT_EQ(leftOut[0].columns, QStringList({QStringLiteral("DateCol"), QStringLiteral("TimeCol")}));
        EXPECT_EQ(leftOut[0].rows, 6);
    }
}
