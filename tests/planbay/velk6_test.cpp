// velk6 (the shell on its fakes) and planbay: Tools > 选项 starts the real
// program with the settings block on standard input, never in its argument
// list; SIGTERM gives ToolClosed; and 确定 in planbay gives an Options.dat
// velk6 reads back into the same arrays and a reply velk6 applies.
#include "tests/common/menuinput.h"
#include "tests/common/pooledthreads.h"
#include "tests/velk6/shell/shellfixture.h"

#include "planbay/program.h"

#include "common/ddeclient.h"
#include "common/msgbox.h"
#include "common/passwordkeys.h"
#include "platform/ipc/commandserver.h"
#include "velk6/shell/companions.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/startup.h"
#include "velk6/shell/velk6app.h"
#include "platform/winui/programfolder.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <csignal>

namespace {

class PlanbayWithVelk6 : public shelltest::ShellTest {
protected:
    // velk6's window on a program folder holding the real planbay, velk6's
    // command service claimed for its reply.
    velk6::MDIForm1& withRealPlanbay()
    {
        writeProgramFiles();
        QFile::remove(programFile(QStringLiteral("planbay")));
        EXPECT_TRUE(QFile::link(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/planbay"), programFile(QStringLiteral("planbay"))));
        EXPECT_EQ(app->server().claim(common::ddeService()), ipc::CommandServer::Claim::Owner);
        velk6::MDIForm1& form = loadedWindow();
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return form;
    }
};

} // namespace

TEST_F(PlanbayWithVelk6, ToolsOptionsStartsItWithTheBlockOnStandardInput)
{
    withRealPlanbay();

    useItem("Tool_选项");
    const qint64 task = app->state.toolTasks[velk6::toolPlanbay];
    ASSERT_NE(task, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shelltest::catchesTerminate(task); }, 20000));
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(task));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    EXPECT_FALSE(cmdline.readAll().contains(',')) << "no settings block among the arguments";
    // The dialog painted: its fills started no more than one of Qt's pool
    // threads.
    EXPECT_LE(testsupport::mostPooledThreads(task, 1000), 1);
    ::kill(static_cast<pid_t>(task), SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->state.toolTasks[velk6::toolPlanbay] == 0; }, 20000));
    EXPECT_FALSE(QFile::exists(programFile(QStringLiteral("tool.tmp"))));
}

// With Ctrl held the clerk's 选项 hands planbay an empty line: it ends at
// once without a window or a reply, and velk6 is given back all the same.
TEST_F(PlanbayWithVelk6, ToolsOptionsWithCtrlHeldStartsItOnAnEmptyLine)
{
    velk6::MDIForm1& form = withRealPlanbay();

    {
        uitest::HeldKeys ctrl(Qt::ControlModifier, &form);
        useItem("Tool_选项");
    }
    const qint64 task = app->state.toolTasks[velk6::toolPlanbay];
    ASSERT_NE(task, 0) << "planbay was started";
    // Given a settings block planbay stays open for the user; on an empty
    // line it ends by itself.
    if (!QTest::qWaitFor([&] { return app->state.toolTasks[velk6::toolPlanbay] == 0; }, 20000)) {
        ADD_FAILURE() << "planbay stayed open";
        ::kill(static_cast<pid_t>(task), SIGTERM);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isEnabled(); }, shelltest::kWaitMs));
    EXPECT_FALSE(QFile::exists(programFile(QStringLiteral("tool.tmp"))));
}

TEST_F(PlanbayWithVelk6, OkGivesFilesAndAReplyVelk6Takes)
{
    writeProgramFiles();
    velk6::MDIForm1& form = loadedWindow();
    app->options.optionTexts[4] = QStringLiteral("旧标题");
    app->options.optionTexts[38] = QStringLiteral("解锁口令");
    app->options.optionFlags[5] = true;
    const QString block = form.settingsBlock();

    // planbay, in this process, on velk6's block and program folder.
    planbay::PlanbayState state;
    auto options = planbay::startOptions(state, block);
    QString reply;
    options->sendReply = [&](const QString& r) { reply = r; };
    // The title typed over, switch 24 clicked over.
    QString why;
    ASSERT_TRUE(uitest::fillIn(options->Text1, QStringLiteral("新标题"), &why)) << why.toStdString();
    ASSERT_EQ(options->Check3[6]->isChecked(), app->options.optionFlags[24]);
    EXPECT_EQ(uitest::clicked(options->Check3[6]), QString());
    // A password with ticks 1 and 6: 设置权限 unlocks the ticks while there
    // is no password yet.
    ASSERT_TRUE(state.userPasswordText.isEmpty());
    EXPECT_EQ(uitest::clicked(options->Command5), QString());
    state.userPasswordText = common::passwords::scrambleUserPassword(QStringLiteral("pw"));
    for (int tick : {0, 5}) {
        ASSERT_FALSE(options->Check5[size_t(tick)]->isChecked()) << tick;
        EXPECT_EQ(uitest::clicked(options->Check5[size_t(tick)]), QString()) << tick;
    }
    EXPECT_EQ(uitest::clicked(options->Command1[1]), QString());
    ASSERT_TRUE(options->okPressed());
    ASSERT_EQ(reply.at(0), QChar(1));

    velk6::OptionStore readBack;
    readBack.readFile(programFile(QStringLiteral("Options.dat")));
    const planbay::OptionState& o = state.options;
    for (int i = 0; i < 41; ++i)
        EXPECT_EQ(readBack.optionFlags[size_t(i)], o.optionFlags[size_t(i)]) << i;
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ(readBack.optionTexts[size_t(i)].isEmpty() ? QString() : readBack.optionTexts[size_t(i)],
                  o.optionTexts[i].isEmpty() ? QString() : o.optionTexts[i])
            << i;
    EXPECT_EQ(readBack.optionTexts[38], QStringLiteral("解锁口令"));

    app->state.toolTasks[velk6::toolPlanbay] = 4242;
    EXPECT_TRUE(form.MDIForm_LinkExecute(reply, 4242));
    EXPECT_EQ(app->state.toolTasks[velk6::toolPlanbay], 0);
    EXPECT_EQ(app->options.optionTexts[4], QStringLiteral("新标题"));
    EXPECT_TRUE(app->options.optionFlags[5]) << "switches planbay does not edit come back as they went";
    EXPECT_EQ(form.windowTitle(), QStringLiteral("新标题"));
    // velk6's next start finds the record sound, asks 用户口令 for "pw", and
    // 权限口令 before 数据维护.
    const auto record = velk6::readPermissionRecord(programFile(QStringLiteral("d0.dll")));
    ASSERT_TRUE(record) << "at least 1,000 bytes";
    EXPECT_EQ(record->askAtStart, 1);
    EXPECT_EQ(common::passwords::unscrambleUserPassword(record->userPasswordText()), QStringLiteral("pw"));
    EXPECT_EQ(app->options.optionTexts[27].left(1), QStringLiteral("1"));
}
