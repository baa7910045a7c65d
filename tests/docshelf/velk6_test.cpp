// velk6 as it runs (its real document commands) with docshelf: File >
// 文档管理器 starts the real program and velk6 takes each of its replies until
// the process ends; a reply opens the chosen document; velk6 holds the
// working copy of every open document so that docshelf cannot delete it,
// and a restored cache opens shared.
#include "tests/common/filebytes.h"
#include "tests/common/filedialogs.h"
#include "tests/common/jetsamples.h"
#include "tests/common/menuinput.h"
#include "tests/common/replylistener.h"
#include "tests/docshelf/shelffixture.h"
#include "tests/velk6/shell/shellfixture.h"

#include "docshelf/formhistory.h"
#include "docshelf/form4.h"

#include "common/ddeclient.h"
#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/recordset.h"
#include "common/filehold.h"
#include "common/lockfile.h"
#include "platform/ipc/commandserver.h"
#include "velk6/documents/doclist.h"
#include "velk6/documents/lockfiles.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/documentwindow.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/app/assemble.h"
#include "velk6/shell/companions.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/gridwindows.h"

#include <QAction>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QDir>
#include <QMap>
#include <QImage>
#include <QLineEdit>
#include <QFile>
#include <QTest>

#include <csignal>
#include <random>
#include <ranges>

namespace {

QString built(const char* name) { return QStringLiteral(VELK_PROGRAM_DIR_BUILD "/") + QString::fromLatin1(name); }

class Velk6WithDocshelf : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        app.reset();
        docs = m_dir.filePath(QStringLiteral("docs"));
        QDir().mkpath(docs);
        writeProgramFiles();
        QFile::remove(programFile(QStringLiteral("docshelf")));
        ASSERT_TRUE(QFile::link(built("docshelf"), programFile(QStringLiteral("docshelf"))));
        ASSERT_TRUE(QFile::copy(built("rcdf.modl"), programFile(QStringLiteral("rcdf.modl"))));
        ASSERT_TRUE(QFile::copy(built("gaugetab.so"), programFile(QStringLiteral("gaugetab.so"))));
        app = std::make_unique<velk6::Velk6App>();
        velk6::assembleVelk6(*app);
        ASSERT_EQ(app->Main({QStringLiteral("velk6")}), velk6::Velk6App::Start::Running);
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    void TearDown() override
    {
        velk6End.reset();
        ShellTest::TearDown();
    }
    void trigger(const char* name) { useItem(name); }
    // The test listens on velk6's channel in velk6's place: a docshelf
    // window of this process sends its replies there and waits for the
    // answer, which velk6's own end, on this same thread, could give only
    // once the wait is over.
    testsupport::ReplyListener& listenInVelk6sPlace()
    {
        if (!velk6End) {
            app->server().close();
            velk6End = std::make_unique<testsupport::ReplyListener>();
            EXPECT_TRUE(velk6End->listening()) << velk6End->error().toStdString();
        }
        return *velk6End;
    }
    // A new document saved as docs/<name>, left open in the current slot.
    QString savedDocument(const QString& name)
    {
        trigger("File_新建new");
        const QString doc = docs + u'/' + name;
        EXPECT_EQ(testsupport::answeringFileDialogs({doc}, [&] { trigger("File_另存为"); }).size(), 1);
        EXPECT_TRUE(QFile::exists(doc));
        return doc;
    }
    // docshelf's list of documents with the 历史 window of one of them
    // opened from it as a clerk opens it: the document's row clicked, then
    // 历史缓存. The replies the list sends velk6 reach velk6End.
    struct Shelf {
        docshelf::ShelfState state;
        std::unique_ptr<docshelf::Form4> list;
        docshelf::FormHistory* history = nullptr;
    };
    std::unique_ptr<Shelf> historyOf(const QString& fileName)
    {
        auto shelf = std::make_unique<Shelf>();
        shelf->list = std::make_unique<docshelf::Form4>(shelf->state);
        listenInVelk6sPlace();
        shelf->list->Form_Load();
        for (int i = 0; i < shelf->list->rowCount(); ++i)
            if (shelf->list->rowText(i, QStringLiteral("文件名")) == fileName)
                shelftest::clickRow(shelf->list->DataGrid1, i);
        EXPECT_EQ(uitest::usedItem(*shelf->list, shelf->list->action(QStringLiteral("历史缓存"))), QString());
        if (!shelf->state.historyWindows.isEmpty())
            shelf->history = shelf->state.historyWindows.last();
        return shelf;
    }
    documents::DocSlot& slot() { return app->docTable.current(); }

