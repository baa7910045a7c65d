/*
 * Checks saving a document under another name against a whole set of traces: the target file, the
 * slot of the open document, the lock file beside it, fopen.use, the numbered working copies and
 * the history rows. The tests share one pattern: put the document in place, queue the answers for
 * the dialog and the message boxes, run the command on w.rd, then read the traces back. The
 * answers must be queued before the command, which asks for them while it runs. Batch counts serve
 * as fingerprints that tell whose content a file holds.
 */
#include "docfixture.h"

#include "platform/db/container.h"
#include "platform/db/recordtables.h"
#include "platform/text/gbk.h"
#include "platform/text/vberror.h"
#include "velk6/documents/doclist.h"
#include "velk6/documents/documentwindow.h"
#include "velk6/documents/fopenuse.h"

#include <QFile>
#include <QListWidget>
#include <sqlite3.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace docstest;
using namespace documents;

namespace {

class SaveAs : public ::testing::Test {
protected:
    // Must stay above doc, whose initialiser asks w for the folder: members are initialised in the
    // order of their declaration.
    World w;
    QString doc = w.folders.doc(QStringLiteral("原来.rcdf"));
};

// The lock file is GBK on disk, so it is decoded before it is compared with QString literals.
QString lockText(const QString& doc) { return text::fromGbk(readAll(doc + QStringLiteral(".ing"))); }

} // namespace

TEST_F(SaveAs, ANewDocumentTakesItsRegistrationToTheNewName)
{
    w.rd.File_新建new_Click();
    const QString oldPath = w.folders.prog_(QStringLiteral("new1.rcdf"));
    // A reference kept across the save: the checks below read the same slot, so save as has to
    // change its name and working copy in place.
    DocSlot& s = w.current();
    // Copied before the save, because the line under the new name must carry the time of the
    // original opening and not that of the save.
    const QString openTime = s.openTime;
    s.printTask = QStringLiteral("日报");
    addBatch(s.workPath, QStringLiteral("070102120000001"));
    // addBatch gets only the path of the working copy, so the slot's flag is set by hand.
    s.modified = true;
    // The apostrophe would end an SQL string literal if the name were pasted into a statement
    // unescaped; the blanks inside must survive, while those put around the answer below must be
    // trimmed off.
    const QString target = w.folders.doc(QStringLiteral("O'Neil 的 文档.rcdf"));
    w.host.saveAnswers << QStringLiteral("  ") + target + QStringLiteral("  ");
    answerBoxes({});

    w.rd.File_另存为_Click();

    EXPECT_TRUE(w.host.toolTmpWhileDialog);
    EXPECT_FALSE(common::readToolTmpTitle().has_value());
    EXPECT_EQ(boxTexts(), QStringList {QStringLiteral("另存为...完毕\n\n")});
    EXPECT_EQ(documentBatches(target), 1);
    EXPECT_EQ(s.fullPath, target);
    EXPECT_EQ(w.caption(1), target);
    EXPECT_FALSE(s.modified);
    // A working copy of its own; number 1 stays as the history cache.
    EXPECT_EQ(s.workPath, w.folders.prog_(QStringLiteral("2.tmp")));
    // The header copy goes along with the working copy: 2.top must equal 1.top byte for byte.
    EXPECT_EQ(readAll(w.folders.prog_(QStringLiteral("2.top"))), readAll(w.folders.prog_(QStringLiteral("1.top"))));
    EXPECT_EQ(batchCount(w.folders.prog_(QStringLiteral("1.tmp"))), 1);
    EXPECT_EQ(w.rd.window(1)->tableList()->item(0)->text(), QStringLiteral("汇总  1"));
    // The lock line moved, without the exclusive mark; fopen.use follows.
    EXPECT_FALSE(QFile::exists(oldPath + QStringLiteral(".ing")));
    // A line of an exclusive opening has \x01 before its line end, as the one written for 李四
    // further down; here the line must end without it.
    EXPECT_EQ(lockText(target), QStringLiteral(" 张三 ") + openTime + QStringLiteral("\r\n"));
    EXPECT_EQ(readOpenDocLines(), QList<QStringList>({{target + QStringLiteral(".ing"), QStringLiteral("2.tmp"), openTime}}));
    // History: the old name's row closed at the new file's time; the new name's row open.
    const QDateTime fileTime = dateTimeFromText(s.fileTimeAtOpen);
    // One row per name: the times are compared as QDateTime, so the way they are written does not
    // matter, and noTime() as the close time marks a row still open.
    const QList<HistoryEntry> rows = historyRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].fullPath, oldPath);
    EXPECT_EQ(dateTimeFromText(rows[0].closeTime), fileTime);
    EXPECT_EQ(rows[1].fullPath, target);
    EXPECT_EQ(rows[1].cacheNo, 2);
    EXPECT_EQ(dateTimeFromText(rows[1].openTime), fileTime);
    EXPECT_EQ(dateTimeFromText(rows[1].saveTime), fileTime);
    EXPECT_EQ(dateTimeFromText(rows[1].closeTime), noTime());
    EXPECT_TRUE(listedDocuments().contains(target));
    EXPECT_EQ(w.host.commonDocuments.last(), target);
    EXPECT_EQ(readAll(target + QStringLiteral(".svd")), text::toGbk(QStringLiteral("张三\r\n")));

    // From now on 保存 writes the new name directly.
    addBatch(s.workPath, QStringLiteral("070102120000002"));
    s.modified = true;
    answerBoxes({});
    w.rd.File_保存_Click();
    // The one title is that of the first save as; a second would mean that 保存 had asked for a name
    // again.
    EXPECT_EQ(w.host.dialogTitles.size(), 1);
    EXPECT_EQ(documentBatches(target), 2);
}

