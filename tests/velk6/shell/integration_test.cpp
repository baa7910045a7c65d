// velk6 as it runs: the application object on a program folder of its own,
// the real document commands, password windows, document list and
// capacity-table library behind the main window.
#include "shellfixture.h"

#include "common/msgbox.h"
#include "common/passwordkeys.h"
#include "db/connection.h"
#include "db/recordset.h"
#include "text/gbk.h"
#include "velk6/documents/doclist.h"
#include "velk6/documents/docslot.h"
#include "velk6/documents/documentwindow.h"
#include "velk6/documents/fopenuse.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/shell/capacitytables.h"
#include "velk6/shell/companions.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/shell/windowservices.h"
#include "winui/objectfactory.h"
#include "winui/programfolder.h"
#include "winui/settings.h"

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QString built(const char* name)
{
    return QStringLiteral(VELK_PROGRAM_DIR_BUILD) + QLatin1Char('/') + QString::fromLatin1(name);
}

// The shell's test folders and settings, with the real subsystems behind
// the application object instead of the stand-ins.
class Velk6Running : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        app.reset();
        docs = m_dir.filePath(QStringLiteral("docs"));
        QDir().mkpath(docs);
        writeProgramFiles();
        ASSERT_TRUE(QFile::copy(built("rcdf.modl"), file(QStringLiteral("rcdf.modl"))));
        ASSERT_TRUE(QFile::copy(built("gaugetab.so"), file(QStringLiteral("gaugetab.so"))));
    }
    void TearDown() override
    {
        velk6::setOpenFileDialogHook({});
        velk6::setSaveFileDialogHook({});
        ShellTest::TearDown();
    }

    QString file(const QString& name) const { return programFile(name); }
    void write(const QString& name, const QByteArray& bytes) { writeFile(name, bytes); }
    velk6::Velk6App::Start start()
    {
        app = std::make_unique<velk6::Velk6App>();
        return app->Main({QStringLiteral("velk6")});
    }
    void trigger(const char* name)
    {
        QAction* a = app->mainWindow().action(QString::fromUtf8(name));
        ASSERT_TRUE(a) << name;
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
        QApplication::processEvents();
    }
    // Saved documents made from the template (新建, 另存为, closed).
    void makeDocuments(const QStringList& paths)
    {
        for (const QString& doc : paths) {
            trigger("File_新建new");
            velk6::setSaveFileDialogHook([&](const QString&, const QString&) { return doc; });
            trigger("File_另存为");
            ASSERT_TRUE(QFile::exists(doc)) << boxes().join(u'\n').toStdString();
            ASSERT_TRUE(app->records().closeWindow(app->docTable.currentSlot()));
            QApplication::processEvents();
        }
        velk6::setSaveFileDialogHook({});
    }
    bool openLineOf(const QString& doc) const
    {
        for (const QStringList& line : documents::readOpenDocLines())
            if (!line.isEmpty() && line[0] == doc + QStringLiteral(".ing"))
                return true;
        return false;
    }
    QString caption(int slot) const
    {
        const documents::DocumentWindow* w = app->records().window(slot);
        return w ? w->caption() : QString();
    }

    QString docs;
};

// 历史 rows of a document: open, save and close times as text.
QList<QStringList> history(const QString& doc)
{
    QList<QStringList> rows;
    auto conn = documents::openListDatabase();
    if (!conn)
        return rows;
    db::Recordset rs(conn.value());
    if (!rs.open(QStringLiteral("select 文件打开时间, 文件保存时间, 文件关闭时间 from 历史 where 文件全名 = ?"), {doc},
                 db::CursorType::Static, db::LockType::ReadOnly))
        return rows;
    for (; !rs.eof(); (void)rs.moveNext())
        rows.append({rs.field(0).text(), rs.field(1).text(), rs.field(2).text()});
    return rows;
}

