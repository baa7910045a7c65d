// Files of the Windows system in velk6, as velk6 is put together: record
// documents whose image is a Jet database, and flist.dat and tkdt6.tkb found
// as Jet files in the program folder. Where a Jet file with record tables is
// needed, a database made here in the reader's shape stands in for what the
// reader gives (no Jet file can be written here); the samples themselves are
// opened as they stand.
#include "tests/common/filebytes.h"
#include "tests/velk6/app/deskfixture.h"
#include "tests/velk6/computation/tankrecord.h"
#include "tests/common/englishtext.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/jetdocument.h"
#include "platform/db/jetreader.h"
#include "platform/db/recordtables.h"
#include "velk6/documents/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/shell/windowservices.h"
#include "velk6/tablewindow/form12.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>

using namespace desktest;

using testfiles::bytesOf;
using testfiles::writeBytes;

namespace {



// The first bytes of a Jet file and a mark that tells the stand-ins apart.
QByteArray jetImage(const char* mark) { return QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + mark; }

class WindowsFiles : public Desk {
protected:
    void TearDown() override
    {
        db::setJetStandInForTest({});
        Desk::TearDown();
    }
    QString sample(const char* name) const { return QStringLiteral(VELK_TEST_DATA_DIR "/jet/") + QLatin1String(name); }
    // The container header of the installed template, in front of an image.
    QByteArray wrapped(const QByteArray& image) const
    {
        const auto h = db::readContainerHeader(programFile(QStringLiteral("rcdf.modl")));
        EXPECT_TRUE(h.ok());
        return h->headerCopyBytes() + image;
    }
    void openByDialog(const QString& path)
    {
        velk6::setOpenFileDialogHook([path](const QString&, const QString&) { return path; });
        pick({"File_文件", "File_打开"});
        velk6::setOpenFileDialogHook({});
        QApplication::processEvents();
    }
    QStringList programFolderFiles() const
    {
        QStringList files = QDir(programFile(QString())).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        files.removeAll(u8("对话记录.txt"));   // the dialog log records the boxes
        return files;
    }
    int listedRows(const QString& name) const
    {
        db::Connection conn;
        EXPECT_TRUE(conn.open(programFile(QStringLiteral("flist.dat")), db::Connection::Mode::ReadOnly));
        auto n = conn.scalar(QStringLiteral("select count(*) from 列表 where 文件名 = ?"), {name});
        return n ? n->toInt() : -1;
    }
};

} // namespace

// Each sample wrapped in a record-document header holds no record tables: it
// is refused as a file of another kind, and nothing of an opening remains.
TEST_F(WindowsFiles, WrappedSamplesAreRefusedLeavingNothingBehind)
{
    startAt({1024, 768});
    for (const char* name : {"nwind.mdb", "DateTestDatabase.mdb"}) {
        SCOPED_TRACE(name);
        const QString doc = docs + u8("/旧系统 ") + QString::fromLatin1(name) + u8(".rcdf");
        const QByteArray bytes = wrapped(bytesOf(sample(name)));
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
    QByteArray image = bytesOf(sample("nwind.mdb"));
    std::fill(image.begin() + 300 * 2048, image.begin() + 600 * 2048, '\0');
    const QString doc = docs + u8("/损坏.rcdf");
    writeBytes(doc, wrapped(image));
    common::scriptAnswers({});
    openByDialog(doc);
    const QStringList shown = boxes();
    ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown[0].startsWith(u8("打开文档|下面的记录文档由旧版系统建立，但其中的数据库无法读取：\n") + doc))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(u8("文档没有任何改动。")));
    EXPECT_EQ(testsupport::englishWords(shown[0], {doc, u8("Order Details")}), QStringList());   // the file's own table name
    EXPECT_EQ(app->records().window(1), nullptr);
    EXPECT_FALSE(QFile::exists(doc + QStringLiteral(".ing")));
    // velk6 still works: a new document opens.
    pick({"File_文件", "File_新建new"});
    EXPECT_NE(app->records().window(1), nullptr);
}

