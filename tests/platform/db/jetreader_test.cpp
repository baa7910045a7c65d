// The Jet reader on the shared samples (see their README), through the
// reader program as the programs start it: the expected values are the
// samples' documented contents, not libmdb's.
#include "dbfixture.h"
#include "tests/common/jetsamples.h"

#include "platform/db/connection.h"
#include "platform/db/jetdocument.h"
#include "platform/db/jetreader.h"
#include "platform/db/recordset.h"
#include "platform/winui/programfolder.h"

#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <chrono>
#include <cstring>
#include <iomanip>
#include <limits>
#include <cstdio>
#include <stop_token>
#include <unistd.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <gtest/gtest.h>
#include <sqlite3.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// What this process writes to its standard error while f runs (the reader's
// output would come there if it were not sent elsewhere).
template <class F>
QByteArray standardErrorOf(F f)
{
    QTemporaryFile capture;
    EXPECT_TRUE(capture.open());
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(capture.handle(), 2);
    f();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    capture.seek(0);
    return capture.readAll();
}

QVariant one(db::Connection& conn, const QString& sql, const db::Params& params = {})
{
    auto r = conn.scalar(sql, params);
    EXPECT_TRUE(r.ok()) << sql.toStdString() << " " << r.message().toStdString();
    return r ? r.value() : QVariant();
}

// The declared type of a column, as the schema gives it.
QString declared(const QString& path, const QString& table, const QString& column)
{
    return dbtest::storedValue(path, QStringLiteral("SELECT type FROM pragma_table_info('%1') WHERE name = '%2'").arg(table, column));
}

class JetReader : public ::testing::Test {
protected:
    jetsamples::ReaderFolder folder;
    QString read(const char* name)
    {
        const QString target = folder.file(QString::fromLatin1(name) + QStringLiteral(".db"));
        auto r = db::readJetDatabase(folder.copy(name), 0, target);
        EXPECT_TRUE(r.ok()) << r.message().toStdString() << " " << r.error().detail.toStdString();
        return target;
    }
};

