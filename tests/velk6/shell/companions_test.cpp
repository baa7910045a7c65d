#include "shellfixture.h"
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
        ASSERT_EQ(app->server().claim(common::ddeService()), ipc::CommandServer::Claim::Owner);
        form = &loadedWindow();
        world.log.clear();
    }
    void script(const QString& tool, const QString& mode, const QString& reply = {}, bool withReply = true)
    {
        QJsonObject o;
        o[QStringLiteral("mode")] = mode;
        if (withReply)
            o[QStringLiteral("reply")] = reply;
        writeFile(tool + QStringLiteral(".reply"), QJsonDocument(o).toJson());
    }
    // What the stand-in recorded (waits for it).
    QJsonObject got(const QString& tool)
    {
        const QString path = programFile(tool + QStringLiteral(".got"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path) && QFileInfo(path).size() > 0; }, kWaitMs)) << tool.toStdString();
        return QJsonDocument::fromJson(readFile(tool + QStringLiteral(".got")).split('\n').first()).object();
    }
    bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kWaitMs); }
    // The answer the stand-in got for its reply, once it has written it.
    QByteArray result(const QString& tool)
    {
        const QString name = tool + QStringLiteral(".result");
        waitFor([&] { return readFile(name).endsWith('\n'); });
        return readFile(name);
    }
    bool toolTmp() const { return QFile::exists(programFile(QStringLiteral("tool.tmp"))); }

    velk6::MDIForm1* form = nullptr;
};

TEST_F(Companions, EachToolGetsItsExactCommandLine)
{
    struct Case {
        QString title;
        int tool;
        QString args;
        QString program;
        QString expected;
        QString via;
        QString reply;
        bool mainDisabled;
    } cases[] = {
        {"数据维护", 3, "原油\x01柴油\x01汽油\x01A组\x01B组\x01" "0\x01" "0\x01", "equiplist",
         "原油\x01柴油\x01汽油\x01A组\x01B组\x01" "0\x01" "0\x01", "arg", "\x03", false},
        {"数据导入", 4, "数据导入", "safekeep", "数据导入", "arg", "\x04", true},
        {"数据导出", 4, "数据导出", "safekeep", "数据导出", "arg", "\x04", false},
        {"常用文档管理器", 5, "修改时间 DESC  ", "docshelf", "修改时间 DESC", "arg", "\x05", true},
        {"自定义查询", 6, "ignored", "sqlbench", "usercdf.tmp", "arg", "\x06", false},
        {"文档管理员身份验证", 8, "1A\x04码甲\x04  ", "docwarden", "1A\x04码甲\x04", "stdin", "\x08" "1A", true},
    };
    FakeSlot& s = world.open(1);
    for (const Case& c : cases) {
        QFile::remove(programFile(c.program + QStringLiteral(".got")));
        QFile::remove(programFile(c.program + QStringLiteral(".result")));
        script(c.program, QStringLiteral("wait"), c.reply);
        EXPECT_EQ(velk6::runTool(c.title, c.tool, c.args), 0);
        const QJsonObject g = got(c.program);
        EXPECT_EQ(g.value(QStringLiteral("line")).toString(), c.expected) << c.program.toStdString();
        EXPECT_EQ(g.value(QStringLiteral("via")).toString(), c.via) << c.program.toStdString();
        EXPECT_EQ(g.value(QStringLiteral("argc")).toInt(), c.via == QLatin1String("stdin") ? 1 : 2);
        const qint64 pid = g.value(QStringLiteral("pid")).toInteger();
        EXPECT_EQ(app->state.toolTasks[c.tool], pid);
        // While it runs: tool.tmp, the grids off, the main window as the tool says.
        EXPECT_EQ(text::fromGbk(readFile(QStringLiteral("tool.tmp"))), c.title + QStringLiteral("\r\n"))
            << c.program.toStdString();
        EXPECT_FALSE(s.gridEnabled);
        EXPECT_EQ(!form->isEnabled(), c.mainDisabled) << c.program.toStdString();
        EXPECT_EQ(!form->action(QStringLiteral("Help_帮助"))->isEnabled(), c.mainDisabled);
        // Its close sends the reply, which gives velk6 back.
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        EXPECT_TRUE(waitFor([&] { return app->state.toolTasks[c.tool] == 0; })) << c.program.toStdString();
        EXPECT_EQ(result(c.program), QByteArray("accepted\n"));
        EXPECT_TRUE(form->isEnabled());
        EXPECT_TRUE(s.gridEnabled);
        EXPECT_FALSE(toolTmp());
    }
}

