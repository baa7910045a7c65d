#include "shellfixture.h"
#include "standinfiles.h"
#include "tests/common/menuinput.h"

#include "common/ddeclient.h"
#include "platform/ipc/commandserver.h"
#include "platform/text/clock.h"
#include "platform/text/gbk.h"
#include "velk6/shell/commandstate.h"
#include "velk6/shell/companions.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QProgressBar>
#include <QTest>

namespace shelltest {
namespace {

class Companions : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        for (const char* name : {"planbay", "equiplist", "safekeep", "docshelf", "sqlbench", "rptcraft", "docwarden"})
            ASSERT_TRUE(QFile::link(QStringLiteral(VELK_STANDIN), programFile(QString::fromLatin1(name))));
        // The companions' replies are addressed to this service, so the setup stops unless this
        // process is its owner.
        ASSERT_EQ(app->server().claim(common::ddeService()), ipc::CommandServer::Claim::Owner);
        form = &loadedWindow();
        // The password test compares the whole log, so entries left from loading the window must
        // not remain in it.
        world.log.clear();
    }
    void script(const QString& tool, const QString& mode, const QString& reply = {}, bool withReply = true)
    {
        standin::script(m_program, tool, mode, reply, withReply);
    }
    QJsonObject got(const QString& tool) { return standin::got(m_program, tool); }
    // Keeps the event loop running while it polls; a plain sleep would hold up the very replies
    // and process ends the condition waits for.
    bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kWaitMs); }
    QByteArray result(const QString& tool) { return standin::result(m_program, tool); }
    bool toolTmp() const { return QFile::exists(programFile(QStringLiteral("tool.tmp"))); }

    velk6::MDIForm1* form = nullptr;
};

TEST_F(Companions, OptionsEditorGetsTheSettingsBlockOnStandardInput)
{
    app->options.optionTexts[39] = QStringLiteral("解锁口令");
    // The reply is joined from two literals because a hex escape takes in all hex digits that
    // follow: \x020 in one literal would be the single character 0x20, not 0x02 and then 0.
    script(QStringLiteral("planbay"), QStringLiteral("reply"), QStringLiteral("\x02") + QStringLiteral("0"));
    // The block of the window as the user sees it (the bars' places in it).
    form->show();
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form, 3000));
    const QString block = form->settingsBlock();
    useItem("Tool_选项");
    const QJsonObject g = got(QStringLiteral("planbay"));
    EXPECT_EQ(g.value(QStringLiteral("line")).toString(), block);
    EXPECT_EQ(g.value(QStringLiteral("via")).toString(), QStringLiteral("stdin"));
    EXPECT_FALSE(g.value(QStringLiteral("inheritsMarker")).toBool());
    EXPECT_TRUE(waitFor([&] { return app->state.toolTasks[0] == 0 && form->isEnabled(); }));
    EXPECT_EQ(result(QStringLiteral("planbay")), QByteArray("accepted\n"));

    // Ctrl held: an empty block; planbay ends without a reply and velk6 is
    // given back all the same.
    QFile::remove(programFile(QStringLiteral("planbay.got")));
    // With the first run's .got file removed, got can only return what this second run records.
    script(QStringLiteral("planbay"), QStringLiteral("silent"));
    {
        // The braces end the held Ctrl right after the command, before the waits below.
        uitest::HeldKeys ctrl(Qt::ControlModifier, form);
        useItem("Tool_选项");
    }
    EXPECT_EQ(got(QStringLiteral("planbay")).value(QStringLiteral("line")).toString(), QString());
    EXPECT_TRUE(waitFor([&] { return app->state.toolTasks[0] == 0 && form->isEnabled() && !toolTmp(); }));
}

TEST_F(Companions, AReplyFromAProcessVelk6DidNotStartIsRefused)
{
    script(QStringLiteral("equiplist"), QStringLiteral("wait"), QStringLiteral("\x03"));
    velk6::runTool(QStringLiteral("数据维护"), 3, form->maintenanceArgs());
    const qint64 started = got(QStringLiteral("equiplist")).value(QStringLiteral("pid")).toInteger();

    // Another copy, not started by velk6, claims to be equiplist closing.
    QFile::link(QStringLiteral(VELK_STANDIN), programFile(QStringLiteral("intruder")));
    script(QStringLiteral("intruder"), QStringLiteral("reply"), QStringLiteral("\x03"));
    // This copy is also a child of the test process and sends the very reply equiplist would send.
    // What sets it apart is that runTool did not start it, so toolTasks holds no pid of it.
    QProcess intruder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    intruder.setProcessEnvironment(env);
    intruder.start(programFile(QStringLiteral("intruder")), {QStringLiteral("\x01")});
    EXPECT_EQ(result(QStringLiteral("intruder")), QByteArray("refused\n"));
    EXPECT_EQ(app->state.toolTasks[3], started);
    EXPECT_TRUE(toolTmp());
    intruder.waitForFinished();

    ::kill(static_cast<pid_t>(started), SIGTERM);
    EXPECT_TRUE(waitFor([&] { return app->state.toolTasks[3] == 0 && !toolTmp(); }));
}