TEST_F(Velk6Running, NewSaveAsCloseOpenExclusiveSaveClose)
{
    ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
    velk6::MDIForm1& form = app->mainWindow();
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("flist.dat"))));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
    // Printing, administrators and the document manager wait for their programs.
    for (const QString& name : documents::RecordDocuments::pendingFileCommands())
        EXPECT_FALSE(form.action(name)->isEnabled()) << name.toStdString();

    // 新建: a document from the template in slot 1.
    trigger("File_新建new");
    ASSERT_EQ(app->docTable.slotCount(), 1);
    EXPECT_EQ(caption(1), file(QStringLiteral("new1.rcdf")) + QStringLiteral("  (新建)"));
    EXPECT_TRUE(app->services.documents->stateFlag(velk6::flagDocumentOpen + 1));

    // 另存为 to a document of its own, then the window closes.
    const QString doc = docs + QStringLiteral("/一号 罐.rcdf");
    QStringList saveTitles;
    velk6::setSaveFileDialogHook([&](const QString&, const QString& title) {
        saveTitles << title;
        return doc;
    });
    trigger("File_另存为");
    EXPECT_EQ(saveTitles.size(), 1);
    ASSERT_TRUE(QFile::exists(doc)) << boxes().join(u'\n').toStdString();
    EXPECT_TRUE(app->records().closeWindow(1));
    QApplication::processEvents();
    EXPECT_EQ(app->docTable.slotCount(), 0);
    EXPECT_FALSE(app->services.documents->stateFlag(velk6::flagDocumentOpen));

    // Opened again through the toolbar's 打开: exclusively (the program opens
    // exclusively unless told otherwise).
    app->options.optionFlags[30] = false;
    velk6::setOpenFileDialogHook([&](const QString&, const QString&) { return doc; });
    QAction* open = form.toolbarButton(2);
    ASSERT_TRUE(open && open->isEnabled());
    open->trigger();
    QApplication::processEvents();
    ASSERT_EQ(app->docTable.slotCount(), 1);
    const int k = app->docTable.currentSlot();
    ASSERT_EQ(k, 1);
    EXPECT_EQ(caption(k), doc + QStringLiteral("  (独占)"));
    const documents::DocSlot& slot = app->docTable.slot(k);
    QFile lock(doc + QStringLiteral(".ing"));
    ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
    EXPECT_EQ(text::fromGbk(lock.readAll()),
              QLatin1Char(' ') + app->options.optionTexts[0] + QLatin1Char(' ') + slot.openTime + QChar(1)
                  + QStringLiteral("\r\n"));
    EXPECT_TRUE(documents::readOpenDocLines().contains(
        QStringList {doc + QStringLiteral(".ing"), QFileInfo(slot.workPath).fileName(), slot.openTime}));
    QList<QStringList> rows = history(doc);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(documents::dateTimeFromText(rows.last()[0]), documents::dateTimeFromText(slot.openTime));

    // 保存 of a changed document writes it and records the save.
    app->docTable.slot(k).modified = true;
    app->services.documents->setModified(k, true);
    trigger("File_保存");
    EXPECT_FALSE(app->docTable.slot(k).modified) << boxes().join(u'\n').toStdString();
    rows = history(doc);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_GT(documents::dateTimeFromText(rows.last()[1]), documents::noTime());

    // Closing frees the slot and the lock; the exit then asks nothing.
    EXPECT_TRUE(app->records().closeWindow(k));
    QApplication::processEvents();
    EXPECT_EQ(app->docTable.slotCount(), 0);
    EXPECT_FALSE(QFile::exists(doc + QStringLiteral(".ing")));
    rows = history(doc);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_GT(documents::dateTimeFromText(rows.last()[2]), documents::noTime());
    // Only the notices of the two saves were shown.
    QStringList titles;
    for (const common::ShownBox& b : common::shownBoxes())
        titles << b.title;
    EXPECT_EQ(titles, (QStringList {QStringLiteral("另存为..."), QStringLiteral("保存")}));
}

TEST_F(Velk6Running, ShutdownClosesEachDocumentAndStopsOnARefusal)
{
    ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
    velk6::MDIForm1& form = app->mainWindow();
    trigger("File_新建new");
    trigger("File_新建new");
    ASSERT_EQ(app->docTable.slotCount(), 2);
    // A changed new document asks whether to save: 取消 keeps it and velk6 runs on.
    app->docTable.slot(2).modified = true;
    common::scriptAnswers({{1}, {2}});   // 退出软件, then 取消 at the document
    EXPECT_FALSE(form.MDIForm_QueryUnload());
    EXPECT_TRUE(app->docTable.inUse(2));
    // Without changes every window closes and velk6 may end.
    app->docTable.slot(2).modified = false;
    common::scriptAnswers({{1}});
    EXPECT_TRUE(form.MDIForm_QueryUnload());
    QApplication::processEvents();
    EXPECT_EQ(app->docTable.slotCount(), 0);
}

