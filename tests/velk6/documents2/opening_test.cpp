#include "tests/common/filecalls.h"
#include "tests/common/jetsamples.h"
#include "docfixture.h"
#include "tests/common/midtransaction.h"

#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/recordtables.h"
#include "platform/text/gbk.h"
#include "platform/text/seqfile.h"
#include "velk6/documents/doclist.h"
#include "velk6/documents/documentwindow.h"
#include "velk6/documents/fopenuse.h"
#include "velk6/documents/headertext.h"
#include "velk6/documents/workcopy.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QTest>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace docstest;
using namespace documents;

namespace {

class Opening : public ::testing::Test {
protected:
    World w;
    QString doc = w.folders.doc(QStringLiteral("罐区 记录.rcdf"));
};

QString lockText(const QString& doc) { return text::fromGbk(readAll(doc + QStringLiteral(".ing"))); }

} // namespace

TEST_F(Opening, ExclusiveOpeningMakesWorkingCopyAndRegisters)
{
    DocumentSettings header;
    header.flags[22] = true;
    header.texts[9] = QStringLiteral("字段说明");
    const QByteArray bytes = makeDocument(doc, 2, 5, QByteArray(8, ' '), headerText(header, 5));
    // 1.tmp and 2.tmp are taken; a left-over 3.top without its 3.tmp is not.
    for (const char* name : {"1.tmp", "2.tmp", "3.top"}) {
        QFile f(w.folders.prog_(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }

    ASSERT_EQ(w.rd.loadDocument(doc, QStringLiteral("任务"), false, false), Opened);

    DocSlot& s = w.current();
    EXPECT_EQ(w.docs.currentSlot(), 1);
    EXPECT_TRUE(w.docs.inUse(1));
    EXPECT_EQ(s.workPath, w.folders.prog_(QStringLiteral("3.tmp")));
    EXPECT_EQ(readAll(w.folders.prog_(QStringLiteral("3.top"))) + readAll(s.workPath), bytes);
    EXPECT_EQ(s.fullPath, doc);
    EXPECT_EQ(s.printTask, QStringLiteral("任务"));
    EXPECT_EQ(s.fileTimeAtOpen, RecordDocuments::fileTimeText(doc));
    EXPECT_FALSE(s.modified);
    EXPECT_EQ(w.caption(1), doc + QStringLiteral("  (独占)"));
    EXPECT_EQ(lockText(doc), QStringLiteral(" 张三 ") + s.openTime + QChar(1) + QStringLiteral("\r\n"));
    EXPECT_EQ(readOpenDocLines(),
              QList<QStringList>({{doc + QStringLiteral(".ing"), QStringLiteral("3.tmp"), s.openTime}}));
    const QList<HistoryEntry> history = historyRows();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].fullPath, doc);
    EXPECT_EQ(history[0].cacheNo, 3);
    EXPECT_TRUE(listedDocuments().contains(doc));
    EXPECT_EQ(w.host.commonDocuments, QStringList {doc});
    // The header's settings are the option store's and the window's.
    EXPECT_TRUE(w.host.settings.flags[22]);
    EXPECT_EQ(w.host.settings.texts[9], QStringLiteral("字段说明"));
    EXPECT_EQ(w.rd.window(1)->viewSettings(), w.host.settings);
    EXPECT_EQ(w.rd.window(1)->tableList()->item(0)->text(), QStringLiteral("汇总  2"));
}

TEST_F(Opening, SharedAndAlongsideOtherUsers)
{
    makeDocument(doc);
    // Shared with nobody else: a lock line without the exclusive mark, no mark in the caption.
    ASSERT_EQ(w.rd.loadDocument(doc, QString(), true, false), Opened);
    const QString first = w.current().openTime;
    EXPECT_EQ(lockText(doc), QStringLiteral(" 张三 ") + first + QStringLiteral("\r\n"));
    EXPECT_EQ(w.caption(1), doc);

    // A second opening of the same document goes alongside: 只读方式.
    answerBoxes({1});
    ASSERT_EQ(w.rd.loadDocument(doc, QString(), true, false), Opened);
    EXPECT_EQ(boxTitles(), QStringList {QStringLiteral("文档运行测试")});
    EXPECT_EQ(w.docs.currentSlot(), 2);
    EXPECT_EQ(w.caption(2), doc + QStringLiteral("  (共享)"));
    EXPECT_EQ(w.docs.slot(2).workPath, w.folders.prog_(QStringLiteral("2.tmp")));
    EXPECT_EQ(lockText(doc), QStringLiteral(" 张三 ") + first + QStringLiteral("\r\n"));
    EXPECT_EQ(readOpenDocLines().size(), 1);
    EXPECT_EQ(historyRows().size(), 2);
}

