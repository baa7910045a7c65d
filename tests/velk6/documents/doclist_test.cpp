/*
 * Exercises the document list in flist.dat, the menus filled from it, and the separate text file
 * that records which documents are open. The fixture points the program folder at a temporary
 * directory, and the code under test finds its files through that folder. Most tests first call
 * ensureListDatabase, which makes the tables the other calls need, then change rows through the
 * documents functions and read them back with plain SQL through rows(). The later tests add second
 * connections to play another program that changes, replaces or holds the list.
 */
#include "testapp.h"
#include "velk6/documents/doclist.h"
#include "velk6/documents/fopenuse.h"

#include "common/msgbox.h"
#include "platform/db/recordset.h"
#include "platform/winui/programfolder.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <chrono>
#include <future>

using namespace documents;

namespace {

// Google Test builds a new fixture for each test, so each one starts with an empty folder of its
// own. The program folder and the message box script belong to the whole process, though, and have
// to be set and reset around every test.
class DocListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        // A fatal failure here keeps the test body from running, so no test works in a folder that
        // was not made.
        ASSERT_TRUE(dir.isValid());
        winui::setProgramFolder(dir.path());
        // The script starts without answers; a test that expects a message looks for it in
        // shownBoxes().
        common::scriptAnswers({});
    }
    void TearDown() override
    {
        common::clearScript();
        // Resets the process-wide folder before dir is destroyed and its directory removed, so
        // later code is not left pointing at a deleted path.
        winui::setProgramFolder({});
    }
    // Reads over a connection of its own and returns each row as one string with its fields joined
    // by a bar, so a whole table compares against a list of strings. The checks inside are EXPECT,
    // because the ASSERT macros need a function that returns void.
    static QStringList rows(const QString& sql, const db::Params& params = {})
    {
        auto conn = openListDatabase();
        EXPECT_TRUE(conn) << conn.message().toStdString();
        db::Recordset rs(conn.value());
        auto st = rs.open(sql, params, db::CursorType::Static, db::LockType::ReadOnly);
        EXPECT_TRUE(st) << st.message().toStdString();
        QStringList out;
        // A failed open is already reported above; testing st here keeps the loop off a recordset
        // that never opened.
        for (; st && !rs.eof(); (void)rs.moveNext()) {
            QStringList fields;
            for (int i = 0; i < rs.fieldCount(); ++i)
                fields << rs.text(i);
            out << fields.join(u'|');
        }
        return out;
    }
    // Opening with WriteOnly truncates what was there, and the default argument leaves a file of
    // zero bytes. A failed ASSERT only leaves this helper, not the test that called it.
    void writeFile(const QString& name, const QByteArray& bytes = {}) const
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
};

TEST_F(DocListTest, CreatedWithBothTablesAndSeedRows)
{
    EXPECT_EQ(ensureListDatabase().state, ListState::Created);
    // The seed row carries blanks for its names and 1900-1-1 for its date, the value that stands
    // for "no time yet" in both tables. Tests that count rows have to reckon with it.
    EXPECT_EQ(rows(QStringLiteral("select * from 列表")), QStringList{QStringLiteral("显示| | | |1900-1-1|0")});
    EXPECT_EQ(rows(QStringLiteral("select * from 历史")),
              QStringList{QStringLiteral("c:\\file.velk|1900-1-1|1900-1-1|1900-1-1|0|1900-1-1|0")});
    // The second call finds the tables and must neither create nor seed again.
    EXPECT_EQ(ensureListDatabase().state, ListState::Ready);
    // No file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("flist.dat")});
}