    QString docs;
    std::unique_ptr<testsupport::ReplyListener> velk6End;
};

TEST_F(Velk6WithDocshelf, TheManagerStartsAndEveryReplyOfItsProcessIsTaken)
{
    const QString doc = savedDocument(QStringLiteral("O'Neil 一号.rcdf"));
    ASSERT_TRUE(app->records().closeWindow(app->docTable.currentSlot()));
    velk6::MDIForm1& form = app->mainWindow();
    ASSERT_EQ(app->server().claim(common::ddeService()), ipc::CommandServer::Claim::Owner);

    trigger("File_常用记录文件(0)");
    const qint64 task = app->state.toolTasks[velk6::toolDocshelf];
    ASSERT_NE(task, 0);
    EXPECT_FALSE(form.isEnabled()) << "velk6 waits for the manager";
    ASSERT_TRUE(QTest::qWaitFor([&] { return shelltest::catchesTerminate(task); }, 20000));

    // A reply of 刷新, and then one that opens a document exclusively: both
    // come from the process velk6 started, and its id stays.
    EXPECT_TRUE(form.MDIForm_LinkExecute(QStringLiteral("\x05文件名"), task));
    EXPECT_EQ(app->state.toolTasks[velk6::toolDocshelf], task);
    EXPECT_EQ(app->options.text(velk6::textDocListSortKey), QStringLiteral("文件名"));
    EXPECT_TRUE(form.MDIForm_LinkExecute(QStringLiteral("\x05文件名\x05") + doc + QStringLiteral("\x05") + u'1', task));
    ASSERT_EQ(slot().fullPath, doc);
    const QStringList lines = common::readLockFile(common::lockFilePath(doc)).lines;
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().endsWith(QChar(1))) << "opened exclusively";
    EXPECT_FALSE(form.MDIForm_LinkExecute(QStringLiteral("\x05"), task + 1)) << "nobody else answers for it";

    // The working copy is held while the slot has it.
    EXPECT_TRUE(common::fileHeld(slot().workPath));

    // velk6's end of the manager: SIGTERM, its last reply, its exit.
    ::kill(static_cast<pid_t>(task), SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->state.toolTasks[velk6::toolDocshelf] == 0; }, 20000));
    EXPECT_TRUE(form.isEnabled());
    EXPECT_FALSE(QFile::exists(programFile(QStringLiteral("tool.tmp"))));
}

TEST_F(Velk6WithDocshelf, HeldCachesStayAndARestoredCacheOpensShared)
{
    const QString doc = savedDocument(QStringLiteral("乙.rcdf"));
    const QString work = slot().workPath;
    const int cache = QFileInfo(work).completeBaseName().toInt();
    ASSERT_TRUE(common::fileHeld(work));

    // docshelf's history window on the open document: its delete is refused.
    docshelf::ShelfState state;
    listenInVelk6sPlace();
    const auto replies = [&] { return velk6End->texts(); };
    auto list = std::make_unique<docshelf::Form4>(state);
    list->Form_Load();
    int row = -1;
    for (int i = 0; i < list->rowCount(); ++i)
        if (list->rowText(i, QStringLiteral("文件名")) == QStringLiteral("乙.rcdf"))
            row = i;
    shelftest::clickRow(list->DataGrid1, row);
    ASSERT_EQ(list->currentPath(), doc);
    EXPECT_EQ(uitest::usedItem(*list, list->action(QStringLiteral("历史缓存"))), QString());
    docshelf::FormHistory* history = state.historyWindows.last();
    history->setViewCondition(docshelf::ViewCondition::all());
    for (int i = 0; i < history->model().rowCount(); ++i)
        if (history->rowText(i, QStringLiteral("缓存号")).toInt() == cache)
            shelftest::clickRow(history->DataGrid1, i);
    common::scriptAnswers({{1, std::nullopt}});
    EXPECT_EQ(uitest::usedItem(*history, history->action(QStringLiteral("删除历史"))), QString());
    EXPECT_TRUE(QFile::exists(work));
    EXPECT_TRUE(common::shownBoxes().last().text.startsWith(QStringLiteral("无法删除正在使用的历史缓存 %1").arg(cache)));

    // Restored while the document is open; velk6 opens the copy shared.
    const int opened = app->docTable.currentSlot();
    common::scriptAnswers({{1, std::nullopt}, {1, std::nullopt}});
    EXPECT_EQ(uitest::usedItem(*history, history->action(QStringLiteral("还原历史"))), QString());
    const QString restored = docs + QStringLiteral("/乙(还原1).rcdf");
    ASSERT_EQ(replies().size(), 1);
    EXPECT_EQ(replies().first(), QStringLiteral("\x05\x05") + restored + QStringLiteral("\x05") + u'2');
    app->state.toolTasks[velk6::toolDocshelf] = 4242;
    EXPECT_TRUE(app->mainWindow().MDIForm_LinkExecute(replies().first(), 4242));
    ASSERT_EQ(slot().fullPath, restored);
    const QStringList lines = common::readLockFile(common::lockFilePath(restored)).lines;
    ASSERT_EQ(lines.size(), 1);
    EXPECT_FALSE(lines.first().endsWith(QChar(1))) << "opened shared";

    // Closed in order, its working copy stays as the opening's history cache.
    ASSERT_TRUE(app->records().closeWindow(opened));
    EXPECT_TRUE(QFile::exists(work));
    EXPECT_FALSE(common::fileHeld(work));
}

