/*
 * Checks how velk6 ends: through MDIForm_QueryUnload, which may ask and may be stopped, and
 * through endWithoutQuestions, which does neither. Each fixture test prepares documents, flags or
 * options, runs the end, and then compares the shown boxes, World::log, the files in the program
 * folder and the stored window placement. Together they fix an order: question, dialog, documents,
 * then the log text and the placement. The last test needs no window and checks how a cache limit
 * text is split.
 */
#include "shellfixture.h"

#include "common/ddeclient.h"
#include "platform/ipc/commandserver.h"
#include "platform/text/clock.h"
#include "platform/text/gbk.h"
#include "velk6/shell/companions.h"
#include "velk6/shell/shutdown.h"
#include "platform/winui/settings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>
#include <QTest>

namespace shelltest {
namespace {

class Shutdown : public ShellTest {
protected:
    // The base part must come first, as loadedWindow needs the application it creates. The clock
    // is fixed before the window loads, so the times written are known. Clearing the log last
    // drops calls made by the loading, since the tests compare the log as a whole.
    void SetUp() override
    {
        ShellTest::SetUp();
        text::clock::setFixed(QDateTime(QDate(2024, 6, 30), QTime(12, 0, 0)));
        form = &loadedWindow();
        world.log.clear();
    }
    QString setting(const QString& key) const
    {
        return winui::settings::getSetting(QStringLiteral("velkX"), QStringLiteral("main"), key);
    }
    velk6::MDIForm1* form = nullptr;
};

TEST_F(Shutdown, NothingOpenClosesWithoutAQuestion)
{
    writeFile(QStringLiteral("welcome"), "x");
    // Not a valid options text on purpose: any rewrite of the file would show.
    writeFile(QStringLiteral("Options.dat"), "untouched");
    form->Option1[1]->setToolTip(QStringLiteral("轻柴"));
    form->showNormal();
    form->move(150, 300);
    form->resize(600, 450);
    form->lastWindowState = 0;
    EXPECT_TRUE(form->MDIForm_QueryUnload());
    EXPECT_TRUE(common::shownBoxes().isEmpty());
    EXPECT_EQ(readFile(QStringLiteral("Options.dat")), QByteArray("untouched"));   // options unchanged
    // The tool tip of button 1 ends up as the second of the five parts. The literal is split
    // before A and B because both are hex digits and would otherwise be read as part of the \x01
    // escape.
    EXPECT_EQ(app->options.optionTexts[37], QStringLiteral("原油\x01轻柴\x01汽油\x01" "A组\x01" "B组"));
    EXPECT_FALSE(QFile::exists(programFile(QStringLiteral("welcome"))));
    const QString log = text::fromGbk(readFile(QStringLiteral("对话记录.txt")));
    EXPECT_EQ(log, QStringLiteral("2024-6-30 12:00:00\r\n这个记事本的内容是历史操作信息及错误提示。\r\n"
                                  "若内容过多，可清除部分内容或删除本文件。\r\n该文件路径：")
                  + programFile(QStringLiteral("对话记录.txt")) + QStringLiteral("\r\n") + QString(50, QChar(0x2014))
                  + QStringLiteral("\r\n"));
    // Positions are stored at 15 units to the pixel: 150 gives 2250, and the width of 600 gives
    // 9000.
    EXPECT_EQ(setting(QStringLiteral("Left")), QStringLiteral("2250"));
    EXPECT_EQ(setting(QStringLiteral("Width")), QStringLiteral("9000"));
    EXPECT_EQ(setting(QStringLiteral("WindowState")), QStringLiteral("0"));
    EXPECT_FALSE(setting(QStringLiteral("EditBoxHeight")).isEmpty());
}

TEST_F(Shutdown, ChangedOptionsAreWrittenWithTheBarsAsTheyStand)
{
    app->options.optionsChanged = true;
    app->options.optionTexts[4] = QStringLiteral("标题");
    // A value that must not survive: the closing makes this text anew from the bars, so the file
    // read back below starts with 12_ instead.
    app->options.optionTexts[20] = QStringLiteral("0");
    useItem("View_状态栏");   // now shown at the bottom edge
    EXPECT_TRUE(form->MDIForm_QueryUnload());
    const QByteArray bytes = readFile(QStringLiteral("Options.dat"));
    EXPECT_EQ(bytes.count("\r\n"), 255);
    velk6::OptionStore back;
    back.readFile(programFile(QStringLiteral("Options.dat")));
    EXPECT_EQ(back.optionTexts[4], QStringLiteral("标题"));
    EXPECT_TRUE(back.optionTexts[20].startsWith(QStringLiteral("12_"))) << back.optionTexts[20].toStdString();
}

TEST_F(Shutdown, QuestionAndDocumentsInOrder)
{
    world.open(1);
    world.open(2).refusesToClose = true;
    world.open(3);
    app->services.documents->setStateFlag(velk6::flagSortDialog, true);
    app->services.documents->setStateFlag(velk6::flagFilterDialog, true);

    // The answer is the number of the button, counted from 1 in the order of the captions checked
    // below.
    common::scriptAnswers({{2, {}}});   // 继续运行
    EXPECT_FALSE(form->MDIForm_QueryUnload());
    EXPECT_EQ(boxes(), QStringList {" 退出软件|确实要退出软件吗？"});
    EXPECT_EQ(common::shownBoxes().first().captions.mid(0, 2), (QStringList {"退出软件", "继续运行"}));
    // Staying is decided before any dialog or document is touched.
    EXPECT_TRUE(world.log.isEmpty());

    common::scriptAnswers({{1, {}}});   // 退出软件; document 2 refuses
    EXPECT_FALSE(form->MDIForm_QueryUnload());
    // The refusal of document 2 stops the round, so document 3 is not tried. Document 1 is closed
    // already and stays so.
    EXPECT_EQ(world.log, (QStringList {"closeDialog(2)", "closeWindow(1)", "closeWindow(2)"}));
    EXPECT_FALSE(text::fromGbk(readFile(QStringLiteral("对话记录.txt"))).contains(QStringLiteral("这个记事本")));
    // Neither the log text nor the placement is written when the end is called off, as both come
    // after the documents.
    EXPECT_TRUE(setting(QStringLiteral("Left")).isEmpty());

    world.slotTable[2].refusesToClose = false;
    world.log.clear();
    common::scriptAnswers({{1, {}}});
    EXPECT_TRUE(form->MDIForm_QueryUnload());
    // Document 1 lost its flag in the round before and is passed over; the dialog's flag still
    // stands, so its closing is repeated.
    EXPECT_EQ(world.log, (QStringList {"closeDialog(2)", "closeWindow(2)", "closeWindow(3)"}));
}

TEST_F(Shutdown, UnattendedEndLeavesChangedDocumentsAndAsksNothing)
{
    world.open(1);
    // A modified document would ask on closing, so it is left alone and missing from the log.
    // Document 3 refuses, yet 4 is still reached: here a refusal does not stop the round, and the
    // placement is stored all the same.
    world.open(2).modified = true;
    world.open(3).refusesToClose = true;
    world.open(4);
    app->services.documents->setStateFlag(velk6::flagSortDialog, true);
    form->endWithoutQuestions();
    EXPECT_TRUE(common::shownBoxes().isEmpty());
    EXPECT_EQ(world.log, (QStringList {"closeDialog(2)", "closeWindow(1)", "closeWindow(3)", "closeWindow(4)"}));
    EXPECT_TRUE(text::fromGbk(readFile(QStringLiteral("对话记录.txt"))).contains(QStringLiteral("这个记事本")));
    EXPECT_FALSE(setting(QStringLiteral("Left")).isEmpty());
}

// The window placement that cannot be stored is reported, not passed over.
TEST_F(Shutdown, APlacementThatCannotBeStoredIsReported)
{
    // A path leading through a plain file cannot become a folder, whatever rights the test runs
    // with.
    writeFile(QStringLiteral("blocked"), "a file where the store's folder should be");
    winui::settings::setStoreFolder(programFile(QStringLiteral("blocked/settings")));
    form->lastWindowState = 0;
    // The failure is told in one box but does not hold up the end.
    EXPECT_TRUE(form->MDIForm_QueryUnload());
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_TRUE(common::shownBoxes().first().text.startsWith(QStringLiteral("窗口位置未能保存。\n")));
    EXPECT_TRUE(common::shownBoxes().first().text.contains(programFile(QStringLiteral("blocked/settings"))));
}

TEST_F(Shutdown, ASecondStartClosesWithoutAnything)
{
    // With the marker set the closing returns at once. The open document and the changed options
    // are there so that each skipped step would have had something to do.
    app->state.reopenMarker = QStringLiteral("REOPEN");
    world.open(1);
    app->options.optionsChanged = true;
    EXPECT_TRUE(form->MDIForm_QueryUnload());
    EXPECT_TRUE(common::shownBoxes().isEmpty());
    EXPECT_TRUE(world.log.isEmpty());
    EXPECT_TRUE(readFile(QStringLiteral("Options.dat")).isEmpty());
    EXPECT_FALSE(QFile::exists(programFile(QStringLiteral("对话记录.txt"))));
    EXPECT_TRUE(setting(QStringLiteral("Left")).isEmpty());
}

TEST_F(Shutdown, CompanionsAreClosedAsByTheirWindow)
{
    // The service is claimed before the companion starts, so that there is an owner to take its
    // reply.
    ASSERT_EQ(app->server().claim(common::ddeService()), ipc::CommandServer::Claim::Owner);
    ASSERT_TRUE(QFile::link(QStringLiteral(VELK_STANDIN), programFile(QStringLiteral("equiplist"))));
    QJsonObject script {{QStringLiteral("mode"), QStringLiteral("wait")}, {QStringLiteral("reply"), QStringLiteral("\x03")}};
    writeFile(QStringLiteral("equiplist.reply"), QJsonDocument(script).toJson());
    velk6::runTool(QStringLiteral("数据维护"), 3, QStringLiteral("\x01"));
    // Waits until the companion is under way; otherwise the closing could run ahead of its start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(programFile(QStringLiteral("equiplist.got"))); }, kWaitMs));
    EXPECT_TRUE(form->MDIForm_QueryUnload());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(programFile(QStringLiteral("equiplist.result"))); }, kWaitMs));
}

// Four digits for the days, then four for the count: 00150003 gives 15 and 3. A text with a bad
// half yields no value at all, even though 0015 alone would be readable.
TEST(HistoryCaches, LimitsText)
{
    EXPECT_EQ(velk6::cacheLimits(QStringLiteral("00150003"))->days, 15);
    EXPECT_EQ(velk6::cacheLimits(QStringLiteral("00150003"))->count, 3);
    EXPECT_FALSE(velk6::cacheLimits(QString()));
    EXPECT_FALSE(velk6::cacheLimits(QStringLiteral("0015xx03")));
}

} // namespace
} // namespace shelltest
