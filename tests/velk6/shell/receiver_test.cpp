/*
 * Drives MDIForm_LinkExecute, through which companion programs reply to velk6 and other processes
 * ask it to open a file. A reply is a command character followed by its payload, and it counts
 * only if the sender's process id is the one held in toolTasks for that tool. The tests put an id
 * there, send a text, and then look at the return value, the options, the task entry, the message
 * boxes and the calls the faked world has logged. Documents here are fake slots, so opening or
 * closing one shows only as a log line.
 */
#include "shellfixture.h"
#include "tests/velk6/shell/replytexts.h"

#include "common/optionsfile.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>

namespace shelltest {
namespace {

// A made-up process id for the companion velk6 is waiting for; 999 is used for a stranger.
constexpr qint64 kPid = 4242;

using replytexts::cmd;

class Receiver : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        form = &loadedWindow();
        // Loading the window may log calls of its own; the tests compare the log with exact lists,
        // so it starts empty.
        world.log.clear();
        app->state.toolTasks.fill(0);
    }
    // velk6 as runTool leaves it while a companion runs.
    void disableLikeACompanionStart()
    {
        // Sets each of the marks that windowsBack() looks for, tool.tmp included. Keep the two in
        // step, or a window left disabled goes unnoticed.
        form->setEnabled(false);
        form->action(QStringLiteral("Help_帮助"))->setEnabled(false);
        for (auto& [k, s] : world.slotTable) {
            s.gridEnabled = false;
            s.window->setEnabled(false);
        }
        common::writeToolTmp(QStringLiteral("选项"));
    }
    // True only if everything is undone: main window, help menu, tool.tmp and every slot's grid
    // and window. With no slot open, the first three decide.
    bool windowsBack() const
    {
        bool back = form->isEnabled() && form->action(QStringLiteral("Help_帮助"))->isEnabled()
            && !QFile::exists(programFile(QStringLiteral("tool.tmp")));
        for (const auto& [k, s] : world.slotTable)
            back = back && s.gridEnabled && s.window->isEnabled();
        return back;
    }
    bool execute(const QString& text, qint64 pid = kPid) { return form->MDIForm_LinkExecute(text, pid); }

    // Builds the reply from velk6's present options with change applied; without change they are
    // sent as they stand.
    QString optionsReturn(const std::function<void(velk6::OptionStore&)>& change = {}) const
    {
        return replytexts::optionsReturn(app->options, change);
    }

    velk6::MDIForm1* form = nullptr;
};

TEST_F(Receiver, ARepliesFromAnotherProcessIsRefused)
{
    const QString replies[] = {cmd(1, "0"), cmd(2, "0"), cmd(3), cmd(4, "12"), cmd(5, "路径"), cmd(6), cmd(8, "1A")};
    // Every tool is waiting for kPid, so a refusal below can only come from the sender's id. An id
    // of 0 is refused as well.
    app->state.toolTasks.fill(kPid);
    for (const QString& r : replies) {
        disableLikeACompanionStart();
        EXPECT_FALSE(execute(r, 999)) << int(r.at(0).unicode());
        EXPECT_FALSE(execute(r, 0)) << int(r.at(0).unicode());
        EXPECT_FALSE(form->isEnabled());
        EXPECT_TRUE(QFile::exists(programFile(QStringLiteral("tool.tmp"))));
    }
    EXPECT_EQ(app->state.toolTasks[3], kPid);
    // ToolClosed naming no tool: only from a companion velk6 started.
    app->state.toolTasks.fill(0);
    // Now a single companion is running. Neither "x" nor "9" names a tool, so the sender need only
    // match some running companion, and no entry is cleared.
    app->state.toolTasks[4] = kPid;
    EXPECT_FALSE(execute(cmd(2, "x"), 999));
    EXPECT_TRUE(execute(cmd(2, "x"), kPid));
    EXPECT_TRUE(execute(cmd(2, "9"), kPid));
    EXPECT_EQ(app->state.toolTasks[4], kPid);   // nothing cleared
    // An open request comes from anyone of the user.
    EXPECT_TRUE(execute(QStringLiteral("/数据/a.rcdf"), 999));
    EXPECT_TRUE(world.log.contains(QStringLiteral("openRecordFile(/数据/a.rcdf,0)")));
}

