// Files of the Windows system in velk6, as velk6 is put together: record
// documents whose image is a Jet database (the shared Jet samples behind the
// template's header, as the Windows system wrote them), and flist.dat and
// tkdt6.tkb found as Jet files in the program folder. The reader runs as
// the program folder's jetread, bounded, as it does for a user.
#include "tests/common/filebytes.h"
#include "tests/common/jetsamples.h"
#include "tests/common/jetwait.h"
#include "tests/velk6/app/windowsfiles.h"
#include "tests/common/englishtext.h"

#include "common/cancellable.h"
#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/jetdocument.h"
#include "platform/db/jetreader.h"
#include "platform/db/recordtables.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/form12.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace desktest;

using testfiles::bytesOf;
using testfiles::writeBytes;

// Each sample wrapped in a record-document header holds no record tables: it
// is refused as a file of another kind, and nothing of an opening remains.
TEST_F(WindowsFiles, WrappedSamplesAreRefusedLeavingNothingBehind)
{
    startAt({1024, 768});
    for (const char* name : {"nwind.mdb", "DateTestDatabase.mdb"}) {
        SCOPED_TRACE(name);
        const QString doc = docs + u8("/旧系统 ") + QString::fromLatin1(name) + u8(".rcdf");
        const QByteArray bytes = wrapped(sample(name));
        writeBytes(doc, bytes);
        const QStringList before = programFolderFiles();
        common::scriptAnswers({});
        openByDialog(doc);

        EXPECT_TRUE(boxes().contains(u8("打开文档|这不是VELK记录文件,无法打开：\n") + doc)) << boxes().join(u'\n').toStdString();
        EXPECT_EQ(app->records().window(1), nullptr);
        EXPECT_FALSE(QFile::exists(doc + QStringLiteral(".ing")));
        EXPECT_EQ(programFolderFiles(), before);   // no working copy, header copy or fopen.use line
        EXPECT_EQ(listedRows(QFileInfo(doc).fileName()), 0);
        EXPECT_EQ(bytesOf(doc), bytes);
    }
}

// A damaged Jet image is named in a box; velk6 goes on and the file stays.
TEST_F(WindowsFiles, ADamagedJetImageIsNamedAndTheProgramGoesOn)
{
    startAt({1024, 768});
    QByteArray image = sample("nwind.mdb");
    std::fill(image.begin() + 300 * 2048, image.begin() + 600 * 2048, '\0');
    const QString doc = docs + u8("/损坏.rcdf");
    writeBytes(doc, wrapped(image));
    common::scriptAnswers({});
    openByDialog(doc);
    const QStringList shown = boxes();
    ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown[0].startsWith(u8("打开文档|下面的记录文档由旧版系统建立，已经损坏，无法完整读取：\n") + doc))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(u8("文档没有任何改动。")));
    EXPECT_EQ(testsupport::englishWords(shown[0], {doc, u8("Order Details")}), QStringList());   // the file's own table name
    EXPECT_EQ(app->records().window(1), nullptr);
    EXPECT_FALSE(QFile::exists(doc + QStringLiteral(".ing")));
    // velk6 still works: a new document opens.
    pick({"File_文件", "File_新建new"});
    EXPECT_NE(app->records().window(1), nullptr);
}

