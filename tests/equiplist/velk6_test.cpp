// velk6 (the shell on its fakes) starting the real equiplist from Tools >
// 数据维护: the program comes up with velk6's MaintenanceArgs, and when velk6
// closes it (SIGTERM) it replies once; velk6 takes MaintenanceClosed from
// that process and forgets the task.
#include "tests/velk6/shell/shellfixture.h"

#include "common/ddeclient.h"
#include "platform/ipc/commandserver.h"
#include "velk6/shell/companions.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include <QAction>
#include <QFile>
#include <QTest>

#include <csignal>

namespace {

class Velk6StartsEquiplist : public shelltest::ShellTest {};

} // namespace

TEST_F(Velk6StartsEquiplist, ToolsMaintenanceStartsItAndTakesItsReply)
{
    writeProgramFiles();
    QFile::remove(programFile(QStringLiteral("tkdt6.tkb")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/tkdt6.tkb"), programFile(QStringLiteral("tkdt6.tkb"))));
    QFile(programFile(QStringLiteral("tkdt6.tkb"))).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(QFile::link(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/equiplist"), programFile(QStringLiteral("equiplist"))));
    ASSERT_EQ(app->server().claim(common::ddeService()), ipc::CommandServer::Claim::Owner);
    velk6::MDIForm1& form = loadedWindow();
    qputenv("QT_QPA_PLATFORM", "offscreen");

    useItem("Tool_数据维护");
    const qint64 task = app->state.toolTasks[velk6::toolEquiplist];
    ASSERT_NE(task, 0);
    EXPECT_TRUE(form.isEnabled()) << "velk6 keeps working while equiplist runs";
    // It loaded its lists (every name-list file exists) and its close handler stands.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(programFile(QStringLiteral("by.dat"))) && shelltest::catchesTerminate(task); },
                                20000));
    ::kill(static_cast<pid_t>(task), SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->state.toolTasks[velk6::toolEquiplist] == 0; }, 20000));
    EXPECT_FALSE(QFile::exists(programFile(QStringLiteral("tool.tmp"))));
}