// A termination signal ends velk6 without a question: a document without
// changes closes as usual, one with unsaved changes stays as after a crash
// (working copy, lock line, fopen.use line) for 断档恢复.
TEST_F(Velk6Running, TerminationSignalClosesInOrderWithoutQuestions)
{
    ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
    const QString plain = docs + QStringLiteral("/一号.rcdf"), changed = docs + QStringLiteral("/二号.rcdf");
    makeDocuments({plain, changed});
    app->records().openRecordFile(plain, 1);
    app->records().openRecordFile(changed, 1);
    QApplication::processEvents();
    ASSERT_EQ(app->docTable.slotCount(), 2) << boxes().join(u'\n').toStdString();
    const int k = app->docTable.currentSlot();
    ASSERT_EQ(app->docTable.slot(k).fullPath, changed);
    app->docTable.slot(k).modified = true;
    const QString workCopy = app->docTable.slot(k).workPath;
    const qsizetype shown = common::shownBoxes().size();

    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->ended(); }, 10000));
    EXPECT_EQ(common::shownBoxes().size(), shown) << boxes().join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(plain + QStringLiteral(".ing")));
    EXPECT_FALSE(openLineOf(plain));
    EXPECT_TRUE(QFile::exists(changed + QStringLiteral(".ing")));
    EXPECT_TRUE(openLineOf(changed));
    EXPECT_TRUE(QFile::exists(workCopy));
    EXPECT_FALSE(winui::settings::getSetting(QStringLiteral("velkX"), QStringLiteral("main"), QStringLiteral("Left")).isEmpty());
    // The dialog log got its closing block.
    QFile log(common::dialogLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(text::fromGbk(log.readAll()).contains(QStringLiteral("这个记事本的内容是历史操作信息及错误提示。")));
}

// velk6 as its own process, started on a document named relative to the
// folder it was started in, ends in order on SIGTERM, SIGHUP and SIGINT.
TEST_F(Velk6Running, ARealVelk6EndsInOrderOnEachTerminationSignal)
{
    ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
    const QString doc = docs + QStringLiteral("/三号 罐.rcdf");
    makeDocuments({doc});
    app.reset();   // the channel and the program folder are the process's now

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELK_SETTINGS_FOLDER"), m_dir.filePath(QStringLiteral("settings")));
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        QProcess velk6;
        velk6.setProcessEnvironment(env);
        velk6.setWorkingDirectory(docs);
        velk6.start(QStringLiteral(VELK6_PROGRAM), {QStringLiteral("三号 罐.rcdf")});
        ASSERT_TRUE(velk6.waitForStarted(10000));
        // Opened: registered in the lock file and fopen.use under its full path.
        ASSERT_TRUE(QTest::qWaitFor([&] { return openLineOf(doc); }, 20000))
            << velk6.readAllStandardError().toStdString();
        ASSERT_TRUE(QFile::exists(doc + QStringLiteral(".ing")));
        ASSERT_EQ(::kill(static_cast<pid_t>(velk6.processId()), signal), 0);
        ASSERT_TRUE(velk6.waitForFinished(20000));
        EXPECT_EQ(velk6.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(velk6.exitCode(), 0);
        EXPECT_FALSE(QFile::exists(doc + QStringLiteral(".ing")));
        EXPECT_FALSE(openLineOf(doc));
        const QList<QStringList> rows = history(doc);
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_GT(documents::dateTimeFromText(rows.last()[2]), documents::noTime());
    }
}