// A batch with its own ship name in a working copy, as the grid's entry
// writes it (the copy, not the document file).
int madeBatches = 0;
void addShip(const QString& workPath, const QString& ship)
{
    db::Connection conn;
    ASSERT_TRUE(conn.open(workPath));
    const auto done = conn.execute(
        QStringLiteral("insert into 汇总 (汇总号, ★, 开始时间, 结束时间, 船名, 动向, 品名) values (?, '', ?, ?, ?, '收', '柴油')"),
        {QStringLiteral("S%1").arg(++madeBatches, 14, 10, QLatin1Char('0')),
         QStringLiteral("2026-12-1 8:00:00"), QStringLiteral("2026-12-1 8:00:00"), ship});
    ASSERT_TRUE(done) << done.error().description.toStdString();
}

// The ship names of the batches in a database file.
QStringList shipsInDatabase(const QString& database)
{
    db::Connection conn;
    if (!conn.open(database, db::Connection::Mode::ReadOnly))
        return {};
    db::Recordset rs(conn);
    QStringList ships;
    if (rs.open(QStringLiteral("select 船名 from 汇总 order by 船名"), {}, db::CursorType::Static, db::LockType::ReadOnly))
        for (; !rs.eof(); (void)rs.moveNext())
            ships << rs.text(0);
    return ships;
}

// The same of a record document; empty when it is none.
QStringList shipsIn(const QString& rcdf, const QString& scratch)
{
    QFile::remove(scratch);
    return db::extractContainer(rcdf, scratch) ? shipsInDatabase(scratch) : QStringList();
}