TEST_F(Receiver, OpenRequestsAndTheBusyCheck)
{
    disableLikeACompanionStart();
    EXPECT_TRUE(execute(QString(), 999));   // an empty request only brings velk6 back
    EXPECT_TRUE(windowsBack());
    EXPECT_TRUE(world.log.isEmpty());

    // A state flag is paired with a dialog here, as the busy check is tried with both in place.
    QWidget sortDialog, filterDialog;
    world.dialogs[velk6::flagSortDialog] = &sortDialog;
    world.dialogs[velk6::flagFilterDialog] = &filterDialog;
    app->services.documents->setStateFlag(velk6::flagSortDialog, true);
    disableLikeACompanionStart();
    // Being busy refuses the request before anything is given back: the box names the file and the
    // main window stays disabled.
    EXPECT_FALSE(execute(QStringLiteral("/数据/b.rcdf"), 999));
    EXPECT_EQ(boxes(), QStringList {"打开文档|正在处理排序，请稍后再打开：\n/数据/b.rcdf"});
    EXPECT_EQ(common::shownBoxes().last().captions.value(0), QStringLiteral("知道了"));
    EXPECT_FALSE(form->isEnabled());   // the windows stay as they are

    common::scriptAnswers({});
    app->services.documents->setStateFlag(velk6::flagSortDialog, false);
    // Filter and print are both flagged, yet the one box names the filter. An empty request is
    // held up too, so the path after the line break is empty.
    app->services.documents->setStateFlag(velk6::flagFilterDialog, true);
    app->services.documents->setStateFlag(velk6::flagPrintDialog, true);
    EXPECT_FALSE(execute(QString(), 999));
    EXPECT_EQ(boxes(), QStringList {"打开文档|正在处理筛选，请稍后再打开：\n"});

    // Chr(7) and Chr(0) skip the check.
    EXPECT_TRUE(execute(cmd(7, "x"), 999));
    EXPECT_TRUE(world.log.contains(QString(QStringLiteral("openRecordFile(")) + QChar(7) + QStringLiteral("x,0)")));
}

// 6 reloads the common file list, 12 reads Options.dat again, and 18, their sum, does both. An
// empty code and 7 do neither, but the reply is still accepted and the task cleared.
TEST_F(Receiver, TransferReloads)
{
    struct Case {
        const char* code;
        QStringList calls;
        bool optionsRead;
    } cases[] = {
        {"", {}, false}, {"7", {}, false}, {"6", {"loadCommonFileList(1,0)"}, false},
        {"12", {}, true}, {"18", {"loadCommonFileList(1,0)"}, true},
    };
    for (const Case& c : cases) {
        // The file and the store get different titles in every round, so the title afterwards
        // tells whether the file was read.
        velk6::OptionStore saved;
        saved.optionTexts[4] = QStringLiteral("恢复后的标题");
        ASSERT_TRUE(saved.writeFile(programFile(QStringLiteral("Options.dat"))));
        app->options.optionTexts[4] = QStringLiteral("旧标题");
        world.log.clear();
        app->state.toolTasks[4] = kPid;
        EXPECT_TRUE(execute(cmd(4, QString::fromLatin1(c.code))));
        EXPECT_EQ(world.log.filter(QStringLiteral("loadCommonFileList")), c.calls) << c.code;
        EXPECT_EQ(app->options.optionTexts[4] == QStringLiteral("恢复后的标题"), c.optionsRead) << c.code;
        EXPECT_EQ(app->state.toolTasks[4], 0);
    }
}

// The payload is a sort order, optionally followed by a path and an open mode, split by character
// 5. The list is reloaded even when the order is not accepted.
TEST_F(Receiver, DocumentListReturn)
{
    app->options.optionTexts[3] = QStringLiteral("路径");
    app->state.toolTasks[5] = kPid;
    EXPECT_TRUE(execute(cmd(5, QStringLiteral("修改时间 DESC"))));
    EXPECT_EQ(app->options.optionTexts[3], QStringLiteral("修改时间 DESC"));
    EXPECT_TRUE(app->options.optionsChanged);
    EXPECT_EQ(world.log, QStringList {"loadCommonFileList(1,0)"});

    app->options.optionsChanged = false;
    world.log.clear();
    app->state.toolTasks[5] = kPid;
    // This order is not taken: the earlier one stays and the options do not count as changed.
    EXPECT_TRUE(execute(cmd(5, QStringLiteral("大小"))));
    EXPECT_EQ(app->options.optionTexts[3], QStringLiteral("修改时间 DESC"));
    EXPECT_FALSE(app->options.optionsChanged);
    EXPECT_EQ(world.log, QStringList {"loadCommonFileList(1,0)"});

    world.log.clear();
    app->state.toolTasks[5] = kPid;
    // The "1" is a literal of its own because a hex escape takes in every hex digit after it;
    // joined, \x051 would be a different character.
    EXPECT_TRUE(execute(cmd(5, QStringLiteral("常用\x05/数据/甲.rcdf\x05") + QStringLiteral("1"))));
    EXPECT_EQ(world.log, (QStringList {"loadCommonFileList(1,0)", "openRecordFile(/数据/甲.rcdf,1)"}));
    // docshelf replies at each close of its window (刷新 too): its id stays
    // until the process ends, and the next reply is taken as well.
    EXPECT_EQ(app->state.toolTasks[5], kPid);
    EXPECT_TRUE(execute(cmd(5, QStringLiteral("常用"))));
    // The id that stays behind still guards the entry: a reply from any other process is refused.
    EXPECT_FALSE(execute(cmd(5, QStringLiteral("常用")), kPid + 1));

    // Two pieces only, or a mode that is no number: the handling ends there.
    for (const QString& payload : {QStringLiteral("常用\x05/a"), QStringLiteral("常用\x05/a\x05x")}) {
        world.log.clear();
        app->state.toolTasks[5] = kPid;
        EXPECT_TRUE(execute(cmd(5, payload)));
        EXPECT_EQ(app->state.toolTasks[5], kPid);
        EXPECT_FALSE(world.log.join(QLatin1Char(' ')).contains(QStringLiteral("openRecordFile")));
    }
}