// A Windows document (a Jet 4 流量计明细 of 6 rows) opens through the
// window with its rows and their values; the two columns the template lacks
// are named in one box after the opening. The first save says once that the
// document goes into the new format and keeps the original under the backup
// name; the saved document opens again with every row.
TEST_F(WindowsFiles, AWindowsDocumentOpensWithItsRowsAndSavesKeepingItsOriginal)
{
    const QString doc = docs + u8("/1998年.rcdf");
    const QByteArray original = wrapped(sample("flowmeter-jet4.mdb"));
    writeBytes(doc, original);

    startAt({1024, 768});
    common::scriptAnswers({});
    openByDialog(doc);
    tablewindow::Form12* w = current();
    ASSERT_TRUE(w) << boxes().join(u'\n').toStdString();
    EXPECT_TRUE(slot(1).jetOriginal);
    const QStringList told = boxes();
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told[0].startsWith(u8("打开文档|下面的记录文档由旧版系统建立，其中有些内容本系统的记录表无法容纳：\n") + doc))
        << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(u8("表 流量计明细：本系统的记录表没有字段 DateCol、TimeCol，6 行中这些字段的值没有读入")))
        << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(u8("原文档没有任何改动")));
    EXPECT_EQ(testsupport::englishWords(told[0], {doc, programFile(QString()).chopped(1), u8("DateCol"), u8("TimeCol")}),
              QStringList());
    struct Row {
        const char *key, *meter, *remark;
    };
    for (const Row& r : {Row {"1", "Hello", "Hello"}, Row {"2", "Year 1999", "Year 9999"},
                         Row {"4", "Pre-1000 years", "Pre-1000 years"}, Row {"6", "No new line", "New line\r\nin field"}}) {
        EXPECT_EQ(stored(u8("流量计明细"), u8(r.key), u8("流量计号")), u8(r.meter)) << r.key;
        EXPECT_EQ(stored(u8("流量计明细"), u8(r.key), u8("备注")), u8(r.remark)) << r.key;
    }
    EXPECT_EQ(stored(u8("流量计明细"), u8("2"), u8("时间")), u8("9999-1-1 0:0:0"));
    EXPECT_EQ(bytesOf(doc), original);

    // Saved: the notice once, the original kept under the backup name.
    const QString backup = programFile(u8("(备份)1998年.rcdf"));
    common::scriptAnswers({});
    pick({"File_文件", "File_保存"});
    const QStringList notices = boxes().filter(u8("以新格式保存"));
    ASSERT_EQ(notices.size(), 1) << boxes().join(u'\n').toStdString();
    EXPECT_TRUE(notices[0].contains(backup)) << notices[0].toStdString();
    EXPECT_EQ(bytesOf(backup), original);
    EXPECT_FALSE(db::jetContainer(doc));
    EXPECT_FALSE(slot(1).jetOriginal);

    // The saved document opens again with every row, and says nothing more.
    ASSERT_TRUE(app->records().closeWindow(1));
    QApplication::processEvents();
    common::scriptAnswers({});
    openByDialog(doc);
    ASSERT_TRUE(current()) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(boxes(), QStringList());
    db::Connection conn;
    ASSERT_TRUE(conn.open(slot(app->docTable.currentSlot()).workPath, db::Connection::Mode::ReadOnly));
    EXPECT_EQ(conn.scalar(u8("select count(*) from 流量计明细"))->toInt(), 6);
}

// A Windows document of code page 936 whose 流量计明细 has none of the
// template's columns: its 8 rows cannot be carried and one box names the
// table, the columns, the rows and that the original is kept; the other
// tables come with their Chinese text.
TEST_F(WindowsFiles, RowsThatCannotBeCarriedAreNamedAndChineseTextArrives)
{
    const QString doc = docs + u8("/外来.rcdf");
    const QByteArray original = wrapped(sample("mismatch-jet3.mdb"));
    writeBytes(doc, original);
    startAt({1024, 768});
    common::scriptAnswers({});
    openByDialog(doc);
    ASSERT_TRUE(current()) << boxes().join(u'\n').toStdString();
    const QStringList told = boxes();
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told[0].contains(
        u8("表 流量计明细：8 行没有可用的明细号，整行没有读入（字段 CategoryID、CategoryName、Description、Picture）")))
        << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(u8("原文档没有任何改动")));
    db::Connection conn;
    ASSERT_TRUE(conn.open(slot(1).workPath, db::Connection::Mode::ReadOnly));
    EXPECT_EQ(conn.scalar(u8("select CompanyName from Shippers where ShipperID = 1"))->toString(), u8("快递公司一号快"));
    EXPECT_EQ(conn.scalar(u8("select count(*) from 流量计明细"))->toInt(), 0);
    EXPECT_EQ(bytesOf(doc), original);
}