TEST_F(JetReader, Jet3NorthwindTablesCountsKeysAndTypes)
{
    const QString path = read("nwind.mdb");
    db::Connection conn;
    ASSERT_TRUE(conn.open(path).ok());

    struct Count {
        const char* table;
        int rows;
    };
    for (const Count& c : {Count {"Customers", 91}, Count {"Orders", 830}, Count {"Order Details", 2155},
                           Count {"Products", 77}, Count {"Categories", 8}, Count {"Employees", 9},
                           Count {"Suppliers", 29}, Count {"Shippers", 3}, Count {"Umsätze", 830}})
        EXPECT_EQ(one(conn, QStringLiteral("SELECT count(*) FROM [%1]").arg(QString::fromUtf8(c.table))).toInt(), c.rows)
            << c.table;

    EXPECT_EQ(one(conn, QStringLiteral("SELECT CompanyName FROM Customers WHERE CustomerID = 'ALFKI'")).toString(),
              QStringLiteral("Alfreds Futterkiste"));
    EXPECT_EQ(one(conn, QStringLiteral("SELECT ProductName FROM Products WHERE ProductID = 1")).toString(),
              QStringLiteral("Chai"));
    EXPECT_EQ(one(conn, QStringLiteral("SELECT CompanyName FROM Shippers WHERE ShipperID = 1")).toString(),
              QStringLiteral("Speedy Express"));
    // Yes/No: eight of Northwind's products are discontinued, Chai is not.
    EXPECT_EQ(one(conn, QStringLiteral("SELECT count(*) FROM Products WHERE Discontinued = true")).toInt(), 8);
    EXPECT_FALSE(one(conn, QStringLiteral("SELECT Discontinued FROM Products WHERE ProductID = 1")).toBool());
    // Null stays Null: Alfreds Futterkiste has no region, the vice president reports to nobody.
    EXPECT_EQ(dbtest::storedValue(path, QStringLiteral("SELECT Region FROM Customers WHERE CustomerID = 'ALFKI'")), QStringLiteral("<null>"));
    EXPECT_EQ(dbtest::storedValue(path, QStringLiteral("SELECT ReportsTo FROM Employees WHERE LastName = 'Fuller'")),
              QStringLiteral("<null>"));
    // Dates (birthdays of Nancy Davolio and Andrew Fuller) and a memo read across pages.
    EXPECT_EQ(dbtest::storedValue(path, QStringLiteral("SELECT BirthDate FROM Employees WHERE LastName = 'Davolio'")),
              QStringLiteral("1948-12-08 00:00:00"));
    EXPECT_EQ(dbtest::storedValue(path, QStringLiteral("SELECT BirthDate FROM Employees WHERE LastName = 'Fuller'")),
              QStringLiteral("1952-02-19 00:00:00"));
    EXPECT_TRUE(dbtest::storedValue(path, QStringLiteral("SELECT Notes FROM Employees WHERE LastName = 'Davolio'"))
                    .startsWith(QStringLiteral("Education includes a BA in psychology from Colorado State University in 1970.")));
    // Code page 1252 text of a Jet 3 file.
    EXPECT_EQ(one(conn, QStringLiteral("SELECT count(*) FROM [Umsätze] WHERE ShipAddress LIKE '%Bolívar%'")).toInt() > 0, true);

    // OLE objects byte for byte: Access's OLE header starts 0x15 0x1C.
    auto photo = one(conn, QStringLiteral("SELECT Photo FROM Employees WHERE LastName = 'Davolio'")).toByteArray();
    ASSERT_GT(photo.size(), 1000);
    EXPECT_EQ(quint8(photo[0]), 0x15);
    EXPECT_EQ(quint8(photo[1]), 0x1C);

    struct Type {
        const char *table, *column, *type;
    };
    for (const Type& t : {Type {"Orders", "OrderID", "INTEGER"}, Type {"Orders", "OrderDate", "DATETIME"},
                          Type {"Orders", "Freight", "DOUBLE"}, Type {"Customers", "CompanyName", "TEXT(40)"},
                          Type {"Employees", "Notes", "LONGTEXT"}, Type {"Categories", "Picture", "BLOB"},
                          Type {"Products", "Discontinued", "YESNO"}, Type {"Products", "UnitsInStock", "INTEGER"},
                          Type {"Order Details", "Discount", "DOUBLE"}})
        EXPECT_EQ(declared(path, QString::fromUtf8(t.table), QString::fromUtf8(t.column)), QString::fromUtf8(t.type))
            << t.table << "." << t.column;
    // The autonumber stays one: a new order gets the next key.
    ASSERT_TRUE(conn.execute(QStringLiteral("INSERT INTO Orders (CustomerID) VALUES ('ALFKI')")).ok());
    EXPECT_EQ(one(conn, QStringLiteral("SELECT count(*) FROM Orders WHERE OrderID IS NULL")).toInt(), 0);
}

