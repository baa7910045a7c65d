// velk6 as it runs (its real document commands) with docshelf: File >
// 文档管理器 starts the real program and velk6 takes each of its replies until
// the process ends; a reply opens the chosen document; velk6 holds the
// working copy of every open document so that docshelf cannot delete it,
// and a restored cache opens shared.
#include "tests/common/menuinput.h"
#include "tests/docshelf/shelffixture.h"
#include "tests/velk6/shell/shellfixture.h"

#include "docshelf/formhistory.h"
#include "docshelf/form4.h"

#include "common/ddeclient.h"
#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "common/filehold.h"
#include "common/lockfile.h"
#include "platform/ipc/commandserver.h"
#include "velk6/documents/lockfiles.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/documentwindow.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/app/assemble.h"
#include "velk6/shell/companions.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/shell/windowservices.h"
#include "velk6/tablewindow/gridwindows.h"

#include <QAction>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QFile>
#include <QTest>

#include <csignal>
#include <random>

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
        velk6::setSaveFileDialogHook({});
        ShellTest::TearDown();
    }
    void trigger(const char* name) { useItem(name); }
    // A new document saved as docs/<name>, left open in the current slot.
    QString savedDocument(const QString& name)
    {
        trigger("File_新建new");
        const QString doc = docs + u'/' + name;
        velk6::setSaveFileDialogHook([doc](const QString&, const QString&) { return doc; });
        trigger("File_另存为");
        velk6::setSaveFileDialogHook({});
        EXPECT_TRUE(QFile::exists(doc));
        return doc;
    }
    documents::DocSlot& slot() { return app->docTable.current(); }

    QString docs;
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
    QStringList replies;
    auto list = std::make_unique<docshelf::Form4>(state);
    list->setReplySender([&](const QString& r) { replies << r; });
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
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies.first(), QStringLiteral("\x05\x05") + restored + QStringLiteral("\x05") + u'2');
    app->state.toolTasks[velk6::toolDocshelf] = 4242;
    EXPECT_TRUE(app->mainWindow().MDIForm_LinkExecute(replies.first(), 4242));
    ASSERT_EQ(slot().fullPath, restored);
    const QStringList lines = common::readLockFile(common::lockFilePath(restored)).lines;
    ASSERT_EQ(lines.size(), 1);
    EXPECT_FALSE(lines.first().endsWith(QChar(1))) << "opened shared";

    // Closed in order, its working copy goes with it.
    ASSERT_TRUE(app->records().closeWindow(opened));
    EXPECT_FALSE(QFile::exists(work));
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
    list->setReplySender([](const QString&) {});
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