TEST_F(DocListTest, EmptyFileIsMadeAgainButADamagedOneIsLeftAlone)
{
    // A file of zero bytes holds no rows to lose, so it is treated like a missing one and gets its
    // tables.
    writeFile(QStringLiteral("flist.dat"));
    EXPECT_EQ(ensureListDatabase().state, ListState::Created);

    // Bytes that are no database may still matter to someone, so the check reports Damaged with a
    // message and the content has to stay the same byte for byte.
    const QByteArray garbage("this is not a database, but it may be someone's rows");
    writeFile(QStringLiteral("flist.dat"), garbage);
    const ListCheck check = ensureListDatabase();
    EXPECT_EQ(check.state, ListState::Damaged);
    EXPECT_FALSE(check.status.message().isEmpty());
    QFile f(listDatabasePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), garbage);
    // Closed here because the same QFile is opened again below, and opening a QFile that is
    // already open fails.
    f.close();
    EXPECT_TRUE(createListDatabase(listDatabasePath()));   // an existing file is never replaced
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), garbage);
    f.close();

    // The refill says so and lists nothing.
    QMenu file;
    auto* fixed = file.addAction(QStringLiteral("文档管理器(&G)..."));
    // Item 0 is known by its object name, and listed documents are placed after it.
    fixed->setObjectName(QStringLiteral("File_常用记录文件(0)"));
    // The first flag asks for the documents and the second for the calculation schemes, so the run
    // menu may be null here, and the callbacks are left empty.
    const RefilledItems r = loadCommonFileList(true, false, {}, {&file, nullptr, nullptr, {}, {}});
    EXPECT_FALSE(r.status);
    EXPECT_TRUE(r.documents.isEmpty());
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_TRUE(common::shownBoxes()[0].text.contains(listDatabasePath()));
}

TEST_F(DocListTest, DatabaseWithoutTheTablesIsDamaged)
{
    {
        // The block closes this connection before the check opens the file.
        db::Connection other;
        ASSERT_TRUE(other.open(listDatabasePath(), db::Connection::Mode::Create));
        ASSERT_TRUE(other.execute(QStringLiteral("create table 列表 (常用 TEXT(8))")));
    }
    EXPECT_EQ(ensureListDatabase().state, ListState::Damaged);
    // The check only reports: it has not added the missing table to a database that is otherwise
    // readable.
    EXPECT_FALSE(openListDatabase()->table(QStringLiteral("历史")));
}

// A path with an apostrophe is listed, found and updated like any other.
TEST_F(DocListTest, RowsWithApostrophesInPathsAndNames)
{
    ASSERT_EQ(ensureListDatabase().state, ListState::Created);
    const QString folder = QStringLiteral("/data/O'Neil's 油库");
    const QString name = QStringLiteral("罐'1.rcdf");
    const QString full = joinDocumentPath(folder, name);

    // The answer has two layers: the outer one tells whether the look-up worked, the inner
    // optional whether the document is listed. No value means not listed, and an empty string
    // means listed without a print task.
    EXPECT_FALSE(listedPrintTask(folder, name)->has_value());
    ASSERT_TRUE(addListedDocument(folder, name));
    EXPECT_EQ(listedPrintTask(folder, name).value(), std::optional<QString>(QString()));
    ASSERT_TRUE(setListedPrintTask(folder, name, QStringLiteral("日报'")));
    EXPECT_EQ(listedPrintTask(folder, name).value(), std::optional<QString>(QStringLiteral("日报'")));
    // The seed row is marked as shown too, yet it names no document and is left out.
    EXPECT_EQ(shownDocuments({}).value(), QStringList{full});

    const QDateTime opened(QDate(2024, 5, 6), QTime(7, 8, 9));
    ASSERT_TRUE(addHistory(full, opened, 3));
    // The same document opened a minute later under cache number 4; the save and close below name
    // number 3 and the first opening time, so this row must stay open.
    ASSERT_TRUE(addHistory(full, opened.addSecs(60), 4));
    ASSERT_TRUE(setHistorySaveTime(3, full, opened, opened.addSecs(5)));
    ASSERT_TRUE(setHistoryCloseTime(3, full, opened, opened.addSecs(9)));
    // Save and close are 5 and 9 seconds after 7:08:09, giving 7:08:14 and 7:08:18, while the
    // cache time keeps the opening time. Dates are stored without leading zeros, and the expected
    // text depends on that.
    EXPECT_EQ(rows(QStringLiteral("select 文件保存时间, 文件关闭时间, 缓存更新时间 from 历史 where 缓存号 = 3")),
              QStringList{QStringLiteral("2024-5-6 7:08:14|2024-5-6 7:08:18|2024-5-6 7:08:09")});
    EXPECT_EQ(rows(QStringLiteral("select 文件关闭时间 from 历史 where 缓存号 = 4")), QStringList{QStringLiteral("1900-1-1")});

    // Number 4 still has 1900-1-1 as its closing time and so does not count as closed.
    EXPECT_EQ(closedHistoryDocuments().value(), QStringList{full});
    const auto closed = closedHistoryRows(full);
    ASSERT_TRUE(closed);
    ASSERT_EQ(closed->size(), 1);
    EXPECT_EQ(closed->at(0).cacheNo, 3);
    // Row 99 does not exist; deleting it along with a real one is no error and takes nothing else
    // away. The seed row 0 and the open row 4 remain.
    ASSERT_TRUE(deleteHistoryRows(full, {closed->at(0), HistoryRow{99, opened, {}, false}}));
    EXPECT_EQ(rows(QStringLiteral("select 缓存号 from 历史 order by 缓存号")), (QStringList{QStringLiteral("0"), QStringLiteral("4")}));

    // Save as onto a listed and an unlisted name.
    EXPECT_FALSE(listSavedDocument(folder, name, QStringLiteral("月报"), opened, 1234).value());
    EXPECT_TRUE(listSavedDocument(folder, QStringLiteral("新'.rcdf"), QStringLiteral("月报"), opened, 1234).value());
    // The 罐 row comes first although 新 has the lower code point, so names are not sorted by code
    // point here.
    EXPECT_EQ(rows(QStringLiteral("select 常用, 打印任务, 修改时间, 文件字节 from 列表 where 路径 = ? order by 文件名"), {folder}),
              (QStringList{QStringLiteral("显示|月报|1900-1-1|0"), QStringLiteral("显示|月报|2024-5-6 7:08:09|1234")}));
}