TEST_F(JetReader, Jet4DatesBefore1900AndIn9999MemosAndTexts)
{
    const QString path = read("DateTestDatabase.mdb");
    db::Connection conn;
    ASSERT_TRUE(conn.open(path).ok());
    EXPECT_EQ(one(conn, QStringLiteral("SELECT count(*) FROM DateTest")).toInt(), 6);
    EXPECT_EQ(dbtest::storedValue(path, QStringLiteral("SELECT count(*) FROM pragma_table_info('DateTest')")), QStringLiteral("6"));
    EXPECT_EQ(one(conn, QStringLiteral("SELECT LongTextCol FROM DateTest WHERE IDCol = 1")).toString(), QStringLiteral("Hello"));
    EXPECT_EQ(declared(path, QStringLiteral("DateTest"), QStringLiteral("LongTextCol")), QStringLiteral("LONGTEXT"));
    EXPECT_EQ(declared(path, QStringLiteral("DateTest"), QStringLiteral("ShortTextCol")), QStringLiteral("TEXT(255)"));
    EXPECT_EQ(declared(path, QStringLiteral("DateTest"), QStringLiteral("DateCol")), QStringLiteral("DATETIME"));

    // The dates the rows hold, by their texts.
    EXPECT_EQ(dbtest::storedValue(path, QStringLiteral("SELECT DateTimeCol FROM DateTest WHERE ShortTextCol = 'Hello'")),
              QStringLiteral("2021-12-02 00:00:00"));
    EXPECT_EQ(dbtest::storedValue(path, QStringLiteral("SELECT DateTimeCol FROM DateTest WHERE ShortTextCol = 'Year 1999'")),
              QStringLiteral("9999-01-01 00:00:00"));
    EXPECT_EQ(dbtest::storedValue(path, QStringLiteral("SELECT LongTextCol FROM DateTest WHERE ShortTextCol = 'Year 1999'")),
              QStringLiteral("Year 9999"));
    EXPECT_EQ(dbtest::storedValue(path, QStringLiteral("SELECT DateTimeCol || '|' || DateCol || '|' || TimeCol FROM DateTest "
                                          "WHERE ShortTextCol = 'Pre-1900 years'")),
              QStringLiteral("1898-01-01 00:00:00|1899-01-01 00:00:00|1900-01-01 00:00:00"));
    EXPECT_EQ(dbtest::storedValue(path, QStringLiteral("SELECT LongTextCol FROM DateTest WHERE IDCol = 6")),
              QStringLiteral("New line\r\nin field"));
    // Dates sort chronologically across the centuries.
    EXPECT_EQ(one(conn, QStringLiteral("SELECT TOP 1 ShortTextCol FROM DateTest ORDER BY DateTimeCol")).toString(),
              QStringLiteral("Pre-1000 years"));
}

// The value a query gives on the database file itself, as SQLite holds it:
// a whole number as qint64, a real as double (bit for bit), a text as
// QString, Null as an invalid QVariant.
QVariant storedAsHeld(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    auto close = qScopeGuard([&] { sqlite3_close_v2(db); });
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql.toStdString() << ": " << sqlite3_errmsg(db);
        return {};
    }
    auto finalize = qScopeGuard([&] { sqlite3_finalize(st); });
    if (sqlite3_step(st) != SQLITE_ROW)
        return QStringLiteral("<none>");
    switch (sqlite3_column_type(st, 0)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(st, 0)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, 0));
    case SQLITE_TEXT: return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    default: return {};
    }
}

template <class T>
QByteArray littleEndianBytes(T v)
{
    QByteArray b(sizeof v, '\0');
    std::memcpy(b.data(), &v, sizeof v);   // this machine is little-endian, as Jet is
    return b;
}

// A Decimal of the file: its sign byte and the 128-bit magnitude as four
// 32-bit words, the highest first, each little-endian.
QByteArray decimalBytes(bool negative, quint32 w3, quint32 w2, quint32 w1, quint32 w0)
{
    return QByteArray(1, negative ? char(0x80) : '\0') + littleEndianBytes(w3) + littleEndianBytes(w2)
           + littleEndianBytes(w1) + littleEndianBytes(w0);
}