TEST_F(Companions, PermissionPasswordAsTheTicksSay)
{
    app->state.userPasswordText = QStringLiteral("abc");
    // Tick n belongs to tool n + 2: tools 3 and 4 find a 1 and ask, tool 5 finds a 0 and starts at
    // once.
    app->options.optionTexts[27] = QStringLiteral("110000");
    for (const char* name : {"equiplist", "safekeep", "docshelf", "sqlbench", "rptcraft"})
        script(QString::fromLatin1(name), QStringLiteral("silent"));

    world.passwordAnswer.reset();   // the prompt does not exist yet: not started
    EXPECT_EQ(velk6::runTool(QStringLiteral("数据维护"), 3, QStringLiteral("\x01")), -1);
    EXPECT_EQ(world.log, QStringList {"askPassword(权限口令abc)"});
    world.passwordAnswer = false;
    EXPECT_EQ(velk6::runTool(QStringLiteral("数据导出"), 4, QStringLiteral("数据导出")), -1);
    EXPECT_EQ(app->state.toolTasks[3], 0);
    EXPECT_EQ(app->state.toolTasks[4], 0);
    EXPECT_FALSE(toolTmp());

    world.log.clear();
    EXPECT_EQ(velk6::runTool(QStringLiteral("常用文档管理器"), 5, QStringLiteral(":")), 0);   // tick 3 is 0
    EXPECT_TRUE(world.log.isEmpty());
    // Read straight after the start, without a wait: docshelf is scripted to end by itself, and
    // its entry returns to 0 once that end is handled.
    EXPECT_NE(app->state.toolTasks[5], 0);

    world.passwordAnswer = true;
    EXPECT_EQ(velk6::runTool(QStringLiteral("数据维护"), 3, QStringLiteral("\x01")), 0);
    EXPECT_NE(app->state.toolTasks[3], 0);

    // An empty tick text asks for every tool 3 to 7; no user password asks nothing.
    world.log.clear();
    world.passwordAnswer = false;
    app->options.optionTexts[27].clear();
    EXPECT_EQ(velk6::runTool(QStringLiteral("报表设计"), 7, QString()), -1);
    app->state.userPasswordText.clear();
    EXPECT_EQ(velk6::runTool(QStringLiteral("报表设计"), 7, QString()), 0);
    // The one entry is from the refused start; the second start, without a user password, added
    // none.
    EXPECT_EQ(world.log.size(), 1);
}

// A return of 0 does not prove a start: runTool gives it for a missing program and for unknown
// numbers too, while -1 stands for a permission password that was not given.
TEST_F(Companions, MissingProgramsAndTheOtherNumbers)
{
    QFile::remove(programFile(QStringLiteral("planbay")));
    QFile::remove(programFile(QStringLiteral("rptcraft")));
    app->state.toolTasks[0] = 777;   // an earlier copy's task id does not count as a start
    EXPECT_EQ(velk6::runTool(QStringLiteral("选项"), 0, QStringLiteral("x")), 0);
    EXPECT_EQ(velk6::runTool(QStringLiteral("报表设计"), 7, QString()), 0);
    EXPECT_EQ(boxes(), (QStringList {"工具对话框|没找到选项程序", "打开报表设计|没找到报表设计程序：\n" + programFile(QStringLiteral("rptcraft"))}));
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(toolTmp());
    EXPECT_EQ(app->state.toolTasks[0], 777);

    // Number -1 leaves tool.tmp behind with the title in GBK and a line end. No companion's end
    // will remove it, so the test deletes it before trying 99, which must not create it.
    EXPECT_EQ(velk6::runTool(QStringLiteral("打开文件对话框"), -1, QString()), 0);
    EXPECT_EQ(text::fromGbk(readFile(QStringLiteral("tool.tmp"))), QStringLiteral("打开文件对话框\r\n"));
    common::deleteToolTmp();
    EXPECT_EQ(velk6::runTool(QStringLiteral("数据维护"), 99, QString()), 0);
    EXPECT_FALSE(toolTmp());
}

} // namespace
} // namespace shelltest
