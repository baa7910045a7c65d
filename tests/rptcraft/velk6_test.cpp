// velk6 (the shell on its fakes) starting the real rptcraft from Tools >
// 报表设计: the designer comes up with Chr(1) alone, keeps running beside
// velk6, and closes when velk6 ends it (SIGTERM).
#include "tests/velk6/shell/shellfixture.h"
#include "tests/common/terminate.h"

#include "common/ddeclient.h"
#include "platform/db/recordtables.h"
#include "platform/winui/programfolder.h"
#include "platform/ipc/commandserver.h"
#include "velk6/shell/companions.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include <QAction>
#include <QFile>
#include <QTest>

#include <csignal>

using testsupport::catchesTerminate;

namespace {

class Velk6StartsRptcraft : public shelltest::ShellTest {};

} // namespace

TEST_F(Velk6StartsRptcraft, ToolsStartsTheDesignerWhichClosesOnTerminate)
{
    writeProgramFiles();
    ASSERT_TRUE(db::writeTemplate(db::templatePath(winui::programFolder())).ok());
    QFile::remove(programFile(QStringLiteral("rptcraft")));
    ASSERT_TRUE(QFile::link(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/rptcraft"), programFile(QStringLiteral("rptcraft"))));
    ASSERT_EQ(app->server().claim(common::ddeService()), ipc::CommandServer::Claim::Owner);
    velk6::MDIForm1& form = loadedWindow();
    qputenv("QT_QPA_PLATFORM", "offscreen");

    useItem("Tool_报表设计");
    const qint64 task = app->state.toolTasks[velk6::toolRptcraft];
    ASSERT_NE(task, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return catchesTerminate(task); }, 20000)) << "the designer's window stands";
    EXPECT_TRUE(form.isEnabled());
    ::kill(static_cast<pid_t>(task), SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(static_cast<pid_t>(task), 0) != 0 || !QFile::exists(QStringLiteral("/proc/%1/status").arg(task)); },
                                20000));
}