TEST_F(Opening, ExclusiveUseRefusesASecondOpening)
{
    makeDocument(doc);
    ASSERT_EQ(w.rd.loadDocument(doc, QString(), false, false), Opened);
    answerBoxes({});
    EXPECT_EQ(w.rd.loadDocument(doc, QString(), true, false), NotOpened);
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].contains(QStringLiteral("以上文档已被其他用户以  “独占”  方式打开，您无法进入。")));
    EXPECT_EQ(w.docs.currentSlot(), 1);
    EXPECT_FALSE(w.docs.taken(2));
    EXPECT_EQ(historyRows().size(), 1);
    EXPECT_FALSE(QFile::exists(w.folders.prog_(QStringLiteral("2.tmp"))));
}

TEST_F(Opening, RefusedDocumentsRegisterNothing)
{
    ASSERT_TRUE(jetsamples::putReader(w.folders.prog));   // where the programs look for it
    const QString foreign = w.folders.doc(QStringLiteral("foreign.rcdf"));
    const QString jet = w.folders.doc(QStringLiteral("jet.rcdf"));
    const QString earlyTemplate = w.folders.doc(QStringLiteral("early.modl"));
    const QString missing = w.folders.doc(QStringLiteral("missing.rcdf"));
    const QString missingOther = w.folders.doc(QStringLiteral("missing.txt"));
    const QString otherSqlite = w.folders.doc(QStringLiteral("other.rcdf"));
    {
        // Our header over another program's SQLite database.
        QTemporaryDir scratch;
        const QString work = scratch.filePath(QStringLiteral("other.db"));
        db::Connection c;
        ASSERT_TRUE(c.open(work, db::Connection::Mode::Create).ok());
        ASSERT_TRUE(c.execute(QStringLiteral("create table 账目 (编号 text, 金额 text)")).ok());
        c.close();
        ASSERT_TRUE(db::writeContainer(otherSqlite, db::makeHeader(5, db::templateHeaderText(), QByteArray(8, ' ')), work).ok());
    }
    {
        QFile f(foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(200, 'x'));
        // A container of the Windows system: our layout around a Jet image
        // that cannot be read (all its pages zero).
        const QByteArray head = db::makeHeader(5, db::templateHeaderText(), QByteArray(8, ' ')).headerCopyBytes();
        QFile j(jet);
        ASSERT_TRUE(j.open(QIODevice::WriteOnly));
        j.write(head + QByteArray("\0\x01\0\0Standard Jet DB\0", 20) + QByteArray(4096, '\0'));
    }
    makeDocument(earlyTemplate, 1, 4);

    const struct {
        QString path;
        QString message;
    } cases[] = {
        {foreign, QStringLiteral("这不是VELK记录文件,无法打开：\n") + foreign},
        {jet, QStringLiteral("下面的记录文档由旧版系统建立，已经损坏，无法完整读取：\n") + jet + QStringLiteral("\n\n文件短于两页。\n\n文档没有任何改动。")},
        {otherSqlite, QStringLiteral("这不是VELK记录文件,无法打开：\n") + otherSqlite},
        {earlyTemplate, QStringLiteral("该模板为早期格式，无法打开。建议用VELK2打开。")},
        {missing, QStringLiteral("下面的记录文档没找到：\n") + missing},
        {missingOther, QStringLiteral("下面的记录文档没找到：\n") + missingOther + QStringLiteral("\n（文件类型错误）")},
    };
    for (const auto& c : cases) {
        answerBoxes({});
        EXPECT_EQ(w.rd.loadDocument(c.path, QString(), false, false), NotOpened) << c.path.toStdString();
        EXPECT_EQ(boxTexts(), QStringList {c.message});
        EXPECT_FALSE(QFile::exists(c.path + QStringLiteral(".ing")));
        EXPECT_FALSE(listedDocuments().contains(c.path));
        EXPECT_EQ(w.docs.currentSlot(), 0);
    }
    EXPECT_FALSE(QFile::exists(w.folders.prog_(QStringLiteral("1.tmp"))));
    EXPECT_FALSE(QFile::exists(w.folders.prog_(QStringLiteral("1.top"))));
    EXPECT_TRUE(w.host.commonDocuments.isEmpty());
    EXPECT_FALSE(QFile::exists(fopenUsePath()));
    EXPECT_TRUE(historyRows().isEmpty());
    EXPECT_EQ(w.docs.takeSlot(), 1);
}