// A Windows document opens, computes and saves through velk6's window: the
// first save says so once and keeps the original under the backup name; the
// saved file is this system's container.
TEST_F(WindowsFiles, AWindowsDocumentOpensComputesAndSavesKeepingItsOriginal)
{
    // The reader's shape: Jet's types, the record tables' names, a Windows
    // document's columns (time columns as dates).
    const QString shape = programFile(QStringLiteral("../windows-doc.sqlite"));
    const tanktest::TankRecord row = tanktest::tankRecord(batch + u8("-0001"), u8("首次"), u8("2024-6-1 6:00:00"), u8("25.3"));
    {
        db::Connection conn;
        ASSERT_TRUE(conn.open(shape, db::Connection::Mode::Create));
        ASSERT_TRUE(conn.execute(u8("CREATE TABLE 汇总 (汇总号 TEXT(15), [★] TEXT(255), 开始时间 DATETIME, 结束时间 DATETIME, "
                                    "船名 TEXT(20), 品名 TEXT(20), 动向 TEXT(10))")));
        ASSERT_TRUE(conn.execute(u8("INSERT INTO 汇总 VALUES (?, '', #2024-6-1 6:00:00#, #2024-6-1 8:00:00#, '长江1', '柴油', '收')"),
                                 {batch}));
        QStringList defs;
        for (const QString& n : row.names)
            defs << u8("[") + n + (n == u8("时间") ? u8("] DATETIME") : u8("] TEXT(20)"));
        ASSERT_TRUE(conn.execute(u8("CREATE TABLE 罐明细 (") + defs.join(u8(", ")) + u8(")")));
        QStringList marks;
        for (int i = 0; i < row.names.size(); ++i)
            marks << u8("?");
        QStringList cols;
        for (const QString& n : row.names)
            cols << u8("[") + n + u8("]");
        db::Params values;
        for (const QVariant& v : row.values)
            values << v;
        ASSERT_TRUE(conn.execute(u8("INSERT INTO 罐明细 (") + cols.join(u8(",")) + u8(") VALUES (") + marks.join(u8(",")) + u8(")"),
                                 values));
    }
    const QByteArray image = jetImage("document");
    db::setJetStandInForTest([&](const QByteArray& i) { return i == image ? shape : QString(); });
    const QString doc = docs + u8("/1998年.rcdf");
    const QByteArray original = wrapped(image);
    writeBytes(doc, original);

    startAt({1024, 768});
    openByDialog(doc);
    tablewindow::Form12* w = current();
    ASSERT_TRUE(w) << boxes().join(u'\n').toStdString();
    EXPECT_TRUE(slot(1).jetOriginal);
    EXPECT_EQ(stored(u8("汇总"), batch, u8("船名")), u8("长江1"));
    EXPECT_EQ(stored(u8("汇总"), batch, u8("结束时间")), u8("2024-6-1 8:0:0"));

    // Computed in its window, as any document.
    pick({"qUery_查看", "qUery_汇总表"});
    clickCell(w, rowOf(w, batch), u8("船名"));
    pick({"qUery_查看", "qUery_明细表", "qUery_汇总明细(1)"});
    clickCell(w, rowOf(w, batch + u8("-0001")), u8("液位_m"));
    common::scriptAnswers({});
    pick({"Run_计算运行", "Run_自动计算"});
    const QString volume = stored(u8("罐明细"), batch + u8("-0001"), u8("表载体积_m3"));
    EXPECT_FALSE(volume.isEmpty()) << boxes().join(u'\n').toStdString();

    // Saved: the notice once, the original kept under the backup name.
    const QString backup = programFile(u8("(备份)1998年.rcdf"));
    common::scriptAnswers({});
    pick({"File_文件", "File_保存"});
    const QStringList notices = boxes().filter(u8("以新格式保存"));
    ASSERT_EQ(notices.size(), 1) << boxes().join(u'\n').toStdString();
    EXPECT_TRUE(notices[0].contains(backup)) << notices[0].toStdString();
    EXPECT_EQ(testsupport::englishWords(notices[0], {doc, backup}), QStringList());
    EXPECT_EQ(bytesOf(backup), original);
    const auto saved = db::readContainerHeader(doc);
    ASSERT_TRUE(saved.ok());
    EXPECT_FALSE(db::jetContainer(doc));
    EXPECT_TRUE(db::looksLikeSqlite(bytesOf(doc).mid(int(saved->imageOffset), 16)));
    EXPECT_FALSE(slot(1).jetOriginal);

    // The next save is an ordinary one; a backup never replaces the original.
    common::scriptAnswers({});
    pick({"File_文件", "File_保存"});
    EXPECT_TRUE(boxes().filter(u8("以新格式保存")).isEmpty()) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(bytesOf(backup), original);

    // The saved document opens again with what was computed.
    ASSERT_TRUE(app->records().closeWindow(1));
    QApplication::processEvents();
    common::scriptAnswers({});
    openByDialog(doc);
    ASSERT_TRUE(current()) << boxes().join(u'\n').toStdString();
    EXPECT_FALSE(slot(app->docTable.currentSlot()).jetOriginal);
    EXPECT_EQ(stored(u8("罐明细"), batch + u8("-0001"), u8("表载体积_m3")), volume);
}