// Each numeric type of Jet, below zero and at its ends, read back as the file
// holds it. The values are put into a row of a sample in place of a known
// one (Northwind's Order Details 10248/11 for Jet 3, DateTest's row 1 for
// Jet 4); a type no sample has is given to a column of the same width by
// its entry in the table's definition (type, and length where it differs),
// the row's bytes read at the same place.
TEST_F(JetReader, EveryNumericTypeReadsAsStoredBelowZeroAndAtItsEnds)
{
    struct Sample {
        const char* file;
        QByteArray rowPattern;   // the row's bytes from the first column on
        qsizetype rowSkip;       // bytes of the row before them
        qsizetype columns;       // the column entries of the table's definition
        int entrySize, lengthAt;
        const char* table;
    };
    const Sample jet3 {"nwind.mdb", littleEndianBytes(qint32(10248)) + littleEndianBytes(qint32(11))
                                        + littleEndianBytes(qint64(140000)) + littleEndianBytes(qint16(12)),
                       0, 415 * 2048 + 67, 18, 16, "[Order Details] WHERE OrderID = 10248 AND ProductID NOT IN (42, 72)"};
    const Sample jet4 {"DateTestDatabase.mdb", QByteArray::fromHex("06000100000000000000 80bee540"), 2,
                       18 * 4096 + 63, 25, 23, "DateTest WHERE IDCol = 1"};
    struct Case {
        const Sample* sample;
        int column;          // its place in the row's fixed part and in the definition
        qsizetype at;        // of the value in the row's fixed part
        int type, length;    // the entry's new type and length, 0 where kept
        QByteArray bytes;
        const char* name;    // the column
        QVariant expected;
    };
    const double fltMax = 3.402823e38;   // Single by its 7 digits
    const Case cases[] = {
        {&jet3, 3, 16, 0, 0, littleEndianBytes(qint16(-5)), "Quantity", qint64(-5)},
        {&jet3, 3, 16, 0, 0, littleEndianBytes(qint16(-32768)), "Quantity", qint64(-32768)},
        {&jet3, 3, 16, 0, 0, littleEndianBytes(qint16(32767)), "Quantity", qint64(32767)},
        {&jet3, 3, 16, 2, 1, QByteArray(1, char(0xff)), "Quantity", qint64(255)},   // Byte: unsigned
        {&jet3, 1, 4, 0, 0, littleEndianBytes(qint32(-1)), "ProductID", qint64(-1)},
        {&jet3, 1, 4, 0, 0, littleEndianBytes(std::numeric_limits<qint32>::min()), "ProductID",
         qint64(std::numeric_limits<qint32>::min())},
        {&jet3, 2, 8, 0, 0, littleEndianBytes(qint64(-12345678)), "UnitPrice", -1234.5678},
        {&jet3, 2, 8, 0, 0, littleEndianBytes(std::numeric_limits<qint64>::min()), "UnitPrice", -922337203685477.5808},
        {&jet3, 2, 8, 0, 0, littleEndianBytes(std::numeric_limits<qint64>::max()), "UnitPrice", 922337203685477.5807},
        {&jet3, 2, 8, 7, 0, littleEndianBytes(-1.5e300), "UnitPrice", -1.5e300},   // Double
        {&jet3, 2, 8, 7, 0, littleEndianBytes(-std::numeric_limits<double>::denorm_min()), "UnitPrice",
         -std::numeric_limits<double>::denorm_min()},
        {&jet3, 4, 18, 0, 0, littleEndianBytes(-0.1f), "Discount", -0.1},
        {&jet3, 4, 18, 0, 0, littleEndianBytes(-std::numeric_limits<float>::max()), "Discount", -fltMax},
        {&jet4, 1, 4, 0, 0, littleEndianBytes(-1.25), "DateTimeCol", QStringLiteral("1899-12-29 06:00:00")},
        // Decimal (precision 28, scale 4): -12345678901234.5678, and the largest magnitude.
        {&jet4, 1, 4, 0x10, 17, decimalBytes(true, 0, 0, 28744523, 2788225870u), "DateTimeCol", -12345678901234.5678},
        {&jet4, 1, 4, 0x10, 17, decimalBytes(true, 0, ~0u, ~0u, ~0u), "DateTimeCol", -7922816251426433759354395.0335},
        {&jet4, 1, 4, 0x0f, 16, QByteArray::fromHex("78563412cdab01ef0123456789abcdef"), "DateTimeCol",
         QStringLiteral("{12345678-ABCD-EF01-0123-456789ABCDEF}")},   // Replication ID
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sample->file) + " " + c.name + " case " + std::to_string(n));
        QByteArray b = jetsamples::bytes(c.sample->file);
        const qsizetype row = b.indexOf(c.sample->rowPattern);
        ASSERT_GE(row, 0);
        ASSERT_EQ(b.indexOf(c.sample->rowPattern, row + 1), -1);
        b.replace(row + c.sample->rowSkip + c.at, c.bytes.size(), c.bytes);
        const qsizetype entry = c.sample->columns + qsizetype(c.column) * c.sample->entrySize;
        if (c.type) {
            b[entry] = char(c.type);
            if (c.length)
                b.replace(entry + c.sample->lengthAt, 2, littleEndianBytes(quint16(c.length)));
            if (c.type == 0x10) {   // scale and precision, where libmdb reads them
                b[entry + 11] = 4;
                b[entry + 12] = 28;
            }
        }
        const QString target = folder.file(QStringLiteral("values.db"));
        auto r = db::readJetDatabase(folder.written(QStringLiteral("values.mdb"), b), 0, target);
        ASSERT_TRUE(r.ok()) << r.message().toStdString() << " " << r.error().detail.toStdString();
        const QVariant v = storedAsHeld(target, QStringLiteral("SELECT \"%1\" FROM %2")
                                                    .arg(QLatin1String(c.name), QString::fromLatin1(c.sample->table)
                                                                                    .replace(u'[', u'"')
                                                                                    .replace(u']', u'"')));
        EXPECT_EQ(v.typeId(), c.expected.typeId()) << v.toString().toStdString();
        EXPECT_EQ(v, c.expected) << std::setprecision(17) << v.toDouble() << " for " << c.expected.toDouble();
        ++n;
    }
}

