#include "docfixture.h"

#include "platform/text/gbk.h"
#include "velk6/documents/doclist.h"
#include "velk6/documents/documentwindow.h"
#include "velk6/documents/fopenuse.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace docstest;
using namespace documents;

namespace {

class Closing : public ::testing::Test {
protected:
    void SetUp() override { makeDocument(doc); }
    int open(bool shared = false)
    {
        EXPECT_EQ(w.rd.loadDocument(doc, QString(), shared, false), Opened);
        return w.docs.currentSlot();
    }
    void edit(int slot)
    {
        addBatch(w.docs.slot(slot).workPath, QStringLiteral("070102120000001"));
        w.docs.slot(slot).modified = true;
    }

    World w;
    QString doc = w.folders.doc(QStringLiteral("关闭.rcdf"));
};

} // namespace

TEST_F(Closing, AnUnchangedExclusiveDocumentClosesWithoutAQuestion)
{
    const int k = open();
    QFile(doc + QStringLiteral(".svd")).open(QIODevice::WriteOnly);
    answerBoxes({});
    EXPECT_TRUE(w.rd.closeWindow(k));
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_NE(dateTimeFromText(historyRows().value(0).closeTime), noTime());
    EXPECT_FALSE(QFile::exists(doc + QStringLiteral(".ing")));
    EXPECT_FALSE(QFile::exists(doc + QStringLiteral(".svd")));
    EXPECT_TRUE(readOpenDocLines().isEmpty());
    EXPECT_TRUE(QFile::exists(w.folders.prog_(QStringLiteral("1.tmp"))));   // the history cache stays
    EXPECT_EQ(w.docs.slotCount(), 0);
    EXPECT_FALSE(w.docs.stateFlag(WindowOpen));
    EXPECT_EQ(w.host.closedEvents, QList<bool> {false});
    EXPECT_EQ(w.rd.window(k), nullptr);
}

TEST_F(Closing, TheSaveQuestionDecides)
{
    const struct {
        int answer;
        bool closed;
        int batchesSaved;
    } cases[] = {{7, true, 1}, {2, false, 1}, {6, true, 2}};
    for (const auto& c : cases) {
        const int k = open();
        edit(k);
        answerBoxes({c.answer, 1});
        EXPECT_EQ(w.rd.closeWindow(k), c.closed) << c.answer;
        ASSERT_GE(boxTexts().size(), 1);
        EXPECT_EQ(boxTexts()[0], QStringLiteral("文档《") + doc + QStringLiteral("》关闭之前是否需保存？"));
        EXPECT_EQ(buttons(common::shownBoxes()[0]),
                  (QStringList {QStringLiteral("保存 &Y"), QStringLiteral("不保存 &N"), QStringLiteral("暂不关闭")}));
        EXPECT_EQ(documentBatches(doc), c.batchesSaved);
        EXPECT_EQ(w.docs.inUse(k), !c.closed);
        EXPECT_EQ(QFile::exists(doc + QStringLiteral(".ing")), !c.closed);
        if (!c.closed) {
            w.docs.slot(k).modified = false;
            answerBoxes({});
            ASSERT_TRUE(w.rd.closeWindow(k));
        }
        makeDocument(doc);
    }
}

TEST_F(Closing, ANewDocumentStaysOpenWhenItsSaveAsIsCancelled)
{
    w.rd.File_新建new_Click();
    edit(1);
    answerBoxes({6});
    EXPECT_FALSE(w.rd.closeWindow(1));
    EXPECT_TRUE(boxTexts().value(0).endsWith(QStringLiteral("》关闭之前是否需另存为其它名？")));
    EXPECT_EQ(w.host.dialogTitles, QStringList {QStringLiteral("另存为...")});
    EXPECT_TRUE(w.docs.inUse(1));
    EXPECT_NE(w.rd.window(1), nullptr);
}

TEST_F(Closing, ASharedWindowSeesAnotherUsersSave)
{
    const struct {
        QByteArray saverFile;
        QString name;
        int day;
    } cases[] = {{text::toGbk(QStringLiteral("李四\r\n")), QStringLiteral("李四"), 3},
                 {QByteArray(), QStringLiteral("(已经离开)"), 4}};
    for (const auto& c : cases) {
        const int k = open(true);
        edit(k);
        setFileTime(doc, QDateTime(QDate(2022, 2, c.day), QTime(4, 5, 6)));
        QFile svd(doc + QStringLiteral(".svd"));
        QFile::remove(svd.fileName());
        if (!c.saverFile.isEmpty()) {
            ASSERT_TRUE(svd.open(QIODevice::WriteOnly));
            svd.write(c.saverFile);
            svd.close();
        }
        answerBoxes({7});
        EXPECT_TRUE(w.rd.closeWindow(k));
        EXPECT_EQ(boxTexts(), QStringList {QStringLiteral("发现有用户 ") + c.name
                                           + QStringLiteral(" 修改了这个文档，修改时间为2022-2-%1 4:05:06。").arg(c.day) + QStringLiteral("\n若您关闭之前保存，会覆盖该用户的输入内容。")});
        EXPECT_EQ(QFile::exists(svd.fileName()), !c.saverFile.isEmpty());
    }
}