// flist.dat and tkdt6.tkb of the Windows system: velk6's start converts them
// once, in place, says so in one box, and works on them.
TEST_F(WindowsFiles, TheStartConvertsTheDocumentListAndTankDatabaseOnce)
{
    const QString listShape = programFile(QStringLiteral("../list.sqlite")), tankShape = programFile(QStringLiteral("../tank.sqlite"));
    const QString listed = docs + u8("/常用.rcdf");
    QString packed;
    for (int i = 0; i < 500; ++i)
        packed += QChar(char16_t(i % 9 == 0 ? 0 : 0x30 + (i * 131) % 0x4e00));
    {
        db::Connection list;
        ASSERT_TRUE(list.open(listShape, db::Connection::Mode::Create));
        ASSERT_TRUE(list.execute(u8("CREATE TABLE 列表 (常用 TEXT(8), 路径 TEXT(255), 文件名 TEXT(255), 打印任务 TEXT(255), "
                                    "修改时间 DATETIME, 文件字节 DOUBLE)")));
        ASSERT_TRUE(list.execute(u8("CREATE TABLE 历史 (文件全名 TEXT(255), 文件打开时间 DATETIME, 文件保存时间 DATETIME, "
                                    "文件关闭时间 DATETIME, 缓存号 INTEGER, 缓存更新时间 DATETIME, 缓存字节 DOUBLE)")));
        ASSERT_TRUE(list.execute(u8("INSERT INTO 列表 VALUES ('显示', ?, '常用.rcdf', '', #1900-1-1#, 0)"), {docs}));
        db::Connection tank;
        ASSERT_TRUE(tank.open(tankShape, db::Connection::Mode::Create));
        ASSERT_TRUE(tank.execute(u8("CREATE TABLE tk (tkname TEXT(50), msg TEXT(255), Vb1 LONGTEXT, enable YESNO, id COUNTER)")));
        ASSERT_TRUE(tank.execute(u8("INSERT INTO tk (tkname, Vb1, enable) VALUES ('9#罐', ?, true)"), {packed}));
    }
    const QByteArray jetList = jetImage("list"), jetTank = jetImage("tank");
    db::setJetStandInForTest([&](const QByteArray& i) { return i == jetList ? listShape : i == jetTank ? tankShape : QString(); });
    writeBytes(programFile(QStringLiteral("flist.dat")), jetList);
    writeBytes(programFile(QStringLiteral("tkdt6.tkb")), jetTank);

    startAt({1024, 768});
    const QStringList told = boxes().filter(u8("已转换为本系统的格式"));
    ASSERT_EQ(told.size(), 1) << boxes().join(u'\n').toStdString();
    for (const char* name : {"flist.dat", "tkdt6.tkb"}) {
        EXPECT_TRUE(told[0].contains(programFile(QString::fromLatin1(name)))) << name;
        EXPECT_EQ(bytesOf(programFile(u8("(旧版原件)") + QString::fromLatin1(name))),
                  QString::fromLatin1(name) == QLatin1String("flist.dat") ? jetList : jetTank);
    }
    // The document list is velk6's: its document is offered in the File menu.
    bool offered = false;
    for (QAction* a : form().menu(u8("File_文件"))->actions())
        offered = offered || a->text().endsWith(u8("：") + listed);
    EXPECT_TRUE(offered);
    // The packed capacity table arrived byte for byte.
    {
        db::Connection tank;
        ASSERT_TRUE(tank.open(programFile(QStringLiteral("tkdt6.tkb")), db::Connection::Mode::ReadOnly));
        auto vb1 = tank.scalar(u8("select Vb1 from tk where tkname = '9#罐'"));
        ASSERT_TRUE(vb1.ok());
        EXPECT_EQ(vb1->toString(), packed);
    }
    // Once: a second start finds this system's files and says nothing.
    app.reset();
    common::scriptAnswers({});
    startAt({1024, 768});
    EXPECT_TRUE(boxes().filter(u8("旧版系统")).isEmpty()) << boxes().join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(programFile(u8("(旧版原件2)flist.dat"))));
}

// A sample standing as flist.dat or tkdt6.tkb is refused with a box naming
// it; the original stays as it was.
TEST_F(WindowsFiles, ASampleStandingAsAProgramFileIsRefusedAtTheStart)
{
    const QByteArray sampleBytes = bytesOf(sample("DateTestDatabase.mdb"));
    writeBytes(programFile(QStringLiteral("tkdt6.tkb")), sampleBytes);
    startAt({1024, 768});
    const QStringList refused = boxes().filter(u8("无法转换"));
    ASSERT_EQ(refused.size(), 1) << boxes().join(u'\n').toStdString();
    EXPECT_TRUE(refused[0].contains(programFile(QStringLiteral("tkdt6.tkb"))));
    EXPECT_TRUE(refused[0].contains(u8("没有表 tk")));
    EXPECT_EQ(bytesOf(programFile(QStringLiteral("tkdt6.tkb"))), sampleBytes);
    EXPECT_FALSE(QFile::exists(programFile(u8("(旧版原件)tkdt6.tkb"))));
}