// A Windows document refused for what it holds is named in one box. While a
// document is read the window answers: the box that shows meanwhile (the
// reader in the program folder here never ends by itself) takes 取消, and
// the stop leaves everything as it was, without a word.
TEST_F(WindowsFiles, TheWindowAnswersWhileAFileIsReadAndCancelLeavesEverything)
{
    const QString doc = docs + u8("/读取中.rcdf");
    const QByteArray bytes = wrapped(jetsamples::unreadable());
    writeBytes(doc, bytes);
    startAt({1024, 768});
    const QStringList before = programFolderFiles();

    common::scriptAnswers({});
    EXPECT_FALSE(jetwait::whileReading([&] { openByDialog(doc); }));
    ASSERT_EQ(boxes().size(), 1) << boxes().join(u'\n').toStdString();
    EXPECT_TRUE(boxes()[0].startsWith(u8("打开文档|下面的记录文档由旧版系统建立，已经损坏，无法完整读取：\n") + doc));
    EXPECT_EQ(app->records().window(1), nullptr);

    // 取消, clicked on the box that shows while it reads.
    ASSERT_TRUE(jetsamples::putStalledReader(programFile(QString()).chopped(1)));
    common::scriptAnswers({});
    EXPECT_TRUE(jetwait::whileReading([&] { openByDialog(doc); }, jetwait::Cancel::OnTheBox));
    EXPECT_EQ(boxes(), QStringList());
    EXPECT_EQ(app->records().window(1), nullptr);
    EXPECT_FALSE(QFile::exists(doc + QStringLiteral(".ing")));
    EXPECT_EQ(programFolderFiles(), before);
    EXPECT_EQ(bytesOf(doc), bytes);
    // velk6 goes on: a new document opens.
    pick({"File_文件", "File_新建new"});
    EXPECT_NE(app->records().window(1), nullptr);
}

// 还原 reads the saved document; saved over by the Windows system, it is
// read off the window's thread. Refused for what it holds, the box names it;
// a reading still at work (the program folder's reader never ends by itself)
// takes 取消 on the box that shows meanwhile, and the stop leaves the record,
// the document and the program folder as they were.
TEST_F(WindowsFiles, RestoreFromASavedWindowsFileAnswersAndCancelLeavesEverything)
{
    startAt({1024, 768});
    const QString key = batch + u8("-0001");
    const QString doc = docs + u8("/还原.rcdf");
    tablewindow::Form12* w = savedTankDocument(doc, key);
    ASSERT_TRUE(w);
    ASSERT_EQ(slot(1).fullPath, doc) << boxes().join(u'\n').toStdString();
    const QByteArray windows = wrapped(jetsamples::unreadable());
    writeBytes(doc, windows);
    clickCell(w, rowOf(w, key), u8("液位_m"));
    const QString level = stored(u8("罐明细"), key, u8("液位_m"));
    const QStringList before = programFolderFiles();

    common::scriptAnswers({});
    EXPECT_FALSE(jetwait::whileReading([&] { pick({"Edit_编辑", "Edit_还原"}); }));
    ASSERT_EQ(boxes().size(), 1) << boxes().join(u'\n').toStdString();
    // One box that names the document once.
    EXPECT_TRUE(boxes()[0].startsWith(u8("还原|下面的记录文档由旧版系统建立，")) && boxes()[0].count(doc) == 1)
        << boxes()[0].toStdString();

    ASSERT_TRUE(jetsamples::putStalledReader(programFile(QString()).chopped(1)));
    common::scriptAnswers({});
    EXPECT_TRUE(jetwait::whileReading([&] { pick({"Edit_编辑", "Edit_还原"}); }, jetwait::Cancel::OnTheBox));
    EXPECT_EQ(boxes(), QStringList());
    EXPECT_EQ(stored(u8("罐明细"), key, u8("液位_m")), level);
    EXPECT_FALSE(slot(1).modified);
    EXPECT_EQ(programFolderFiles(), before);
    EXPECT_EQ(bytesOf(doc), windows);
}

