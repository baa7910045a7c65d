#include "docfixture.h"
#include "platform/db/recordset.h"
#include "velk6/documents/fopenuse.h"
#include <QScopeGuard>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/text/gbk.h"
#include "velk6/documents/containerwrite.h"
#include "velk6/documents/doclist.h"
#include "velk6/documents/headertext.h"
#include "tests/common/filecalls.h"
#include "tests/common/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace docstest;
using namespace documents;

namespace {

// Whether path is the temporary file a save writes beside doc (".<name>.<host>.<pid>-<k>.saving").
bool saveFileOf(const QString& doc, const QString& path)
{
    const QFileInfo d(doc), p(path);
    return p.absolutePath() == d.absolutePath() && p.fileName().startsWith(u'.' + d.fileName() + u'.')
           && p.fileName().endsWith(QLatin1String(".saving"));
}

// A watch that runs `action` once, at the first write into the temporary
// file of a save of doc, as another program would act at that moment.
filecalls::Seen atFirstWriteOfSave(const QString& doc, std::function<void()> action)
{
    return [doc, action = std::move(action), done = false](filecalls::Call call, const QString& path, qint64) mutable {
        if (call == filecalls::Call::Write && !done && saveFileOf(doc, path)) {
            done = true;
            action();
        }
        return 0;
    };
}

class Saving : public ::testing::Test {
protected:
    void SetUp() override
    {
        makeDocument(doc, 1);
        ASSERT_EQ(w.rd.loadDocument(doc, QString(), false, false), Opened);
    }

    void edit()
    {
        addBatch(w.current().workPath, QStringLiteral("070102120000001"));
        w.current().modified = true;
    }
    // Files of the document folder, to see that no temporary file stayed.
    QStringList docFolder() const { return QDir(w.folders.docs).entryList(QDir::Files | QDir::Hidden); }

    World w;
    QString doc = w.folders.doc(QStringLiteral("油库.rcdf"));
};

} // namespace

TEST_F(Saving, SaveWritesTheDocumentInPlace)
{
    // The mode is set before the opening: a change of it while the document
    // is open counts as a change of the file (the question comes).
    w.rd.closeWindow(w.docs.currentSlot());
    QFile::setPermissions(doc, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    ASSERT_EQ(w.rd.loadDocument(doc, QString(), false, false), Opened);
    edit();
    w.host.settings.texts[9] = QStringLiteral("新的字段说明");
    answerBoxes({});

    ASSERT_TRUE(w.rd.saveDocument(false, false));

    EXPECT_EQ(boxTexts(), QStringList {QStringLiteral("保存完毕\n\n")});
    EXPECT_EQ(documentBatches(doc), 2);
    const auto header = db::readContainerHeader(doc);
    ASSERT_TRUE(header.ok());
    DocumentSettings read;
    readHeaderText(header->headerText(), 5, read);
    EXPECT_EQ(read.texts[9], QStringLiteral("新的字段说明"));
    EXPECT_EQ(QFileInfo(doc).size(), 28 + header->headerBytes.size() + QFileInfo(w.current().workPath).size());
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(doc).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    const DocSlot& s = w.current();
    EXPECT_FALSE(s.modified);
    EXPECT_EQ(s.fileTimeAtOpen, RecordDocuments::fileTimeText(doc));
    EXPECT_EQ(s.statusText, QStringLiteral("保存时间：") + s.fileTimeAtOpen);
    EXPECT_EQ(readAll(doc + QStringLiteral(".svd")), text::toGbk(QStringLiteral("张三\r\n")));
    const QList<HistoryEntry> rows = historyRows();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.last().cacheNo, RecordDocuments::workNumber(s.workPath));
    EXPECT_EQ(dateTimeFromText(rows.last().saveTime), dateTimeFromText(s.fileTimeAtOpen));
    EXPECT_EQ(docFolder(), (QStringList {QStringLiteral("油库.rcdf"), QStringLiteral("油库.rcdf.ing"),
                                         QStringLiteral("油库.rcdf.svd")}));
}

