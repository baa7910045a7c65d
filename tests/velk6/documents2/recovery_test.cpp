#include "docfixture.h"

#include "platform/db/container.h"
#include "platform/text/gbk.h"
#include "platform/text/vbdate.h"
#include "velk6/documents/doclist.h"
#include "velk6/documents/documentwindow.h"
#include "velk6/documents/fopenuse.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

using namespace docstest;
using namespace documents;

namespace {

class Recovery : public ::testing::Test {
protected:
    World w;
    QString doc = w.folders.doc(QStringLiteral("断档.rcdf"));
    QString other = w.folders.doc(QStringLiteral("其它.rcdf"));
};

QString lockText(const QString& doc) { return text::fromGbk(readAll(doc + QStringLiteral(".ing"))); }

} // namespace

TEST_F(Recovery, AnOpeningKilledAfterAChangeIsRecoveredAndClosed)
{
    makeDocument(doc, 1);
    setFileTime(doc, QDateTime::currentDateTime().addSecs(-3600));
    Peer peer;
    ASSERT_EQ(peer.start(w.folders.prog, doc, false, QStringLiteral("张三")), QStringLiteral("opened 7"));
    ASSERT_EQ(peer.command(QStringLiteral("edit")), QStringLiteral("edited"));
    peer.kill();

    const QList<QStringList> entries = readOpenDocLines();
    ASSERT_EQ(entries.size(), 1);
    const QString crashedTime = entries[0][2];
    const QString work = w.folders.prog_(QStringLiteral("1.tmp"));
    const QString lockBefore = lockText(doc);
    ASSERT_EQ(historyRows().size(), 1);

    answerBoxes({6});   // 立即恢复
    w.rd.File_断档恢复_Click();

    ASSERT_EQ(common::shownBoxes().size(), 1);
    const common::ShownBox& box = common::shownBoxes()[0];
    EXPECT_EQ(box.title, QStringLiteral("断档恢复"));
    EXPECT_EQ(box.text, QStringLiteral("发现文档《") + doc + QStringLiteral("》是您于")
                            + text::plainDateTimeText(QFileInfo(work).lastModified())
                            + QStringLiteral("未经正常关闭的断档(由停电、死机等原因造成)\n\n是否恢复该断档？"));
    EXPECT_EQ(buttons(box), (QStringList {QStringLiteral("立即恢复 &Y"), QStringLiteral("以后再说 &N"), QStringLiteral("取消")}));

    const DocSlot& s = w.current();
    EXPECT_EQ(s.workPath, work);
    EXPECT_TRUE(s.modified);
    EXPECT_EQ(s.openTime, crashedTime);
    EXPECT_EQ(w.caption(1), doc);
    EXPECT_EQ(batchCount(work), 2);
    EXPECT_EQ(lockText(doc), lockBefore);
    EXPECT_EQ(readOpenDocLines(), entries);
    EXPECT_EQ(historyRows().size(), 1);

    // Closing it without saving removes what the crashed opening left.
    answerBoxes({7});
    EXPECT_TRUE(w.rd.closeWindow(1));
    EXPECT_FALSE(QFile::exists(doc + QStringLiteral(".ing")));
    EXPECT_TRUE(readOpenDocLines().isEmpty());
    EXPECT_NE(dateTimeFromText(historyRows().value(0).closeTime), noTime());
    EXPECT_EQ(documentBatches(doc), 1);
}