// tkdt6.tkb of the Windows system (the Jet sample with a table tk): velk6's
// start converts it once, in place, keeping the original, and says so.
TEST_F(WindowsFiles, TheStartConvertsAWindowsTankDatabaseOnce)
{
    const QByteArray jetTank = sample("tanks-jet4.mdb");
    writeBytes(programFile(QStringLiteral("tkdt6.tkb")), jetTank);

    startAt({1024, 768});
    const QStringList told = boxes().filter(u8("已转换为本系统的格式"));
    ASSERT_EQ(told.size(), 1) << boxes().join(u'\n').toStdString();
    EXPECT_TRUE(told[0].contains(programFile(QStringLiteral("tkdt6.tkb"))));
    EXPECT_EQ(bytesOf(programFile(u8("(旧版原件)tkdt6.tkb"))), jetTank);
    {
        db::Connection tank;
        ASSERT_TRUE(tank.open(programFile(QStringLiteral("tkdt6.tkb")), db::Connection::Mode::ReadOnly));
        EXPECT_EQ(tank.scalar(u8("select count(*) from tk"))->toInt(), 6);
    }
    // Once: a second start finds this system's file and says nothing of it.
    app.reset();
    common::scriptAnswers({});
    startAt({1024, 768});
    EXPECT_TRUE(boxes().filter(u8("旧版系统")).isEmpty()) << boxes().join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(programFile(u8("(旧版原件2)tkdt6.tkb"))));
}

// A Jet file standing as flist.dat that is no document list: refused in one
// box that says what this run does without it and what can be done; the
// file stays as it was, and documents open all the same.
TEST_F(WindowsFiles, ARefusedDocumentListLeavesDocumentsOpening)
{
    const QByteArray list = sample("DateTestDatabase.mdb");
    writeBytes(programFile(QStringLiteral("flist.dat")), list);
    const QString doc = docs + u8("/照常.rcdf");
    ASSERT_TRUE(QFile::copy(programFile(QStringLiteral("rcdf.modl")), doc));
    startAt({1024, 768});
    const QStringList atStart = boxes();
    ASSERT_EQ(atStart.size(), 1) << atStart.join(u'\n').toStdString();
    EXPECT_TRUE(atStart[0].contains(u8("无法转换"))) << atStart[0].toStdString();
    EXPECT_TRUE(atStart[0].contains(programFile(QStringLiteral("flist.dat"))));
    EXPECT_TRUE(atStart[0].contains(u8("没有表 列表")));
    EXPECT_TRUE(atStart[0].contains(u8("本次运行不使用文档列表")));
    EXPECT_TRUE(atStart[0].contains(u8("下次启动将建立新的文档列表")));

    common::scriptAnswers({});
    openByDialog(doc);
    ASSERT_TRUE(current()) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(boxes(), QStringList());
    EXPECT_EQ(bytesOf(programFile(QStringLiteral("flist.dat"))), list);
    EXPECT_FALSE(QFile::exists(programFile(u8("(旧版原件)flist.dat"))));
}

// A sample standing as tkdt6.tkb is refused with one box naming it; the
// original stays as it was.
TEST_F(WindowsFiles, ASampleStandingAsTheTankDatabaseIsRefusedAtTheStart)
{
    const QByteArray sampleBytes = sample("DateTestDatabase.mdb");
    writeBytes(programFile(QStringLiteral("tkdt6.tkb")), sampleBytes);
    startAt({1024, 768});
    const QStringList refused = boxes().filter(u8("无法转换"));
    ASSERT_EQ(refused.size(), 1) << boxes().join(u'\n').toStdString();
    EXPECT_TRUE(refused[0].contains(programFile(QStringLiteral("tkdt6.tkb"))));
    EXPECT_TRUE(refused[0].contains(u8("没有表 tk")));
    EXPECT_EQ(bytesOf(programFile(QStringLiteral("tkdt6.tkb"))), sampleBytes);
    EXPECT_FALSE(QFile::exists(programFile(u8("(旧版原件)tkdt6.tkb"))));
}