// Rows of one number: the openings whose caches went before a later opening
// took the number, and that opening's. An opening's times go into its own
// row, the number's files are the newest row's, and rows are deleted one by
// one; a list kept by a version that freed the number at each close is
// marked so that only the newest row of a number holds a cache.
TEST_F(DocListTest, EachOpeningHasARowOfItsOwn)
{
    ASSERT_EQ(ensureListDatabase().state, ListState::Created);
    const QString d = QStringLiteral("/数据/d.rcdf"), e = QStringLiteral("/数据/e.rcdf");
    const QDateTime t0(QDate(2026, 12, 1), QTime(8, 0, 0));
    // d opened and closed three times on number 1 (what the last version
    // wrote), then e on number 1, whose copy is on disk now.
    for (int i = 0; i < 3; ++i) {
        // The openings are an hour apart and each lasts 60 seconds, so the rows close at 8:01,
        // 9:01 and 10:01.
        ASSERT_TRUE(addHistory(d, t0.addSecs(3600 * i), 1));
        ASSERT_TRUE(setHistoryCloseTime(1, d, t0.addSecs(3600 * i), t0.addSecs(3600 * i + 60)));
    }
    ASSERT_TRUE(addHistory(e, t0.addDays(1), 1));
    ASSERT_TRUE(addHistory(d, t0.addDays(1), 2));
    {
        auto conn = openListDatabase();
        ASSERT_TRUE(conn);
        // Marking shows as a cache size going to 0, so every row but the seed first gets a size
        // that can be cleared.
        ASSERT_TRUE(conn.value().execute(QStringLiteral("update 历史 set 缓存字节 = 4096 where 缓存号 > 0")));
    }
    // Used before and after the marking. The last two rows share an opening time, so the file name
    // is needed to fix their order.
    const QString rowsSql = QStringLiteral("select 文件全名, 缓存号, 文件关闭时间, 缓存字节 from 历史 where 缓存号 > 0 "
                                           "order by 文件打开时间, 文件全名");
    EXPECT_EQ(rows(rowsSql), (QStringList{"/数据/d.rcdf|1|2026-12-1 8:01:00|4096", "/数据/d.rcdf|1|2026-12-1 9:01:00|4096",
                                          "/数据/d.rcdf|1|2026-12-1 10:01:00|4096", "/数据/d.rcdf|2|1900-1-1|4096",
                                          "/数据/e.rcdf|1|1900-1-1|4096"}));

    // Marked once: every row of number 1 but e's; again: nothing more.
    EXPECT_EQ(markSupersededCaches().value(), 3);
    EXPECT_EQ(markSupersededCaches().value(), 0);
    EXPECT_EQ(rows(QStringLiteral("select 文件全名, 缓存号, 缓存更新时间, 缓存字节 from 历史 where 缓存字节 > 0 order by 文件全名")),
              (QStringList{"/数据/d.rcdf|2|2026-12-2 8:00:00|4096", "/数据/e.rcdf|1|2026-12-2 8:00:00|4096"}));

    // e's close and save reach e's row only.
    ASSERT_TRUE(setHistorySaveTime(1, e, t0.addDays(1), t0.addDays(1).addSecs(30)));
    // The value returned is the number of rows changed, so a caller can tell a row that was found
    // from one that was not.
    EXPECT_EQ(setHistoryCloseTime(1, e, t0.addDays(1), t0.addDays(1).addSecs(90)).value(), 1);
    // An opening of d on number 1 (not d's to own) finds no row of its own.
    EXPECT_EQ(setHistoryCloseTime(1, d, t0.addDays(1), t0.addDays(2)).value(), 0);
    EXPECT_EQ(rows(rowsSql), (QStringList{"/数据/d.rcdf|1|2026-12-1 8:01:00|0", "/数据/d.rcdf|1|2026-12-1 9:01:00|0",
                                          "/数据/d.rcdf|1|2026-12-1 10:01:00|0", "/数据/d.rcdf|2|1900-1-1|4096",
                                          "/数据/e.rcdf|1|2026-12-2 8:01:30|4096"}));

    // d's closed rows own nothing of number 1; one of them goes alone.
    const auto closed = closedHistoryRows(d);
    ASSERT_TRUE(closed);
    // The row on number 2 is still open, which leaves the three from number 1.
    ASSERT_EQ(closed->size(), 3);
    for (const HistoryRow& r : *closed)
        EXPECT_FALSE(r.ownsCache);
    EXPECT_TRUE(closedHistoryRows(e)->at(0).ownsCache);
    // Only the 9:00 opening goes, though its neighbours share its name and number: the opening
    // time tells them apart.
    ASSERT_TRUE(deleteHistoryRows(d, {closed->at(1)}));
    EXPECT_EQ(rows(QStringLiteral("select 文件全名, 文件打开时间 from 历史 where 缓存号 = 1 order by 文件打开时间")),
              (QStringList{"/数据/d.rcdf|2026-12-1 8:00:00", "/数据/d.rcdf|2026-12-1 10:00:00", "/数据/e.rcdf|2026-12-2 8:00:00"}));
}