// The new name's 历史 row is written before its working copy takes the
// number: a row that cannot be written leaves no cache of the new name (no
// row would ever name it, and no pruning would take it), and the document
// goes on in its old working copy.
TEST_F(SaveAs, AHistoryRowThatCannotBeWrittenLeavesNoCacheOfTheNewName)
{
    makeDocument(doc, 2);
    ASSERT_EQ(w.rd.loadDocument(doc, QString(), false, false), Opened);
    // The opening's own row has to be in the table before the second connection adds its row and
    // the index.
    waitForHistoryWrites();
    {
        sqlite3* list = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(w.folders.prog_(QStringLiteral("flist.dat"))).constData(), &list),
                  SQLITE_OK);
        // An older opening of number 2 whose cache went, and an index that
        // takes one row per number: the new name's row is refused.
        EXPECT_EQ(sqlite3_exec(list,
                               "insert into 历史 values ('/早先.rcdf', '2020-01-01', '2020-01-01', '2020-01-02', 2, "
                               "'2020-01-01', 0); create unique index 一号一行 on 历史(缓存号)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(list);
        // Closed before the save, so that the refusal comes from the index and not from a list
        // held by this connection.
        sqlite3_close(list);
    }
    const QString target = w.folders.doc(QStringLiteral("新名.rcdf"));
    answerBoxes({});
    w.rd.saveDocumentAs(target, 0);

    // The document itself was saved under the new name, and is told so.
    const QStringList boxes = boxTexts();
    // The order counts: the file is finished and reported first, and only then comes the error
    // about the history row.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0], QStringLiteral("另存为...完毕\n\n"));
    EXPECT_TRUE(boxes[1].startsWith(QStringLiteral("错误!\n"))) << boxes[1].toStdString();
    EXPECT_EQ(documentBatches(target), 2);
    for (const char* name : {"2.tmp", "2.top", "2.tmp.new"})
        EXPECT_FALSE(QFile::exists(w.folders.prog_(QLatin1String(name)))) << name;
    EXPECT_EQ(w.current().workPath, w.folders.prog_(QStringLiteral("1.tmp")));
    EXPECT_EQ(batchCount(w.current().workPath), 2);
    // Two rows are the opening's own, number 1, and the planted one, number 2. The own row is
    // looked up by its number, so the order of the rows is not relied on.
    const QList<HistoryEntry> rows = historyRows();
    ASSERT_EQ(rows.size(), 2);
    const auto own = std::find_if(rows.begin(), rows.end(), [](const HistoryEntry& r) { return r.cacheNo == 1; });
    ASSERT_NE(own, rows.end());
    EXPECT_EQ(own->fullPath, doc);
    EXPECT_EQ(dateTimeFromText(own->closeTime), noTime());
    EXPECT_FALSE(std::any_of(rows.begin(), rows.end(), [&](const HistoryEntry& r) { return r.fullPath == target; }));
}

