// velk6 (the shell on its fakes) and safekeep: Tools > 数据备份 > 导入 starts
// the real program with its mode word, velk6 waits and takes its windows
// back at the notice; an import of flist.dat and Options.dat answered
// 立即更新 makes velk6 read both again.
#include "tests/common/menuinput.h"
#include "tests/common/replylistener.h"
#include "tests/velk6/shell/shellfixture.h"

#include "safekeep/form10.h"

#include "common/ddeclient.h"
#include "common/msgbox.h"
#include "platform/ipc/commandserver.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/program/optionstore.h"
#include "velk6/shell/velk6app.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

class SafekeepWithVelk6 : public shelltest::ShellTest {};

} // namespace

TEST_F(SafekeepWithVelk6, ToolsImportStartsItAndTakesItsNotice)
{
    writeProgramFiles();
    QFile::remove(programFile(QStringLiteral("safekeep")));
    ASSERT_TRUE(QFile::link(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/safekeep"), programFile(QStringLiteral("safekeep"))));
    ASSERT_EQ(app->server().claim(common::ddeService()), ipc::CommandServer::Claim::Owner);
    velk6::MDIForm1& form = loadedWindow();
    qputenv("QT_QPA_PLATFORM", "offscreen");

    useItem("Tool_导入");
    const qint64 task = app->state.toolTasks[velk6::toolSafekeep];
    ASSERT_NE(task, 0);
    EXPECT_FALSE(form.isEnabled()) << "velk6 waits while an import runs";
    ASSERT_TRUE(QTest::qWaitFor([&] { return shelltest::catchesTerminate(task); }, 20000));
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(task));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    EXPECT_TRUE(cmdline.readAll().contains(QStringLiteral("数据导入").toUtf8()));
    // Closed as soon as it can take the signal (the start box up or still to
    // come): the notice still goes out.
    ::kill(static_cast<pid_t>(task), SIGTERM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->state.toolTasks[velk6::toolSafekeep] == 0; }, 20000));
    EXPECT_TRUE(form.isEnabled());
    EXPECT_FALSE(world.log.join(u' ').contains(QStringLiteral("loadCommonFileList"))) << "nothing to reload";
}

TEST_F(SafekeepWithVelk6, ImportAnsweredUpdateNowReloadsListAndOptions)
{
    velk6::MDIForm1& form = loadedWindow();
    const QString source = m_dir.filePath(QStringLiteral("backup"));
    QDir().mkpath(source);
    velk6::OptionStore saved;
    saved.optionTexts[4] = QStringLiteral("恢复的标题");
    ASSERT_TRUE(saved.writeFile(source + QStringLiteral("/Options.dat")));
    QFile list(source + QStringLiteral("/flist.dat"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("list");
    list.close();

    // safekeep in this process: its notice goes out on velk6's channel, where
    // the test listens in velk6's place and hands it to velk6's receiver as
    // from the process velk6 started.
    testsupport::ReplyListener velk6End;
    ASSERT_TRUE(velk6End.listening()) << velk6End.error().toStdString();
    safekeep::Form10 keep(safekeep::Mode::Import, m_program);
    // The start box, then the folder typed into the path box.
    common::scriptAnswers({common::ScriptedAnswer {1}});
    QString why;
    ASSERT_TRUE(uitest::fillIn(keep.Text1, source, &why)) << why.toStdString();
    common::scriptAnswers({common::ScriptedAnswer {1}, common::ScriptedAnswer {1}, common::ScriptedAnswer {1},
                           common::ScriptedAnswer {1}, common::ScriptedAnswer {6}});
    EXPECT_EQ(uitest::clicked(keep, QStringLiteral("Command1")), QString());
    world.log.clear();
    keep.close();
    const QStringList notices = velk6End.take();
    ASSERT_EQ(notices.size(), 1);
    app->state.toolTasks[velk6::toolSafekeep] = ::getpid();
    EXPECT_TRUE(form.MDIForm_LinkExecute(notices.first(), ::getpid()));
    EXPECT_EQ(app->state.toolTasks[velk6::toolSafekeep], 0);
    EXPECT_TRUE(world.log.contains(QStringLiteral("loadCommonFileList(1,0)"))) << world.log.join(u'\n').toStdString();
    EXPECT_EQ(app->options.optionTexts[4], QStringLiteral("恢复的标题"));
}