TEST_F(Opening, NewDocumentsComeFromTheTemplate)
{
    w.rd.File_新建new_Click();
    const QString path = w.folders.prog_(QStringLiteral("new1.rcdf"));
    EXPECT_EQ(w.caption(1), path + QStringLiteral("  (新建)"));
    EXPECT_TRUE(QFile::exists(w.current().workPath));
    EXPECT_EQ(w.current().fileTimeAtOpen, QString());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(lockText(path), QStringLiteral(" 张三 ") + w.current().openTime + QChar(1) + QStringLiteral("\r\n"));
    EXPECT_FALSE(w.host.progressVisible);

    QFile::remove(db::templatePath(w.folders.prog));
    answerBoxes({});
    w.rd.File_新建new_Click();
    EXPECT_EQ(boxTexts(), QStringList {QStringLiteral("模板丢失，不能新建记录文档！")});
    EXPECT_EQ(boxTitles(), QStringList {QStringLiteral("新建文档")});
    EXPECT_EQ(w.docs.currentSlot(), 1);
}

TEST_F(Opening, EarlyFormatDocumentsOpenAsTheyAreOrNotAtAll)
{
    makeDocument(doc, 1, 4);
    answerBoxes({7});   // 不打开
    EXPECT_EQ(w.rd.loadDocument(doc, QString(), false, false), NotOpened);
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(buttons(common::shownBoxes()[0]), (QStringList {QStringLiteral("直接打开"), QStringLiteral("不打开")}));
    EXPECT_FALSE(QFile::exists(doc + QStringLiteral(".ing")));

    answerBoxes({6});   // 直接打开
    EXPECT_EQ(w.rd.loadDocument(doc, QString(), false, false), Opened);
    EXPECT_EQ(boxTitles(), (QStringList {QStringLiteral("打开文档"), QStringLiteral("直接打开文档")}));
    EXPECT_EQ(w.current().formatVersion, 4);
}

TEST_F(Opening, OpenCommand)
{
    makeDocument(doc);
    const QString empty = w.folders.doc(QStringLiteral("空.rcdf"));
    QFile(empty).open(QIODevice::WriteOnly);

    // Wrong letter case of the extension; a missing file.
    answerBoxes({});
    w.rd.openRecordFile(w.folders.doc(QStringLiteral("a.RCDF")), 1);
    w.rd.openRecordFile(w.folders.doc(QStringLiteral("无.rcdf")), 1);
    EXPECT_EQ(boxTexts(), (QStringList {QStringLiteral("非法的文件扩展名，无法打开！\n") + w.folders.doc(QStringLiteral("a.RCDF")),
                                         QStringLiteral("下面的文档没找到：\n") + w.folders.doc(QStringLiteral("无.rcdf"))}));
    EXPECT_FALSE(w.host.progressVisible);

    // An empty document file opens as a new document under its own name.
    w.rd.openRecordFile(empty, 1);
    EXPECT_EQ(w.caption(1), empty + QStringLiteral("  (新建)"));

    // File 打开: the dialog in the default share mode, a quoted path.
    w.host.flags[30] = true;
    w.host.openAnswers << u'"' + doc + u'"';
    w.rd.File_打开_Click();
    EXPECT_EQ(w.host.dialogTitles, QStringList {QStringLiteral("打开记录文件(共享方式)")});
    EXPECT_TRUE(w.host.toolTmpWhileDialog);
    EXPECT_FALSE(common::readToolTmpTitle().has_value());
    EXPECT_EQ(w.caption(2), doc);

    // A file that cannot be read is refused, never taken for a new document.
    const QString unreadable = w.folders.doc(QStringLiteral("目录.rcdf"));
    QDir().mkpath(unreadable);
    answerBoxes({});
    w.rd.openRecordFile(unreadable, 1);
    EXPECT_EQ(boxTexts(), QStringList {QStringLiteral("无法读取下面的记录文档：\n") + unreadable
                                       + QStringLiteral("\n\n它不是普通文件（是文件夹、管道或设备），不能作为记录文档打开。")});
    EXPECT_EQ(w.docs.slotCount(), 2);
}