TEST_F(Saving, AnotherUsersSaveIsAskedAbout)
{
    const struct {
        QByteArray saverFile;
        QString names, advice;
    } cases[] = {
        {text::toGbk(QStringLiteral("李四,其他\r\n")), QStringLiteral("这个文件被李四保存过"), QStringLiteral("请与李四联系。")},
        // A saver who closed since took the saver file along: nobody is named.
        {QByteArray(), QStringLiteral("这个文件被保存过"), QStringLiteral("建议另存为其它名。")},
    };
    for (const auto& c : cases) {
        setFileTime(doc, QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)));
        QFile::remove(doc + QStringLiteral(".svd"));
        if (!c.saverFile.isEmpty()) {
            QFile svd(doc + QStringLiteral(".svd"));
            ASSERT_TRUE(svd.open(QIODevice::WriteOnly));
            svd.write(c.saverFile);
        }
        const QByteArray before = readAll(doc);
        edit();
        answerBoxes({2});
        EXPECT_FALSE(w.rd.saveDocument(false, false));
        ASSERT_EQ(boxTexts().size(), 1);
        EXPECT_TRUE(boxTexts()[0].startsWith(c.names + QStringLiteral("，保存时间为：2021-3-4 5:06:07\n")));
        EXPECT_TRUE(boxTexts()[0].contains(c.advice + QStringLiteral("\n\n确定保存吗？")));
        if (c.saverFile.isEmpty()) {
            EXPECT_TRUE(boxTexts()[0].contains(QStringLiteral("\n若现在保存，则保存过的数据将被覆盖！\n"))) << boxTexts()[0].toStdString();
        }
        EXPECT_EQ(readAll(doc), before);
        EXPECT_TRUE(w.current().modified);
    }
    answerBoxes({1});
    EXPECT_TRUE(w.rd.saveDocument(false, false));
    EXPECT_EQ(documentBatches(doc), 3);
}

TEST_F(Saving, AFileReplacedWithinTheSecondOfTheOpeningIsAskedAbout)
{
    // A restore puts another file in the document's place; its time text
    // is the one of the opening.
    const QByteArray restored = readAll(doc);
    const QString beside = doc + QStringLiteral(".restored");
    {
        QFile f(beside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(restored);
    }
    ASSERT_TRUE(QFile::remove(doc));
    ASSERT_TRUE(QFile::rename(beside, doc));
    setFileTime(doc, dateTimeFromText(w.current().fileTimeAtOpen));
    ASSERT_EQ(RecordDocuments::fileTimeText(doc), w.current().fileTimeAtOpen);

    edit();
    answerBoxes({2});
    EXPECT_FALSE(w.rd.saveDocument(false, false));
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].startsWith(QStringLiteral("这个文件被"))) << boxTexts()[0].toStdString();
    EXPECT_EQ(readAll(doc), restored);

    // Saved once on purpose, the file is the document's own again.
    answerBoxes({1});
    EXPECT_TRUE(w.rd.saveDocument(false, false));
    edit();
    answerBoxes({});
    EXPECT_TRUE(w.rd.saveDocument(false, false));
    EXPECT_EQ(boxTexts(), QStringList {QStringLiteral("保存完毕\n\n")});
}

TEST_F(Saving, AFailedWriteLeavesTheOldDocumentWhole)
{
    const QByteArray before = readAll(doc);
    edit();
    answerBoxes({});
    // The disk fills while the database image is written: the header and
    // the first page of the image go to the file, the rest does not.
    const auto header = db::readContainerHeader(doc);
    ASSERT_TRUE(header.ok());
    const qint64 full = header->imageOffset + 4096;
    ASSERT_GT(before.size(), full + 4096);
    bool saved = true;
    {
        const testfiles::FileSizeLimit limit {rlim_t(full)};
        saved = w.rd.saveDocument(false, false);
    }

    EXPECT_FALSE(saved);

    EXPECT_EQ(readAll(doc), before);
    EXPECT_EQ(boxTexts(), QStringList {QStringLiteral("保存失败,原因是：磁盘已满")});
    EXPECT_EQ(common::shownBoxes()[0].captions.value(0), QStringLiteral("知道了"));
    EXPECT_TRUE(w.current().modified);
    EXPECT_EQ(w.current().statusText, QStringLiteral("保存失败"));
    EXPECT_FALSE(QFile::exists(doc + QStringLiteral(".svd")));
    EXPECT_EQ(docFolder(), (QStringList {QStringLiteral("油库.rcdf"), QStringLiteral("油库.rcdf.ing")}));
    EXPECT_FALSE(w.host.progressVisible);
}