TEST_F(DocListTest, SortKeyMustNameOneColumn)
{
    struct Case {
        QString key, clause;
    };
    // A sort key becomes part of the SQL text, since a column name cannot be bound as a parameter.
    // It is taken only as one column name, with or without DESC in capitals; anything else gives
    // an empty clause and so no ordering.
    for (const Case& c : {Case{QStringLiteral("修改时间 DESC"), QStringLiteral(" order by 修改时间 DESC")},
                          Case{QStringLiteral("文件名"), QStringLiteral(" order by 文件名")},
                          Case{QStringLiteral("修改时间 desc"), {}},
                          Case{QStringLiteral("路径 文件名"), {}},
                          Case{QStringLiteral("路径; drop table 列表"), {}},
                          Case{{}, {}}})
        EXPECT_EQ(listOrderClause(c.key), c.clause) << c.key.toStdString();

    ASSERT_EQ(ensureListDatabase().state, ListState::Created);
    // Added oldest first, so the reversed result below shows that the clause reached the query.
    for (int day = 1; day <= 3; ++day)
        ASSERT_TRUE(listSavedDocument(QStringLiteral("/d"), QStringLiteral("%1.rcdf").arg(day), {},
                                      QDateTime(QDate(2024, 1, day), QTime(0, 0)), 0).value());
    EXPECT_EQ(shownDocuments(QStringLiteral("修改时间 DESC")).value(),
              (QStringList{QStringLiteral("/d/3.rcdf"), QStringLiteral("/d/2.rcdf"), QStringLiteral("/d/1.rcdf")}));
}