// Inputs an opening refuses or warns about, each with a clear message: a
// pipe (whose reading would wait for a writer), a full program folder, an
// image that only looks like a database; and a damaged database, which
// opens with a warning naming it.
TEST_F(Opening, PipesFullFoldersAndDamagedImages)
{
    const QString fifo = w.folders.doc(QStringLiteral("管道.rcdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString fake = w.folders.doc(QStringLiteral("假.rcdf"));
    {
        const QByteArray head = db::makeHeader(5, db::templateHeaderText(), QByteArray(8, ' ')).headerCopyBytes();
        QFile f(fake);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(head + QByteArray("SQLite format 3\0", 16) + QByteArray(8192, '\x5a'));
    }
    makeDocument(doc, 1);
    const QString notRegular = QStringLiteral("\n\n它不是普通文件（是文件夹、管道或设备），不能作为记录文档打开。");

    answerBoxes({});
    w.rd.openRecordFile(fifo, 1);
    EXPECT_EQ(w.rd.loadDocument(fifo, QString(), false, false), NotOpened);
    EXPECT_EQ(boxTexts(), (QStringList {QStringLiteral("无法读取下面的记录文档：\n") + fifo + notRegular,
                                         QStringLiteral("无法读取下面的记录文档：\n") + fifo + notRegular}));

    // Refused once its copy turned out no record database: the window made
    // meanwhile and the header's settings go with it.
    const DocumentSettings settingsBefore = w.host.settings;
    answerBoxes({});
    EXPECT_EQ(w.rd.loadDocument(fake, QString(), false, false), NotOpened);
    EXPECT_EQ(boxTexts(), QStringList {QStringLiteral("这不是VELK记录文件,无法打开：\n") + fake});
    EXPECT_TRUE(w.host.settings == settingsBefore);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.host.mdiArea()->subWindowList().isEmpty());

    {
        const filecalls::Room full(w.folders.prog, [] { return qint64(4096); });
        answerBoxes({});
        EXPECT_EQ(w.rd.loadDocument(doc, QString(), false, false), NotOpened);
    }
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].startsWith(QStringLiteral("程序文件夹的磁盘空间已满，无法为下面的文档建立工作文件：\n") + doc))
        << boxTexts()[0].toStdString();
    EXPECT_TRUE(boxTexts()[0].contains(w.folders.prog));

    // None of them left a trace.
    for (const QString& path : {fifo, fake, doc}) {
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".ing")));
        EXPECT_FALSE(listedDocuments().contains(path));
    }
    EXPECT_TRUE(w.host.commonDocuments.isEmpty());
    EXPECT_FALSE(QFile::exists(fopenUsePath()));
    EXPECT_TRUE(QDir(w.folders.prog).entryList({QStringLiteral("*.tmp*")}, QDir::Files).isEmpty());
    EXPECT_EQ(w.docs.currentSlot(), 0);

    // A database page overwritten: the document opens, with a warning naming it.
    const QString damaged = w.folders.doc(QStringLiteral("损坏.rcdf"));
    makePaddedDocument(damaged, 400, 0);
    {
        const auto header = db::readContainerHeader(damaged);
        ASSERT_TRUE(header.ok());
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(f.size() - 2000));
        f.write(QByteArray(1500, '\xff'));
    }
    answerBoxes({});
    EXPECT_EQ(w.rd.loadDocument(damaged, QString(), false, false), Opened);
    // The check follows the opening; its warning comes through the event loop.
    EXPECT_TRUE(QTest::qWaitFor([] { return !boxTexts().isEmpty(); }, 20000));
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].startsWith(QStringLiteral("下面的记录文档没有通过数据库快速检查，可能已经损坏：\n") + damaged))
        << boxTexts()[0].toStdString();
    EXPECT_EQ(boxTitles(), QStringList {QStringLiteral("打开文档")});

    // An intact document opens without a word.
    answerBoxes({});
    EXPECT_EQ(w.rd.loadDocument(doc, QString(), false, false), Opened);
    EXPECT_TRUE(boxTexts().isEmpty());
}