// Two documents opened and closed in turn, the second left open, and an
// opening of the first that crashed; a row of the first written by the last
// version on a number the second took since. docshelf's history window
// restores each row from that opening's own cache and deletes each cache
// through its own row: no other opening's file or row is touched.
TEST_F(Velk6WithDocshelf, EachRowRestoresAndDeletesItsOwnCacheOnly)
{
    struct Opening {
        QString doc;
        int number;
        QStringList ships;
    };
    QList<Opening> openings;
    auto openedNow = [&](const QString& doc, const QString& ship) {
        const int n = QFileInfo(slot().workPath).completeBaseName().toInt();
        // What the opening holds before this test adds to it.
        QStringList ships = shipsInDatabase(slot().workPath);
        addShip(slot().workPath, ship);
        ships << ship;
        ships.sort();
        openings.append({doc, n, ships});
    };
    const QString d = savedDocument(QStringLiteral("d.rcdf"));
    openedNow(d, QStringLiteral("d第1次"));
    ASSERT_TRUE(app->records().closeWindow(app->docTable.currentSlot()));
    const QString e = savedDocument(QStringLiteral("e.rcdf"));
    openedNow(e, QStringLiteral("e第1次"));
    ASSERT_TRUE(app->records().closeWindow(app->docTable.currentSlot()));
    app->records().openRecordFile(d, 1);
    openedNow(d, QStringLiteral("d第2次"));
    ASSERT_TRUE(app->records().closeWindow(app->docTable.currentSlot()));
    app->records().openRecordFile(e, 1);
    openedNow(e, QStringLiteral("e第2次"));   // left open: velk6 holds its copy
    const int live = openings.last().number;
    EXPECT_EQ(QList<int>({openings[0].number, openings[1].number, openings[2].number, live}), QList<int>({2, 4, 5, 6}))
        << "each opening takes the next number";
    // An opening of d that crashed: its copy and header copy, its row without a close time.
    const QDateTime now = QDateTime::currentDateTime();
    ASSERT_TRUE(QFile::copy(programFile(QStringLiteral("5.top")), programFile(QStringLiteral("7.top"))));
    ASSERT_TRUE(QFile::copy(programFile(QStringLiteral("5.tmp")), programFile(QStringLiteral("7.tmp"))));
    ASSERT_TRUE(documents::addHistory(d, now, 7));
    {
        db::Connection conn;
        ASSERT_TRUE(conn.open(programFile(QStringLiteral("7.tmp"))));
        ASSERT_TRUE(conn.execute(QStringLiteral("update 汇总 set 船名 = 'd断档' where 船名 = 'd第2次'")));
    }
    QStringList crashed = openings[2].ships;
    crashed.replace(crashed.indexOf(QStringLiteral("d第2次")), QStringLiteral("d断档"));
    crashed.sort();
    openings.append({d, 7, crashed});
    // The last version's row of d on number 4, before e's opening took it.
    ASSERT_TRUE(documents::addHistory(d, now.addDays(-30), 4));
    ASSERT_TRUE(documents::setHistoryCloseTime(4, d, now.addDays(-30), now.addDays(-30).addSecs(60)));
    openings.append({d, -4, {}});   // its cache is gone
    documents::waitForHistoryWrites();

    const auto shelf = historyOf(QStringLiteral("d.rcdf"));
    ASSERT_TRUE(shelf->history);
    docshelf::FormHistory* history = shelf->history;
    const auto replies = [&] { return velk6End->texts(); };
    history->setViewCondition(docshelf::ViewCondition::all());
    auto rowOf = [&](const Opening& o) {
        for (int i = 0; i < history->model().rowCount(); ++i)
            if (history->rowText(i, QStringLiteral("文件全名")) == o.doc
                && history->rowText(i, QStringLiteral("缓存号")).toInt() == std::abs(o.number)
                && (o.number > 0) == (history->rowText(i, QStringLiteral("缓存字节")).toDouble() > 0))
                return i;
        return -1;
    };
    const QString scratch = m_dir.filePath(QStringLiteral("restored.db"));

    // 还原 on each row: the opening's own batches, under the next free name.
    QMap<QString, int> restoredOf;
    for (const Opening& o : openings) {
        SCOPED_TRACE(o.number);
        const int row = rowOf(o);
        ASSERT_GE(row, 0);
        shelftest::clickRow(history->DataGrid1, row);
        const QString stem = o.doc.chopped(5);
        // A row whose cache is gone is told as such, and nothing is written.
        if (o.number < 0) {
            common::scriptAnswers({{1, std::nullopt}});
            EXPECT_EQ(uitest::usedItem(*history, history->action(QStringLiteral("还原历史"))), QString());
            EXPECT_FALSE(QFile::exists(stem + QStringLiteral("(还原%1).rcdf").arg(restoredOf[o.doc] + 1)));
            ASSERT_FALSE(common::shownBoxes().isEmpty());
            EXPECT_TRUE(common::shownBoxes().first().text.startsWith(QStringLiteral("第4号缓存文件丢失")));
            continue;
        }
        // 开始, and 打开 declined.
        common::scriptAnswers({{1, std::nullopt}, {2, std::nullopt}});
        EXPECT_EQ(uitest::usedItem(*history, history->action(QStringLiteral("还原历史"))), QString());
        const QString restored = stem + QStringLiteral("(还原%1).rcdf").arg(++restoredOf[o.doc]);
        ASSERT_TRUE(QFile::exists(restored));
        EXPECT_EQ(shipsIn(restored, scratch), o.ships);
        ASSERT_FALSE(common::shownBoxes().isEmpty());
        EXPECT_EQ(common::shownBoxes().first().text.startsWith(QStringLiteral("第4号缓存文件丢失")), o.number < 0);
    }
    EXPECT_TRUE(replies().isEmpty());

    // 删除 on each row: its own pair and its own row; e's open copy is refused.
    QStringList files = QDir(m_program).entryList({QStringLiteral("*.tmp"), QStringLiteral("*.top")}, QDir::Files);
    const qsizetype rowsBefore = history->model().rowCount();
    int deleted = 0;
    for (const Opening& o : openings | std::views::reverse) {
        SCOPED_TRACE(o.number);
        shelftest::clickRow(history->DataGrid1, rowOf(o));
        common::scriptAnswers({{1, std::nullopt}, {1, std::nullopt}});
        EXPECT_EQ(uitest::usedItem(*history, history->action(QStringLiteral("删除历史"))), QString());
        if (o.number == live) {
            EXPECT_TRUE(common::shownBoxes().last().text.startsWith(QStringLiteral("无法删除正在使用的历史缓存 %1").arg(live)));
            EXPECT_GE(rowOf(o), 0);
        } else {
            ++deleted;
            EXPECT_LT(rowOf(o), 0);
            if (o.number > 0) {
                files.removeAll(QStringLiteral("%1.tmp").arg(o.number));
                files.removeAll(QStringLiteral("%1.top").arg(o.number));
            }
        }
        EXPECT_EQ(QDir(m_program).entryList({QStringLiteral("*.tmp"), QStringLiteral("*.top")}, QDir::Files), files);
        EXPECT_EQ(history->model().rowCount(), rowsBefore - deleted);
    }
    // The rows of the new documents' openings (1 and 3) and e's open one are left.
    QStringList left;
    for (int i = 0; i < history->model().rowCount(); ++i)
        left << history->rowText(i, QStringLiteral("缓存号"));
    left.sort();
    EXPECT_EQ(left, (QStringList {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("6")}));
    EXPECT_EQ(app->docTable.current().fullPath, e);
}

