// The companions velk6 starts while a document is open, on velk6 as it is
// assembled, with a document made from the template and stand-in companions:
// each one's command line, the grid window given back at its close, the
// settings block and the administrator's login of the open document.
#include "tests/velk6/shell/standinfiles.h"
#include "tests/velk6/tablewindow/gridfixture.h"

#include "common/ddeclient.h"
#include "platform/text/clock.h"
#include "platform/text/gbk.h"
#include "velk6/shell/companions.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

// Links and the document copy are put in place before start, and the main window is fetched after
// it, since the application object exists only from then on. Opening the document is left to each
// test, so that a test can script companions or check the state without a document first.
class CompanionsWithDocument : public gridtest::GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        // A failed ASSERT in the base class only returns from its own SetUp; without this check
        // the setup would go on with a half-built program folder.
        if (HasFatalFailure())
            return;
        for (const char* name : {"planbay", "equiplist", "safekeep", "docshelf", "sqlbench", "rptcraft", "docwarden"}) {
            // Linking fails on a name that already exists, so whatever stands there is removed
            // first.
            QFile::remove(programFile(QString::fromLatin1(name)));
            ASSERT_TRUE(QFile::link(QStringLiteral(VELK_STANDIN), programFile(QString::fromLatin1(name))));
        }
        doc = docs + QStringLiteral("/文档1.rcdf");
        ASSERT_TRUE(QFile::copy(programFile(QStringLiteral("rcdf.modl")), doc));
        start();
        form = &app->mainWindow();
    }
    // The document opened, its window current, and the window's own check
    // after its opening run (it starts the login when the document asks for
    // an administrator at entry).
    void openDocument()
    {
        ASSERT_TRUE(open(doc)) << boxes().join(u'\n').toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window(1)->TimerAdmin->isActive(); }, shelltest::kWaitMs));
    }
    // A closed document window counts as grids that are off, so the null window is never
    // dereferenced.
    bool gridEnabled() const { return window(1) && window(1)->DataGrid1->isEnabled(); }

    void script(const QString& tool, const QString& mode, const QString& reply = {})
    {
        standin::script(m_program, tool, mode, reply);
    }
    QJsonObject got(const QString& tool) { return standin::got(m_program, tool); }
    QByteArray result(const QString& tool) { return standin::result(m_program, tool); }
    bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, shelltest::kWaitMs); }
    bool toolTmp() const { return QFile::exists(programFile(QStringLiteral("tool.tmp"))); }

    QString doc;
    velk6::MDIForm1* form = nullptr;
};