TEST_F(SaveAs, NamesThatAreRefused)
{
    makeDocument(doc);
    ASSERT_EQ(w.rd.loadDocument(doc, QString(), false, false), Opened);
    // In turn: a cancelled dialog, which shows no box; the document's own name; an extension in
    // capitals, which shows that its case matters; and a name without extension, which ends in the
    // text of error 5.
    const struct {
        QString answer;
        QString message;
    } cases[] = {
        {QString(), QString()},
        {doc, QStringLiteral("这个文档正在使用，请另存为其它名字！")},
        {w.folders.doc(QStringLiteral("大写.RCDF")), QStringLiteral("文件类型无效。")},
        {w.folders.doc(QStringLiteral("无扩展名")), QStringLiteral("错误!\n") + text::errorDescription(5)},
    };
    for (const auto& c : cases) {
        // Assigned and not appended, so an answer left unused by one case cannot serve the next.
        w.host.saveAnswers = QStringList {c.answer};
        answerBoxes({});
        w.rd.File_另存为_Click();
        EXPECT_EQ(boxTexts(), c.message.isEmpty() ? QStringList() : QStringList {c.message});
        EXPECT_EQ(w.current().fullPath, doc);
        EXPECT_FALSE(common::readToolTmpTitle().has_value());
    }
    EXPECT_EQ(w.caption(1), doc + QStringLiteral("  (独占)"));
    EXPECT_EQ(w.current().workPath, w.folders.prog_(QStringLiteral("1.tmp")));
}

