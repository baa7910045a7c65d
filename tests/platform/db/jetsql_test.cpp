// Jet SQL as the system builds it and users type it, run on a real SQLite file.
#include "dbfixture.h"

#include "platform/db/jetsql.h"
#include "platform/text/clock.h"
#include "platform/text/vbdate.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include <sqlite3.h>

using dbtest::rows;

namespace {

struct Case {
    const char* sql;
    const char* expected;   // rows as dbtest::rows gives them, or "Err<number>:..." prefix
};

class JetSql : public ::testing::Test {
protected:
    void SetUp() override
    {
        text::clock::setFixed(QDateTime(QDate(2008, 5, 1), QTime(8, 30, 0)));
        auto& c = d.conn;
        dbtest::addTankRow(c, "B1-0001", QVariant(), "2007-1-2 3:04:05", "T1", "柴油", "1.50");
        dbtest::addTankRow(c, "B1-0002", "作废", "2007-1-10 0:00:00", "t2", "汽油", "0.85");
        dbtest::addTankRow(c, "B1-0003", "新", "2007-1-9 23:59:59", "T3", "原油", QVariant());
        dbtest::addTankRow(c, "B2-0001", "", "2006-12-31 12:00", "T1", "柴油", "10");
        exec("insert into 汇总 (汇总号, ★, 开始时间, 船名) values ('B1', '1 新', #2007-1-1#, 'Hope')");
        exec("insert into 汇总 (汇总号, ★, 开始时间, 船名) values ('B3', '', '2007-2-1 8:00:00', Null)");
        exec("update 罐明细 set [15℃密度_g／cm3] = '0.8312', f值 = '1.2', F值 = '3.4' where 明细号 = 'B1-0001'");
        exec("create table tk (tkname text(50), msg text, dateA datetime, dateZ datetime, Vmax text(20), "
             "Vb1Mod smallint, Vb1 memo, BaoWen yesno, enable yesno, id counter)");
        exec("insert into tk (tkname, dateA, dateZ, Vmax, Vb1Mod, BaoWen, enable) values "
             "('T1', #2006-1-1#, #2008-12-31#, '5000', '1', True, 1)");
        exec("insert into tk (tkname, dateA, dateZ, Vmax, Vb1Mod, BaoWen, enable) values "
             "('T2', '2005-1-1', '2006-1-1', '3000', 0, False, 0)");
        exec("create table 历史 (文件全名 text, 文件打开时间 datetime, 缓存号 integer, 缓存字节 double)");
        exec("INSERT INTO 历史 VALUES ('c:\\file.velk', '1900-1-1 0:00:00', '0', 0)");
        exec("INSERT INTO 历史 VALUES ('d:\\a.rcdf', '2008-4-30 17:05:00', 3, '1024')");
    }
    void TearDown() override { text::clock::clearFixed(); }

    void exec(const char* sql)
    {
        auto r = d.conn.execute(QString::fromUtf8(sql));
        ASSERT_TRUE(r.ok()) << sql << " -> " << r.message().toStdString();
    }

    void check(const std::vector<Case>& cases)
    {
        for (const auto& c : cases) {
            const QString got = rows(d.conn, QString::fromUtf8(c.sql));
            EXPECT_EQ(got.toStdString(), std::string(c.expected)) << c.sql;
        }
    }