TEST(JetDate, SerialsAndTimesOfDay)
{
    struct Case {
        double serial;
        const char* text;
    };
    for (const Case& c : {Case {0, "1899-12-30 00:00:00"}, Case {1.5, "1899-12-31 12:00:00"},
                          Case {-1.25, "1899-12-29 06:00:00"},   // the fraction counts forward from midnight
                          Case {2958465.99998, "9999-12-31 23:59:58"},
                          Case {36526.99999999, "2000-01-02 00:00:00"},   // rounded to the next midnight
                          Case {-1.99999999, "1899-12-30 00:00:00"},
                          Case {2958466, ""}, Case {-700000, ""}})
        EXPECT_EQ(db::jetDateText(c.serial), QString::fromLatin1(c.text)) << c.serial;
}

// Another thread of the program inside SQLite while a file is read (a
// document's check or the document list's query, say): it holds SQLite's
// own locks at that moment, and the reading must not wait on them.
TEST_F(JetReader, ReadsWhileAnotherThreadHoldsSQLitesLocks)
{
    std::mutex m;
    std::condition_variable cv;
    bool holding = false, done = false;
    std::thread other([&] {
        sqlite3_mutex* locks[] = {sqlite3_mutex_alloc(SQLITE_MUTEX_STATIC_MAIN), sqlite3_mutex_alloc(SQLITE_MUTEX_STATIC_MEM),
                                  sqlite3_mutex_alloc(SQLITE_MUTEX_STATIC_VFS1)};
        for (sqlite3_mutex* l : locks)
            sqlite3_mutex_enter(l);
        std::unique_lock<std::mutex> lock(m);
        holding = true;
        cv.notify_all();
        cv.wait(lock, [&] { return done; });
        for (sqlite3_mutex* l : locks)
            sqlite3_mutex_leave(l);
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return holding; });
    }
    const QString target = folder.file(QStringLiteral("held.db"));
    auto r = db::readJetDatabase(folder.copy("nwind.mdb"), 0, target);
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_all();
    other.join();
    ASSERT_TRUE(r.ok()) << r.message().toStdString() << " " << r.error().detail.toStdString();
    EXPECT_TRUE(r->contains(QStringLiteral("Customers")));
    db::Connection conn;
    ASSERT_TRUE(conn.open(target).ok());
    EXPECT_EQ(one(conn, QStringLiteral("select count(*) from Customers")).toInt(), 91);
}