// The rows of flist.dat's 列表 and 历史, a line each.
QStringList listedRows(const QString& listDatabase)
{
    db::Connection conn;
    if (!conn.open(listDatabase, db::Connection::Mode::ReadOnly))
        return {QStringLiteral("unreadable")};
    QStringList rows;
    for (const QString& table : {QStringLiteral("列表"), QStringLiteral("历史")}) {
        db::Recordset rs(conn);
        if (!rs.open(QStringLiteral("select * from ") + table, {}, db::CursorType::Static, db::LockType::ReadOnly))
            return {QStringLiteral("unreadable ") + table};
        for (; !rs.eof(); (void)rs.moveNext()) {
            QStringList fields;
            for (int c = 0; c < rs.fieldCount(); ++c)
                fields << rs.text(c);
            rows << table + u':' + fields.join(u'|');
        }
    }
    return rows;
}

// A history cache the Windows system left (its working copy a Jet database),
// cut short: 还原 in the history window writes the document it holds, and
// velk6, opening that at the manager's reply, names it once as damaged,
// never as a file of another kind; the refused opening changes nothing of
// the program folder or the document list, nor the restored file.
TEST_F(Velk6WithDocshelf, ARestoredWindowsCacheCutShortIsToldAsDamaged)
{
    ASSERT_TRUE(jetsamples::putReader(m_program));
    const QString doc = savedDocument(QStringLiteral("旧账.rcdf"));
    ASSERT_TRUE(app->records().closeWindow(app->docTable.currentSlot()));
    const auto header = db::readContainerHeader(programFile(QStringLiteral("rcdf.modl")));
    ASSERT_TRUE(header);
    const QByteArray cache = header->headerCopyBytes() + jetsamples::cutShort("flowmeter-jet4.mdb");
    testfiles::writeBytes(programFile(QStringLiteral("9.top")), header->headerCopyBytes());
    testfiles::writeBytes(programFile(QStringLiteral("9.tmp")), cache.mid(header->headerCopyBytes().size()));
    const QDateTime opened = QDateTime::currentDateTime().addDays(-1);
    ASSERT_TRUE(documents::addHistory(doc, opened, 9));
    ASSERT_TRUE(documents::setHistoryCloseTime(9, doc, opened, opened.addSecs(600)));
    documents::waitForHistoryWrites();

    const auto shelf = historyOf(QStringLiteral("旧账.rcdf"));
    ASSERT_EQ(shelf->list->currentPath(), doc);
    ASSERT_TRUE(shelf->history);
    docshelf::FormHistory* history = shelf->history;
    const auto replies = [&] { return velk6End->texts(); };
    int row = -1;
    for (int i = 0; i < history->model().rowCount(); ++i)
        if (history->rowText(i, QStringLiteral("缓存号")).toInt() == 9)
            row = i;
    ASSERT_GE(row, 0);
    shelftest::clickRow(history->DataGrid1, row);
    common::scriptAnswers({{1, std::nullopt}, {1, std::nullopt}});   // 开始, then 打开
    EXPECT_EQ(uitest::usedItem(*history, history->action(QStringLiteral("还原历史"))), QString());
    const QString restored = docs + QStringLiteral("/旧账(还原1).rcdf");
    ASSERT_EQ(replies().size(), 1);
    ASSERT_EQ(testfiles::bytesOf(restored), cache);

    const auto folder = [&] {
        QStringList files = QDir(m_program).entryList(QDir::Files, QDir::Name);
        files.removeAll(QStringLiteral("对话记录.txt"));   // the dialog log records the boxes
        return files;
    };
    const QStringList folderBefore = folder();
    const QStringList listBefore = listedRows(programFile(QStringLiteral("flist.dat")));
    common::scriptAnswers({});
    app->state.toolTasks[velk6::toolDocshelf] = 4242;
    EXPECT_TRUE(app->mainWindow().MDIForm_LinkExecute(replies().first(), 4242));
    const QList<common::ShownBox> shown = common::shownBoxes();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, QStringLiteral("打开文档"));
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("下面的记录文档由旧版系统建立，已经损坏，无法完整读取：\n") + restored
                                         + QStringLiteral("\n\n")))
        << shown[0].text.toStdString();
    EXPECT_EQ(shown[0].text.count(restored), 1);
    EXPECT_NE(slot().fullPath, restored);
    EXPECT_FALSE(QFile::exists(restored + QStringLiteral(".ing")));
    EXPECT_EQ(folder(), folderBefore);
    EXPECT_EQ(listedRows(programFile(QStringLiteral("flist.dat"))), listBefore);
    EXPECT_EQ(testfiles::bytesOf(restored), cache);
}