// A journal left under a working copy's name (its copy deleted since, the
// journal not) belongs to another database: the next opening that takes the
// number must not have it rolled into its fresh copy.
TEST_F(Opening, AJournalLeftUnderTheWorkingCopysNameStaysOutOfTheNewCopy)
{
    makeDocument(doc, 3);
    const QString other = w.folders.doc(QStringLiteral("other.db"));
    {
        db::Connection c;
        ASSERT_TRUE(c.open(other, db::Connection::Mode::Create));
        ASSERT_TRUE(c.execute(QStringLiteral("create table t (v text)")));
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE(c.execute(QStringLiteral("insert into t values (?)"), {QString(200, u'a')}));
    }
    const QString crashed = w.folders.doc(QStringLiteral("crashed.db"));
    testsupport::copyMidTransaction(other, crashed, "UPDATE t SET v = v || 'b'; DELETE FROM t WHERE rowid % 2 = 0;");
    const QString work = RecordDocuments::workCopyPath(1);
    ASSERT_TRUE(QFile::rename(crashed + QStringLiteral("-journal"), work + QStringLiteral("-journal")));

    answerBoxes({});
    ASSERT_EQ(w.rd.loadDocument(doc, QString(), false, false), Opened);
    ASSERT_EQ(w.docs.slot(w.docs.currentSlot()).workPath, work);
    db::Connection c;
    ASSERT_TRUE(c.open(work, db::Connection::Mode::ReadOnly));
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from 汇总"))->toInt(), 3);
    sqlite3* plain = nullptr;
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(work).constData(), &plain, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_prepare_v2(plain, "PRAGMA quick_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(plain);
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("-journal")));
}

// The document list is asked while the working copy is already being
// written: a list that cannot be read stops the opening, and the copy
// under way, its header copy and its registration go with it.
TEST_F(Opening, AnUnreadableDocumentListStopsTheOpeningWithoutATrace)
{
    makePaddedDocument(doc, 400, 0);
    {
        QFile list(listDatabasePath());
        ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        list.write(QByteArray(8192, 'x'));
    }
    answerBoxes({});
    EXPECT_EQ(w.rd.loadDocument(doc, QString(), false, false), NotOpened);
    EXPECT_EQ(boxTexts(), QStringList {QStringLiteral("下面的记录文档没找到：\n") + doc});
    EXPECT_FALSE(QFile::exists(doc + QStringLiteral(".ing")));
    EXPECT_FALSE(QFile::exists(fopenUsePath()));
    EXPECT_TRUE(QDir(w.folders.prog).entryList({QStringLiteral("*.tmp*"), QStringLiteral("*.top")}, QDir::Files).isEmpty());
    EXPECT_EQ(w.docs.currentSlot(), 0);
    EXPECT_FALSE(w.docs.taken(1));
}