TEST_F(Companions, OptionsEditorGetsTheSettingsBlockOnStandardInput)
{
    app->options.optionTexts[39] = QStringLiteral("解锁口令");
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
    script(QStringLiteral("planbay"), QStringLiteral("silent"));
    {
        uitest::HeldKeys ctrl(Qt::ControlModifier, form);
        useItem("Tool_选项");
    }
    EXPECT_EQ(got(QStringLiteral("planbay")).value(QStringLiteral("line")).toString(), QString());
    EXPECT_TRUE(waitFor([&] { return app->state.toolTasks[0] == 0 && form->isEnabled() && !toolTmp(); }));
}

TEST_F(Companions, ACompanionThatDiesWithoutReplyingGivesTheWindowsBack)
{
    FakeSlot& s = world.open(1);
    script(QStringLiteral("docshelf"), QStringLiteral("silent"));
    form->File_常用记录文件_Click(0);
    EXPECT_EQ(got(QStringLiteral("docshelf")).value(QStringLiteral("line")).toString(), QStringLiteral(":"));
    EXPECT_TRUE(waitFor([&] { return form->isEnabled() && s.gridEnabled && !toolTmp(); }));
    EXPECT_EQ(app->state.toolTasks[5], 0);
}

TEST_F(Companions, AReplyFromAProcessVelk6DidNotStartIsRefused)
{
    script(QStringLiteral("equiplist"), QStringLiteral("wait"), QStringLiteral("\x03"));
    velk6::runTool(QStringLiteral("数据维护"), 3, form->maintenanceArgs());
    const qint64 started = got(QStringLiteral("equiplist")).value(QStringLiteral("pid")).toInteger();

    // Another copy, not started by velk6, claims to be equiplist closing.
    QFile::link(QStringLiteral(VELK_STANDIN), programFile(QStringLiteral("intruder")));
    script(QStringLiteral("intruder"), QStringLiteral("reply"), QStringLiteral("\x03"));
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
    EXPECT_EQ(world.log.size(), 1);
}

TEST_F(Companions, DesignerIsOnlyRecorded)
{
    script(QStringLiteral("rptcraft"), QStringLiteral("wait"));
    world.open(1);
    // The print-task editor's start: DesignerArgs as the only argument.
    const QString args = QChar(1) + QStringLiteral("/prog/日报") + QChar(2) + QStringLiteral("/data/o'brien/一号.rcd");
    EXPECT_EQ(velk6::runTool(QStringLiteral("报表设计"), 7, args), 0);
    const QJsonObject g = got(QStringLiteral("rptcraft"));
    EXPECT_EQ(g.value(QStringLiteral("line")).toString(), args);
    EXPECT_EQ(app->state.toolTasks[7], g.value(QStringLiteral("pid")).toInteger());
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(world.slotTable[1].gridEnabled);
    EXPECT_FALSE(toolTmp());
    ::kill(static_cast<pid_t>(app->state.toolTasks[7]), SIGTERM);
    EXPECT_TRUE(waitFor([&] { return app->state.toolTasks[7] == 0; }));
}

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

    EXPECT_EQ(velk6::runTool(QStringLiteral("打开文件对话框"), -1, QString()), 0);
    EXPECT_EQ(text::fromGbk(readFile(QStringLiteral("tool.tmp"))), QStringLiteral("打开文件对话框\r\n"));
    common::deleteToolTmp();
    EXPECT_EQ(velk6::runTool(QStringLiteral("数据维护"), 99, QString()), 0);
    EXPECT_FALSE(toolTmp());
}

TEST_F(Companions, CommandLinesBuiltByVelk6)
{
    struct Case {
        const char* key;
        const char* args;
    } cases[] = {{"修改时间 DESC", "修改时间 DESC"}, {"常用", "常用"}, {"", ":"}, {"大小", ":"}, {"路径 DESC DESC", "路径 DESC DESC"}};
    for (const Case& c : cases)
        EXPECT_EQ(velk6::docListArgs(QString::fromUtf8(c.key)), QString::fromUtf8(c.args)) << c.key;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d{4}\\.\\d+$")).match(velk6::aboutArgs()).hasMatch())
        << velk6::aboutArgs().toStdString();

    // No document: the scheme switches of a document go as 0, nothing after the last comma.
    app->options.optionTexts[4] = QStringLiteral("油库,一号");
    app->options.optionTexts[45] = QStringLiteral("a,b");
    const QString none = form->settingsBlock();
    EXPECT_EQ(none[41], QLatin1Char('0'));            // schemeMethods 0
    EXPECT_EQ(none[41 + 20], QLatin1Char('0'));       // schemeMethods 80 (row 20 of scheme 0)
    EXPECT_TRUE(none.endsWith(QStringLiteral(",")));
    EXPECT_EQ(none.count(QLatin1Char(',')), 1 + 45 + 1);
    EXPECT_TRUE(none.contains(QStringLiteral(",油库，一号,")));
    EXPECT_EQ(app->options.optionTexts[45], QStringLiteral("a，b"));
    EXPECT_EQ(app->options.optionTexts[32], QString(20, QLatin1Char('0')));
    EXPECT_EQ(app->options.optionTexts[41], QString(53, QLatin1Char('3')));

    FakeSlot& s = world.open(1);
    s.currentTable = -2;
    app->focus.editOrigin = 1;   // the document's window has the focus
    velk6::refreshCommands();    // as the document's opening does
    // Administrator C signs in: 文件 > 管理员, docwarden's reply names C.
    script(QStringLiteral("docwarden"), QStringLiteral("reply"),
           QStringLiteral("\x08" "2C") + app->options.optionTexts[8]);
    useItem("File_管理员");
    ASSERT_TRUE(waitFor([&] { return s.adminLetter == QLatin1String("C") && form->isEnabled(); }));
    s.record = std::map<QString, QString> {{QStringLiteral("备注"), QStringLiteral("x【方案说明：没有结尾")}};
    const QString block = form->settingsBlock();
    EXPECT_EQ(block[41], QLatin1Char('1'));
    EXPECT_EQ(block[41 + 20], QLatin1Char('1'));
    EXPECT_TRUE(block.endsWith(QStringLiteral(",/数据/文档1.rcdf,C")));
    EXPECT_EQ(app->options.optionTexts[33], QStringLiteral("没有结尾"));
}

