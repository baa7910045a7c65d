// sqlbench as velk6 starts it: the real program on a working copy handed
// over in usercdf.tmp; SIGTERM closes it, its copies go and velk6 takes
// QueryClosed from that process. An empty command line ends it at once.
#include "tests/velk6/shell/shellfixture.h"

#include "common/ddeclient.h"
#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/recordtables.h"
#include "platform/ipc/commandserver.h"
#include "platform/text/gbk.h"
#include "velk6/shell/companions.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

namespace {

class SqlbenchWithVelk6 : public shelltest::ShellTest {};

int rowsIn(const QString& path)
{
    db::Connection c;
    if (!c.open(path, db::Connection::Mode::ReadOnly))
        return -1;
    const db::Result<QVariant> n = c.scalar(QStringLiteral("select count(*) from 罐明细"));
    return n ? n->toInt() : -1;
}

} // namespace

TEST_F(SqlbenchWithVelk6, StartsOnTheHandedOverCopyAndRepliesWhenClosed)
{
    writeProgramFiles();
    for (const char* f : {"sqlbench", "gaugetab.so"}) {
        QFile::remove(programFile(QLatin1String(f)));
        ASSERT_TRUE(QFile::link(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/") + QLatin1String(f), programFile(QLatin1String(f))));
    }
    ASSERT_TRUE(db::writeTemplate(db::templatePath(m_program)).ok());
    const QString work = programFile(QStringLiteral("1.tmp"));
    ASSERT_TRUE(db::extractContainer(db::templatePath(m_program), work).ok());
    db::Connection conn;
    ASSERT_TRUE(conn.open(work).ok());
    // An edit velk6 made and has not saved into the document.
    ASSERT_TRUE(conn.execute(QStringLiteral("insert into 罐明细 (明细号) values ('200801010000001001')")).ok());
    writeFile(QStringLiteral("usercdf.tmp"), text::toGbk(work + QStringLiteral("\r\n/d/甲.rcdf\r\n")));

    ASSERT_EQ(app->server().claim(common::ddeService()), ipc::CommandServer::Claim::Owner);
    loadedWindow();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    velk6::runTool(QStringLiteral("自定义查询"), velk6::toolSqlbench, QString());
    const qint64 task = app->state.toolTasks[velk6::toolSqlbench];
    ASSERT_NE(task, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shelltest::catchesTerminate(task); }, 20000));
    // The template copy is made while the private copy's pages are on their
    // way; the private copy ends up with the edit velk6 had not saved.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QDir(m_program).entryList({QStringLiteral("rcdf.modl.*.tmp")}).isEmpty(); }, 20000));
    const QString copy = programFile(QStringLiteral("2.tmp"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowsIn(copy) == 1; }, 20000));
    // An edit after the start stays out of the copy.
    ASSERT_TRUE(conn.execute(QStringLiteral("insert into 罐明细 (明细号) values ('200801010000001002')")).ok());
    EXPECT_EQ(rowsIn(copy), 1);
    const QStringList templateCopies = QDir(m_program).entryList({QStringLiteral("rcdf.modl.*.tmp")});
    EXPECT_EQ(templateCopies.size(), 1);

    ::kill(static_cast<pid_t>(task), SIGTERM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->state.toolTasks[velk6::toolSqlbench] == 0; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(copy); }, 20000));
    EXPECT_TRUE(QDir(m_program).entryList({QStringLiteral("rcdf.modl.*.tmp")}).isEmpty());
    EXPECT_TRUE(QFile::exists(work));
}

TEST(SqlbenchProgram, EmptyCommandLineEndsAtOnce)
{
    QTemporaryDir dir;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELK_PROGRAM_FOLDER"), dir.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/sqlbench"), {});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty()) << "no file touched";
}