// The header copy is written after the image, on the thread that copies it:
// one that cannot be written stops the opening like an image that cannot,
// and takes the image, the registration and the window back with it.
TEST_F(Opening, AHeaderCopyThatCannotBeWrittenStopsTheOpeningWithoutATrace)
{
    makePaddedDocument(doc, 400, 0);
    // A folder of that name, not empty: nothing can be renamed over it.
    const QString top = RecordDocuments::headerCopyPath(1);
    ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("/inside")));
    const DocumentSettings settingsBefore = w.host.settings;
    answerBoxes({});
    EXPECT_EQ(w.rd.loadDocument(doc, QString(), false, false), NotOpened);
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].startsWith(QStringLiteral("无法建立工作文件：\n") + RecordDocuments::workCopyPath(1)))
        << boxTexts()[0].toStdString();
    EXPECT_TRUE(w.host.settings == settingsBefore);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.host.mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(text::fromGbk(readAll(doc + QStringLiteral(".ing"))).trimmed().isEmpty());
    EXPECT_TRUE(readOpenDocLines().isEmpty());
    EXPECT_TRUE(QDir(w.folders.prog).entryList({QStringLiteral("*.tmp*")}, QDir::Files).isEmpty());
    EXPECT_EQ(w.docs.currentSlot(), 0);
    EXPECT_FALSE(w.docs.taken(1));

    // With the folder gone, the same document opens whole.
    ASSERT_TRUE(QDir(top).removeRecursively());
    answerBoxes({});
    ASSERT_EQ(w.rd.loadDocument(doc, QString(), false, false), Opened);
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_EQ(readAll(top).size() + QFileInfo(w.current().workPath).size(), QFileInfo(doc).size());
}

// The window counts its tables through the file mapped into memory: what it
// shows after the working copy grew or shrank under it (another connection
// wrote, or compacted it) is what a plain read of the file counts.
TEST_F(Opening, TheWindowsCountsFollowTheWorkingCopyAsItGrowsAndShrinks)
{
    makePaddedDocument(doc, 3, 0);
    ASSERT_EQ(w.rd.loadDocument(doc, QString(), false, false), Opened);
    const QString work = w.current().workPath;
    DocumentWindow* window = w.rd.window(1);
    ASSERT_NE(window, nullptr);
    auto shown = [&] {
        QStringList items;
        for (int i = 0; i < window->tableList()->count(); ++i)
            items << window->tableList()->item(i)->text();
        return items;
    };
    auto counted = [&] {
        sqlite3* plain = nullptr;
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(work).constData(), &plain, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        QStringList items;
        for (const QString& table : db::recordTableNames()) {
            sqlite3_stmt* st = nullptr;
            const QByteArray sql = ("select count(*) from \"" + table + "\"").toUtf8();
            EXPECT_EQ(sqlite3_prepare_v2(plain, sql.constData(), -1, &st, nullptr), SQLITE_OK);
            EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
            items << table + QStringLiteral("  ") + QString::number(sqlite3_column_int64(st, 0));
            sqlite3_finalize(st);
        }
        sqlite3_close_v2(plain);
        return items;
    };
    EXPECT_EQ(shown(), counted());
    db::Connection writer;
    ASSERT_TRUE(writer.open(work).ok());
    const QString remark(2000, u'注');
    struct Change {
        const char* what;
        std::function<void()> change;
        bool resized;
    };
    const std::vector<Change> changes = {
        {"grown by far", [&] {
             db::Transaction t(writer);
             for (int i = 0; i < 1000; ++i)
                 ASSERT_TRUE(writer.execute(QStringLiteral("insert into 罐明细 (明细号, 备注) values (?, ?)"),
                                            {QStringLiteral("T%1").arg(i), remark}).ok());
             ASSERT_TRUE(t.commit().ok());
         }, true},
        {"rows deleted", [&] {
             ASSERT_TRUE(writer.execute(QStringLiteral("delete from 罐明细 where 明细号 like 'T1%'")).ok());
         }, false},
        {"compacted to a smaller file", [&] { ASSERT_TRUE(writer.compact().ok()); }, true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const qint64 before = QFileInfo(work).size();
        c.change();
        window->rebind();
        EXPECT_EQ(shown(), counted());
        EXPECT_EQ(QFileInfo(work).size() != before, c.resized);
    }
}

// The document named at start-up is copied while velk6 builds its window; the
// opening takes that copy only while the document is still the file copied.
TEST_F(Opening, ACopyMadeAheadIsTakenOnlyForTheFileItWasMadeOf)
{
    const QString work = w.folders.prog_(QStringLiteral("1.tmp"));
    struct Case {
        const char* what;
        std::function<void()> meanwhile;   // between the copy ahead and the opening
        int batches;                       // in the working copy
    };
    const QList<Case> cases = {
        {"unchanged", [] {}, 2},
        {"saved by another user (a new file)", [&] {
             const QString other = w.folders.doc(QStringLiteral("另存.rcdf"));
             makeDocument(other, 3);
             ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(doc).constData()), 0);
         }, 3},
        {"rewritten in place", [&] {
             QFile f(doc);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             const QByteArray bytes = makeDocument(w.folders.doc(QStringLiteral("另一个.rcdf")), 4);
             f.resize(0);
             f.write(bytes);
         }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeDocument(doc, 2);
        prefetchWorkingCopy(doc);
        QThread::msleep(50);   // mostly done with its copy when the file changes
        c.meanwhile();
        ASSERT_EQ(w.rd.loadDocument(doc, QString(), false, false), Opened);
        EXPECT_EQ(w.current().workPath, work);
        EXPECT_EQ(batchCount(work), c.batches);
        EXPECT_EQ(readAll(RecordDocuments::headerCopyPath(1)).size() + QFileInfo(work).size(), QFileInfo(doc).size());
        dropPrefetchedCopy();
        w.current().modified = false;
        w.rd.closeWindow(w.docs.currentSlot());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFile::remove(work);
        QFile::remove(RecordDocuments::headerCopyPath(1));
    }
    // Nothing of the copies ahead stays in the program folder.
    EXPECT_FALSE(QDir(w.folders.prog).entryList(QDir::Files | QDir::Hidden).join(u' ').contains(QStringLiteral(".new")));
}