TEST_F(Velk6Running, StartupPasswordThroughThePasswordWindow)
{
    // d0.dll with a stored user password that is asked at start.
    QByteArray record(1000, '\0');
    const QByteArray stored = common::passwords::scrambleUserPassword(QStringLiteral("k3y")).toLatin1();
    record.replace(0, stored.size(), stored);
    record[11] = static_cast<char>(stored.size());
    record[26] = 1;
    write(QStringLiteral("d0.dll"), record);

    auto answer = [](const QString& text, int button) {
        QTimer::singleShot(0, [text, button] {
            QWidget* dlg = QApplication::activeModalWidget();
            ASSERT_TRUE(dlg);
            EXPECT_EQ(dlg->windowTitle().left(4), QStringLiteral("用户口令"));
            auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("Text2"));
            ASSERT_TRUE(edit);
            for (QChar c : text) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(edit, &press);
            }
            QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("Command1(%1)").arg(button)), Qt::LeftButton);
        });
    };
    answer(QString(), 0);   // 取消: velk6 ends without its window
    EXPECT_EQ(start(), velk6::Velk6App::Start::PasswordRefused);
    EXPECT_EQ(app->state.reopenMarker, QStringLiteral("REOPEN"));
    EXPECT_FALSE(app->hasMainWindow() && app->mainWindow().isVisible());
    EXPECT_FALSE(app->docTable.stateFlag(documents::PasswordPrompt));
    app.reset();

    answer(QStringLiteral("k3y"), 1);
    EXPECT_EQ(start(), velk6::Velk6App::Start::Running);
    EXPECT_TRUE(app->mainWindow().isVisible());
    EXPECT_FALSE(app->docTable.stateFlag(documents::PasswordPrompt));
}

TEST_F(Velk6Running, ListedDocumentsFillTheFileMenuAtTheNextStart)
{
    ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
    trigger("File_新建new");
    const QString doc = docs + QStringLiteral("/二号.rcdf");
    velk6::setSaveFileDialogHook([&](const QString&, const QString&) { return doc; });
    trigger("File_另存为");
    ASSERT_TRUE(QFile::exists(doc));
    common::scriptAnswers({{1}});   // 退出软件
    ASSERT_TRUE(app->mainWindow().MDIForm_QueryUnload());
    app.reset();

    common::scriptAnswers({});
    ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
    QAction* item = nullptr;
    for (int k = 1; k < 20 && !item; ++k)
        if (QAction* a = app->mainWindow().action(QStringLiteral("File_常用记录文件(%1)").arg(k)))
            if (documents::menuItemText(a->text()) == doc)
                item = a;
    ASSERT_TRUE(item);
    item->trigger();
    QApplication::processEvents();
    ASSERT_EQ(app->docTable.slotCount(), 1);
    EXPECT_EQ(app->docTable.slot(1).fullPath, doc);
    EXPECT_TRUE(caption(1).startsWith(doc + QStringLiteral("  (")));
}

TEST_F(Velk6Running, PermissionPasswordBeforeATool)
{
    ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
    app->state.userPasswordText = common::passwords::scrambleUserPassword(QStringLiteral("k"));
    app->options.optionTexts[27] = QStringLiteral("11111");
    QString mode;
    QTimer::singleShot(0, [&mode] {
        QWidget* dlg = QApplication::activeModalWidget();
        ASSERT_TRUE(dlg);
        mode = dlg->windowTitle().left(4);
        dlg->close();   // counts as 取消
    });
    EXPECT_EQ(velk6::runTool(QStringLiteral("数据维护"), velk6::toolEquiplist, QStringLiteral("\x01")), -1);
    EXPECT_EQ(mode, QStringLiteral("权限口令"));
    EXPECT_EQ(app->state.toolTasks[velk6::toolEquiplist], 0);
    EXPECT_FALSE(app->docTable.stateFlag(documents::PasswordPrompt));
}

TEST_F(Velk6Running, CapacityTableLibraryOnDiskOrMissing)
{
    // Without the library the load says which file is missing and goes on.
    QFile::remove(file(QStringLiteral("gaugetab.so")));
    ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
    EXPECT_EQ(boxes(), QStringList {QStringLiteral("velk数据引用|自动注册引用失败，可能文件") + winui::libraryFileName(QStringLiteral("gaugetab"))
                                    + QStringLiteral("丢失或损坏。\n这会造成无法正常计算，建议重新安装。")});
    EXPECT_TRUE(app->mainWindow().loaded());
    app.reset();

    // With it, no box.
    common::scriptAnswers({});
    ASSERT_TRUE(QFile::copy(built("gaugetab.so"), file(QStringLiteral("gaugetab.so"))));
    ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
    EXPECT_FALSE(app->capacityTables().vision().isEmpty());
}

} // namespace