TEST_F(Saving, ASaveByAnotherUserDuringTheWriteIsCaughtBeforeTheReplace)
{
    edit();
    const QByteArray theirs("another user's document");
    answerBoxes({2});
    bool saved = true;
    {
        const filecalls::Watch other(atFirstWriteOfSave(doc, [&] {
            QFile f(doc);
            f.open(QIODevice::WriteOnly);
            f.write(theirs);
        }));
        saved = w.rd.saveDocument(false, false);
    }

    EXPECT_FALSE(saved);

    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].contains(QStringLiteral("保存过的数据将被覆盖！")));
    EXPECT_EQ(readAll(doc), theirs);
    EXPECT_TRUE(w.current().modified);
    EXPECT_EQ(docFolder(), (QStringList {QStringLiteral("油库.rcdf"), QStringLiteral("油库.rcdf.ing")}));
}

TEST_F(Saving, ASaveThatDoesNotTakeThePlaceOfTheOldFileLeavesTheHistoryAsItWas)
{
    // The history takes the save's time while the file goes to disk; here
    // the file then does not take the old one's place: the user stops at
    // the question about another user's save, or saves anyway and the
    // rename fails (the document became a folder meanwhile).
    const struct {
        int answer;
        bool failed;
    } cases[] = {{2, false}, {1, true}};
    for (const auto& c : cases) {
        const QList<HistoryEntry> before = historyRows();
        ASSERT_EQ(before.size(), 1);
        edit();
        // The second case's document was put back by the first: the
        // question comes before the write too.
        answerBoxes({c.answer, 1, 1});
        bool saved = true;
        {
            const filecalls::Watch other(atFirstWriteOfSave(doc, [&] {
                QFile::remove(doc);
                QDir().mkpath(doc + QStringLiteral("/inside"));
            }));
            saved = w.rd.saveDocument(false, false);
        }

        EXPECT_FALSE(saved);
        const QStringList boxes = boxTexts();
        ASSERT_EQ(boxes.size(), c.failed ? 3 : 1);
        for (qsizetype i = 0; i < boxes.size() - (c.failed ? 1 : 0); ++i)
            EXPECT_TRUE(boxes[i].contains(QStringLiteral("保存过的数据将被覆盖！")));
        if (c.failed) {
            EXPECT_TRUE(boxes.last().startsWith(QStringLiteral("保存失败,原因是："))) << boxes.last().toStdString();
        }
        EXPECT_TRUE(QFileInfo(doc).isDir());
        const QList<HistoryEntry> after = historyRows();
        ASSERT_EQ(after.size(), 1);
        EXPECT_EQ(after[0].saveTime, before[0].saveTime);
        EXPECT_EQ(dateTimeFromText(after[0].saveTime), noTime());
        EXPECT_EQ(docFolder(), (QStringList {QStringLiteral("油库.rcdf.ing")}));
        ASSERT_TRUE(QDir(doc).removeRecursively());
        makeDocument(doc, 1);
    }
}

TEST_F(Saving, BackupBeforeSaving)
{
    w.host.flags[24] = true;
    const QString backup = w.folders.prog_(QStringLiteral("(备份)油库.rcdf"));
    const QByteArray before = readAll(doc);
    edit();
    answerBoxes({});
    ASSERT_TRUE(w.rd.saveDocument(false, false));
    EXPECT_EQ(readAll(backup), before);
    EXPECT_EQ(boxTitles(), QStringList {QStringLiteral("保存及备份")});
    EXPECT_EQ(boxTexts(), QStringList {QStringLiteral("保存及备份完毕\n\n保存前已将文档备份到：\n") + backup});

    // A backup that cannot be made is not reported as made.
    QFile::remove(backup);
    QDir().mkpath(backup);
    edit();
    answerBoxes({});
    ASSERT_TRUE(w.rd.saveDocument(false, false));
    EXPECT_EQ(boxTitles(), QStringList {QStringLiteral("保存")});
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].startsWith(QStringLiteral("保存完毕\n\n保存前未能备份文档，原因是：")));
}

TEST_F(Saving, HeaderOnlySaveRewritesOnlyTheHeaderCopy)
{
    const QByteArray before = readAll(doc);
    w.host.settings.texts[10] = QStringLiteral("外观");
    answerBoxes({});
    EXPECT_FALSE(w.rd.saveDocument(false, true));
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_EQ(readAll(doc), before);
    const QString top = RecordDocuments::headerCopyPath(1);
    const auto header = db::readContainerHeader(top);
    ASSERT_TRUE(header.ok());
    EXPECT_EQ(QFileInfo(top).size(), 28 + header->headerBytes.size());
    DocumentSettings read;
    readHeaderText(header->headerText(), 5, read);
    EXPECT_EQ(read.texts[10], QStringLiteral("外观"));
}