// Each shared sample cut after its sixth page (the Jet 4 ones then read as
// files without tables, and were refused as not record documents), at a
// quarter of its pages and inside a page: the Jet 3 files lost tables from
// their catalogue, the Jet 4 ones every table, and neither may pass as a
// document (or a file of another kind). One box names the file once and
// says that it is damaged; nothing of an opening remains.
TEST_F(WindowsFiles, ADocumentCutShortIsRefusedAsDamaged)
{
    startAt({1024, 768});
    for (const char* name : {"nwind.mdb", "DateTestDatabase.mdb", "flowmeter-jet4.mdb", "mismatch-jet3.mdb",
                             "codepage936-jet3.mdb", "tanks-jet4.mdb"}) {
        const QByteArray image = sample(name);
        const qint64 page = image[0x14] == 0 ? 2048 : 4096;
        for (const qint64 cut : {6 * page, image.size() / page / 4 * page, image.size() * 3 / 4 + 5}) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
            const QString doc = docs + u8("/截短.rcdf");
            const QByteArray bytes = wrapped(image.left(cut));
            writeBytes(doc, bytes);
            const QStringList before = programFolderFiles();
            common::scriptAnswers({});
            openByDialog(doc);
            const QStringList shown = boxes();
            ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
            EXPECT_TRUE(shown[0].startsWith(u8("打开文档|下面的记录文档由旧版系统建立，已经损坏，无法完整读取：\n") + doc
                                            + u8("\n\n")))
                << shown[0].toStdString();
            EXPECT_TRUE(shown[0].endsWith(u8("。\n\n文档没有任何改动。"))) << shown[0].toStdString();
            EXPECT_EQ(shown[0].count(doc), 1);
            EXPECT_EQ(app->records().window(1), nullptr);
            EXPECT_FALSE(QFile::exists(doc + QStringLiteral(".ing")));
            EXPECT_EQ(programFolderFiles(), before);
            EXPECT_EQ(bytesOf(doc), bytes);
        }
    }
}

// 还原 from a saved document that the Windows system wrote over, cut short:
// one box names the document once and says that it is damaged; the record,
// the document and the program folder stay as they were.
TEST_F(WindowsFiles, RestoreFromASavedDocumentCutShortSaysItIsDamaged)
{
    startAt({1024, 768});
    const QString key = batch + u8("-0001");
    const QString doc = docs + u8("/还原截短.rcdf");
    tablewindow::Form12* w = savedTankDocument(doc, key);
    ASSERT_TRUE(w && slot(1).fullPath == doc);
    const QByteArray cut = wrapped(jetsamples::cutShort("flowmeter-jet4.mdb"));
    writeBytes(doc, cut);
    clickCell(w, rowOf(w, key), u8("液位_m"));
    const QString level = stored(u8("罐明细"), key, u8("液位_m"));
    const QStringList before = programFolderFiles();

    common::scriptAnswers({});
    pick({"Edit_编辑", "Edit_还原"});
    const QStringList shown = boxes();
    ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown[0].startsWith(u8("还原|下面的记录文档由旧版系统建立，已经损坏，无法完整读取：\n") + doc + u8("\n\n")))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(u8("。\n\n文档没有任何改动。"))) << shown[0].toStdString();
    EXPECT_EQ(shown[0].count(doc), 1);
    EXPECT_EQ(stored(u8("罐明细"), key, u8("液位_m")), level);
    EXPECT_FALSE(slot(1).modified);
    EXPECT_EQ(programFolderFiles(), before);
    EXPECT_EQ(bytesOf(doc), cut);
}

