/*
 * Gives a shell test its surroundings and takes them away again: a temporary folder made known
 * through process-wide settings, a new Velk6App, and service objects that read and write the
 * test's World. What the shell asks of documents, grid or dialogs is answered from World, and many
 * of its calls come back as text in World::log. The window is loaded on first use by loadedWindow,
 * and useItem then drives it by input. The process-wide settings are undone at the end, so the
 * next test does not inherit them.
 */
#include "shellfixture.h"
#include "tests/common/menuinput.h"
#include "tests/velk6/printing/printdialogwait.h"

#include "platform/db/connection.h"

#include "platform/ipc/processtracker.h"
#include "platform/text/clock.h"
#include "platform/winui/keystate.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"

#include "velk6/documents/doclist.h"
#include "velk6/printing/formprint.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <QFile>

#include <csignal>

namespace shelltest {

void ensureApplication()
{
    // QApplication keeps references to argc and argv, so they must live as long as it does; locals
    // would dangle once this function returns.
    static int argc = 1;
    static char name[] = "velk6";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, so the first test creates it and later ones
    // share it. It is not deleted between tests.
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// Works only after SetUp, since it goes through the application instance. Opening a slot again
// keeps its window and path but makes it current and in use once more. The reference stays valid
// while other slots are opened, because a std::map does not move its elements.
FakeSlot& World::open(int k)
{
    // The program's own table holds the slot too: what velk6 reads of a slot
    // straight from its table is a slot of the table.
    documents::DocTable& table = velk6::Velk6App::instance()->docTable;
    // Slots taken just to bring the table up to k are given back, except k itself and those World
    // already holds. With slot 1 open and k = 3, a slot 2 taken on the way is released.
    QList<int> takenHere;
    while (table.slotCount() < k)
        takenHere << table.takeSlot();
    for (int t : takenHere)
        if (t != k && !slotTable.count(t))
            table.releaseSlot(t);
    table.markInUse(k);
    FakeSlot& s = slotTable[k];
    current = k;
    if (!s.window)
        s.window = new QWidget;
    if (s.fullPath.isEmpty())
        s.fullPath = QStringLiteral("/数据/文档%1.rcdf").arg(k);
    // Derived on each call from the path in force, so slot 1 with no path set gets
    // /数据/文档1.rcdf.ing.
    s.lockPath = s.fullPath + QStringLiteral(".ing");
    velk6::Velk6App::instance()->services.documents->setStateFlag(velk6::flagDocumentOpen, true);
    velk6::Velk6App::instance()->services.documents->setStateFlag(velk6::documentFlag(k), true);
    return s;
}

void FakeDocuments::closeWindow(int k)
{
    // Logged before the refusal is looked at, so the log shows attempts, not successes. A refusing
    // slot keeps its flag and still counts as open; a closed one loses its flag but stays in
    // slotTable.
    w.log << QStringLiteral("closeWindow(%1)").arg(k);
    if (!w.slotTable.count(k) || w.slotTable[k].refusesToClose)
        return;
    setStateFlag(velk6::documentFlag(k), false);
}

// The flag is left set, so a second attempt to end velk6 closes the dialog again and logs it
// again.
void FakeDialogs::closeDialog(documents::StateFlag flag)
{
    w.log << QStringLiteral("closeDialog(%1)").arg(static_cast<int>(flag));
}

void ShellTest::SetUp()
{
    ensureApplication();
    // As velk6's start does: the keys held are followed from here on.
    winui::keys::installKeyTracker();
    // A failure here skips the test body, but TearDown still runs, which is why it must cope with
    // app being null.
    ASSERT_TRUE(m_dir.isValid());
    m_program = m_dir.filePath(QStringLiteral("program"));
    QDir().mkpath(m_program);
    qputenv("VELK_PROGRAM_FOLDER", QFile::encodeName(m_program));
    qputenv("VELK_CHANNEL_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("channel"))));
    winui::setProgramFolder(m_program);
    winui::settings::setStoreFolder(m_dir.filePath(QStringLiteral("settings")));
    common::scriptAnswers({});
    app = std::make_unique<velk6::Velk6App>();
    app->state.programFolder = m_program;
    auto fakeTables = std::make_unique<FakeTables>();
    // Kept before the move, since ownership passes to the application; the pointer is dead once
    // app is reset.
    tables = fakeTables.get();
    app->setCapacityTableLibrary(std::move(fakeTables));
    app->services.documents = std::make_unique<FakeDocuments>(world);
    app->services.grid = std::make_unique<FakeGrid>(world);
    app->services.entryBar = std::make_unique<FakeEntryBar>(world);
    app->services.dialogs = std::make_unique<FakeDialogs>(world);
}

void ShellTest::TearDown()
{
    // No stand-in outlives its test, whatever the test left running.
    if (app)
        for (qint64 task : app->state.toolTasks)
            if (task != 0 && app->tracker().isRunning(task))
                ::kill(static_cast<pid_t>(task), SIGKILL);
    // The application goes first: its services refer to world and may still be called while it is
    // destroyed.
    app.reset();
    for (auto& [k, s] : world.slotTable) {
        // window is a QPointer and reads as null if something else has deleted the widget. list is
        // a plain pointer, so a test must not give it a parent that deletes it earlier.
        delete s.window.data();
        delete s.list;
    }
    common::clearScript();
    text::clock::clearFixed();
    winui::setProgramFolder(QString());
    winui::settings::setStoreFolder(QString());
    qunsetenv("VELK_PROGRAM_FOLDER");
    qunsetenv("VELK_CHANNEL_DIR");
}

// Replaces the whole content. A failed ASSERT leaves only this helper, and the calling test runs
// on, marked as failed.
void ShellTest::writeFile(const QString& name, const QByteArray& bytes)
{
    QFile f(programFile(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A missing file and an empty one both give an empty result; a test that must tell them apart asks
// QFile::exists.
QByteArray ShellTest::readFile(const QString& name) const
{
    QFile f(programFile(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void ShellTest::writeProgramFiles()
{
    for (const char* name : {"rptcraft", "safekeep", "docshelf", "planbay", "d1.dll", "d2.dll", "d3.dll", "d4.dll",
                             "d5.dll", "d6.dll"})
        writeFile(QString::fromLatin1(name), "x");
    // A tank database with its table and no tank.
    QFile::remove(programFile(QStringLiteral("tkdt6.tkb")));
    db::Connection tanks;
    ASSERT_TRUE(tanks.open(programFile(QStringLiteral("tkdt6.tkb")), db::Connection::Mode::Create));
    ASSERT_TRUE(tanks.execute(QStringLiteral("create table tk (tkname text(50))")));
    writeFile(QStringLiteral("d0.dll"), QByteArray(1000, '\0'));
}

velk6::MDIForm1& ShellTest::loadedWindow()
{
    velk6::MDIForm1& form = app->mainWindow();
    if (!form.loaded())
        form.MDIForm_Load();
    return form;
}

void ShellTest::useItem(const char* name)
{
    velk6::MDIForm1& form = loadedWindow();
    QAction* a = form.action(QString::fromUtf8(name));
    ASSERT_TRUE(a) << name;
    useItem(a);
}

void ShellTest::useItem(QAction* a)
{
    velk6::MDIForm1& form = loadedWindow();
    // A user reaches the window shown.
    if (!form.isVisible()) {
        form.show();
        // The wait lasts at most a second and its result is dropped, because useItem below reports
        // why an input did not arrive.
        QApplication::setActiveWindow(&form);
        (void)QTest::qWaitForWindowActive(&form, 1000);
    }
    // A toolbar button of a hidden toolbar: the clerk shows the toolbar
    // first (an empty placement text reads as hidden first).
    for (int i = 0; i < 2 && form.Toolbar1->actions().contains(a) && !form.Toolbar1->isVisible(); ++i)
        useItem("View_工具栏");
    QString why;
    ASSERT_TRUE(uitest::useItem(form, a, &why)) << why.toStdString();
}

// Goes through rows 1 to 99, skips numbers without an action, and returns the first match.
QAction* ShellTest::listedDocumentRow(const QString& doc)
{
    velk6::MDIForm1& form = loadedWindow();
    for (int k = 1; k < 100; ++k)
        if (QAction* a = form.action(QStringLiteral("File_常用记录文件(%1)").arg(k)))
            if (documents::menuItemText(a->text()) == doc)
                return a;
    return nullptr;
}

QStringList ShellTest::boxes() const
{
    QStringList out;
    for (const common::ShownBox& b : common::shownBoxes())
        out << b.title + QLatin1Char('|') + b.text;
    return out;
}


bool ShellTest::onPrintDialog(const std::function<void(printing::FormPrint* dialog)>& act)
{
    return printtest::onPrintDialog(app->mainWindow(), [&](printing::FormPrint& dialog) { act(&dialog); });
}

} // namespace shelltest