    dbtest::RecordDb d;
};

TEST_F(JetSql, NamesLiteralsAndOperators)
{
    check({
        // bare and bracketed Chinese names, a name that begins with digits, keywords touching names
        {"select 明细号, [15℃密度_g／cm3] from 罐明细 where 15℃密度_g／cm3 = '0.8312'", "B1-0001|0.8312"},
        {"select 明细号 from 罐明细 where 品名like'%油%'and罐号='T3'", "B1-0003"},
        {"select 明细号 from 罐明细 where not(★ like '%作废%') order by 明细号", "B1-0003;B2-0001"},
        {"select 明细号 from 罐明细 where not ★ like '%作废%' and not 液位_m is null", "B2-0001"},
        {"select 明细号 from 罐明细 where ★ not like '%作废%' order by 明细号", "B1-0003;B2-0001"},
        // f值 is stored apart from F值 and shown under its own name
        {"select f值, F值 from 罐明细 where 明细号 = 'B1-0001'", "1.2|3.4"},
        // double-quoted strings; text compares without regard to case
        {"select 明细号 from 罐明细 where 罐号 = \"T2\"", "B1-0002"},
        {"select count(*) from 罐明细 where ucase(罐号) = 't1'", "2"},
        // & is Null-safe, text + propagates Null, + on numbers adds
        {"select ★ & '|' & 品名, ★ + 品名 from 罐明细 where 明细号 = 'B1-0001'", "|柴油|~"},
        {"select ★ + 品名, 液位_m + 1, 1 + 2 from 罐明细 where 明细号 = 'B2-0001'", "柴油|11|3"},
        {"select Null & Null from 罐明细 where 明细号 = 'B2-0001'", "~"},
        // LIKE with _ , IN, BETWEEN
        {"select 明细号 from 罐明细 where 明细号 like 'B_-0001' order by 明细号", "B1-0001;B2-0001"},
        {"select 明细号 from 罐明细 where 罐号 in ('t1', 'T3') order by 明细号", "B1-0001;B1-0003;B2-0001"},
        {"select 明细号 from 罐明细 where val(液位_m) between 1 and 10 order by 明细号", "B1-0001;B2-0001"},
        // arithmetic on number texts, \ and Mod, True/False
        {"select val(液位_m) * 2, 7 \\ 2, 7 mod 3, 2 ^ 3, True, False from 罐明细 where 明细号 = 'B1-0001'",
         "3|3|1|8|-1|0"},
        {"select 1 / 4 from 罐明细 where 明细号 = 'B1-0001'", "0.25"},
    });
}

TEST_F(JetSql, DateTimeColumns)
{
    check({
        // compared and sorted chronologically, read back as "yyyy-m-d h:n:s"
        {"select 明细号, 时间 from 罐明细 where 时间 > #2007-1-2# order by 时间",
         "B1-0001|2007-1-2 3:4:5;B1-0003|2007-1-9 23:59:59;B1-0002|2007-1-10 0:0:0"},
        {"select 明细号 from 罐明细 where 时间   < #2007-1-9 23:59:59# order by 时间 desc", "B1-0001;B2-0001"},
        {"select 明细号 from 罐明细 where 时间 >= '2007-1-9' and 时间 < '2007-1-10'", "B1-0003"},
        {"select 明细号 from 罐明细 where 时间 between #2007-1-2# and #2007-1-9# order by 1", "B1-0001"},
        {"select max(时间), min(时间) from 罐明细", "2007-1-10 0:0:0|2006-12-31 12:0:0"},
        // inside functions, & and LIKE a date-time column reads as its text
        {"select left(时间, 8), 时间 & '' , len(时间) from 罐明细 where 明细号 = 'B1-0002'", "2007-1-1|2007-1-10 0:0:0|15"},
        {"select 明细号 from 罐明细 where 时间 like '2007-1-1%'", "B1-0002"},
        {"select format(时间, 'yyyy年m月d日'), year(时间), month(时间), day(时间), hour(时间), minute(时间), second(时间) "
         "from 罐明细 where 明细号 = 'B1-0001'",
         "2007年1月2日|2007|1|2|3|4|5"},
        // Jet date columns read back as dates (the general date text)
        {"select 文件打开时间 from 历史 where 文件打开时间 > #1900-1-1#", "2008-4-30 17:05:00"},
        {"select dateA from tk where tkname = 't1' and dateA < #2007-6-1# order by dateA", "2006-1-1"},
    });
}

TEST_F(JetSql, Functions)
{
    check({
        {"select val('1.25-0.40'), str(12), left('柴油罐', 2), right('abc', 2), mid('abcdef', 2, 3), mid('abc', 2), "
         "len('柴油') from 汇总 where 汇总号 = 'B1'",
         "1.25| 12|柴油|bc|bcd|bc|2"},
        {"select instr('abcABC', 'C'), instr(3, 'abcabc', 'a'), replace('a-b-c', '-', '+'), trim('  x  ') & '|', "
         "ltrim('  x ') & '|', rtrim(' x  ') & '|', ucase('ab'), lcase('AB') from 汇总 where 汇总号 = 'B1'",
         "3|4|a+b+c|x||x || x||AB|ab"},
        // UCase and LCase map each character on its own, as VBScript's do
        {"select ucase('straße'), lcase('STRAßE ÄÖ'), format('maß', '>') from 汇总 where 汇总号 = 'B1'",
         "STRAßE|straße äö|MAß"},
        {"select format(3.14159, '0.00'), format('0.8500', '0.000'), format(1234.5, '#,##0.0') from 汇总 where 汇总号 = 'B1'",
         "3.14|0.850|1,234.5"},
        {"select iif(船名 is null, '无', 船名), nz(船名, '-'), nz(船名) & '|', isnull(船名) from 汇总 order by 汇总号",
         "Hope|Hope|Hope||0;无|-|||-1"},
        {"select isnumeric('1.5'), isnumeric('1.5x'), cdbl('2.5'), cint(2.5), cint(3.5), clng('1e3'), cstr(5) from 汇总 where 汇总号 = 'B1'",
         "-1|0|2.5|2|4|1000|5"},
        {"select cdate('2007-1-2 3:04'), datevalue('2007-1-2 3:04'), dateadd('d', 1, #2007-1-31#), "
         "dateadd('m', 1, #2007-1-31#), datediff('d', #2007-1-1#, #2007-3-1#), datediff('h', #2007-1-1 23:59#, #2007-1-2 0:01#) "
         "from 汇总 where 汇总号 = 'B1'",
         "2007-1-2 3:04:00|2007-1-2|2007-2-1|2007-2-28|59|1"},
        {"select now(), date(), year(now()) from 汇总 where 汇总号 = 'B1'", "2008-5-1 8:30:00|2008-5-1|2008"},
        // Round ties to even; Int floors, Fix truncates
        {"select round(2.5), round(3.5), round(0.125, 2), int(-2.5), fix(-2.5), abs(-3), sgn(-7), sgn(0), sqr(16) "
         "from 汇总 where 汇总号 = 'B1'",
         "2|4|0.12|-3|-2|3|-1|0|4"},
        // Null rules: string functions and Val give Null, conversions raise 94
        {"select left(船名, 2), len(船名), ucase(船名), year(Null), val(船名) from 汇总 where 汇总号 = 'B3'", "~|~|~|~|~"},
        // CCur keeps four decimals, ties to even; Val reads the Long suffix of &H numbers
        {"select ccur('12345678.12345'), ccur(2.00005), ccur(2.00015), ccur('-0.00015'), val('&H8000&'), val('&H8000') "
         "from 汇总 where 汇总号 = 'B1'",
         "12345678.1234|2|2.0002|-0.0002|32768|-32768"},
        {"select cdbl(船名) from 汇总 where 汇总号 = 'B3'", "Err94:无效使用 Null"},
        {"select cdbl('abc') from 汇总 where 汇总号 = 'B1'", "Err13:类型不匹配"},
        // the numeric conversions take a date (a literal, a column, Now()) as its serial
        {"select cdbl(#2024-3-5#), clng(#2024-3-5 18:00#), cint(#1900-1-1#), csng(#2024-3-5 6:00#), ccur(#2024-3-5 6:00#), "
         "clng(now()) from 汇总 where 汇总号 = 'B1'",
         "45356|45357|2|45356.25|45356.25|39569"},
        {"select cint(#2024-3-5#) from 汇总 where 汇总号 = 'B1'", "Err6:溢出"},
        {"select clng(时间), 1 as z from 罐明细 where 明细号 = 'B1-0001'", "39084|1"},
        {"select 1 / 0 from 汇总 where 汇总号 = 'B1'", "Err11:除数为零"},
    });
}

TEST_F(JetSql, QueriesOfTheSystem)
{
    check({
        // summary calculation: sums over a batch, void rows left out
        {"select  count(明细号) ,sum(val(液位_m)) from 罐明细 where 明细号 like 'B1%' and not 液位_m is null "
         "and ( ★ is null  or not ★ like '%作废%' )",
         "1|1.5"},
        {"select 品名, count(*), sum(val(液位_m)) from 罐明细 group by 品名 having count(*) > 1", "柴油|2|11.5"},
        // rows without a batch (correlated EXISTS with table-qualified names)
        {"select count(★) from 罐明细 where not exists(select ★ from 汇总 where 汇总.汇总号 =left(罐明细.明细号,2))", "1"},
        {"select 明细号 from 罐明细 where not exists(select ★ from 汇总 where 汇总.汇总号 = left(罐明细.明细号, 2))", "B2-0001"},
        {"select 明细号 from 罐明细 where left(明细号, 2) in (select 汇总号 from 汇总) and val(液位_m) > 1", "B1-0001"},
        {"select distinct 罐号 from 罐明细 where 罐号 <> 'T3' order by 罐号", "T1;t2"},
        {"select top 2 明细号 from 罐明细 order by 明细号 desc", "B2-0001;B1-0003"},
        // TOP n also returns the rows tied with the n-th, as Jet does
        {"select top 1 明细号 from 罐明细 where 罐号 <> 'T3' order by 罐号", "B1-0001;B2-0001"},
        {"select top 2 明细号, 品名 from 罐明细 order by 2 desc", "B1-0003|原油;B1-0002|汽油"},
        {"select count(*) from (select top 1 明细号, 品名 from 罐明细 order by 2, 罐号)", "2"},
        {"select count(*) from (select top 2 品名, count(*) as n from 罐明细 group by 品名 order by count(*) desc)", "3"},
        {"select top 1 明细号 from 罐明细 order by 罐号 desc", "B1-0003"},
        {"select distinct top 1 品名 from 罐明细 order by 品名", "柴油"},
        // the sort dialog's numeric key
        {"select 明细号 from 罐明细 where 液位_m is not null order by format(液位_m,\"00000000.0000\") DESC",
         "B2-0001;B1-0001;B1-0002"},
        // ORDER BY on Chinese text follows the Chinese order
        {"select 品名 from 罐明细 order by 品名, 明细号", "柴油;柴油;汽油;原油"},
        // document list: numbers written as text are numbers; sort key glued to the quote
        {"select 缓存号 + 1, 缓存字节 * 2 from 历史 where 文件全名='c:\\file.velk'", "1|0"},
        {"select 文件全名 from 历史 where 缓存号 in (-1, 3)", "d:\\a.rcdf"},
        {"select 文件全名 from 历史 where 文件全名 <> ''order by 文件打开时间 DESC", "d:\\a.rcdf;c:\\file.velk"},
        // yes/no: written as 1 by a program, still true
        {"select tkname from tk where enable=true", "T1"},
        {"select tkname,Pin from tk  where enable=true", "Err-2147217904:至少一个参数没有被指定值。"},
        {"select tkname from tk where enable= False and BaoWen = false", "T2"},
        {"select tkname, BaoWen, enable, Vb1Mod from tk order by id", "T1|True|True|1;T2|False|False|0"},
        {"select 汇总号 from 汇总 where 汇总号 = 'B1' union select 明细号 from 罐明细 where 明细号 = 'B2-0001' order by 1",
         "B1;B2-0001"},
    });
}

TEST_F(JetSql, ResultNamesFollowJet)
{
    db::Recordset rs(d.conn);
    ASSERT_TRUE(rs.open("select 明细号, count(*), 品名 as 名, sum(val(液位_m)) from 罐明细 group by 明细号, 品名").ok());
    EXPECT_EQ(rs.fieldNames(), QStringList({"明细号", "Expr1001", "名", "Expr1003"}));
}

TEST_F(JetSql, SelectIntoKeepsColumnKinds)
{
    auto n = d.conn.execute("select 明细号, 时间, 品名 into 备份 from 罐明细 where 明细号 like 'B1%'");
    ASSERT_TRUE(n.ok()) << n.message().toStdString();
    EXPECT_EQ(n.value(), 3);
    EXPECT_EQ(rows(d.conn, "select 时间 from 备份 where 时间 > #2007-1-9# order by 时间").toStdString(),
              "2007-1-9 23:59:59;2007-1-10 0:0:0");
    auto again = d.conn.execute("select 明细号 into 备份 from 罐明细");
    EXPECT_FALSE(again.ok());
    // through a record set, as the query tool runs it: the statement runs, the set stays closed
    db::Recordset rs(d.conn);
    ASSERT_TRUE(rs.open("SELECT 明细号 INTO 备份2 FROM 罐明细").ok());
    EXPECT_EQ(rs.state(), 0);
    EXPECT_EQ(rows(d.conn, "select count(*) from 备份2").toStdString(), "4");
}

TEST_F(JetSql, WritingDateTimeColumns)
{
    // A literal that is not a date is refused and the row stays as it was.
    auto bad = d.conn.execute("update 罐明细 set 时间 = '明天' where 明细号 = 'B1-0001'");
    EXPECT_EQ(bad.number(), db::err::TypeMismatchCriteria);
    auto badParam = d.conn.execute("update 罐明细 set 时间 = ? where 明细号 = 'B1-0001'", {"not a date"});
    EXPECT_EQ(badParam.number(), db::err::TypeMismatchCriteria);
    EXPECT_EQ(rows(d.conn, "select 时间 from 罐明细 where 明细号 = 'B1-0001'").toStdString(), "2007-1-2 3:4:5");
    // '' stores Null; #...# and recognised texts store the date
    ASSERT_TRUE(d.conn.execute("update 罐明细 set 时间 = '' where 明细号 = 'B1-0002'").ok());
    ASSERT_TRUE(d.conn.execute("update 罐明细 set 时间 = ? where 明细号 = 'B1-0003'", {"2007-2-3 4:5"}).ok());
    ASSERT_TRUE(d.conn.execute("insert into 罐明细 (明细号, 时间) values ('B4-0001', #2/3/2007#)").ok());
    EXPECT_EQ(rows(d.conn, "select 明细号, 时间 from 罐明细 where 明细号 in ('B1-0002', 'B1-0003', 'B4-0001') order by 明细号")
                  .toStdString(),
              "B1-0002|~;B1-0003|2007-2-3 4:5:0;B4-0001|2007-2-3 0:0:0");
    // batch paste writes every value as a quoted text
    ASSERT_TRUE(d.conn.execute("insert into 汇总 (汇总号, 开始时间, 结束时间) values('B5','2008-1-1 1:02:03','')").ok());
    EXPECT_EQ(rows(d.conn, "select 开始时间, 结束时间 from 汇总 where 汇总号 = 'B5'").toStdString(), "2008-1-1 1:2:3|~");
    // a number column takes only numbers
    EXPECT_EQ(d.conn.execute("update 历史 set 缓存号 = 'x7'").number(), db::err::TypeMismatchCriteria);
}

TEST_F(JetSql, BoundDatesCompareAsTheirLiteralsDo)
{
    // A bound value compared with a date-time column: as a date, whatever
    // its form; a date without a year takes the clock's year.
    const char* sql = "select 明细号 from 罐明细 where 时间 < ? order by 时间";
    struct BoundCase {
        QVariant value;
        const char* expected;
    } cases[] = {
        {QDateTime(QDate(2007, 1, 9), QTime(23, 59, 59)), "B2-0001;B1-0001"},
        {QStringLiteral("2007-1-2 3:4:6"), "B2-0001;B1-0001"},
        {QStringLiteral("2007/1/2"), "B2-0001"},
        {QStringLiteral("1-1"), "B2-0001;B1-0001;B1-0003;B1-0002"},   // 2008-1-1 by the fixed clock
        {QVariant(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rows(d.conn, QString::fromUtf8(sql), {c.value}).toStdString(), c.expected) << c.value.toString().toStdString();
    text::clock::setFixed(QDateTime(QDate(2007, 1, 5), QTime(0, 0)));
    EXPECT_EQ(rows(d.conn, QString::fromUtf8(sql), {QStringLiteral("1-3")}).toStdString(), "B2-0001;B1-0001");
    EXPECT_EQ(d.conn.execute(QString::fromUtf8(sql), {QStringLiteral("明天")}).number(), db::err::TypeMismatchCriteria);
}

TEST_F(JetSql, KeptTranslationsFollowTheSchemaAndTheYear)
{
    // A statement run before is translated again when another connection
    // changed the table it names.
    const QString select = QStringLiteral("select * from 历史 where 缓存号 = 3");
    EXPECT_EQ(rows(d.conn, select).toStdString(), "d:\\a.rcdf|2008-4-30 17:05:00|3|1024");
    {
        db::Connection other;
        ASSERT_TRUE(other.open(d.path).ok());
        ASSERT_TRUE(other.execute("alter table 历史 add column 备注 text").ok());
        ASSERT_TRUE(other.execute("update 历史 set 备注 = 'x'").ok());
    }
    EXPECT_EQ(rows(d.conn, select).toStdString(), "d:\\a.rcdf|2008-4-30 17:05:00|3|1024|x");
    const QString insert = QStringLiteral("insert into 历史 values (?, ?, ?, ?, ?)");
    EXPECT_TRUE(d.conn.execute(insert, {"e", QVariant(), 4, 0, "y"}).ok());
    // A date without a year takes the year of the clock when it runs.
    const QString newYear = QStringLiteral("select count(*) from 罐明细 where 时间 < #1-5#");
    EXPECT_EQ(rows(d.conn, newYear).toStdString(), "4");
    text::clock::setFixed(QDateTime(QDate(2007, 1, 1), QTime(0, 0)));
    EXPECT_EQ(rows(d.conn, newYear).toStdString(), "2");
}

TEST(JetSqlSharedSchema, FilesShareTranslationsOnlyWhileTheirTablesAreDefinedAlike)
{
    // Every connection opened on a file whose tables have the definitions of
    // one seen before takes its catalog and translations; a file whose
    // column differs only in its kind, or a schema changed after the open,
    // is read as its own.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto made = [&](const QString& name, const char* bKind) {
        const QString path = dir.filePath(name);
        db::Connection c;
        EXPECT_TRUE(c.open(path, db::Connection::Mode::Create).ok());
        EXPECT_TRUE(c.execute(QStringLiteral("create table t (a text(10), b %1)").arg(QLatin1String(bKind))).ok());
        return path;
    };
    const QString dated = made(QStringLiteral("dated.db"), "datetime");
    const QString texted = made(QStringLiteral("texted.db"), "text(30)");
    const QString datedToo = made(QStringLiteral("dated2.db"), "datetime");
    const QString datedThird = made(QStringLiteral("dated3.db"), "datetime");
    const QString insert = QStringLiteral("insert into t (a, b) values ('x', '2007-01-02 03:04:05')");
    auto written = [&](const QString& path) {
        db::Connection c;
        EXPECT_TRUE(c.open(path).ok());
        EXPECT_TRUE(c.execute(insert).ok());
        return rows(c, QStringLiteral("select * from t")).toStdString();
    };
    EXPECT_EQ(written(dated), "x|2007-1-2 3:04:05");
    EXPECT_EQ(written(texted), "x|2007-01-02 03:04:05");
    EXPECT_EQ(written(datedToo), "x|2007-1-2 3:04:05");

    // A column added on one file leaves the others of its first definition alone.
    {
        db::Connection c;
        ASSERT_TRUE(c.open(dated).ok());
        ASSERT_TRUE(c.execute(QStringLiteral("alter table t add column c text")).ok());
        EXPECT_EQ(rows(c, QStringLiteral("select * from t")).toStdString(), "x|2007-1-2 3:04:05|~");
        ASSERT_EQ(c.table(QStringLiteral("t"))->columns.size(), 3);
    }
    {
        db::Connection c;
        ASSERT_TRUE(c.open(datedThird).ok());
        EXPECT_EQ(c.table(QStringLiteral("t"))->columns.size(), 2);
    }

    // Connections on threads of their own, taking and adding translations at once.
    std::vector<std::thread> threads;
    std::atomic<int> wrong {0};
    for (const QString& path : {datedToo, texted, dated, datedToo}) {
        threads.emplace_back([&, path] {
            db::Connection c;
            if (!c.open(path).ok()) {
                ++wrong;
                return;
            }
            const std::string expected = path == texted ? "2007-01-02 03:04:05" : "2007-1-2 3:04:05";
            for (int i = 0; i < 40; ++i) {
                const QString sql = QStringLiteral("select b from t where a = 'x' and %1 = %1").arg(i);
                if (rows(c, sql).toStdString() != expected)
                    ++wrong;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(JetSql, TimesWrittenAsTextReadBackAsTheDatesTheyName)
{
    // Whatever form a time is written in, it reads back as the date the
    // general recognition makes of it, or is refused when it names none.
    const char* texts[] = {"2007-2-3 4:5:6", "2007-02-03 04:05:06", "2007-12-31 23:59:59", "2008-2-29 0:0:0",
                           "2007-2-29 1:2:3", "2007-2-3 24:0:0", "2007-2-3 4:60:0", "2007-2-3 4:5:6 ",
                           "2007-2-3  4:5:6", "2007-2-3 4:5", "2007-2-3", "2-3 4:5:6", "07-2-3 4:5:6",
                           "2007-2-3 4:5:123", "2007-123-3 4:5:6", "2007/2/3 4:5:6"};
    for (const char* t : texts) {
        const QString text = QString::fromUtf8(t);
        auto written = d.conn.execute("update 罐明细 set 时间 = ? where 明细号 = 'B1-0001'", {text});
        const auto date = text::parseDate(text);
        if (!date) {
            EXPECT_EQ(written.number(), db::err::TypeMismatchCriteria) << t;
            continue;
        }
        ASSERT_TRUE(written.ok()) << t;
        EXPECT_EQ(rows(d.conn, "select 时间 from 罐明细 where 明细号 = 'B1-0001'"), text::plainDateTimeText(*date)) << t;
    }
}

TEST_F(JetSql, ErrorsNameTheirCause)
{
    struct ErrCase {
        const char* sql;
        int number;
        const char* mention;
    };
    const ErrCase cases[] = {
        {"SELECT * INTO [Excel 8.0;Database=/tmp/book1.xls].[Sheet1] FROM 罐明细", db::err::Unsupported, "Excel 8.0"},
        {"INSERT INTO [Sheet1$] IN '' [Excel 8.0;Database=/tmp/b.xls] SELECT * FROM 罐明细", db::err::Unsupported, "IN"},
        {"select * from 没有的表", db::err::TableNotFound, "没有的表"},
        {"select 不存在 from 罐明细", db::err::MissingParameter, ""},
        {"select * from 罐明细 where", db::err::SyntaxError, ""},
        {"select * from 罐明细; delete from 罐明细", db::err::SyntaxError, ""},
        {"select foo(明细号) from 罐明细", db::err::SyntaxError, "foo"},
        {"select * from 罐明细 where 品名 = 'x", db::err::SyntaxError, ""},
    };
    for (const auto& c : cases) {
        auto r = d.conn.execute(QString::fromUtf8(c.sql));
        EXPECT_EQ(r.number(), c.number) << c.sql << " " << r.message().toStdString();
        EXPECT_TRUE(r.message().contains(QString::fromUtf8(c.mention))) << r.message().toStdString();
    }
    EXPECT_EQ(rows(d.conn, "select count(*) from 罐明细").toStdString(), "4");
}

TEST_F(JetSql, DeepStatementsAreRefusedAndLongChainsRun)
{
    auto repeat = [](const char* piece, int n) {
        QString out;
        for (int i = 0; i < n; ++i)
            out += QString::fromUtf8(piece);
        return out;
    };
    const QString where = QStringLiteral("select count(*) from 罐明细 where ");
    // Nesting without bound is a syntax error naming it, never a crash.
    const QString deep[] = {
        where + repeat("(", 10000) + "液位_m = '10'" + repeat(")", 10000),
        where + repeat("not ", 10000) + "液位_m = '10'",
        QStringLiteral("select ") + repeat("-", 10000) + "1 from 罐明细",
        QStringLiteral("select ") + repeat("len(", 10000) + "'x'" + repeat(")", 10000) + " from 罐明细",
        where + "明细号 in " + repeat("(select 明细号 from 罐明细 where 明细号 in ", 5000) + "('B1-0001')" + repeat(")", 5001),
        QStringLiteral("select * from ") + repeat("(", 10000) + "罐明细" + repeat(")", 10000),
        QStringLiteral("select 1") + repeat(" + 1", 6000) + " from 罐明细",
    };
    for (const QString& sql : deep) {
        auto r = d.conn.execute(sql);
        EXPECT_EQ(r.number(), db::err::SyntaxError) << sql.left(60).toStdString();
        EXPECT_TRUE(r.message().contains(QStringLiteral("嵌套太深"))) << r;
    }
    // Up to the bound every construct runs in SQLite too ("not (" is two levels).
    const int n = (db::jet::kMaxNesting / 2 - 1) & ~1;   // even: the NOTs cancel
    check({
        {(where + repeat("not (", n) + "液位_m = '10'" + repeat(")", n)).toUtf8().constData(), "1"},
        {(QStringLiteral("select ") + repeat("-(", n) + "1" + repeat(")", n) + " from 汇总 where 汇总号 = 'B1'").toUtf8().constData(), "1"},
        {(QStringLiteral("select ") + repeat("len(", 2 * n) + "'x'" + repeat(")", 2 * n) + " from 汇总 where 汇总号 = 'B1'").toUtf8().constData(), "1"},
        {(QStringLiteral("select 1") + repeat(" + 1", db::jet::kMaxHeight - 2) + " from 汇总 where 汇总号 = 'B1'").toUtf8().constData(),
         QByteArray::number(db::jet::kMaxHeight - 1).constData()},
    });
    // A chain of AND or OR is one level, however long.
    QStringList ors, ands;
    for (int i = 0; i < 6000; ++i)
        ors << QStringLiteral("明细号 = 'X%1'").arg(i);
    ors << QStringLiteral("明细号 = 'B2-0001'");
    for (int i = 0; i < 1000; ++i)
        ands << QStringLiteral("(明细号 <> 'X%1' or 罐号 = 'T%2')").arg(i).arg(i);
    EXPECT_EQ(rows(d.conn, where + ors.join(QStringLiteral(" or "))).toStdString(), "1");
    EXPECT_EQ(rows(d.conn, where + ands.join(QStringLiteral(" and "))).toStdString(), "4");
    EXPECT_EQ(rows(d.conn, "select count(*) from 罐明细 where 罐号 = 'T1' or 罐号 = 't2' and 品名 = '原油' or 品名 = '原油'")
                  .toStdString(), "3");
}

TEST_F(JetSql, TextColumnsCompareOnlyWithTexts)
{
    const char* mismatched[] = {
        "select 明细号 from 罐明细 where 液位_m > 10",
        "select 明细号 from 罐明细 where 10 <= 液位_m",
        "select 明细号 from 罐明细 where 液位_m in ('1.50', 10)",
        "select 明细号 from 罐明细 where 液位_m between 1 and 10",
        "select 明细号 from 罐明细 where 液位_m + 1 > 10",
        "select 明细号 from 罐明细 where 10 < (液位_m * 2) - 1",
        "update 罐明细 set ★ = 'x' where 罐号 = 1",
    };
    for (const char* sql : mismatched) {
        auto r = d.conn.execute(QString::fromUtf8(sql));
        EXPECT_EQ(r.number(), db::err::TypeMismatchCriteria) << sql;
        EXPECT_EQ(r.error().description, QStringLiteral("标准表达式中数据类型不匹配。")) << sql;
    }
    EXPECT_EQ(rows(d.conn, "select count(*) from 罐明细 where ★ = 'x'").toStdString(), "0");
    check({
        {"select 明细号 from 罐明细 where 液位_m > '1' order by 明细号", "B1-0001;B2-0001"},
        {"select 明细号 from 罐明细 where val(液位_m) > 10", ""},
        {"select 缓存号 from 历史 where 缓存号 > 2", "3"},
    });
}

TEST_F(JetSql, TextsLongerThanTheirColumnAreRefused)
{
    // 品名 is TEXT(10): ten characters fit, Chinese ones count one each.
    const QString ten = QStringLiteral("一二三四五六七八九十"), eleven = ten + u'x';
    ASSERT_TRUE(d.conn.execute("update 罐明细 set 品名 = ? where 明细号 = 'B1-0001'", {ten}).ok());
    const QString tooLong[] = {
        QStringLiteral("update 罐明细 set 品名 = '%1' where 明细号 = 'B1-0002'").arg(eleven),
        QStringLiteral("insert into 罐明细 (明细号, 品名) values ('B9-0001', '%1')").arg(eleven),
        QStringLiteral("update 罐明细 set 品名 = 品名 & 'x' where 明细号 = 'B1-0001'"),
        QStringLiteral("update 罐明细 set 品名 = 12345678901 where 明细号 = 'B1-0002'"),
        QStringLiteral("insert into 罐明细 (明细号, 品名) select 明细号 & 'z', ★ & 'abcdefghijk' from 罐明细"),
    };
    for (const QString& sql : tooLong) {
        auto r = d.conn.execute(sql);
        EXPECT_EQ(r.error().description, QStringLiteral("字段太小而不能接受所要添加的数据的数量。试着插入或粘贴较少的数据。"))
            << sql.toStdString() << " " << r;
    }
    auto param = d.conn.execute("update 罐明细 set 品名 = ? where 明细号 = 'B1-0002'", {eleven});
    EXPECT_EQ(param.error().description, QStringLiteral("字段太小而不能接受所要添加的数据的数量。试着插入或粘贴较少的数据。"));
    EXPECT_EQ(rows(d.conn, "select 明细号, 品名 from 罐明细 order by 明细号").toStdString(),
              "B1-0001|一二三四五六七八九十;B1-0002|汽油;B1-0003|原油;B2-0001|柴油");
    // a field assignment is refused the same way and leaves the row as it was
    db::Recordset rs(d.conn);
    ASSERT_TRUE(rs.open("select * from 罐明细 where 明细号 = 'B1-0002'").ok());
    auto set = rs.setValue("品名", eleven);
    EXPECT_EQ(set.error().description, QStringLiteral("字段太小而不能接受所要添加的数据的数量。试着插入或粘贴较少的数据。"));
    EXPECT_TRUE(rs.setValue("品名", ten).ok());
    EXPECT_TRUE(rs.setValue("备注", QString(5000, u'备')).ok());   // a long text has no such bound
}

TEST_F(JetSql, TypedSqlReachesOnlyThisFile)
{
    const QString other = d.file("other.db");
    for (const QString& sql : {QStringLiteral("ATTACH '%1' AS x").arg(other), QStringLiteral("PRAGMA writable_schema = 1"),
                               QStringLiteral("select load_extension('x')"), QStringLiteral("VACUUM INTO '%1'").arg(other)}) {
        EXPECT_FALSE(d.conn.execute(sql).ok()) << sql.toStdString();
    }
    EXPECT_FALSE(QFile::exists(other));

    db::Connection ro;
    ASSERT_TRUE(ro.open(d.path, db::Connection::Mode::ReadOnly).ok());
    EXPECT_FALSE(ro.execute("delete from 罐明细").ok());
    EXPECT_EQ(rows(ro, "select count(*) from 罐明细").toStdString(), "4");
}

TEST_F(JetSql, PrefixLikeOnTheKeyUsesItsIndex)
{
    auto tr = d.conn.translate("select * from 罐明细 where 明细号 like ?");
    ASSERT_TRUE(tr.ok());
    QString sql = tr.value();
    sqlite3_stmt* st = nullptr;
    const QByteArray plan = ("EXPLAIN QUERY PLAN " + sql).toUtf8();
    ASSERT_EQ(sqlite3_prepare_v2(d.conn.handle(), plan.constData(), -1, &st, nullptr), SQLITE_OK);
    sqlite3_bind_text(st, 1, "B1%", -1, SQLITE_STATIC);
    QString detail;
    while (sqlite3_step(st) == SQLITE_ROW)
        detail += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
    EXPECT_TRUE(detail.contains(QLatin1String("USING INDEX"))) << detail.toStdString();
}

TEST(JetSqlExport, ExcelTargetsAreTakenApart)
{
    auto a = db::jet::excelTarget("SELECT tkname as 罐号,  enable  as 有效 INTO [Excel 8.0;Database=/p/book1.xls].[Sheet1] FROM tk");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->workbook, "/p/book1.xls");
    EXPECT_EQ(a->sheet, "Sheet1");
    EXPECT_EQ(a->selectSql, "SELECT tkname as 罐号,  enable  as 有效   FROM tk");
    EXPECT_FALSE(a->append);
    auto b = db::jet::excelTarget("INSERT INTO [Sheet1$] IN '' [Excel 8.0;Database=/p/t.xls] SELECT * FROM 罐明细 WHERE 明细号 = 'x'");
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->workbook, "/p/t.xls");
    EXPECT_EQ(b->sheet, "Sheet1");
    EXPECT_EQ(b->selectSql, "SELECT * FROM 罐明细 WHERE 明细号 = 'x'");
    EXPECT_TRUE(b->append);
    EXPECT_FALSE(db::jet::excelTarget("select * into 备份 from 罐明细").has_value());
}

TEST(JetSqlCriterion, FindCriteria)
{
    struct C {
        const char* text;
        const char* field;
        const char* op;
        QVariant value;
    };
    const C cases[] = {
        {"明细号 ='B1-0001'", "明细号", "=", QString("B1-0001")},
        {"汇总号 like 'B1%'", "汇总号", "like", QString("B1%")},
        {"[15℃密度_g／cm3] >= 0.8", "15℃密度_g／cm3", ">=", 0.8},
        {"时间 < #2007-1-2#", "时间", "<", QDateTime(QDate(2007, 1, 2), QTime(0, 0))},
        {"val <> -3", "val", "<>", -3.0},
    };
    for (const auto& c : cases) {
        auto r = db::jet::parseCriterion(QString::fromUtf8(c.text));
        ASSERT_TRUE(r.ok()) << c.text;
        EXPECT_EQ(r->field, QString::fromUtf8(c.field));
        EXPECT_EQ(r->op, QString::fromUtf8(c.op));
        EXPECT_EQ(r->value, c.value) << c.text;
    }
    EXPECT_FALSE(db::jet::parseCriterion("a = 1 and b = 2").ok());
}

} // namespace

// An OR chain of equalities of columns with literals is looked up as one IN
// list per column; it keeps the rows and Null rules of the chain, and every
// other chain stays a chain.
TEST_F(JetSql, EqualityChainsRunAsInListsPerColumn)
{
    struct Chain {
        const char* where;
        const char* expected;
        bool asIn;
    };
    const Chain cases[] = {
        {"罐号 = 'T1' or 罐号 = 'T2'", "B1-0001;B1-0002;B2-0001", true},           // texts without regard to case
        {"'t3' = 罐号 or 罐号 = 'x'", "B1-0003", true},                              // literal on the left
        {"液位_m = '1.50' or 液位_m = '10'", "B1-0001;B2-0001", true},               // the Null 液位_m matches nothing
        {"时间 = #2007-1-2 3:04:05# or 时间 = '2007-1-10'", "B1-0001;B1-0002", true},
        {"not (液位_m = '0.85' or 液位_m = 'x')", "B1-0001;B2-0001", true},         // Null stays Null under NOT
        {"罐号 = 'T1' or 品名 = '原油'", "B1-0001;B1-0003;B2-0001", true},           // two columns
        {"罐号 = 'T1' or 液位_m = '1.50' or 罐号 = 'T2' or 液位_m = 'x'", "B1-0001;B1-0002;B2-0001", true},
        {"not (罐号 = 'x' or 液位_m = '0.85')", "B1-0001;B2-0001", true},             // false or Null stays Null
        {"罐号 = 'T3' or 时间 = #2007-1-2 3:04:05#", "B1-0001;B1-0003", true},
        {"罐号 = 'T1' or 罐号 like 'T3'", "B1-0001;B1-0003;B2-0001", false},
        {"罐号 = 'T1' or 罐号 = 品名", "B1-0001;B2-0001", false},
        {"罐号 = #2007-1-1# or 罐号 = 'T1'", "Err", false},                          // a date against a text column
    };
    for (const Chain& c : cases) {
        const QString sql = QStringLiteral("select 明细号 from 罐明细 where %1 order by 明细号").arg(QString::fromUtf8(c.where));
        const QString got = rows(d.conn, sql);
        if (QByteArray(c.expected) == "Err") {
            EXPECT_FALSE(d.conn.execute(sql).ok()) << c.where;
            continue;
        }
        EXPECT_EQ(got.toStdString(), std::string(c.expected)) << c.where;
        auto tr = d.conn.translate(sql);
        ASSERT_TRUE(tr.ok()) << c.where;
        EXPECT_EQ(tr.value().contains(QLatin1String(" IN (")), c.asIn) << c.where << " -> " << tr.value().toStdString();
    }
    // Yes/no columns compare as truth values, so their chains stay chains.
    check({{"select tkname from tk where BaoWen = True or BaoWen = 5", "T1"}});
    // A text column against a number is still Jet's type mismatch.
    EXPECT_EQ(d.conn.execute(QStringLiteral("select 明细号 from 罐明细 where 液位_m = '1' or 液位_m = 10")).number(),
              db::err::TypeMismatchCriteria);
}