TEST_F(Recovery, OnlyBrokenOpeningsAreOffered)
{
    answerBoxes({});
    w.rd.recoverBrokenDocs(-1);   // no fopen.use at all
    EXPECT_EQ(boxTexts(), QStringList {QStringLiteral("没发现需要恢复的断档")});

    makeDocument(doc);
    makeDocument(other);
    crashedOpening(doc, 4, QStringLiteral("2024-01-02 03:04:05"));
    crashedOpening(other, 5, QStringLiteral("2024-01-02 03:04:06"));
    // The first was saved after its last change; the second lost its working copy.
    setFileTime(doc, QDateTime::currentDateTime().addSecs(3600));
    QFile::remove(w.folders.prog_(QStringLiteral("5.tmp")));
    (void)appendOpenDocLine(QStringLiteral("只有一段"));
    // An opening of this velk6 is not broken.
    const QString open = w.folders.doc(QStringLiteral("打开的.rcdf"));
    makeDocument(open);
    setFileTime(open, QDateTime::currentDateTime().addSecs(-3600));
    ASSERT_EQ(w.rd.loadDocument(open, QString(), false, false), Opened);
    addBatch(w.current().workPath, QStringLiteral("090101120000009"));

    answerBoxes({});
    EXPECT_EQ(w.rd.recoverBrokenDocs(-1), 0);
    // The opening whose working copy is gone had nothing to recover; its lock line went.
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_EQ(boxTexts()[0], QStringLiteral("没发现需要恢复的断档\n\n已清除以下文档未完成打开时留下的占用信息（文档名及打开时间）：\n")
                                 + other + QStringLiteral("\n2024-1-2 3:4:6\n"));
}

TEST_F(Recovery, EachBrokenOpeningIsAskedInFileOrder)
{
    makeDocument(doc);
    makeDocument(other);
    crashedOpening(doc, 4, QStringLiteral("2024-01-02 03:04:05"));
    crashedOpening(other, 5, QStringLiteral("2024-01-02 03:04:06"));

    answerBoxes({7, 6});   // 以后再说, 立即恢复
    EXPECT_EQ(w.rd.recoverBrokenDocs(-1), 0);
    ASSERT_EQ(boxTexts().size(), 2);
    EXPECT_TRUE(boxTexts()[0].contains(doc));
    EXPECT_TRUE(boxTexts()[1].contains(other));
    EXPECT_EQ(w.docs.slotCount(), 1);
    EXPECT_EQ(w.current().fullPath, other);
    EXPECT_EQ(w.current().openTime, QStringLiteral("2024-01-02 03:04:06"));

    answerBoxes({2});
    EXPECT_EQ(w.rd.recoverBrokenDocs(-1), -1);   // other is open now; doc is asked, cancelled
    EXPECT_EQ(boxTexts().size(), 1);
}

TEST_F(Recovery, CloseAllListsBrokenOpeningsAndClearsTheUsersLockLines)
{
    makeDocument(doc);
    makeDocument(other);
    crashedOpening(doc, 4, QStringLiteral("2024-01-02 03:04:05"));
    crashedOpening(other, 5, QStringLiteral("2024-01-02 03:04:06"));
    setFileTime(other, QDateTime::currentDateTime().addSecs(3600));   // saved since: not broken
    for (const QString& d : {doc, other}) {
        QFile lock(d + QStringLiteral(".ing"));
        lock.open(QIODevice::Append);
        lock.write(text::toGbk(QStringLiteral(" 李四 2024-01-01 00:00:00\r\n")));
    }
    const QString docLock = lockText(doc);

    // Cancelled at the list: nothing of the broken opening changes.
    answerBoxes({1, 2});
    w.rd.File_全部关闭_Click();
    ASSERT_EQ(boxTitles(), (QStringList {QStringLiteral("全部关闭"), QStringLiteral("全部关闭")}));
    EXPECT_TRUE(boxTexts()[1].startsWith(QStringLiteral("即将关闭以下断档提示信息（文档名及发生时间）：\n") + doc + u'\n'));
    EXPECT_FALSE(boxTexts()[1].contains(other));
    EXPECT_EQ(lockText(doc), docLock);
    EXPECT_TRUE(QFile::exists(fopenUsePath()));

    answerBoxes({1, 1});
    w.rd.File_全部关闭_Click();
    EXPECT_EQ(lockText(doc), QStringLiteral(" 李四 2024-01-01 00:00:00\r\n"));
    EXPECT_EQ(lockText(other), QStringLiteral(" 李四 2024-01-01 00:00:00\r\n"));
    EXPECT_FALSE(QFile::exists(fopenUsePath()));
    EXPECT_TRUE(QFile::exists(w.folders.prog_(QStringLiteral("4.tmp"))));
    EXPECT_EQ(w.host.panels.value(4), QStringLiteral("就绪"));
}