TEST_F(SaveAs, AnExistingTargetIsAskedAboutAndOthersExclusiveUseRefused)
{
    // Two batches here against one in the target: a count of 2 in the target at the end proves
    // that it was overwritten.
    makeDocument(doc, 2);
    const QString target = w.folders.doc(QStringLiteral("已有.rcdf"));
    const QByteArray before = makeDocument(target, 1);
    ASSERT_EQ(w.rd.loadDocument(doc, QString(), false, false), Opened);

    // Answer 2 declines the question, answer 1 agrees to it.
    answerBoxes({2});
    w.rd.saveDocumentAs(target, 0);
    EXPECT_EQ(boxTexts(), QStringList {QStringLiteral("下面这个文件已经存在，覆盖吗？\n\n") + target});
    EXPECT_EQ(readAll(target), before);
    EXPECT_EQ(w.current().fullPath, doc);
    EXPECT_FALSE(w.host.progressVisible);

    // Another user holds it exclusively: never overwritten.
    QFile lock(target + QStringLiteral(".ing"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(text::toGbk(QStringLiteral(" 李四 2024-05-06 07:08:09\x01\r\n")));
    lock.close();
    // A second yes is ready, yet one box may appear: the refusal must come without the file being
    // overwritten, whatever the user would agree to.
    answerBoxes({1, 1});
    w.rd.saveDocumentAs(target, 0);
    EXPECT_EQ(boxTitles(), QStringList {QStringLiteral("文档运行测试")});
    EXPECT_EQ(readAll(target), before);

    // With the lock file gone the same call goes through, so the lock alone caused the refusal.
    QFile::remove(lock.fileName());
    answerBoxes({1});
    w.rd.saveDocumentAs(target, 0);
    EXPECT_EQ(documentBatches(target), 2);
    EXPECT_EQ(w.current().fullPath, target);
}

TEST_F(SaveAs, TheTemplateRoute)
{
    makeDocument(doc, 2);
    ASSERT_EQ(w.rd.loadDocument(doc, QString(), false, false), Opened);
    DocSlot& s = w.current();
    // Set in the slot only; the template must get eight blanks instead, or new documents would
    // start with this one's password.
    s.passwordField = QStringLiteral("abcdefgX");   // a document password
    const QString modl = db::templatePath(w.folders.prog);
    const QByteArray before = readAll(modl);

    answerBoxes({2});
    w.rd.saveDocumentAs(modl, 0);
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_EQ(boxTexts()[0], QStringLiteral("　　　　警　　告　！\n\n即将更改文档模板。\n以后新建文档的样式和内容将与模板完全相同。\n"));
    EXPECT_EQ(common::shownBoxes()[0].captions.value(0), QStringLiteral("存为模板"));
    EXPECT_EQ(readAll(modl), before);

    answerBoxes({1});
    w.rd.saveDocumentAs(modl, 0);
    EXPECT_EQ(boxTexts().last(), QStringLiteral("保存完毕。若要查看或修改模板，请重新打开模板。"));
    const auto header = db::readContainerHeader(modl);
    ASSERT_TRUE(header.ok());
    EXPECT_EQ(header->passwordField, QByteArray(8, ' '));
    EXPECT_EQ(documentBatches(modl), 2);
    EXPECT_FALSE(QFile::exists(modl + QStringLiteral(".svd")));
    // Saving as template is an export: the document keeps its name, its working copy number 1 and
    // its single history row.
    EXPECT_EQ(s.fullPath, doc);
    EXPECT_EQ(s.workPath, w.folders.prog_(QStringLiteral("1.tmp")));
    EXPECT_EQ(historyRows().size(), 1);

    // 新建 now takes the new template; a spare template is announced otherwise.
    w.rd.File_新建new_Click();
    // Two batches can only come from the template just written, which took them from doc.
    EXPECT_EQ(batchCount(w.current().workPath), 2);
    answerBoxes({2});
    w.rd.saveDocumentAs(w.folders.doc(QStringLiteral("备用.modl")), 0);
    EXPECT_EQ(boxTexts(), QStringList {QStringLiteral("即将另存为备用文档模板。")});
}

TEST_F(SaveAs, TwoCopiesOfVelk6OnOneDocument)
{
    makeDocument(doc, 1);
    // The peer has a program folder of its own, so the two copies meet only at the document and
    // the files beside it.
    const QString otherFolder = w.folders.dir.path() + QStringLiteral("/other");
    const QString target = w.folders.doc(QStringLiteral("我的副本.rcdf"));
    for (const bool peerShared : {false, true}) {
        Peer peer;
        ASSERT_EQ(peer.start(otherFolder, doc, peerShared, QStringLiteral("李四")), QStringLiteral("opened 7"));

        answerBoxes({});
        EXPECT_EQ(w.rd.loadDocument(doc, QString(), false, false), NotOpened);
        ASSERT_EQ(boxTexts().size(), 1);
        EXPECT_TRUE(boxTexts()[0].contains(peerShared ? QStringLiteral("这个文档下列用户正在使用，您无法以独占方式打开。")
                                                      : QStringLiteral("以上文档已被其他用户以  “独占”  方式打开，您无法进入。")));
        EXPECT_TRUE(boxTexts()[0].contains(QStringLiteral("用户名： 李四")));

        answerBoxes({1});
        // The third argument asks for shared use, as the caption below shows; the peer's own mode
        // decides whether that is granted.
        const int result = w.rd.loadDocument(doc, QString(), true, false);
        if (!peerShared) {
            EXPECT_EQ(result, NotOpened);   // an exclusive line refuses every request
            peer.command(QStringLiteral("quit"));
            // The next pass opens the same document shared and must not find a line of this
            // exclusive opening.
            QFile::remove(doc + QStringLiteral(".ing"));
            continue;
        }
        ASSERT_EQ(result, Opened);
        EXPECT_EQ(w.caption(1), doc + QStringLiteral("  (共享)"));
        const QString openTime = w.current().openTime;
        // Saving goes through save as.
        addBatch(w.current().workPath, QStringLiteral("070102120000001"));
        w.current().modified = true;
        w.host.saveAnswers << target;
        answerBoxes({});
        w.rd.File_保存_Click();
        EXPECT_EQ(w.host.dialogTitles, QStringList {QStringLiteral("另存为...")});
        // The target holds the original batch and the added one, 1 + 1 = 2, while the shared
        // original stays at 1.
        EXPECT_EQ(documentBatches(target), 2);
        EXPECT_EQ(documentBatches(doc), 1);
        // The peer's line is all the old name's lock file holds.
        EXPECT_TRUE(lockText(doc).startsWith(QStringLiteral(" 李四 ")));
        EXPECT_EQ(lockText(doc).count(QStringLiteral("\r\n")), 1);
        // The opening registered nothing; under its new name it is registered
        // with its own open time, in the lock file and in fopen.use alike.
        EXPECT_EQ(lockText(target), QStringLiteral(" 张三 ") + openTime + QStringLiteral("\r\n"));
        EXPECT_EQ(readOpenDocLines(),
                  QList<QStringList>({{target + QStringLiteral(".ing"), QStringLiteral("2.tmp"), openTime}}));
        peer.command(QStringLiteral("quit"));
    }
}