TEST_F(DocListTest, MenusListDocumentsAndSchemes)
{
    ASSERT_EQ(ensureListDatabase().state, ListState::Created);
    // Eleven documents take the numbering past one digit and make the progress step a rounded one.
    for (int k = 1; k <= 11; ++k)
        ASSERT_TRUE(addListedDocument(QStringLiteral("/d"), QStringLiteral("%1.rcdf").arg(k)));
    QMenu file, run;
    file.addAction(QStringLiteral("文档管理器(&G)..."))->setObjectName(QStringLiteral("File_常用记录文件(0)"));
    QAction* after = file.addAction(QStringLiteral("退出"));
    // The five fixed items carry the numbers 0 to 4, so the schemes found on disk are named from 5
    // on.
    for (int k = 0; k < 5; ++k)
        run.addAction(QStringLiteral("方案%1").arg(k))->setObjectName(QStringLiteral("Run_明细计算(%1)").arg(k));
    // Written out of order to show the sorting, with c.cpx as a name that a loose match on .cp
    // would wrongly take in.
    for (const char* cp : {"b.cp", "a.cp", "c.cp", "c.cpx"})
        writeFile(QString::fromLatin1(cp));

    QList<int> progress;
    QStringList panel4;
    // Only the texts for panel 4 are kept; each search ends by clearing that panel with an empty
    // string.
    CommonFileMenus menus{&file, &run, nullptr, [&](int p, const QString& s) { if (p == 4) panel4 << s; },
                          [&](int v) { progress << v; }};
    RefilledItems r = loadCommonFileList(true, true, {}, menus);
    // The seed row of a new list names no document and is not offered.
    ASSERT_EQ(r.documents.size(), 11);
    EXPECT_EQ(r.documents[0]->text(), QStringLiteral("&1：/d/1.rcdf"));
    EXPECT_EQ(r.documents[10]->text(), QStringLiteral("&11：/d/11.rcdf"));
    EXPECT_EQ(r.documents[10]->objectName(), QStringLiteral("File_常用记录文件(11)"));
    EXPECT_EQ(menuItemText(r.documents[10]->text()), QStringLiteral("/d/11.rcdf"));
    EXPECT_EQ(file.actions().last(), after);   // the items stand after item 0
    EXPECT_EQ(progress.first(), 40);
    // The step is the integer quotient 50 / 11 = 4, so eleven documents end at 50 + 44 = 94 and
    // not at 100.
    EXPECT_EQ(progress.last(), 50 + 11 * (50 / 11));
    EXPECT_EQ(panel4, (QStringList{QStringLiteral("搜索常用文档..."), QStringLiteral("刷新常用文档列表..."), QString(),
                                   QStringLiteral("搜索非自动计算方案..."), QString()}));

    ASSERT_EQ(r.schemes.size(), 3);
    EXPECT_EQ(r.schemes[0]->text(), QStringLiteral("&1：a"));
    EXPECT_EQ(r.schemes[0]->objectName(), QStringLiteral("Run_明细计算(5)"));
    EXPECT_EQ(r.schemes[2]->objectName(), QStringLiteral("Run_明细计算(7)"));
    // The last of the five fixed items divides them from the schemes and is visible only while at
    // least one scheme follows it.
    QAction* separator = run.actions()[4];
    EXPECT_TRUE(separator->isVisible());

    // An opening of an unlisted document appends one more item.
    QAction* added = appendCommonDocumentItem(&file, QStringLiteral("/e/新.rcdf"));
    EXPECT_EQ(added->text(), QStringLiteral("&12：/e/新.rcdf"));
    EXPECT_EQ(file.actions().last(), after);

    QFile::remove(dir.filePath(QStringLiteral("c.cp")));
    r = loadCommonFileList(false, true, {}, menus);
    EXPECT_EQ(r.schemes.size(), 2);
    // Five fixed items and two schemes: the items of the previous fill are removed before the new
    // ones are added, otherwise the menu would grow with each refresh.
    EXPECT_EQ(run.actions().size(), 7);
    EXPECT_TRUE(separator->isVisible());
    QFile::remove(dir.filePath(QStringLiteral("a.cp")));
    QFile::remove(dir.filePath(QStringLiteral("b.cp")));
    r = loadCommonFileList(false, true, {}, menus);
    EXPECT_EQ(run.actions().size(), 5);
    EXPECT_FALSE(separator->isVisible());
}