// A new document that was never saved has no file; after a kill its working
// copy is all there is of what was entered. 断档恢复 gives it back as the
// new document it was: modified, and its first save asks for a name.
TEST_F(Recovery, ANewDocumentNeverSavedIsOfferedBackAsNew)
{
    Peer peer;
    ASSERT_EQ(peer.start(w.folders.prog, QStringLiteral("new"), false, QStringLiteral("张三")), QStringLiteral("opened 7"));
    // The entry comes right after the opening, mostly within its first
    // second; later or not, it is offered back.
    ASSERT_EQ(peer.command(QStringLiteral("edit")), QStringLiteral("edited"));
    peer.kill();
    const QString work = w.folders.prog_(QStringLiteral("1.tmp"));
    const QString unsaved = w.folders.prog_(QStringLiteral("new1.rcdf"));
    ASSERT_FALSE(QFile::exists(unsaved));
    const int entered = batchCount(work);

    answerBoxes({6});   // 立即恢复
    w.rd.File_断档恢复_Click();
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].startsWith(QStringLiteral("发现文档《") + unsaved + QStringLiteral("》是您于")))
        << boxTexts()[0].toStdString();
    ASSERT_EQ(w.docs.slotCount(), 1);
    EXPECT_EQ(w.current().workPath, work);
    EXPECT_TRUE(w.current().modified);
    EXPECT_EQ(w.caption(1), unsaved + QStringLiteral("  (新建)"));

    // Its first save asks for a name, and the entry is in the file saved.
    const QString named = w.folders.doc(QStringLiteral("找回的.rcdf"));
    w.host.saveAnswers = {named};
    answerBoxes({});
    w.rd.saveRequest();
    ASSERT_EQ(w.host.dialogTitles.size(), 1);
    ASSERT_TRUE(QFile::exists(named)) << boxTexts().join(u'|').toStdString();
    EXPECT_EQ(documentBatches(named), entered);

    // A new document killed before anything was entered is not offered.
    Peer idle;
    ASSERT_EQ(idle.start(w.folders.prog, QStringLiteral("new"), false, QStringLiteral("张三")), QStringLiteral("opened 7"));
    idle.kill();
    answerBoxes({});
    w.rd.File_断档恢复_Click();
    EXPECT_EQ(boxTexts(), QStringList {QStringLiteral("没发现需要恢复的断档")});

    // The name such an opening holds in fopen.use (the idle one's new1.rcdf; the first took
    // its new name by its save) is not given to the next new document.
    w.rd.File_新建new_Click();
    EXPECT_EQ(w.current().fullPath.toStdString(), w.folders.prog_(QStringLiteral("new2.rcdf")).toStdString());
    EXPECT_EQ(readOpenDocLines().size(), 3);
}

// A document of the old system whose opening crashed: recovered from its
// working copy, its first save still says so once and keeps the original.
TEST_F(Recovery, ARecoveredDocumentOfTheOldSystemKeepsItsOriginalAtTheFirstSave)
{
    makeDocument(doc, 1);
    crashedOpening(doc, 1, QStringLiteral("2024-06-01 08:00:00"));
    const auto header = db::readContainerHeader(doc);
    ASSERT_TRUE(header.ok());
    const QByteArray original = header->headerCopyBytes() + QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20)
                                + QByteArray(4096, '\x11');
    {
        QFile f(doc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(original);
    }
    setFileTime(doc, QDateTime::currentDateTime().addSecs(-3600));

    answerBoxes({6});   // 立即恢复
    w.rd.File_断档恢复_Click();
    ASSERT_TRUE(w.docs.taken(1)) << boxTexts().join(u'\n').toStdString();
    EXPECT_TRUE(w.current().jetOriginal);

    answerBoxes({});
    ASSERT_TRUE(w.rd.saveDocument(false, false)) << boxTexts().join(u'\n').toStdString();
    const QString backup = w.folders.prog_(QStringLiteral("(备份)断档.rcdf"));
    EXPECT_EQ(boxTexts().filter(QStringLiteral("以新格式保存")).size(), 1) << boxTexts().join(u'\n').toStdString();
    EXPECT_EQ(readAll(backup), original);
    EXPECT_EQ(documentBatches(doc), 2);   // the working copy's change, in this system's container
    EXPECT_FALSE(w.current().jetOriginal);
}