// Bad input: a cut-off file, zeroed pages, a file that only claims to be
// Jet, a bent count, random bytes: each refused as damaged within the
// reader's bounds, with nothing printed and nothing written.
TEST(JetReaderBadInput, RefusedWithinTheBoundsWithoutOutput)
{
    jetsamples::ReaderFolder folder;
    const QByteArray good = jetsamples::bytes("nwind.mdb");
    const QByteArray jet4 = jetsamples::bytes("DateTestDatabase.mdb");
    // Jet 3 pages are 2048 bytes; zeroed table-definition pages make libmdb
    // itself fall over, zeroed data pages cut tables short.
    auto zeroed = [&](int first, int last) {
        QByteArray b = good;
        std::fill(b.begin() + first * 2048, b.begin() + last * 2048, '\0');
        return b;
    };
    auto random = [](QByteArray b, qsizetype from) {
        QRandomGenerator g(7);
        for (qsizetype i = from; i < b.size(); ++i)
            b[i] = char(g.bounded(256));
        return b;
    };
    const QByteArray fake = good.left(64) + QByteArray(4096 * 4, 'x');
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    for (const Case& c : {Case {"truncated", good.left(good.size() / 3)}, Case {"zeroed 20-100", zeroed(20, 100)},
                          Case {"zeroed 300-600", zeroed(300, 600)}, Case {"zeroed 800-1000", zeroed(800, 1000)},
                          Case {"fake", fake}, Case {"header only", good.left(19)},
                          Case {"looped long value", jetsamples::loopedLongValue(good)},
                          Case {"random bytes", random(jet4, 2 * 4096)}}) {
        SCOPED_TRACE(c.name);
        const QString source = folder.written(QString::fromLatin1(c.name) + QStringLiteral(".mdb"), c.bytes);
        const QString target = folder.file(QString::fromLatin1(c.name) + QStringLiteral(".db"));
        db::Result<QStringList> r = QStringList();
        const QByteArray printed = standardErrorOf([&] { r = db::readJetDatabase(source, 0, target); });
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.number(), db::err::JetDamaged) << r.error().detail.toStdString();
        EXPECT_EQ(r.description(), QStringLiteral("旧版系统的数据库已损坏，无法完整读取。"));
        EXPECT_EQ(printed, QByteArray());
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_EQ(testfiles::bytesOf(source), c.bytes);
    }
    EXPECT_EQ(db::readJetDatabase(folder.written(QStringLiteral("s.mdb"), QByteArray("SQLite format 3")), 0,
                                  folder.file(QStringLiteral("s.db")))
                  .number(),
              db::err::UnrecognizedFormat);
}

// The reader is found in the program folder only: without it there, a file
// is refused and says where the reader was looked for.
TEST(JetReaderBadInput, WithoutTheReaderInTheProgramFolderTheFileIsRefused)
{
    QTemporaryDir empty;
    winui::setProgramFolder(empty.path());
    auto back = qScopeGuard([] { winui::setProgramFolder(QString()); });
    ASSERT_TRUE(jetsamples::copyTo("DateTestDatabase.mdb", empty.filePath(QStringLiteral("d.mdb"))));
    auto r = db::readJetDatabase(empty.filePath(QStringLiteral("d.mdb")), 0, empty.filePath(QStringLiteral("d.db")));
    EXPECT_EQ(r.number(), db::err::UnrecognizedFormat);
    EXPECT_TRUE(r.error().detail.contains(empty.path())) << r.error().detail.toStdString();
}

// A stop asked for while the reader works ends it: the reader here never
// ends by itself, so the reading comes back only through the stop, and
// nothing is left of it.
TEST(JetReaderBadInput, AStopEndsTheReader)
{
    jetsamples::ReaderFolder folder;
    ASSERT_TRUE(jetsamples::putStalledReader(folder.path()));
    const QString source = folder.copy("nwind.mdb");
    const QString target = folder.file(QStringLiteral("stopped.db"));
    std::stop_source stop;
    std::atomic<bool> returned {false};
    std::thread asking([&] {
        while (!returned.load() && !jetsamples::readerBegan(target))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop.request_stop();
    });
    auto r = db::readJetDatabase(source, 0, target, stop.get_token());
    returned.store(true);
    asking.join();
    EXPECT_EQ(r.number(), db::err::JetReadCancelled) << r.message().toStdString() << " " << r.error().detail.toStdString();
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("-journal")));
}

} // namespace