// Whether an image holds the record tables is judged from its first pages
// where the whole schema is on them, without opening the copy: the verdict is
// the one the opened copy gives, or "unknown" (the copy is judged then). The
// template's own schema fits, so the quick way is the one ordinary
// documents take.
TEST_F(Opening, TheFirstPageVerdictIsTheOpenedCopysOrNone)
{
    auto container = [&](const QString& name, const std::function<void(sqlite3*)>& shape, int pageSize) {
        const QString work = w.folders.doc(name + QStringLiteral(".db"));
        if (shape) {
            sqlite3* c = nullptr;
            EXPECT_EQ(sqlite3_open(QFile::encodeName(work).constData(), &c), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(c, QByteArray("PRAGMA page_size = " + QByteArray::number(pageSize)).constData(),
                                   nullptr, nullptr, nullptr), SQLITE_OK);
            shape(c);
            sqlite3_close(c);
        } else {
            EXPECT_TRUE(db::extractContainer(db::templatePath(w.folders.prog), work));
        }
        const QString path = w.folders.doc(name + QStringLiteral(".rcdf"));
        EXPECT_TRUE(db::writeContainer(path, db::makeHeader(5, db::templateHeaderText(), QByteArray(8, ' ')), work));
        QFile::remove(work);
        return path;
    };
    auto run = [](sqlite3* c, const QString& sql) {
        EXPECT_EQ(sqlite3_exec(c, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sql.toStdString();
    };
    auto recordTables = [&](sqlite3* c) {
        for (const QString& t : db::recordTableNames())
            run(c, QStringLiteral("create table \"%1\" (k text)").arg(t));
    };
    // A definition of 40 KB: overflow pages up to the end of the head read.
    auto longSchema = [&](sqlite3* c) {
        QStringList columns;
        for (int i = 0; i < 1500; ++i)
            columns << QStringLiteral("第%1列的一个很长的名字 text").arg(i);
        run(c, QStringLiteral("create table 宽表 (") + columns.join(u',') + u')');
    };
    // Tables whose rows fill the head before the last table is made.
    auto filler = [&](sqlite3* c) {
        run(c, QStringLiteral("create table 填充 (k text)"));
        run(c, QStringLiteral("insert into 填充 values (zeroblob(200000))"));
    };
    auto foreign = [&](sqlite3* c) { run(c, QStringLiteral("create table other (k text)")); };
    struct Case {
        const char* what;
        QString path;
        RecordCheck quick;   // what the first page tells
    };
    const Case cases[] = {
        {"the template's tables", container(QStringLiteral("模板"), {}, 0), RecordCheck::Record},
        {"another program's database", container(QStringLiteral("外来"), foreign, 4096), RecordCheck::NotRecord},
        {"record tables, a definition beyond the head",
         container(QStringLiteral("长定义"), [&](sqlite3* c) { recordTables(c); longSchema(c); }, 4096), RecordCheck::Unknown},
        {"record tables, the last one defined beyond the head",
         container(QStringLiteral("后定义"), [&](sqlite3* c) { filler(c); recordTables(c); longSchema(c); }, 512),
         RecordCheck::Unknown},
        {"another program's tables beyond the head",
         container(QStringLiteral("外来后定义"), [&](sqlite3* c) { filler(c); longSchema(c); foreign(c); }, 1024),
         RecordCheck::Unknown},
        {"record tables on small pages", container(QStringLiteral("小页"), recordTables, 512), RecordCheck::Record},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SourceFile source(c.path);
        const auto header = db::readContainerHeader(source.fd, c.path);
        ASSERT_TRUE(header);
        const RecordCheck quick = recordSchemaAtTheStart(source, *header);
        EXPECT_EQ(quick, c.quick);
        const QString plainCopy = w.folders.doc(QStringLiteral("plain.tmp"));
        const QString quickCopy = w.folders.doc(QStringLiteral("quick.tmp"));
        int error = 0;
        const Extraction plain = extractWorkingCopy(source, *header, plainCopy, RecordCheck::Unknown, &error);
        const Extraction fast = extractWorkingCopy(source, *header, quickCopy, quick, &error);
        EXPECT_EQ(fast, plain);
        if (quick != RecordCheck::Unknown) {
            EXPECT_EQ(plain, quick == RecordCheck::Record ? Extraction::Written : Extraction::NotRecord);
        }
        EXPECT_EQ(QFile::exists(quickCopy), plain == Extraction::Written);
        if (plain == Extraction::Written) {
            EXPECT_EQ(readAll(quickCopy), readAll(plainCopy));
        }
        QFile::remove(plainCopy);
        QFile::remove(quickCopy);
    }
}

// A program folder filled by what killed openings left: the space an opening
// finds short is judged after they went, so the opening is not refused for
// space its own leftovers hold.
TEST_F(Opening, LeftoversAreSweptBeforeTheSpaceIsFoundShort)
{
    makeDocument(doc, 1);
    const qint64 gone = goneProcessId();
    ASSERT_GT(gone, 0);
    const QString left = w.folders.prog + QStringLiteral("/.3.tmp.new.") + QString::fromLatin1(text::hostToken()) + u'.'
                         + QString::number(gone) + QStringLiteral("-1.tmp");
    {
        QFile f(left);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1 << 20, 'x'));
    }
    // The folder's disk as full as the leftover makes it.
    {
        const filecalls::Room full(w.folders.prog, [&] { return QFile::exists(left) ? 4096 : qint64(1) << 40; });
        answerBoxes({});
        EXPECT_EQ(w.rd.loadDocument(doc, QString(), false, false), Opened);
    }
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(left));
}

