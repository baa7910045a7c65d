// The program rptcraft as velk6 starts it: a line without Chr(1) ends it at
// once; a report's base path opens its script; SIGTERM closes the window as
// the user would, and the placement reaches the settings store.
#include "platform/db/container.h"
#include "platform/db/recordtables.h"
#include "platform/winui/settings.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsx.h"

#include "tests/common/terminate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using testsupport::catchesTerminate;

namespace {

// Starts the built program as a child process and judges it from outside, by its exit code, the
// files it makes and removes, and the settings it stores. SetUp writes a template into a temporary
// program folder; start() points the child at the temporary folders through its environment, and
// waitFor() polls until the child has reached the state a test needs. A test that ends the child
// with SIGTERM must first wait until the child catches that signal.
class RptcraftProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One application object serves the whole test process and is not deleted. The arguments
        // are static because QCoreApplication keeps referring to them after the constructor
        // returns.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "rptcraft_process_test";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        ASSERT_TRUE(program.isValid() && store.isValid() && channel.isValid());
        ASSERT_TRUE(db::writeTemplate(db::templatePath(program.path())).ok());
    }
    // Every designer's own copy of the template in the program folder.
    QStringList templateCopies() const
    {
        // The pattern needs something between the two dots, so rcdf.modl.12.tmp is found but the
        // shared name rcdf.modl.tmp is not.
        return QDir(program.path()).entryList({QStringLiteral("rcdf.modl.*.tmp")}, QDir::Files);
    }
    void start(QProcess& p, const QString& line)
    {
        // The variables are set for the child alone. They keep its settings and channel inside the
        // temporary folders, and the offscreen platform lets it run without a display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELK_PROGRAM_FOLDER"), program.path());
        env.insert(QStringLiteral("VELK_SETTINGS_FOLDER"), store.path());
        env.insert(QStringLiteral("VELK_CHANNEL_DIR"), channel.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/rptcraft"), {line});
        ASSERT_TRUE(p.waitForStarted());
    }
    // Processes events between checks so that QProcess can notice changes in the child. The
    // condition is tested once more after the loop, so one that comes true just at the deadline
    // still counts.
    static bool waitFor(const std::function<bool()>& done, int ms = 20000)
    {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    QTemporaryDir program, store, channel;
};

} // namespace

TEST_F(RptcraftProgram, ALineWithoutChr1EndsAtOnce)
{
    // An empty line and a report name without the mark must both end the program normally.
    for (const QString& line : {QString(), QStringLiteral("日报")}) {
        QProcess p;
        start(p, line);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 0);
    }
    // No settings file: the program ended before storing any placement.
    EXPECT_FALSE(QFile::exists(store.path() + QStringLiteral("/kvor.ini")));
}