TEST_F(Receiver, AdministratorReturnClosesADocumentWhoseVerificationFailed)
{
    // The document was opened with an administrator's password, and the payload's second
    // character, the administrator's letter, is blank. The call therefore returns false and closes
    // the document. The task is cleared all the same, but the table in the payload is not taken.
    FakeSlot& s = world.open(1);
    s.passwordField = QString(QChar(2)) + QStringLiteral("P123456");
    app->state.toolTasks[8] = kPid;
    EXPECT_FALSE(execute(cmd(8, QStringLiteral("0 ") + QStringLiteral("表"))));
    EXPECT_EQ(boxes(), QStringList {"打开文档|以管理员身份通过文档口令验证，但本次管理员口令验证未通过，文档将被关闭!"});
    EXPECT_TRUE(world.log.contains(QStringLiteral("closeWindow(1)")));
    EXPECT_EQ(app->state.toolTasks[8], 0);
    EXPECT_NE(app->options.optionTexts[8], QStringLiteral("表"));
}

TEST_F(Receiver, OptionsReturnWithoutADocument)
{
    app->state.toolTasks[0] = kPid;
    // Set beforehand so that the false found afterwards shows the reply has reset it.
    app->options.optionsChanged = true;
    app->state.previousUserName = QStringLiteral("user");
    const QString reply = optionsReturn([](velk6::OptionStore& s) {
        s.optionFlags[28] = true;
        s.optionTexts[0] = QStringLiteral("user");
        s.optionTexts[4] = QStringLiteral("新标题");
        s.optionTexts[44] = QStringLiteral("last");
    });
    EXPECT_TRUE(execute(reply));
    EXPECT_TRUE(app->options.optionFlags[28]);
    EXPECT_EQ(app->options.optionTexts[44], QStringLiteral("last"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("新标题"));   // applied
    EXPECT_EQ(app->state.toolTasks[0], 0);
    EXPECT_FALSE(app->options.optionsChanged);
    EXPECT_TRUE(app->state.schemeChanged);
    // With no document open there is no record to write the scheme note into.
    EXPECT_TRUE(world.log.filter(QStringLiteral("setRecordField")).isEmpty());
    EXPECT_TRUE(world.log.contains(QStringLiteral("saveDocument(0,1)")));
}

TEST_F(Receiver, OptionsReturnThatBreaksOffIsStillAccepted)
{
    // A bad digit: nothing after it is taken, the task stays.
    app->state.toolTasks[0] = kPid;
    QString bad = optionsReturn([](velk6::OptionStore& s) { s.optionTexts[4] = QStringLiteral("不该到"); });
    // Index 0 is the command character, so this spoils switch digit 10. The texts come after the
    // digits and are never reached.
    bad[1 + 10] = QLatin1Char('x');
    EXPECT_TRUE(execute(bad));
    EXPECT_NE(app->options.optionTexts[4], QStringLiteral("不该到"));
    EXPECT_EQ(app->state.toolTasks[0], kPid);

    // Fewer than 45 texts: those present are taken.
    const QString digits = app->options.switchDigits();
    // The reply is accepted and both texts are stored, but the handling stops short of its end,
    // where the task would be cleared.
    EXPECT_TRUE(execute(cmd(1, digits + QStringLiteral(",甲,乙"))));
    EXPECT_EQ(app->options.optionTexts[0], QStringLiteral("甲"));
    EXPECT_EQ(app->options.optionTexts[1], QStringLiteral("乙"));
    EXPECT_EQ(app->state.toolTasks[0], kPid);
}

} // namespace
} // namespace shelltest