// The image is copied byte for byte wherever it begins in the file (header
// texts of every length put it at any offset, on a page boundary or not) and
// however much larger than one pass of the copy it is.
TEST_F(Opening, TheWorkingCopyIsTheImageAtAnyOffset)
{
    const QString base = w.folders.doc(QStringLiteral("基.rcdf"));
    makePaddedDocument(base, 3, 3 * 1000 * 1000);
    const QString image = w.folders.doc(QStringLiteral("基.db"));
    ASSERT_TRUE(db::extractContainer(base, image));
    const QString work = w.folders.doc(QStringLiteral("copy.tmp"));
    for (const int textLength : {0, 1, 37, 4096 - 36, 9000}) {
        SCOPED_TRACE(textLength);
        const QString path = w.folders.doc(QStringLiteral("偏移.rcdf"));
        ASSERT_TRUE(db::writeContainer(path, db::makeHeader(5, QString(textLength, u'设'), QByteArray(8, ' ')), image));
        const SourceFile source(path);
        const auto header = db::readContainerHeader(source.fd, path);
        ASSERT_TRUE(header);
        int error = 0;
        ASSERT_EQ(extractWorkingCopy(source, *header, work, recordSchemaAtTheStart(source, *header), &error),
                  Extraction::Written);
        EXPECT_TRUE(readAll(work) == readAll(path).mid(header->imageOffset));
        QFile::remove(work);
        QFile::remove(path);
    }
}