// tkdt6.tkb and flist.dat of the Windows system cut short: the start's box
// names each file and says that it is damaged, never that it lacks its
// table; the file stays as it was and no original is kept beside it.
TEST_F(WindowsFiles, ATankDatabaseOrDocumentListCutShortIsToldAsDamagedAtTheStart)
{
    struct Case {
        const char* file;
        const char* sample;
    };
    for (const Case& c : {Case {"tkdt6.tkb", "tanks-jet4.mdb"}, Case {"flist.dat", "flowmeter-jet4.mdb"}}) {
        SCOPED_TRACE(c.file);
        const QString path = programFile(QString::fromLatin1(c.file));
        const bool had = QFile::exists(path);
        const QByteArray own = had ? bytesOf(path) : QByteArray();
        const QByteArray cut = jetsamples::cutShort(c.sample);
        writeBytes(path, cut);
        common::scriptAnswers({});
        startAt({1024, 768});
        const QStringList refused = boxes().filter(u8("无法转换"));
        ASSERT_EQ(refused.size(), 1) << boxes().join(u'\n').toStdString();
        EXPECT_TRUE(refused[0].contains(path + u8("\n    旧版系统的数据库已损坏，无法完整读取。"))) << refused[0].toStdString();
        EXPECT_FALSE(refused[0].contains(u8("没有表"))) << refused[0].toStdString();
        EXPECT_EQ(bytesOf(path), cut);
        EXPECT_FALSE(QFile::exists(programFile(u8("(旧版原件)") + QString::fromLatin1(c.file))));
        app.reset();
        QFile::remove(path);
        if (had)
            writeBytes(path, own);
    }
}

// A new document made from a template of the Windows system whose 流量计明细
// cannot be carried: the box names the template (the new document has no
// file yet) and promises no backup, as none is made for a new document.
TEST_F(WindowsFiles, ANewDocumentFromAWindowsTemplateNamesTheTemplate)
{
    const QString templ = programFile(QStringLiteral("rcdf.modl"));
    writeBytes(templ, wrapped(sample("mismatch-jet3.mdb")));
    startAt({1024, 768});
    common::scriptAnswers({});
    pick({"File_文件", "File_新建new"});
    ASSERT_NE(app->records().window(1), nullptr) << boxes().join(u'\n').toStdString();
    const QStringList told = boxes();
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_EQ(told[0], u8("打开文档|下面的模板由旧版系统建立，其中有些内容本系统的记录表无法容纳，没有读入：\n") + templ
                           + u8("\n\n表 流量计明细：8 行没有可用的明细号，整行没有读入（字段 CategoryID、CategoryName、"
                                "Description、Picture）\n\n模板没有任何改动。"));
    EXPECT_FALSE(slot(1).jetOriginal);
}

// 还原 from a saved document that the Windows system wrote over: what its
// record tables could not take is named before the record is looked for.
TEST_F(WindowsFiles, RestoreFromAWindowsFileNamesWhatItLeavesOut)
{
    startAt({1024, 768});
    const QString key = batch + u8("-0001");
    const QString doc = docs + u8("/还原.rcdf");
    tablewindow::Form12* w = savedTankDocument(doc, key);
    ASSERT_TRUE(w && slot(1).fullPath == doc);
    writeBytes(doc, wrapped(sample("mismatch-jet3.mdb")));
    clickCell(w, rowOf(w, key), u8("液位_m"));

    common::scriptAnswers({});
    pick({"Edit_编辑", "Edit_还原"});
    const QStringList told = boxes();
    ASSERT_EQ(told.size(), 2) << told.join(u'\n').toStdString();
    EXPECT_EQ(told[0], u8("还原|下面的记录文档由旧版系统建立，其中有些内容本系统的记录表无法容纳，没有读入：\n") + doc
                           + u8("\n\n表 流量计明细：8 行没有可用的明细号，整行没有读入（字段 CategoryID、CategoryName、"
                                "Description、Picture）\n\n文档没有任何改动。"));
    EXPECT_TRUE(told[1].startsWith(u8("还原|没找到以下记录号:\n") + key)) << told[1].toStdString();
}