TEST_F(Velk6WithDocshelf, NoRowWithoutADocumentIsShown)
{
    // velk6 made flist.dat with its first rows; 新建 lists new1.rcdf, which
    // is never saved; new2.rcdf is saved as 甲.rcdf.
    trigger("File_新建new");
    ASSERT_EQ(slot().fullPath, programFile(QStringLiteral("new1.rcdf")));
    const QString doc = savedDocument(QStringLiteral("甲.rcdf"));

    docshelf::ShelfState state;
    auto list = std::make_unique<docshelf::Form4>(state);
    list->show();
    list->Form_Load();
    QStringList shown;
    for (int i = 0; i < list->rowCount(); ++i)
        shown << list->rowText(i, QStringLiteral("路径")) + u'|' + list->rowText(i, QStringLiteral("文件名"));
    EXPECT_EQ(shown, QStringList {docs + QStringLiteral("|甲.rcdf")});
    EXPECT_EQ(list->Text2->text(), QStringLiteral("第1，共1"));
    EXPECT_EQ(list->Text1->text(), doc);
    for (const QSize size : {QSize(1024, 768), QSize(1280, 1024)}) {
        list->resize(size);
        const QImage image = list->grab().toImage();
        EXPECT_EQ(image.size(), size);
        if (const QString out = qEnvironmentVariable("VELK_GRAB_DIR"); !out.isEmpty())
            image.save(out + QStringLiteral("/docshelf_fresh_%1.png").arg(size.width()));
    }

    // The history of every document: the openings of new1 and new2 (saved
    // as 甲), never the first row of 历史; nor among the missing documents.
    shelftest::clickRow(list->DataGrid1, 0);
    ASSERT_EQ(uitest::usedItem(*list, list->action(QStringLiteral("历史缓存"))), QString());
    docshelf::FormHistory* history = state.historyWindows.last();
    for (const char* view : {"查看所有历史", "查看被删除文档的历史"}) {
        ASSERT_EQ(uitest::usedItem(*history, history->action(QString::fromUtf8(view))), QString()) << view;
        QStringList names;
        for (int i = 0; i < history->model().rowCount(); ++i) {
            names << history->rowText(i, QStringLiteral("文件全名"));
            EXPECT_NE(history->rowText(i, QStringLiteral("缓存号")).trimmed(), QStringLiteral("0")) << view;
        }
        if (QByteArray(view) == "查看所有历史") {
            EXPECT_EQ(names.size(), 3) << names.join(u'\n').toStdString();
        }
        EXPECT_FALSE(names.contains(QStringLiteral("c:\\file.velk"))) << view;
    }
    const QImage image = history->grab().toImage();
    if (const QString out = qEnvironmentVariable("VELK_GRAB_DIR"); !out.isEmpty())
        image.save(out + QStringLiteral("/docshelf_fresh_history.png"));
}