// The start readies the opening's look-up on its own connection; what the
// list says afterwards, changed, replaced or held by another writer, is what
// the look-up answers, as a fresh process's would.
TEST_F(DocListTest, ReadiedLookupAnswersWhatTheListSaysLater)
{
    ASSERT_EQ(ensureListDatabase().state, ListState::Created);
    const QString folder = QStringLiteral("/data/油库");
    const QString a = QStringLiteral("甲.rcdf"), b = QStringLiteral("乙.rcdf");
    ASSERT_TRUE(addListedDocument(folder, a));
    ASSERT_TRUE(setListedPrintTask(folder, a, QStringLiteral("日报")));
    const QString side = dir.filePath(QStringLiteral("side.dat"));
    // The copy is taken while only 甲 is listed; the block below then gives it other answers than
    // the live list, so a stale look-up cannot pass by chance.
    ASSERT_TRUE(QFile::copy(listDatabasePath(), side));
    {
        db::Connection other;
        ASSERT_TRUE(other.open(side));
        ASSERT_TRUE(other.execute(QStringLiteral("update 列表 set 打印任务 = '月报'")));
        ASSERT_TRUE(other.execute(QStringLiteral("insert into 列表 values ('显示', ?, ?, '周报', '1900-1-1', 0)"),
                                  {folder, b}));
    }
    using Answer = std::optional<QString>;
    struct Case {
        const char* change;
        std::function<void()> make;
        Answer a, b;
    };
    // Declared outside the cases because its transaction has to stay open until the look-ups after
    // the last change are done.
    db::Connection writer;
    // The cases run in order and build on each other. The last one expects 月报 and 周报 from the file
    // put in place by the third, since the uncommitted 'x' must not be seen.
    const Case cases[] = {
        {"none", [] {}, QStringLiteral("日报"), std::nullopt},
        {"a row added and a task changed by another program",
         [&] {
             ASSERT_TRUE(addListedDocument(folder, b));
             ASSERT_TRUE(setListedPrintTask(folder, a, QStringLiteral("旬报")));
         },
         QStringLiteral("旬报"), QString()},
        {"the file replaced", [&] { ASSERT_EQ(::rename(QFile::encodeName(side).constData(),
                                                       QFile::encodeName(listDatabasePath()).constData()), 0); },
         QStringLiteral("月报"), QStringLiteral("周报")},
        {"a write held open by another program",
         [&] {
             ASSERT_TRUE(writer.open(listDatabasePath()) && writer.beginTransaction());
             ASSERT_TRUE(writer.execute(QStringLiteral("update 列表 set 打印任务 = 'x'")));
         },
         QStringLiteral("月报"), QStringLiteral("周报")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        ListCheck start = ensureListDatabase();
        ASSERT_EQ(start.state, ListState::Ready);
        // The connection from the check is handed over, and the wait makes sure the look-up is
        // ready before the change is made. Without it the look-up might be prepared after the
        // change and prove nothing.
        readyListedLookup(std::move(*start.list)).wait();
        c.make();
        EXPECT_EQ(listedPrintTask(folder, a).value(), c.a);
        EXPECT_EQ(listedPrintTask(folder, b).value(), c.b);
    }
    // A rollback that succeeds shows that the writer still held its transaction during the last
    // look-ups.
    EXPECT_TRUE(writer.rollback());
}

TEST_F(DocListTest, BusyDatabaseIsWaitedForThenReported)
{
    ASSERT_EQ(ensureListDatabase().state, ListState::Created);
    // Another program reads the list: the write waits at its commit, and
    // goes through once the reader lets go. While it waits it keeps new
    // readers out (a reader that does not wait is refused), which is how the
    // reader sees it waiting before letting go.
    {
        db::Connection reader;
        ASSERT_TRUE(reader.open(listDatabasePath()) && reader.beginTransaction());
        // The read inside the transaction is what makes this connection hold the list against the
        // commit.
        ASSERT_TRUE(reader.scalar(QStringLiteral("select count(*) from 历史")));
        db::Connection probe;
        ASSERT_TRUE(probe.open(listDatabasePath(), db::Connection::Mode::ReadOnly));
        // Without a timeout the probe is refused at once, so its first failure marks the moment
        // the writer is waiting.
        probe.setBusyTimeout(0);
        // std::launch::async is needed: a deferred call would run only at get(), and the loop
        // below would never see it wait.
        auto write = std::async(std::launch::async,
                                [] { return addHistory(QStringLiteral("/d/a.rcdf"), QDateTime::currentDateTime(), 1); });
        // Ends when the probe is refused, which is expected, or when the write has finished, which
        // the check after it reports as a failure.
        while (write.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready
               && probe.scalar(QStringLiteral("select count(*) from 历史")))
            ;
        EXPECT_NE(write.wait_for(std::chrono::seconds(0)), std::future_status::ready)
            << "the write ended while another program read the list";
        EXPECT_TRUE(reader.commit());
        EXPECT_TRUE(write.get());
    }

    // Written by another program until the write has given up: the write
    // fails with a message after its wait, and leaves no row.
    db::Connection other;
    ASSERT_TRUE(other.open(listDatabasePath()) && other.beginTransaction()
                && other.execute(QStringLiteral("update 列表 set 打印任务 = 'x'")));
    const db::Status st = addHistory(QStringLiteral("/d/b.rcdf"), QDateTime::currentDateTime(), 2);
    // Released before the checks, so that rows() can read the list afterwards.
    EXPECT_TRUE(other.rollback());
    EXPECT_FALSE(st);
    EXPECT_FALSE(st.message().isEmpty());
    // Number 1 comes from the write that waited successfully; number 2 must have left nothing.
    EXPECT_EQ(rows(QStringLiteral("select 缓存号 from 历史 where 缓存号 > 0")), QStringList{QStringLiteral("1")});
}

TEST_F(DocListTest, FopenUseLines)
{
    const QString folder = winui::programFolder();
    const QChar S(1);
    // A file that does not exist yet reads as no lines and is not an error.
    EXPECT_TRUE(readOpenDocLines().isEmpty());
    ASSERT_TRUE(appendOpenDocLine(openDocLine(QStringLiteral("/d/a's.rcdf.ing"), QStringLiteral("1.tmp"), QStringLiteral("t1"))));
    ASSERT_TRUE(appendOpenDocLine(openDocLine(QStringLiteral("/d/b.rcdf.ing"), QStringLiteral("2.tmp"), QStringLiteral("t2"))));
    QFile f(fopenUsePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Fields are divided by the character 1 and lines end in CR LF. The literal is split before
    // the digit because a hex escape takes in every hex digit after it, so \x01 followed directly
    // by 1.tmp would be read as \x011.
    EXPECT_EQ(f.readAll(), QByteArray("/d/a's.rcdf.ing\x01" "1.tmp\x01t1\r\n/d/b.rcdf.ing\x01" "2.tmp\x01t2\r\n"));
    f.close();

    // Save as moves the line of working copy 1 over to the new name and copy 3.
    ASSERT_TRUE(moveOpenDocLine(1, 3, QStringLiteral("/d/c.rcdf.ing"), QStringLiteral("t9")));
    // The line keeps its own time t1; the t9 passed in is used only when a line has to be added,
    // as in the next case.
    EXPECT_EQ(readOpenDocLines()[0], (QStringList{QStringLiteral("/d/c.rcdf.ing"), QStringLiteral("3.tmp"), QStringLiteral("t1")}));
    // Without such a line one is added with the given time.
    ASSERT_TRUE(moveOpenDocLine(7, 8, QStringLiteral("/d/e.rcdf.ing"), QStringLiteral("t9")));
    EXPECT_EQ(readOpenDocLines().size(), 3);
    EXPECT_EQ(readOpenDocLines()[2].join(S), openDocLine(QStringLiteral("/d/e.rcdf.ing"), QStringLiteral("8.tmp"), QStringLiteral("t9")));

    // The close removes the lines of its working copy only.
    ASSERT_TRUE(removeOpenDocLines(folder + QStringLiteral("/3.tmp")));
    EXPECT_EQ(readOpenDocLines().size(), 2);
    EXPECT_EQ(readOpenDocLines()[0][1], QStringLiteral("2.tmp"));
    deleteOpenDocFile();
    EXPECT_FALSE(QFile::exists(fopenUsePath()));
    // With the file gone there is nothing to remove; the call succeeds and must not create the
    // file again.
    EXPECT_TRUE(removeOpenDocLines(folder + QStringLiteral("/2.tmp")));
    EXPECT_FALSE(QFile::exists(fopenUsePath()));
}

} // namespace