TEST_F(Closing, NotWhileACustomFunctionIsEdited)
{
    const int k = open();
    w.host.functionEditing = true;
    answerBoxes({});
    EXPECT_FALSE(w.rd.closeWindow(k));
    EXPECT_EQ(boxTexts(), QStringList {QStringLiteral("正在编辑函数，无法关闭！\n请先退出函数编辑(Esc键)")});
    EXPECT_TRUE(QFile::exists(doc + QStringLiteral(".ing")));
}

TEST_F(Closing, ClosingAWindowFreesItsOwnSlot)
{
    const QString b = w.folders.doc(QStringLiteral("b.rcdf")), c = w.folders.doc(QStringLiteral("c.rcdf")),
                  d = w.folders.doc(QStringLiteral("d.rcdf"));
    for (const QString& p : {b, c, d})
        makeDocument(p);
    open();
    ASSERT_EQ(w.rd.loadDocument(b, QString(), false, false), Opened);
    ASSERT_EQ(w.rd.loadDocument(c, QString(), false, false), Opened);
    answerBoxes({});
    // Closing slot 2 while slot 3 is current.
    ASSERT_TRUE(w.rd.closeWindow(2));
    EXPECT_FALSE(QFile::exists(b + QStringLiteral(".ing")));
    EXPECT_TRUE(QFile::exists(c + QStringLiteral(".ing")));
    EXPECT_EQ(w.host.closedEvents, QList<bool> {true});
    ASSERT_EQ(w.rd.loadDocument(d, QString(), false, false), Opened);
    EXPECT_EQ(w.docs.currentSlot(), 2);
    EXPECT_EQ(w.docs.slotCount(), 3);
}

TEST_F(Closing, CloseAllClosesWhatItCanAndClearsTheUsersLines)
{
    const QString b = w.folders.doc(QStringLiteral("b.rcdf"));
    makeDocument(b);
    const int k = open(true);
    {
        // A line this user left behind in another opening.
        QFile lock(doc + QStringLiteral(".ing"));
        lock.open(QIODevice::Append);
        lock.write(text::toGbk(QStringLiteral(" 张三 2020-01-01 00:00:00\r\n")));
    }
    ASSERT_EQ(w.rd.loadDocument(b, QString(), false, false), Opened);
    edit(2);

    answerBoxes({1, 2});   // 全部关闭; 暂不关闭 for the modified one
    w.rd.File_全部关闭_Click();
    EXPECT_EQ(w.rd.window(k), nullptr);
    EXPECT_FALSE(QFile::exists(doc + QStringLiteral(".ing")));
    EXPECT_NE(w.rd.window(2), nullptr);
    EXPECT_FALSE(QFile::exists(fopenUsePath()));
    EXPECT_FALSE(w.docs.stateFlag(ClosingAll));
    EXPECT_EQ(w.host.companionCloses, 1);

    answerBoxes({2});
    w.rd.File_全部关闭_Click();
    EXPECT_NE(w.rd.window(2), nullptr);
    EXPECT_EQ(w.host.companionCloses, 1);
}

TEST_F(Closing, NewDocumentNamesSkipNamesInUse)
{
    w.rd.File_新建new_Click();
    w.rd.File_新建new_Click();
    EXPECT_EQ(w.docs.slot(1).fullPath, w.folders.prog_(QStringLiteral("new1.rcdf")));
    EXPECT_EQ(w.docs.slot(2).fullPath, w.folders.prog_(QStringLiteral("new2.rcdf")));

    // new1 exists as a file now, new2 is open here; new3 had a stale lock file.
    w.docs.slot(1).modified = false;
    answerBoxes({});
    ASSERT_TRUE(w.rd.closeWindow(1));
    makeDocument(w.folders.prog_(QStringLiteral("new1.rcdf")));
    QFile stale(w.folders.prog_(QStringLiteral("new3.rcdf.ing")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(text::toGbk(QStringLiteral(" 李四 2020-01-01 00:00:00\x01\r\n")));
    stale.close();
    answerBoxes({});
    w.rd.File_新建new_Click();
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_EQ(w.current().fullPath, w.folders.prog_(QStringLiteral("new3.rcdf")));
    EXPECT_EQ(w.caption(w.docs.currentSlot()), w.folders.prog_(QStringLiteral("new3.rcdf")) + QStringLiteral("  (新建)"));
}