TEST_F(Velk6WithDocshelf, AKilledRepairNeverKeepsTheDocumentFromVelk6)
{
    // A document of enough rows that its repair takes a while, so that the
    // kills fall on every step of it.
    const QString doc = docs + QStringLiteral("/修复中.rcdf");
    const int rows = 3000;
    {
        const QString work = docs + QStringLiteral("/make.tmp");
        const auto header = db::extractContainer(programFile(QStringLiteral("rcdf.modl")), work);
        ASSERT_TRUE(header.ok());
        db::Connection conn;
        ASSERT_TRUE(conn.open(work).ok());
        db::Transaction t(conn);
        ASSERT_TRUE(conn.execute(QStringLiteral("insert into 汇总 (汇总号, ★) values ('240101120000001', '')")).ok());
        for (int i = 0; i < rows; ++i)
            ASSERT_TRUE(conn.execute(QStringLiteral("insert into 罐明细 (明细号, ★, 罐号, 备注) values (?, '', 'T', ?)"),
                                     {QStringLiteral("240101120000001-%1").arg(i, 4, 10, QLatin1Char('0')),
                                      QString(1500, u'x')}).ok());
        ASSERT_TRUE(t.commit().ok());
        conn.close();
        ASSERT_TRUE(db::writeContainer(doc, *header, work).ok());
        QFile::remove(work);
    }
    // docshelf's repair in a process of its own, killed after ms (never with -1).
    auto repair = [&](int ms) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELK_PROGRAM_FOLDER"), programFile(QString()).chopped(1));
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(VELK_FAULTLOOPS), {QStringLiteral("repair-child"), programFile(QString()).chopped(1), doc});
        EXPECT_TRUE(child.waitForStarted());
        if (ms >= 0) {
            QThread::msleep(unsigned(ms));
            ::kill(pid_t(child.processId()), SIGKILL);
        }
        EXPECT_TRUE(child.waitForFinished(60000));
    };
    auto leftovers = [&] {
        QStringList left = QDir(programFile(QString())).entryList(
            {QStringLiteral("被修复文件*"), QStringLiteral("被压缩文件*"), QStringLiteral("rcdf.tmp-journal")}, QDir::Files);
        for (const QString& name : QDir(docs).entryList(QDir::Files | QDir::Hidden))
            if (name.startsWith(u'.'))
                left << name;
        return left;
    };
    QElapsedTimer clock;
    clock.start();
    repair(-1);
    const int full = int(clock.elapsed());
    ASSERT_FALSE(QFile::exists(common::lockFilePath(doc)));

    std::mt19937 random(51);
    // Two kills here; thirty and more are a loop for people to run.
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE(k);
        repair(std::uniform_int_distribution<int>(0, full)(random));
        common::scriptAnswers({});
        app->records().openRecordFile(doc, 1);
        ASSERT_EQ(app->docTable.currentSlot() > 0 ? slot().fullPath : QString(), doc) << boxes().join(u'\n').toStdString();
        EXPECT_EQ(leftovers(), QStringList());
        {
            db::Connection conn;
            ASSERT_TRUE(conn.open(slot().workPath, db::Connection::Mode::ReadOnly).ok());
            EXPECT_EQ(conn.scalar(QStringLiteral("select count(*) from 罐明细"))->toInt(), rows) << "the document is whole";
        }
        ASSERT_TRUE(app->records().closeWindow(app->docTable.currentSlot()));
        EXPECT_FALSE(QFile::exists(common::lockFilePath(doc)));
    }
}

} // namespace