TEST_F(RptcraftProgram, TwoDesignersAndAnotherTemplateReaderRunSideBySide)
{
    // another reader of the template, with its copy under the old shared name open
    const QString shared = program.path() + QStringLiteral("/rcdf.modl.tmp");
    // This copy stays open during the whole test; the designers must neither replace nor remove
    // it.
    ASSERT_TRUE(db::extractContainer(db::templatePath(program.path()), shared).ok());
    db::Connection reader;
    ASSERT_TRUE(reader.open(shared, db::Connection::Mode::ReadOnly).ok());

    const QString a = program.path() + QStringLiteral("/日报");
    const QString b = program.path() + QStringLiteral("/月报");
    // Each report gets an empty workbook and a one-line script. The script file closes at the end
    // of each pass, before a designer starts.
    for (const QString& base : {a, b}) {
        workbook::Workbook book;
        ASSERT_TRUE(workbook::saveWorkbook(book, base + QStringLiteral(".xlsx")).ok());
        QFile f(base + QStringLiteral(".rdsl"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(" {x}\r\n");
    }
    QProcess first, second;
    // The two lines differ on purpose: a base path is accepted with a closing Chr(1) and without
    // one.
    start(first, QString(QChar(1)) + a + QChar(1));
    start(second, QString(QChar(1)) + b);
    // By default SIGTERM ends a process at once. Sent before the handler is in place, it would
    // skip the window's closing, and neither the exit code nor the clean-up could be as expected.
    ASSERT_TRUE(waitFor([&] { return catchesTerminate(first.processId()) && catchesTerminate(second.processId()); }));
    ASSERT_TRUE(waitFor([&] { return templateCopies().size() == 2; })) << templateCopies().join(u' ').toStdString();
    // The process id in the name is what keeps the two copies apart.
    EXPECT_TRUE(templateCopies().contains(QStringLiteral("rcdf.modl.%1.tmp").arg(first.processId())));
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_EQ(second.state(), QProcess::Running);
    // The first designer takes its own copy away and leaves that of the one still running.
    EXPECT_EQ(templateCopies(), (QStringList{QStringLiteral("rcdf.modl.%1.tmp").arg(second.processId())}));
    EXPECT_TRUE(QFile::exists(shared));
    EXPECT_EQ(reader.scalar(QStringLiteral("select count(*) from 汇总")).value().toInt(), 0);
    ::kill(pid_t(second.processId()), SIGTERM);
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(templateCopies().isEmpty());
    EXPECT_TRUE(QFile::exists(shared));
    // The whole placement of the maximized window (as it starts) is in the
    // store, written through before the process ended.
    winui::settings::setStoreFolder(store.path());
    const auto placed = winui::settings::getAllSettings(
        QStringLiteral("kvor"), QStringLiteral("报表脚本编辑器 V%1.%2.%3")
                                    .arg(VELK_VERSION_MAJOR).arg(VELK_VERSION_MINOR).arg(VELK_VERSION_PATCH));
    winui::settings::setStoreFolder(QString());
    // The list comparison checks the order of the entries as well as their values. Position and
    // size are those of the unmaximized window, stored beside the maximized state 2.
    const QList<QPair<QString, QString>> expected {
        {QStringLiteral("Left"), QStringLiteral("3500")},   {QStringLiteral("Top"), QStringLiteral("2000")},
        {QStringLiteral("width"), QStringLiteral("10000")}, {QStringLiteral("Height"), QStringLiteral("6045")},
        {QStringLiteral("WindowState"), QStringLiteral("2")}};
    // Read just to show the raw file when the comparison fails.
    QFile ini(store.path() + QStringLiteral("/kvor.ini"));
    ini.open(QIODevice::ReadOnly);
    EXPECT_EQ(placed, expected) << ini.readAll().toStdString();
}

TEST_F(RptcraftProgram, EndedWithItsRecordDocumentOpenItLeavesNothingBesideIt)
{
    // A folder of its own for the document, so that the listing at the end shows whatever the
    // designer left beside it.
    QTemporaryDir documents;
    const QString doc = documents.filePath(QStringLiteral("一月.rcdf"));
    const QString work = documents.filePath(QStringLiteral("work.tmp"));
    // Makes a document from the template: its database image is unpacked to a work file and
    // wrapped again under a new header. The work file is then removed, or the final listing would
    // find it.
    ASSERT_TRUE(db::extractContainer(db::templatePath(program.path()), work).ok());
    ASSERT_TRUE(db::writeContainer(doc, db::makeHeader(5, db::templateHeaderText(), "secret12"), work).ok());
    QFile::remove(work);
    const QString base = program.path() + QStringLiteral("/日报");
    workbook::Workbook book;
    ASSERT_TRUE(workbook::saveWorkbook(book, base + QStringLiteral(".xlsx")).ok());
    QFile script(base + QStringLiteral(".rdsl"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(" {x}\r\n");
    // Closed by hand because the object lives on to the end of the test; otherwise the text could
    // still be in the buffer when the designer reads the file.
    script.close();

    QProcess designer;
    // Chr(1) leads the report's base path, and Chr(2) separates it from the record document.
    start(designer, QString(QChar(1)) + base + QChar(2) + doc);
    // The .tmp file beside the document shows that the designer has opened it. Without this wait
    // the final check could pass with no copy ever made.
    ASSERT_TRUE(waitFor([&] { return catchesTerminate(designer.processId()) && QFile::exists(doc + QStringLiteral(".tmp")); }));
    // SIGTERM closes the window as the clerk's Alt+F4 does.
    ::kill(pid_t(designer.processId()), SIGTERM);
    ASSERT_TRUE(designer.waitForFinished(20000));
    EXPECT_EQ(designer.exitCode(), 0) << designer.readAllStandardError().toStdString();
    EXPECT_EQ(QDir(documents.path()).entryList(QDir::Files), QStringList{QStringLiteral("一月.rcdf")});
}