TEST_F(CompanionsWithDocument, EachToolGetsItsExactCommandLine)
{
    // The expected line differs from args where velk6 changes it: trailing blanks are cut while a
    // closing \x04 stays, and sqlbench gets usercdf.tmp whatever was passed.
    struct Case {
        QString title;
        int tool;
        QString args;
        QString program;
        QString expected;
        QString via;
        QString reply;
        // Number 4 stands here with both values, true for 数据导入 and false for 数据导出, so the tool
        // number alone does not decide this.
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
    openDocument();
    for (const Case& c : cases) {
        // safekeep runs twice in the table; its second case would otherwise read the record and
        // result of the first.
        QFile::remove(programFile(c.program + QStringLiteral(".got")));
        QFile::remove(programFile(c.program + QStringLiteral(".result")));
        script(c.program, QStringLiteral("wait"), c.reply);
        EXPECT_EQ(velk6::runTool(c.title, c.tool, c.args), 0);
        const QJsonObject g = got(c.program);
        EXPECT_EQ(g.value(QStringLiteral("line")).toString(), c.expected) << c.program.toStdString();
        EXPECT_EQ(g.value(QStringLiteral("via")).toString(), c.via) << c.program.toStdString();
        // The program name counts as one: a line sent on standard input leaves argc at 1, a line
        // passed as the single argument makes it 2.
        EXPECT_EQ(g.value(QStringLiteral("argc")).toInt(), c.via == QLatin1String("stdin") ? 1 : 2);
        const qint64 pid = g.value(QStringLiteral("pid")).toInteger();
        EXPECT_EQ(app->state.toolTasks[c.tool], pid);
        // While it runs: tool.tmp, the grids off, the main window as the tool says.
        EXPECT_EQ(text::fromGbk(readFile(QStringLiteral("tool.tmp"))), c.title + QStringLiteral("\r\n"))
            << c.program.toStdString();
        EXPECT_FALSE(gridEnabled());
        EXPECT_EQ(!form->isEnabled(), c.mainDisabled) << c.program.toStdString();
        // The 帮助 command stands for the menu here: it greys together with the main window and
        // stays usable when the window does.
        EXPECT_EQ(!form->action(QStringLiteral("Help_帮助"))->isEnabled(), c.mainDisabled);
        // Its close sends the reply, which gives velk6 back.
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        // Only toolTasks is polled. The windows and tool.tmp are then checked once each, so they
        // must be given back by the time the entry reads 0.
        EXPECT_TRUE(waitFor([&] { return app->state.toolTasks[c.tool] == 0; })) << c.program.toStdString();
        EXPECT_EQ(result(c.program), QByteArray("accepted\n"));
        EXPECT_TRUE(form->isEnabled());
        EXPECT_TRUE(gridEnabled());
        EXPECT_FALSE(toolTmp());
    }
}

TEST_F(CompanionsWithDocument, ACompanionThatDiesWithoutReplyingGivesTheWindowsBack)
{
    openDocument();
    script(QStringLiteral("docshelf"), QStringLiteral("silent"));
    useItem("File_常用记录文件(0)");   // 文件 > 文档管理器
    EXPECT_EQ(got(QStringLiteral("docshelf")).value(QStringLiteral("line")).toString(), QStringLiteral(":"));
    // No reply comes from a silent companion, so the end of the process itself has to enable the
    // windows and remove tool.tmp.
    EXPECT_TRUE(waitFor([&] { return form->isEnabled() && gridEnabled() && !toolTmp(); }));
    EXPECT_EQ(app->state.toolTasks[5], 0);
}

// Tool 7 leaves the windows enabled and writes no tool.tmp; its pid in toolTasks is the one trace
// of the start.
TEST_F(CompanionsWithDocument, DesignerIsOnlyRecorded)
{
    script(QStringLiteral("rptcraft"), QStringLiteral("wait"));
    openDocument();
    // The print-task editor's start: DesignerArgs as the only argument.
    const QString args = QChar(1) + QStringLiteral("/prog/日报") + QChar(2) + QStringLiteral("/data/o'brien/一号.rcd");
    EXPECT_EQ(velk6::runTool(QStringLiteral("报表设计"), 7, args), 0);
    const QJsonObject g = got(QStringLiteral("rptcraft"));
    // The separators, the Chinese names and the apostrophe must arrive unchanged, so the argument
    // may not be quoted or split on its way.
    EXPECT_EQ(g.value(QStringLiteral("line")).toString(), args);
    EXPECT_EQ(app->state.toolTasks[7], g.value(QStringLiteral("pid")).toInteger());
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(gridEnabled());
    EXPECT_FALSE(toolTmp());
    ::kill(static_cast<pid_t>(app->state.toolTasks[7]), SIGTERM);
    // Although nothing was disabled, the designer's end is still noticed and clears its entry.
    EXPECT_TRUE(waitFor([&] { return app->state.toolTasks[7] == 0; }));
}

TEST_F(CompanionsWithDocument, CommandLinesBuiltByVelk6)
{
    struct Case {
        const char* key;
        const char* args;
    } cases[] = {{"修改时间 DESC", "修改时间 DESC"}, {"常用", "常用"}, {"", ":"}, {"大小", ":"}, {"路径 DESC DESC", "路径 DESC DESC"}};
    // Accepted keys pass unchanged, even with DESC twice, while an empty key and 大小 fall back to a
    // colon.
    for (const Case& c : cases)
        EXPECT_EQ(velk6::docListArgs(QString::fromUtf8(c.key)), QString::fromUtf8(c.args)) << c.key;
    // The middle part needs exactly four digits: 1.0203.4 would match, 1.23.4 would not.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d{4}\\.\\d+$")).match(velk6::aboutArgs()).hasMatch())
        << velk6::aboutArgs().toStdString();

    // No document: the scheme switches of a document go as 0, nothing after the last comma.
    app->options.optionTexts[4] = QStringLiteral("油库,一号");
    // Both texts hold a comma, the character that separates the fields of the block, to show that
    // it is replaced by the full-width one.
    app->options.optionTexts[45] = QStringLiteral("a,b");
    const QString none = form->settingsBlock();
    EXPECT_EQ(none[41], QLatin1Char('0'));            // schemeMethods 0
    EXPECT_EQ(none[41 + 20], QLatin1Char('0'));       // schemeMethods 80 (row 20 of scheme 0)
    EXPECT_TRUE(none.endsWith(QStringLiteral(",")));
    // A comma left inside a text would raise this count of 47 and shift the fields after it.
    EXPECT_EQ(none.count(QLatin1Char(',')), 1 + 45 + 1);
    EXPECT_TRUE(none.contains(QStringLiteral(",油库，一号,")));
    // settingsBlock changes the stored option as well, not just the copy that goes into the block.
    EXPECT_EQ(app->options.optionTexts[45], QStringLiteral("a，b"));
    EXPECT_EQ(app->options.optionTexts[32], QString(20, QLatin1Char('0')));
    EXPECT_EQ(app->options.optionTexts[41], QString(53, QLatin1Char('3')));

    // A pipeline record whose note holds a scheme note without its end,
    // current in the pipeline details of all batches.
    openDocument();
    const QString batch = QStringLiteral("240101080000001");
    // A detail key is its batch number with a running number behind it, here 240101080000001-0001.
    const QString key = batch + QStringLiteral("-0001");
    addBatch(1, batch, QStringLiteral("2024-1-1 8:00:00"), QStringLiteral("长江1"));
    insert(1, QStringLiteral("管线明细"), {QStringLiteral("明细号"), QStringLiteral("备注")},
           {key, QStringLiteral("x【方案说明：没有结尾")});
    showTable(-2);
    tablewindow::Form12* w = current();
    ASSERT_TRUE(w);
    // indexOf gives -1 for a key that is not shown, which becomes row 0 and fails the next check;
    // the first shown key is row 1.
    const qint64 row = shownKeys(w).indexOf(key) + 1;
    ASSERT_GT(row, 0) << shownKeys(w).join(u' ').toStdString();
    // The click makes this record the current one, and settingsBlock takes the scheme note from
    // the current record.
    clickCell(w, row, QStringLiteral("备注"));
    // Administrator C signs in: 文件 > 管理员, docwarden's reply names C.
    loginAs(u'C');
    const QString block = form->settingsBlock();
    EXPECT_EQ(block[41], QLatin1Char('1'));
    EXPECT_EQ(block[41 + 20], QLatin1Char('1'));
    // With a document open, the last two fields are its full path and the letter of the signed-in
    // administrator.
    EXPECT_TRUE(block.endsWith(QLatin1Char(',') + doc + QStringLiteral(",C"))) << block.right(80).toStdString();
    // The text after the note's opening mark is taken up to the end of the field when the closing
    // bracket is absent, and the x before the mark is dropped.
    EXPECT_EQ(app->options.optionTexts[33], QStringLiteral("没有结尾"));
}

TEST_F(CompanionsWithDocument, AdministratorCommandLogsAndStartsDocwarden)
{
    // Month, day and hour with one digit show how the log writes a time: 2024-5-6 7:08:09, with
    // zeros only before minutes and seconds.
    text::clock::setFixed(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    openDocument();
    ASSERT_EQ(slot(1).adminLetter, u' ');   // nobody signed in
    app->options.optionTexts[8].clear();
    app->options.optionFlags[23] = true;
    script(QStringLiteral("docwarden"), QStringLiteral("silent"));
    useItem("File_管理员");
    // With nobody signed in, nothing follows the 1, unlike the longer line of the tool 8 case
    // above.
    EXPECT_EQ(got(QStringLiteral("docwarden")).value(QStringLiteral("line")).toString(), QStringLiteral("1"));
    const QString log = text::fromGbk(readFile(QStringLiteral("对话记录.txt")));
    // Matched as one string across the line break, so the document line must stand directly above
    // the window line.
    EXPECT_TRUE(log.contains(QStringLiteral("【工作文档】：") + doc + QStringLiteral("\r\n【对话窗口】：《管理员登录》......\r\n")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("【对话时间】：2024-5-6 7:08:09")));
}

} // namespace
