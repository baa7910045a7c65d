// velk6 as it is assembled, with a document made from the template, and
// docwarden: 文件 > 文档管理员 starts the real program with the table on
// standard input, never among its arguments; its reply sets velk6's letter,
// panel 7, table and switch; a failed verification closes the document and a
// good one leaves the switch alone.
#include "tests/common/menuinput.h"
#include "tests/common/replylistener.h"
#include "tests/velk6/tablewindow/gridfixture.h"

#include "docwarden/form1.h"

#include "common/msgbox.h"
#include "velk6/shell/companions.h"
#include "velk6/shell/documentadapters.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

// A table with A "甲" (code 11111111), key 0.
QString table()
{
    QStringList f(53);
    f[0] = QStringLiteral("0");
    f[1] = QStringLiteral("11111111");
    f[27] = QStringLiteral("甲");
    return f.join(QChar(4));
}

class DocwardenWithVelk6 : public gridtest::GridTest {
protected:
    // docwarden in this process on the line velk6 built. Its reply goes out
    // on velk6's channel, where the test listens in velk6's place (velk6's
    // own end would answer only after the reply's wait, on this same thread).
    std::unique_ptr<docwarden::Form1> startInProcess(const QString& line)
    {
        if (!listener) {
            app->server().close();
            listener = std::make_unique<testsupport::ReplyListener>();
            EXPECT_TRUE(listener->listening()) << listener->error().toStdString();
        }
        auto form = std::make_unique<docwarden::Form1>();
        const auto start = docwarden::parseAdminArgs(line);
        EXPECT_TRUE(start);
        if (start)
            form->Form_Load(*start);
        handOver();
        return form;
    }
    // The replies that came, handed to velk6's receiver as from the process
    // it started for docwarden.
    void handOver()
    {
        for (const QString& r : listener->take()) {
            app->state.toolTasks[velk6::toolDocwarden] = ::getpid();
            accepted = app->mainWindow().MDIForm_LinkExecute(r, ::getpid());
        }
    }
    // A login as A with the code; the box after a right code answered with
    // `answer` (1 返回, 2 稍候).
    void login(docwarden::Form1& form, const QString& code, int answer = 1)
    {
        QString why;
        ASSERT_TRUE(uitest::choose(form.Combo1[0], form.Combo1[0]->findText(QStringLiteral("A")), &why))
            << why.toStdString();
        // The default code the choice put in is typed over.
        QTest::mouseClick(form.Text1, Qt::LeftButton);
        QTest::keyClick(form.Text1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form.Text1, code);
        common::scriptAnswers({common::ScriptedAnswer {answer}});
        EXPECT_EQ(uitest::clicked(form, QStringLiteral("Command1(2)")), QString());
        handOver();
    }

    // velk6 started with a new document, current and unchanged.
    void startWithDocument()
    {
        start();
        ASSERT_TRUE(newDocument());
        ASSERT_FALSE(slot(1).modified);
        // The window's own check after its opening has run (it starts the
        // login when the document asks for an administrator at entry).
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window(1)->TimerAdmin->isActive(); }, shelltest::kWaitMs));
    }
    bool documentOpen() const { return app->docTable.inUse(1) && window(1); }

    void TearDown() override
    {
        listener.reset();
        GridTest::TearDown();
    }

    std::unique_ptr<testsupport::ReplyListener> listener;
    bool accepted = false;
};

} // namespace