TEST_F(Companions, AdministratorCommandLogsAndStartsDocwarden)
{
    text::clock::setFixed(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    FakeSlot& s = world.open(1);
    ASSERT_EQ(s.adminLetter, QStringLiteral(" "));   // nobody signed in
    app->focus.editOrigin = 1;   // the document's window has the focus
    velk6::refreshCommands();    // as the document's opening does
    app->options.optionTexts[8].clear();
    app->options.optionFlags[23] = true;
    script(QStringLiteral("docwarden"), QStringLiteral("silent"));
    useItem("File_管理员");
    EXPECT_EQ(got(QStringLiteral("docwarden")).value(QStringLiteral("line")).toString(), QStringLiteral("1"));
    const QString log = text::fromGbk(readFile(QStringLiteral("对话记录.txt")));
    EXPECT_TRUE(log.contains(QStringLiteral("【工作文档】：/数据/文档1.rcdf\r\n【对话窗口】：《管理员登录》......\r\n")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("【对话时间】：2024-5-6 7:08:09")));
}

TEST_F(Companions, ListedDocumentOpensThroughTheDocumentList)
{
    writeFile(QStringLiteral("有.rcdf"), "data");
    QMenu* file = form->menu(QStringLiteral("File_文件"));
    file->addAction(QStringLiteral("1：") + programFile(QStringLiteral("有.rcdf")))->setObjectName(QStringLiteral("File_常用记录文件(1)"));
    file->addAction(QStringLiteral("2：") + programFile(QStringLiteral("空.rcdf")))->setObjectName(QStringLiteral("File_常用记录文件(2)"));
    file->addAction(QStringLiteral("3：/无/此.rcdf"))->setObjectName(QStringLiteral("File_常用记录文件(3)"));
    form->File_常用记录文件_Click(1);
    EXPECT_EQ(world.log, (QStringList {"listedPrintTask(" + m_program + ",有.rcdf)",
                                       "loadDocument(" + programFile(QStringLiteral("有.rcdf")) + ",日报,0,0)"}));
    // An empty file is made anew; an early format is converted.
    writeFile(QStringLiteral("空.rcdf"), "");
    world.log.clear();
    world.loadResult = 6;
    app->options.optionFlags[30] = true;
    form->File_常用记录文件_Click(2);
    EXPECT_EQ(world.log, (QStringList {"listedPrintTask(" + m_program + ",空.rcdf)",
                                       "loadDocument(" + programFile(QStringLiteral("空.rcdf")) + ",日报,1,1)",
                                       "convertEarlyFormat(0)"}));
    // A file that is no longer there is made anew from the template.
    world.log.clear();
    world.loadResult = 1;
    form->File_常用记录文件_Click(3);
    EXPECT_EQ(world.log, (QStringList {"listedPrintTask(/无,此.rcdf)", "loadDocument(/无/此.rcdf,日报,1,1)"}));
    EXPECT_TRUE(boxes().isEmpty());
    // A file that is there and cannot be read (a link to nothing) is refused
    // with a box.
    ASSERT_TRUE(QFile::remove(programFile(QStringLiteral("有.rcdf"))));
    ASSERT_TRUE(QFile::link(programFile(QStringLiteral("无处.rcdf")), programFile(QStringLiteral("有.rcdf"))));
    world.log.clear();
    form->File_常用记录文件_Click(1);
    EXPECT_TRUE(world.log.isEmpty());
    EXPECT_EQ(boxes(), QStringList {"打开文档|无法读取下面的记录文档：\n" + programFile(QStringLiteral("有.rcdf"))});
    EXPECT_TRUE(form->ProgressBar1->isHidden());
}

} // namespace
} // namespace shelltest