TEST_F(Saving, SaveCommandChecksFirstAndRoutesNewAndSharedDocumentsToSaveAs)
{
    const QByteArray before = readAll(doc);
    edit();
    DocSlot& s = w.current();
    s.mainBatch = QStringLiteral("070101120000000");
    s.unsummarisedBatches = s.mainBatch + u' ';
    answerBoxes({2});
    w.rd.saveRequest();
    EXPECT_EQ(boxTitles(), QStringList {QStringLiteral("保存文档")});
    s.unsummarisedBatches.clear();

    // A cell edit still pending: the user keeps it, nothing is saved.
    s.statusText = QStringLiteral("...");
    answerBoxes({2});
    w.rd.File_保存_Click();
    EXPECT_EQ(boxTitles(), QStringList {QStringLiteral("保存")});
    EXPECT_EQ(s.statusText, QStringLiteral("..."));
    EXPECT_EQ(readAll(doc), before);

    // A new document is saved through save as (here the dialog is cancelled).
    w.rd.File_新建new_Click();
    answerBoxes({});
    w.rd.File_保存_Click();
    EXPECT_EQ(w.host.dialogTitles, QStringList {QStringLiteral("另存为...")});
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(Saving, LargeWorkingCopyIsWarnedAboutAndSaved)
{
    {
        db::Connection conn;
        ASSERT_TRUE(conn.open(w.current().workPath).ok());
        ASSERT_TRUE(conn.execute(QStringLiteral("update 汇总 set 备注 = ?"), {QString(2600000, u'x')}).ok());
    }
    w.current().modified = true;
    answerBoxes({});
    EXPECT_TRUE(w.rd.saveDocument(false, false));
    EXPECT_EQ(boxTexts(), (QStringList {QStringLiteral("文件较大，建议用 <文件> - <文档管理> 修复文档 ，\n若影响存取速度，可另建新文件。 "),
                                         QStringLiteral("保存完毕\n\n")}));
    EXPECT_EQ(QFileInfo(doc).size(), readAll(RecordDocuments::headerCopyPath(1)).size() + QFileInfo(w.current().workPath).size());
}

// A large document's old file is kept under a second name while the new one
// takes its place and freed after the save: once that is done, nothing but
// the document and its lock and saver files stands in the folder, and the
// document holds the new content.
TEST(SavingLargeDocuments, TheReplacedFileIsFreedAndLeavesNoName)
{
    World w;
    const QString doc = w.folders.doc(QStringLiteral("大库.rcdf"));
    makePaddedDocument(doc, 1, 17 << 20);
    ASSERT_EQ(w.rd.loadDocument(doc, QString(), false, false), Opened);
    for (int save = 0; save < 2; ++save) {
        addBatch(w.current().workPath, QStringLiteral("07010212000000%1").arg(save));
        w.current().modified = true;
        answerBoxes({});
        ASSERT_TRUE(w.rd.saveDocument(false, false));
        waitForReplacedFiles();
        EXPECT_EQ(documentBatches(doc), 2 + save);
        EXPECT_EQ(QDir(w.folders.docs).entryList(QDir::Files | QDir::Hidden),
                  (QStringList {QStringLiteral("大库.rcdf"), QStringLiteral("大库.rcdf.ing"), QStringLiteral("大库.rcdf.svd")}));
    }
}

// A flush made while a large document is still being copied fails (the disk
// gave up): the system reports that to this one flush only, and the flush at
// the end goes well, so the save must carry the failure to its end and fail,
// leaving the old document as it was. The copy past the first 16 MiB waits
// for the flush of what came before, so that the flush is made while the
// copy still runs.
TEST(SavingLargeDocuments, AFailedFlushDuringTheCopyFailsTheSave)
{
    World w;
    const QString doc = w.folders.doc(QStringLiteral("大库.rcdf"));
    makePaddedDocument(doc, 1, 17 << 20);
    ASSERT_EQ(w.rd.loadDocument(doc, QString(), false, false), Opened);
    const QByteArray before = readAll(doc);
    addBatch(w.current().workPath, QStringLiteral("070102120000001"));
    w.current().modified = true;
    answerBoxes({});
    std::mutex mutex;
    std::condition_variable flushed;
    int failedFlushes = 0;
    bool waitedInVain = false;
    bool saved = true;
    {
        const filecalls::Watch disk([&](filecalls::Call call, const QString& path, qint64 offset) {
            if (!saveFileOf(doc, path))
                return 0;
            std::unique_lock<std::mutex> lock(mutex);
            if (call == filecalls::Call::Write && offset >= (16 << 20) && failedFlushes == 0)
                waitedInVain = !flushed.wait_for(lock, std::chrono::minutes(2), [&] { return failedFlushes > 0; });
            if (call == filecalls::Call::Write || failedFlushes > 0)
                return 0;
            ++failedFlushes;
            flushed.notify_all();
            return EIO;
        });
        saved = w.rd.saveDocument(false, false);
    }

    EXPECT_FALSE(waitedInVain) << "no flush while the copy ran";
    EXPECT_EQ(failedFlushes, 1);
    EXPECT_FALSE(saved);
    EXPECT_EQ(boxTexts().value(1), QStringLiteral("保存失败,原因是：") + failureFromErrno(EIO).description);
    EXPECT_EQ(readAll(doc), before);
    EXPECT_TRUE(w.current().modified);
    EXPECT_EQ(QDir(w.folders.docs).entryList(QDir::Files | QDir::Hidden),
              (QStringList {QStringLiteral("大库.rcdf"), QStringLiteral("大库.rcdf.ing")}));
}

TEST_F(Saving, TheHistoryHoldsTheOpeningAndTheSaveOnceEachIsToldDoneBehindABusyList)
{
    // Another program writes the document list meanwhile (the document
    // manager) and lets go once the opening has registered: the opening's
    // row waits for it, and is in 历史 as the opening stands; the save's time
    // is there as the save is told done; the close comes last. The rows are
    // read as another program reads them, without waiting for this one.
    w.rd.closeWindow(w.docs.currentSlot());
    auto rowsNow = [] {
        QList<QStringList> rows;
        db::Connection c;
        EXPECT_TRUE(c.open(listDatabasePath(), db::Connection::Mode::ReadOnly));
        db::Recordset rs(c);
        EXPECT_TRUE(rs.open(QStringLiteral("select 缓存号, 文件保存时间, 文件关闭时间 from 历史 where 缓存号 > 0"),
                            db::CursorType::Static, db::LockType::ReadOnly));
        for (; rs.isOpen() && !rs.eof(); (void)rs.moveNext())
            rows.append({rs.field(0).text(), rs.field(1).text(), rs.field(2).text()});
        return rows;
    };
    const int before = int(rowsNow().size());
    std::promise<void> holding;
    std::thread other([&] {
        db::Connection c;
        const bool held = c.open(listDatabasePath()) && c.beginTransaction()
                          && c.execute(QStringLiteral("insert into 列表 values ('隐藏', '/x', 'y.rcdf', '', '1900-1-1', 0)"));
        holding.set_value();
        while (held && readOpenDocLines().isEmpty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(held && c.commit());
    });
    holding.get_future().wait();
    const int opened = w.rd.loadDocument(doc, QString(), false, false);
    other.join();
    ASSERT_EQ(opened, Opened);
    const QString n = QString::number(RecordDocuments::workNumber(w.current().workPath));
    QList<QStringList> rows = rowsNow();
    ASSERT_EQ(rows.size(), before + 1);
    EXPECT_EQ(rows.last().value(0), n);
    EXPECT_EQ(dateTimeFromText(rows.last().value(1)), noTime());
    EXPECT_EQ(dateTimeFromText(rows.last().value(2)), noTime());

    edit();
    answerBoxes({});
    ASSERT_TRUE(w.rd.saveDocument(false, false));
    const QString saved = w.current().fileTimeAtOpen;
    rows = rowsNow();
    ASSERT_EQ(rows.size(), before + 1);
    EXPECT_EQ(dateTimeFromText(rows.last().value(1)), dateTimeFromText(saved));

    w.rd.closeWindow(w.docs.currentSlot());
    rows = rowsNow();
    ASSERT_EQ(rows.size(), before + 1);
    EXPECT_EQ(dateTimeFromText(rows.last().value(1)), dateTimeFromText(saved));
    EXPECT_NE(dateTimeFromText(rows.last().value(2)), noTime());
}