TEST_F(DocwardenWithVelk6, FileMenuStartsItWithTheTableOnStandardInputAndTakesItsReply)
{
    // The real docwarden where velk6 looks for it.
    ASSERT_TRUE(QFile::remove(programFile(QStringLiteral("docwarden"))));
    ASSERT_TRUE(QFile::link(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/docwarden"), programFile(QStringLiteral("docwarden"))));
    startWithDocument();
    velk6::MDIForm1& form = app->mainWindow();
    app->options.optionTexts[8] = table();
    app->options.optionFlags[23] = true;
    qputenv("QT_QPA_PLATFORM", "offscreen");

    trigger("File_管理员");
    const qint64 task = app->state.toolTasks[velk6::toolDocwarden];
    ASSERT_NE(task, 0);
    EXPECT_FALSE(form.isEnabled()) << "velk6 waits for the reply";
    ASSERT_TRUE(QTest::qWaitFor([&] { return shelltest::catchesTerminate(task); }, 20000));
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(task));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    EXPECT_FALSE(cmdline.readAll().contains("11111111")) << "no table among the arguments";
    ::kill(static_cast<pid_t>(task), SIGTERM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->state.toolTasks[velk6::toolDocwarden] == 0; }, 20000));
    EXPECT_TRUE(form.isEnabled());
    EXPECT_EQ(app->options.optionTexts[8], table()) << "the table came back whole";
    EXPECT_TRUE(app->options.optionFlags[23]);
    EXPECT_EQ(form.panelText(7), QStringLiteral(" "));
    EXPECT_EQ(slot(1).adminLetter, u' ');
    EXPECT_TRUE(documentOpen());
    EXPECT_FALSE(QFile::exists(programFile(QStringLiteral("tool.tmp"))));
}

TEST_F(DocwardenWithVelk6, LoginSetsLetterPanelTableAndSwitch)
{
    startWithDocument();
    velk6::MDIForm1& form = app->mainWindow();
    app->options.optionTexts[8] = table();
    app->options.optionFlags[23] = false;
    auto warden = startInProcess(velk6::adminArgs(QStringLiteral("0"), QStringLiteral(" "), table()));
    // Logged in, the administrator stays (稍候), ticks the switch, which
    // only a login enables, and closes the window.
    EXPECT_FALSE(warden->Check1->isEnabled());
    login(*warden, QStringLiteral("11111111"), 2);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(uitest::clicked(warden->Check1), QString());
    EXPECT_EQ(uitest::clicked(*warden, QStringLiteral("Command1(1)")), QString());
    handOver();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(slot(1).adminLetter, u'A');
    EXPECT_EQ(form.panelText(7), QStringLiteral("A"));
    EXPECT_TRUE(app->options.optionFlags[23]);
    EXPECT_EQ(app->options.optionTexts[8], table());
    EXPECT_TRUE(slot(1).modified);
}

TEST_F(DocwardenWithVelk6, VerificationClosesOnFailureAndLeavesTheSwitchOnSuccess)
{
    startWithDocument();
    // The document was opened through its password as an administrator.
    slot(1).passwordField = QString(QChar(2)) + QStringLiteral("P123456");
    for (const bool switchOn : {false, true}) {
        // A good login: the document stays, the switch is not touched by the "2".
        app->options.optionTexts[8] = table();
        app->options.optionFlags[23] = switchOn;
        auto good = startInProcess(QStringLiteral("2 ") + table());
        login(*good, QStringLiteral("11111111"));
        EXPECT_TRUE(accepted);
        EXPECT_EQ(app->options.optionFlags[23], switchOn);
        EXPECT_FALSE(slot(1).modified);
        EXPECT_TRUE(documentOpen());
    }
    // A wrong code, then closing: the document closes.
    auto bad = startInProcess(QStringLiteral("2 ") + table());
    login(*bad, QStringLiteral("22222222"));
    bad->close();
    handOver();
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(documentOpen());

    // No administrators at all: docwarden refuses and velk6 closes.
    ASSERT_TRUE(newDocument());
    slot(1).passwordField = QString(QChar(2)) + QStringLiteral("P123456");
    auto none = startInProcess(velk6::adminArgs(QStringLiteral("2"), QStringLiteral(" "), QString()).trimmed());
    EXPECT_FALSE(documentOpen());
}

TEST_F(DocwardenWithVelk6, AdministratorRouteStandsWhileDocwardenIsThere)
{
    ASSERT_TRUE(QFile::remove(programFile(QStringLiteral("docwarden"))));
    start();
    velk6::ShellDocumentsHost host(*app);
    EXPECT_FALSE(host.administratorRoute());
    writeFile(QStringLiteral("docwarden"), "x");
    EXPECT_TRUE(host.administratorRoute());
}
