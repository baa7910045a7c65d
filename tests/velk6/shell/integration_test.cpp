// velk6 as it runs: the application object on a program folder of its own,
// the real document commands, password windows, document list and
// capacity-table library behind the main window.
#include "tests/common/filedialogs.h"
#include "tests/common/menuinput.h"
#include "velk6/program/standins.h"
#include "shellfixture.h"
#include "tests/common/englishtext.h"
#include "tests/common/pooledthreads.h"

#include "common/msgbox.h"
#include "common/passwordkeys.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/text/gbk.h"
#include "velk6/documents/doclist.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/documentwindow.h"
#include "velk6/documents/fopenuse.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/app/assemble.h"
#include "tests/velk6/shell/openingrows.h"
#include "tests/velk6/shell/sigtermrounds.h"
#include "velk6/shell/capacitytables.h"
#include "velk6/shell/companions.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/shell/workbookexport.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/gridwindows.h"
#include "velk6/tablewindow/recordgrid.h"
#include "platform/winui/objectfactory.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"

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
#include <QThread>
#include <QTimer>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProcess>
#include <functional>
#include <unistd.h>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include "platform/workbook/cellops.h"
#include "platform/workbook/cellref.h"
#include "platform/workbook/xlsx.h"
#include "platform/workbook_ui/previewwindow.h"
#include "velk6/shell/barstack.h"
#include "velk6/shell/commandstate.h"
#include "platform/winui/keystate.h"
#include "platform/winui/widgets/sound.h"
#include "velk6/shell/documentadapters.h"
#include "velk6/program/optionstore.h"
#include "common/ddeclient.h"
#include "common/reportpassword.h"
#include "platform/workbook/workbook.h"
#include "rptcraft/scripteditor/reportscript.h"
#include "velk6/printing/formprint.h"
#include "velk6/printing/formprinta.h"
#include "velk6/printing/pageoutput.h"
#include "velk6/reports/printtask.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/recordgrid.h"

#include <QComboBox>
#include <QLabel>
#include <QCheckBox>
#include <atomic>
#include <thread>

#include <QScopeGuard>
#include <QSet>
#include <optional>
#include <fcntl.h>
#include <sys/wait.h>
#include "platform/text/clock.h"
#include <gtest/gtest.h>

#include <csignal>
#include <sys/file.h>
#include <cstdio>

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
        winui::sound::setRecording(false);
        winui::sound::clearPlayed();
        ShellTest::TearDown();
    }

    QString file(const QString& name) const { return programFile(name); }
    void write(const QString& name, const QByteArray& bytes) { writeFile(name, bytes); }
    velk6::Velk6App::Start start()
    {
        app = std::make_unique<velk6::Velk6App>();
        velk6::assembleVelk6(*app);
        return app->Main({QStringLiteral("velk6")});
    }
    void trigger(const char* name) { useItem(name); }
    // Saved documents made from the template (新建, 另存为, closed).
    void makeDocuments(const QStringList& paths)
    {
        for (const QString& doc : paths) {
            trigger("File_新建new");
            ASSERT_EQ(testsupport::answeringFileDialogs({doc}, [&] { trigger("File_另存为"); }).size(), 1);
            ASSERT_TRUE(QFile::exists(doc)) << boxes().join(u'\n').toStdString();
            ASSERT_TRUE(app->records().closeWindow(app->docTable.currentSlot()));
            QApplication::processEvents();
        }
    }
    bool openLineOf(const QString& doc) const
    {
        for (const QStringList& line : documents::readOpenDocLines())
            if (!line.isEmpty() && line[0] == doc + QStringLiteral(".ing"))
                return true;
        return false;
    }
    // velk6 started with a new document saved as docs/<name>, still open in slot 1.
    QString startWithSavedDocument(const QString& name)
    {
        EXPECT_EQ(start(), velk6::Velk6App::Start::Running);
        trigger("File_新建new");
        const QString doc = docs + QLatin1Char('/') + name;
        EXPECT_EQ(testsupport::answeringFileDialogs({doc}, [&] { trigger("File_另存为"); }).size(), 1);
        EXPECT_TRUE(QFile::exists(doc));
        return doc;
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
    // The rows as this process left them: its queued writes done.
    documents::waitForHistoryWrites();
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
    // A File command whose program is not there yet stays disabled.
    for (const QString& name : documents::RecordDocuments::pendingFileCommands())
        EXPECT_FALSE(form.action(name)->isEnabled()) << name.toStdString();

    // 新建: a document from the template in slot 1.
    trigger("File_新建new");
    ASSERT_EQ(app->docTable.slotCount(), 1);
    EXPECT_EQ(caption(1), file(QStringLiteral("new1.rcdf")) + QStringLiteral("  (新建)"));
    EXPECT_TRUE(app->services.documents->stateFlag(velk6::documentFlag(1)));

    // 另存为 to a document of its own, then the window closes.
    const QString doc = docs + QStringLiteral("/一号 罐.rcdf");
    const auto saving = testsupport::answeringFileDialogs({doc}, [&] { trigger("File_另存为"); });
    ASSERT_EQ(saving.size(), 1);
    EXPECT_TRUE(saving[0].save);
    EXPECT_EQ(saving[0].title, QStringLiteral("另存为..."));
    EXPECT_TRUE(saving[0].filter.startsWith(QStringLiteral("记录文档 (*.rcdf)"))) << saving[0].filter.toStdString();
    ASSERT_TRUE(QFile::exists(doc)) << boxes().join(u'\n').toStdString();
    EXPECT_TRUE(app->records().closeWindow(1));
    QApplication::processEvents();
    EXPECT_EQ(app->docTable.slotCount(), 0);
    EXPECT_FALSE(app->services.documents->stateFlag(velk6::flagDocumentOpen));

    // Opened again through the toolbar's 打开: exclusively (the program opens
    // exclusively unless told otherwise).
    app->options.optionFlags[30] = false;
    const auto opening = testsupport::answeringFileDialogs({doc}, [&] { useItem(form.toolbarButton(2)); });
    ASSERT_EQ(opening.size(), 1);
    EXPECT_FALSE(opening[0].save);
    EXPECT_EQ(opening[0].title, QStringLiteral("打开记录文件(独占方式)"));
    EXPECT_TRUE(opening[0].filter.startsWith(QStringLiteral("记录文档(*.rcdf)"))) << opening[0].filter.toStdString();
    // With no document open it opens in the program folder.
    EXPECT_EQ(opening[0].folder, QFileInfo(file(QStringLiteral("flist.dat"))).absolutePath());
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

// 另存为 left with Esc in its dialog changes neither the document list nor
// the File menu's documents, now or at the next start (the list's one blank
// row is the seed row of a new list).
TEST_F(Velk6Running, SaveAsCancelledWithEscListsNothing)
{
    auto listed = [] {
        QStringList rows;
        auto conn = documents::openListDatabase();
        db::Recordset rs(conn.value());
        EXPECT_TRUE(rs.open(QStringLiteral("select 路径, 文件名 from 列表"), {}, db::CursorType::Static,
                            db::LockType::ReadOnly));
        for (; !rs.eof(); (void)rs.moveNext())
            rows << rs.text(0) + u'|' + rs.text(1);
        return rows;
    };
    auto documentItems = [this] {
        QStringList items;
        for (QAction* a : app->mainWindow().findChildren<QAction*>())
            if (a->objectName().startsWith(QStringLiteral("File_常用记录文件(")) && a->isVisible())
                items << a->text();
        items.sort();
        return items;
    };
    ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
    trigger("File_新建new");
    const QStringList rowsBefore = listed();
    const QStringList itemsBefore = documentItems();

    // The dialog is left with Esc once it shows.
    const auto shown = testsupport::answeringFileDialogs({}, [&] { trigger("File_另存为"); });
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, QStringLiteral("另存为..."));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(listed(), rowsBefore);
    EXPECT_EQ(documentItems(), itemsBefore);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("tool.tmp"))));

    app->docTable.slot(1).modified = false;
    ASSERT_TRUE(app->records().closeWindow(1));
    app.reset();
    ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
    EXPECT_EQ(listed(), rowsBefore);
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->ended(); }, shelltest::kWaitMs));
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
        if (signal == SIGTERM) {
            // The window painted: its fills started no more than one of
            // Qt's pool threads.
            EXPECT_LE(testsupport::mostPooledThreads(velk6.processId(), 1500), 1);
        }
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

// velk6 as its own process on a document, ended by SIGTERM as a logout ends
// it, started again, round after round: each opening takes the first free
// number and keeps its working copy and header copy as its history cache, its
// row closed; the starts leave the caches of an older run alone, closed or
// crashed. VELK_SIGTERM_ROUNDS sets the rounds (sigterm_workcopy_loop runs 20).
TEST_F(Velk6Running, SigtermRoundsKeepEachOpeningsHistoryCache)
{
    ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
    const QString doc = docs + QStringLiteral("/四号.rcdf");
    makeDocuments({doc});   // 新建 on 1, saved as 四号 on 2
    app.reset();

    // What an older run kept: the cache of an opening closed an hour ago, and
    // that of one that crashed (its row without a close time).
    const QDateTime now = QDateTime::currentDateTime();
    auto plant = [&](int n, const QDateTime& opened, const QDateTime& closed) {
        for (const char* suffix : {".tmp", ".top"}) {
            QFile f(file(QString::number(n) + QString::fromLatin1(suffix)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        ASSERT_TRUE(documents::addHistory(doc, opened, n));
        if (closed.isValid()) {
            ASSERT_TRUE(documents::setHistoryCloseTime(n, doc, opened, closed));
        }
    };
    plant(4, now.addSecs(-7200), now.addSecs(-3600));
    plant(8, now.addSecs(-10800), QDateTime());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELK_SETTINGS_FOLDER"), m_dir.filePath(QStringLiteral("settings")));
    const int rounds =
        qEnvironmentVariableIsSet("VELK_SIGTERM_ROUNDS") ? std::max(1, qEnvironmentVariableIntValue("VELK_SIGTERM_ROUNDS")) : 3;
    const sigtermtest::Rounds r = sigtermtest::sigtermRounds(QStringLiteral(VELK6_PROGRAM), m_program, doc, env, rounds);
    std::printf("sigterm rounds: %d, failed %d\n", r.run, r.failed);
    EXPECT_EQ(r.failed, 0) << r.notes.join(u'\n').toStdString();
    if (rounds >= 3) {
        EXPECT_EQ(r.numbers.mid(0, 3), (QList<int> {3, 5, 6}));
    }
    for (int n : {1, 2, 4, 8}) {
        EXPECT_TRUE(QFile::exists(file(QStringLiteral("%1.tmp").arg(n)))) << n;
        EXPECT_TRUE(QFile::exists(file(QStringLiteral("%1.top").arg(n)))) << n;
    }
    // Every opening but the crashed one is closed in 历史.
    const QList<QStringList> rows = history(doc);
    int closedRows = 0;
    for (const QStringList& row : rows)
        closedRows += documents::dateTimeFromText(row[2]) > documents::noTime() ? 1 : 0;
    EXPECT_EQ(closedRows, rows.size() - 1);
}

// A batch of its own in a working copy, as the grid's entry writes it.
void addShip(const QString& workPath, const QString& ship, int key)
{
    db::Connection conn;
    ASSERT_TRUE(conn.open(workPath));
    const auto done = conn.execute(
        QStringLiteral("insert into 汇总 (汇总号, ★, 开始时间, 结束时间, 船名, 动向, 品名) values (?, '', ?, ?, ?, '收', '柴油')"),
        {QStringLiteral("H%1").arg(key, 14, 10, QLatin1Char('0')), QStringLiteral("2026-12-1 8:00:00"),
         QStringLiteral("2026-12-1 8:00:00"), ship});
    ASSERT_TRUE(done) << done.error().description.toStdString();
}

// The ship names of the batches in a database file.
QStringList shipsOf(const QString& database)
{
    db::Connection conn;
    if (!conn.open(database, db::Connection::Mode::ReadOnly))
        return {QStringLiteral("<no database>")};
    db::Recordset rs(conn);
    QStringList ships;
    if (rs.open(QStringLiteral("select 船名 from 汇总 where 汇总号 like 'H%' order by 船名"), {}, db::CursorType::Static,
                db::LockType::ReadOnly))
        for (; !rs.eof(); (void)rs.moveNext())
            ships << rs.text(0);
    return ships;
}

// A document's opening ended each way a clerk or the desktop ends it: its
// window closed (Ctrl+F4), 全部关闭, 退出 and SIGTERM, after a save as: each
// opening took the next number, its working copy (with what was entered in
// it) and its header copy stay, and its 历史 row alone holds its times.
TEST_F(Velk6Running, EachEndOfAnOpeningKeepsItsHistoryCache)
{
    ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
    const QString doc = docs + QStringLiteral("/五号.rcdf");
    makeDocuments({doc});
    // The save as: new1.rcdf's opening on 1 stays as that name's cache, its
    // row closed with the new file's time; 五号 goes on with 2.
    for (int n : {1, 2}) {
        EXPECT_TRUE(QFile::exists(file(QStringLiteral("%1.tmp").arg(n)))) << n;
        EXPECT_TRUE(QFile::exists(file(QStringLiteral("%1.top").arg(n)))) << n;
    }
    const QList<QStringList> made = history(file(QStringLiteral("new1.rcdf")));
    ASSERT_EQ(made.size(), 1);
    EXPECT_GT(documents::dateTimeFromText(made[0][2]), documents::noTime());
    QFile saved(doc);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray docBytes = saved.readAll();

    enum class End { Window, CloseAll, Exit, Sigterm };
    const struct {
        End end;
        const char* name;
    } ends[] = {{End::Window, "Ctrl+F4"}, {End::CloseAll, "全部关闭"}, {End::Exit, "退出"}, {End::Sigterm, "SIGTERM"}};
    QStringList openTimes;
    int expected = 3;
    for (const auto& e : ends) {
        SCOPED_TRACE(e.name);
        if (!app) {
            ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
        }
        app->options.optionFlags[30] = false;
        ASSERT_EQ(testsupport::answeringFileDialogs({doc}, [&] { trigger("File_打开"); }).size(), 1);
        const int k = app->docTable.currentSlot();
        ASSERT_EQ(app->docTable.slot(k).fullPath, doc) << boxes().join(u'\n').toStdString();
        const QString work = app->docTable.slot(k).workPath;
        EXPECT_EQ(work, file(QStringLiteral("%1.tmp").arg(expected))) << "the next number";
        addShip(work, QString::fromUtf8(e.name), expected);
        openTimes << app->docTable.slot(k).openTime;
        switch (e.end) {
        case End::Window:
            QApplication::setActiveWindow(&app->mainWindow());
            QTest::keyClick(app->records().window(k), Qt::Key_F4, Qt::ControlModifier);
            ASSERT_TRUE(QTest::qWaitFor([&] { return app->docTable.slotCount() == 0; }, shelltest::kWaitMs));
            break;
        case End::CloseAll:
            common::scriptAnswers({{1}});
            trigger("File_全部关闭");
            ASSERT_EQ(app->docTable.slotCount(), 0) << boxes().join(u'\n').toStdString();
            break;
        case End::Exit:
            common::scriptAnswers({{1}});   // 退出软件
            trigger("File_退出");
            ASSERT_EQ(app->docTable.slotCount(), 0) << boxes().join(u'\n').toStdString();
            app.reset();
            break;
        case End::Sigterm:
            ASSERT_EQ(::raise(SIGTERM), 0);
            ASSERT_TRUE(QTest::qWaitFor([&] { return app->ended(); }, shelltest::kWaitMs));
            app.reset();
            break;
        }
        // The pair stays: the header copy is the document's header, the
        // working copy holds the opening's rows.
        QFile top(file(QStringLiteral("%1.top").arg(expected)));
        ASSERT_TRUE(top.open(QIODevice::ReadOnly));
        const QByteArray header = top.readAll();
        EXPECT_GT(header.size(), 28);
        EXPECT_TRUE(docBytes.startsWith(header));
        EXPECT_EQ(shipsOf(work), QStringList {QString::fromUtf8(e.name)});
        ++expected;
    }
    // Every earlier cache is still there with its own rows.
    for (int n = 3; n < expected; ++n)
        EXPECT_EQ(shipsOf(file(QStringLiteral("%1.tmp").arg(n))), QStringList {QString::fromUtf8(ends[n - 3].name)});

    // 五号's rows of these openings, each with its own open and close time.
    openingrows::expectOwnTimes(doc, 3, {3, 4, 5, 6}, openTimes);
}

// A process of its own holding a file: as velk6 holds a working copy it has
// open (a shared hold on the byte common::FileHold takes), with flock, or
// simply open; it lets go when the object goes.
enum class HoldKind { None, OurByte, Flock, Open };

class ForeignHold {
public:
    explicit ForeignHold(const QString& path, HoldKind kind)
    {
        const QByteArray name = QFile::encodeName(path);
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(name.constData(), O_RDONLY);
            struct flock range {};
            range.l_type = F_RDLCK;
            range.l_whence = SEEK_SET;
            range.l_start = 0x40010000;
            range.l_len = 1;
            const bool taken = kind == HoldKind::Open || (kind == HoldKind::Flock && ::flock(fd, LOCK_SH) == 0)
                               || (kind == HoldKind::OurByte && ::fcntl(fd, F_OFD_SETLK, &range) == 0);
            const char held = fd >= 0 && taken ? 'y' : 'n';
            (void)!::write(ready[1], &held, 1);
            char c;
            (void)!::read(release[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char held = 'n';
        m_held = ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    ~ForeignHold()
    {
        if (m_release >= 0)
            ::close(m_release);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    bool held() const { return m_held; }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_held = false;
};

// The pruning at velk6's exit (文件 > 退出), on a document list as several
// documents left it: 甲 with five closed openings (11 to 15, closed 1, 2, 20,
// 30 and 40 days ago), 乙 with one closed 100 days ago, and what the last
// version wrote: 丙's four openings all on number 1 (closed 20 to 50 days
// ago), whose copy now belongs to 丁's opening closed a day ago, and 戊's
// opening on 2 that crashed. Only the openings beyond the limits go, each
// with the files it owns and its own row; the start before it marks 丙's rows
// as having no cache and deletes nothing.
TEST_F(Velk6Running, TheExitPrunesOnlyTheCachesOfOpeningsBeyondTheLimits)
{
    ASSERT_EQ(start(), velk6::Velk6App::Start::Running);   // flist.dat made
    app.reset();
    // Whole seconds, as the history stores them: one reading of the clock
    // (a second reading for its milliseconds could fall in the next
    // millisecond, and the closings of exactly 20 days ago then lay before
    // the cut-off by most of a second).
    const QDateTime real = QDateTime::currentDateTime();
    const QDateTime now = real.addMSecs(-real.time().msec());
    text::clock::setFixed(now);
    const auto unfix = qScopeGuard([] { text::clock::clearFixed(); });
    const QString jia = docs + QStringLiteral("/甲.rcdf"), yi = docs + QStringLiteral("/乙.rcdf"),
                  bing = docs + QStringLiteral("/丙.rcdf"), ding = docs + QStringLiteral("/丁.rcdf"),
                  wu = docs + QStringLiteral("/戊.rcdf");
    struct Opening {
        QString doc;
        int n, closedDaysAgo;   // 0: never closed
        QString key() const { return QFileInfo(doc).completeBaseName() + u'/' + QString::number(n) + u'/' + QString::number(closedDaysAgo); }
    };
    const QList<Opening> openings {{jia, 11, 1},  {jia, 12, 2},  {jia, 13, 20}, {jia, 14, 30}, {jia, 15, 40},
                                   {yi, 99, 100}, {bing, 1, 50}, {bing, 1, 40}, {bing, 1, 30}, {bing, 1, 20},
                                   {ding, 1, 1},  {wu, 2, 0}};
    const struct Case {
        const char* limits;
        QStringList rowsGone;
        QList<int> filesGone;
        HoldKind hold14 = HoldKind::None;
    } cases[] = {
        {"00150003", {"甲/14/30", "甲/15/40", "丙/1/50"}, {14, 15}},
        {"00150005", {}, {}},
        // The opening of 20 days ago, closed exactly 20 days ago, stays.
        {"00200002", {"甲/14/30", "甲/15/40", "丙/1/50", "丙/1/40"}, {14, 15}},
        {"00000000",
         {"甲/11/1", "甲/12/2", "甲/13/20", "甲/14/30", "甲/15/40", "乙/99/100", "丙/1/50", "丙/1/40", "丙/1/30", "丙/1/20",
          "丁/1/1"},
         {1, 11, 12, 13, 14, 15, 99}},
        {"", {}, {}},
        {"00xx0003", {}, {}},
        {"0015", {}, {}},
        // 14 in use by another process (held as velk6 holds its working
        // copies, locked with flock, or simply open): 甲's pruning stops
        // there, the others' goes on.
        {"00150003", {"丙/1/50"}, {}, HoldKind::OurByte},
        {"00150003", {"丙/1/50"}, {}, HoldKind::Flock},
        {"00150003", {"丙/1/50"}, {}, HoldKind::Open},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.limits) + " hold " + std::to_string(int(c.hold14)));
        {
            auto conn = documents::openListDatabase();
            ASSERT_TRUE(conn);
            ASSERT_TRUE(conn.value().execute(QStringLiteral("delete from 历史 where 缓存号 > 0")));
        }
        QSet<int> numbers;
        for (const Opening& o : openings) {
            const QDateTime closedAt = now.addDays(-o.closedDaysAgo);
            const QDateTime openedAt = o.closedDaysAgo ? closedAt.addSecs(-3600) : now.addDays(-100);
            ASSERT_TRUE(documents::addHistory(o.doc, openedAt, o.n));
            if (o.closedDaysAgo) {
                ASSERT_TRUE(documents::setHistoryCloseTime(o.n, o.doc, openedAt, closedAt));
            }
            numbers.insert(o.n);
        }
        for (int n : numbers)
            for (const char* suffix : {".tmp", ".top"})
                write(QString::number(n) + QString::fromLatin1(suffix), QByteArray(100, 'x'));
        {
            auto conn = documents::openListDatabase();
            ASSERT_TRUE(conn);
            ASSERT_TRUE(conn.value().execute(QStringLiteral("update 历史 set 缓存字节 = 200 where 缓存号 > 0")));
        }
        std::optional<ForeignHold> hold;
        if (c.hold14 != HoldKind::None) {
            hold.emplace(file(QStringLiteral("14.tmp")), c.hold14);
            ASSERT_TRUE(hold->held());
        }
        ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
        // The start: 丙's rows on number 1 show no cache; nothing is deleted.
        {
            auto conn = documents::openListDatabase();
            ASSERT_TRUE(conn);
            db::Recordset rs(conn.value());
            ASSERT_TRUE(rs.open(QStringLiteral("select 文件全名 from 历史 where 缓存字节 = 0 and 缓存号 > 0 order by 文件全名"), {},
                                db::CursorType::Static, db::LockType::ReadOnly));
            QStringList marked;
            for (; !rs.eof(); (void)rs.moveNext())
                marked << rs.text(0);
            EXPECT_EQ(marked, QStringList(4, bing));
        }
        for (int n : numbers)
            EXPECT_TRUE(QFile::exists(file(QStringLiteral("%1.tmp").arg(n)))) << n;

        app->options.optionTexts[15] = QString::fromUtf8(c.limits);
        common::scriptAnswers({{1}});   // the box of a cache in use
        trigger("File_退出");
        app.reset();

        QStringList left, expectedLeft;
        for (const Opening& o : openings)
            if (!c.rowsGone.contains(o.key()))
                expectedLeft << o.key();
        {
            auto conn = documents::openListDatabase();
            ASSERT_TRUE(conn);
            db::Recordset rs(conn.value());
            ASSERT_TRUE(rs.open(QStringLiteral("select 文件全名, 缓存号, 文件关闭时间 from 历史 where 缓存号 > 0"), {},
                                db::CursorType::Static, db::LockType::ReadOnly));
            for (; !rs.eof(); (void)rs.moveNext()) {
                const QDateTime closedAt = documents::dateTimeFromText(rs.text(2));
                const int days = closedAt > documents::noTime() ? int(closedAt.daysTo(now)) : 0;
                left << QFileInfo(rs.text(0)).completeBaseName() + u'/' + rs.text(1) + u'/' + QString::number(days);
            }
        }
        left.sort();
        expectedLeft.sort();
        EXPECT_EQ(left, expectedLeft);
        for (int n : numbers) {
            EXPECT_EQ(QFile::exists(file(QStringLiteral("%1.tmp").arg(n))), !c.filesGone.contains(n)) << n;
            EXPECT_EQ(QFile::exists(file(QStringLiteral("%1.top").arg(n))), !c.filesGone.contains(n)) << n;
        }
        QStringList shown;
        for (const common::ShownBox& b : common::shownBoxes())
            shown << b.title + u'|' + b.text.section(u'\n', 0, 0);
        EXPECT_EQ(shown, c.hold14 != HoldKind::None ? QStringList {QStringLiteral("清理历史缓存|缓存清理被迫中断，无法删除正在使用的历史缓存 14")}
                                  : QStringList());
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
    const QString doc = startWithSavedDocument(QStringLiteral("二号.rcdf"));
    common::scriptAnswers({{1}});   // 退出软件
    ASSERT_TRUE(app->mainWindow().MDIForm_QueryUnload());
    app.reset();

    common::scriptAnswers({});
    ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
    QAction* item = listedDocumentRow(doc);
    ASSERT_TRUE(item);
    useItem(item);
    ASSERT_EQ(app->docTable.slotCount(), 1);
    EXPECT_EQ(app->docTable.slot(1).fullPath, doc);
    EXPECT_TRUE(caption(1).startsWith(doc + QStringLiteral("  (")));

    // The listed document gone (renamed, moved away): its row opens a new
    // document from the template under its name.
    ASSERT_TRUE(app->records().closeWindow(1));
    QApplication::processEvents();
    ASSERT_TRUE(QFile::rename(doc, docs + QStringLiteral("/别处.rcdf")));
    useItem(item);
    ASSERT_EQ(app->docTable.slotCount(), 1) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(caption(1), doc + QString::fromUtf16(documents::kMarkNew));
    EXPECT_EQ(app->docTable.slot(1).fullPath, doc);
    ASSERT_TRUE(app->records().closeWindow(1));
    QApplication::processEvents();

    // A file that is there and cannot be read stays refused.
    ASSERT_TRUE(QDir().mkpath(doc));
    common::clearScript();
    common::scriptAnswers({});
    useItem(item);
    EXPECT_EQ(app->docTable.slotCount(), 0);
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_TRUE(boxes().last().startsWith(QStringLiteral("打开文档|无法读取下面的记录文档：\n") + doc)) << boxes().last().toStdString();
}

// A row of the listed documents in the 文件 menu opens its document with
// the print task of its row in the list, shared or not as the switch says;
// an empty document file opens as a new document under its name; a file
// that is there and cannot be read (a link to nothing) is refused, and the
// progress bar the opening showed goes again.
TEST_F(Velk6Running, AListedRowOpensItsDocumentWithTheRowsPrintTask)
{
    const QString listed = docs + QStringLiteral("/有.rcdf"), empty = docs + QStringLiteral("/空.rcdf"),
                  dangling = docs + QStringLiteral("/断.rcdf");
    ASSERT_TRUE(QFile::copy(file(QStringLiteral("rcdf.modl")), listed));
    {
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(docs + QStringLiteral("/无处.rcdf"), dangling));
    // The list as the document manager leaves it.
    ASSERT_NE(documents::ensureListDatabase().state, documents::ListState::Damaged);
    const struct {
        QString name, task;
    } rows[] = {{QStringLiteral("有.rcdf"), QStringLiteral("日报")}, {QStringLiteral("空.rcdf"), QStringLiteral("周报")},
                {QStringLiteral("断.rcdf"), QString()}};
    for (const auto& r : rows) {
        ASSERT_TRUE(documents::addListedDocument(docs, r.name));
        ASSERT_TRUE(documents::setListedPrintTask(docs, r.name, r.task));
    }
    ASSERT_EQ(start(), velk6::Velk6App::Start::Running);

    const struct {
        QString doc;
        bool sharedSwitch;
        QString task, caption;
    } cases[] = {
        {listed, false, QStringLiteral("日报"), listed + QString::fromUtf16(documents::kMarkExclusive)},
        // A shared opening that has the document to itself carries no mark.
        {listed, true, QStringLiteral("日报"), listed},
        {empty, true, QStringLiteral("周报"), empty + QString::fromUtf16(documents::kMarkNew)},
    };
    for (const auto& c : cases) {
        app->options.flag(velk6::flagOpenShared) = c.sharedSwitch;
        QAction* item = listedDocumentRow(c.doc);
        ASSERT_TRUE(item) << c.doc.toStdString();
        useItem(item);
        ASSERT_EQ(app->docTable.slotCount(), 1) << boxes().join(u'\n').toStdString();
        EXPECT_EQ(app->docTable.slot(1).fullPath, c.doc);
        EXPECT_EQ(app->docTable.slot(1).printTask, c.task);
        EXPECT_EQ(caption(1), c.caption);
        EXPECT_FALSE(app->mainWindow().ProgressBar1->isVisible());
        ASSERT_TRUE(app->records().closeWindow(1));
        QApplication::processEvents();
    }

    QAction* item = listedDocumentRow(dangling);
    ASSERT_TRUE(item);
    common::clearScript();
    common::scriptAnswers({});
    useItem(item);
    EXPECT_EQ(app->docTable.slotCount(), 0);
    EXPECT_EQ(boxes(), QStringList {QStringLiteral("打开文档|无法读取下面的记录文档：\n") + dangling});
    EXPECT_FALSE(app->mainWindow().ProgressBar1->isVisible());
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

// ---- export to a workbook ---------------------------------------------------

// The rows and selection the export reads of the record table window.
class ExportGrid : public velk6::GridStandIn {
public:
    velk6::RowFilter shown;
    velk6::RowFilter user;
    QStringList keys;
    std::optional<velk6::RowFilter> shownRows(int) const override { return shown; }
    std::optional<velk6::RowFilter> userFilter(int) const override { return user; }
    QString keyColumn(int) const override { return QStringLiteral("汇总号"); }
    QStringList selectedKeys(int) const override { return keys; }
    // The grid windows this stands in for: the open windows still use them.
    std::unique_ptr<velk6::GridServices> replaced;
};

class Export : public Velk6Running {
protected:
    void SetUp() override
    {
        Velk6Running::SetUp();
        // The spreadsheet program: a stand-in that takes in the workbook it
        // opens (a copy beside it, "<workbook>.taken") and records it.
        sheetProgram = m_dir.filePath(QStringLiteral("sheet"));
        QFile f(sheetProgram);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nfor last; do :; done\ncp \"$last\" \"$last.taken\"\necho \"$*\" >> \"$0.log\"\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        winui::settings::saveSetting(QStringLiteral("velkX"), QStringLiteral("programs"), QStringLiteral("Spreadsheet"),
                                     sheetProgram + QStringLiteral(" --calc"));
        ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
        trigger("File_新建new");
        ASSERT_EQ(app->docTable.slotCount(), 1);
    }
    // Rows in all five tables of the open document: batches 1 to n, each
    // with one row in every detail table.
    void fill(int batches)
    {
        db::Connection c;
        ASSERT_TRUE(c.open(app->docTable.slot(1).workPath).ok());
        db::Transaction t(c);
        // The grid window gave the new document its first batch: the test's batches stand alone.
        ASSERT_TRUE(c.execute(QStringLiteral("delete from 汇总")).ok());
        for (int b = 1; b <= batches; ++b) {
            const QString key = QStringLiteral("2401010800%1").arg(b, 5, 10, QLatin1Char('0'));
            ASSERT_TRUE(c.execute(QStringLiteral("insert into 汇总 (汇总号, 开始时间, 结束时间, 品名, 货主, 动向, 地点, 结算毛量_t) "
                                                 "values (?, ?, ?, ?, ?, ?, ?, ?)"),
                                  {key, QStringLiteral("2024-1-2 8:05:00"), QStringLiteral("2024-1-3 17:30:00"),
                                   QStringLiteral("柴油"), QStringLiteral("12.5"), QStringLiteral("收"),
                                   QStringLiteral("0801"), QString::number(b * 1.25)})
                            .ok());
            const QStringList details = {QStringLiteral("罐明细"), QStringLiteral("管线明细"), QStringLiteral("流量计明细"),
                                         QStringLiteral("车船明细")};
            for (const QString& d : details)
                ASSERT_TRUE(c.execute(QStringLiteral("insert into ") + d
                                          + QStringLiteral(" (明细号, 时间, 品名, 油温_℃) values (?, ?, ?, ?)"),
                                      {key + QStringLiteral("-0001"), QStringLiteral("2024-1-2 9:00:00"),
                                       QStringLiteral("汽油"), QStringLiteral("21.5")})
                                .ok());
        }
        ASSERT_TRUE(t.commit().ok());
    }
    // What the spreadsheet program was given, once it has been started count times.
    QStringList opened(int count) const
    {
        QFile f(sheetProgram + QStringLiteral(".log"));
        QDeadlineTimer deadline(20000);
        QStringList lines;
        while (!deadline.hasExpired()) {
            if (f.open(QIODevice::ReadOnly)) {
                lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
                f.close();
                if (lines.size() >= count)
                    break;
            }
            QTest::qWait(20);
        }
        return lines;
    }
    // The analysis's workbook as the spreadsheet program took it in, once it
    // has been started count times; the export file itself is gone once the
    // program has ended.
    std::unique_ptr<workbook::Workbook> taken(const QString& path, int count)
    {
        EXPECT_EQ(opened(count).size(), count);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(path); }, 20000)) << "the export file stays";
        return book(path + QStringLiteral(".taken"));
    }
    std::unique_ptr<workbook::Workbook> book(const QString& path)
    {
        workbook::Opened o = workbook::openWorkbook(path);
        EXPECT_TRUE(o) << o.error.toStdString();
        return std::move(o.book);
    }
    // The folder of LibreOffice's CSV of every sheet of the workbook (every
    // text quoted, values as shown), converted headless; "" when LibreOffice
    // is not installed.
    QString libreOfficeCsv(const QString& workbook)
    {
        const QString out = m_dir.filePath(QStringLiteral("csv"));
        QProcess lo;
        lo.start(QStringLiteral("soffice"),
                 {QStringLiteral("-env:UserInstallation=file://") + m_dir.filePath(QStringLiteral("lo")), QStringLiteral("--headless"),
                  QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,false,true,false,false,-1"),
                  QStringLiteral("--outdir"), out, workbook});
        if (!lo.waitForStarted(10000))
            return {};
        EXPECT_TRUE(lo.waitForFinished(180000));
        return out;
    }
    QString sheetProgram;
};

QString cellText(const workbook::Workbook& b, int sheet, const char* ref)
{
    return workbook::valueAsText(b, b.sheet(sheet), *workbook::parseCellName(QString::fromLatin1(ref)));
}

TEST_F(Export, WholeDocumentIntoAWorkbookThatLibreOfficeReadsAlike)
{
    fill(2);
    // Texts that a spreadsheet would read as numbers or dates if it could: they
    // must come out as the same texts.
    const QString ioCode = QStringLiteral("11111111111111") + QStringLiteral("3311144423334530000000000000000000000000000000000000");
    ASSERT_EQ(ioCode.size(), 66);
    const QString io = ioCode + u'7';
    {
        db::Connection c;
        ASSERT_TRUE(c.open(app->docTable.slot(1).workPath).ok());
        ASSERT_TRUE(c.execute(QStringLiteral("update 汇总 set 申请人 = '007', 备注 = '1-2', 申请地点 = '1E5' where 汇总号 = ?"),
                              {QStringLiteral("240101080000001")})
                        .ok());
        ASSERT_TRUE(c.execute(QStringLiteral("update 罐明细 set io = ? where 明细号 = ?"), {io, QStringLiteral("240101080000001-0001")})
                        .ok());
    }
    const QString target = docs + QStringLiteral("/导出 一.xlsx");
    const auto shown = testsupport::answeringFileDialogs({target}, [&] { trigger("File_另存为"); });
    ASSERT_TRUE(QFile::exists(target)) << boxes().join(u'\n').toStdString();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].filters.join(u'|').contains(QStringLiteral("Excel文档 (*.xlsx)")));
    EXPECT_EQ(opened(1), QStringList {QStringLiteral("--calc ") + target});
    EXPECT_FALSE(app->mainWindow().ProgressBar1->isVisible());
    EXPECT_EQ(app->mainWindow().panelText(4), QString());

    auto b = book(target);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->sheetCount(), 5);
    QStringList names;
    for (int i = 0; i < 5; ++i)
        names << b->sheet(i).name();
    EXPECT_EQ(names, app->state.tableNames);
    EXPECT_EQ(cellText(*b, 0, "A1"), QStringLiteral("汇总号"));
    EXPECT_EQ(cellText(*b, 0, "C1"), QStringLiteral("开始时间"));
    EXPECT_EQ(cellText(*b, 0, "A3"), QStringLiteral("240101080000002"));
    // Dates in C and, on the summary sheet, D; text dates stay text elsewhere.
    const workbook::Worksheet& sum = b->sheet(0);
    const workbook::Cell* c2 = sum.cell(1, 2);
    ASSERT_TRUE(c2);
    EXPECT_TRUE(workbook::isNumber(c2->value));
    EXPECT_EQ(b->cellStyle(*c2).numberFormat, QStringLiteral("yyyy-m-d h:mm;@"));
    EXPECT_EQ(workbook::shownText(*b, sum, {1, 2}), QStringLiteral("2024-1-2 8:05"));
    EXPECT_EQ(workbook::shownText(*b, sum, {1, 3}), QStringLiteral("2024-1-3 17:30"));
    EXPECT_EQ(workbook::shownText(*b, b->sheet(1), {1, 2}), QStringLiteral("2024-1-2 9:00"));
    EXPECT_NE(b->cellStyle(*b->sheet(1).cell(0, 3)).numberFormat, QStringLiteral("yyyy-m-d h:mm;@"));
    // I to AO read as numbers where the number shows the same text; H stays text.
    // A text whose number would show otherwise stays the text it is.
    struct Kept { int sheet; const char* cell; QString text; } kept[] = {
        {0, "J2", QStringLiteral("0801")}, {0, "K2", QStringLiteral("007")}, {0, "L2", QStringLiteral("1-2")},
        {0, "AO2", QStringLiteral("1E5")}, {1, "AJ2", io},
    };
    for (const Kept& k : kept) {
        EXPECT_EQ(cellText(*b, k.sheet, k.cell), k.text) << k.cell;
        EXPECT_FALSE(workbook::isNumber(b->sheet(k.sheet).cell(*workbook::parseCellName(QString::fromLatin1(k.cell)))->value))
            << k.cell;
    }
    EXPECT_TRUE(workbook::isNumber(sum.cell(2, 12)->value));                         // M 结算毛量_t
    EXPECT_FALSE(workbook::isNumber(sum.cell(1, 7)->value));                         // H 货主 "12.5"
    EXPECT_EQ(cellText(*b, 0, "H2"), QStringLiteral("12.5"));
    EXPECT_TRUE(workbook::isNumber(b->sheet(1).cell(1, 10)->value));                 // K 油温_℃
    EXPECT_FALSE(workbook::isNumber(b->sheet(1).cell(1, 4)->value));                 // E 品名

    // LibreOffice converts it headless to the same values.
    const QString out = libreOfficeCsv(target);
    if (out.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QFile csv(out + QStringLiteral("/导出 一-汇总.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << QDir(out).entryList().join(u' ').toStdString();
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    const QStringList row = lines[1].trimmed().split(u',');
    SCOPED_TRACE(lines[1].toStdString());
    EXPECT_EQ(row.value(0), QStringLiteral("\"240101080000001\""));
    EXPECT_EQ(row.value(2), QStringLiteral("2024-1-2 8:05"));
    EXPECT_EQ(row.value(7), QStringLiteral("\"12.5\""));
    EXPECT_EQ(row.value(9), QStringLiteral("\"0801\""));
    EXPECT_EQ(row.value(10), QStringLiteral("\"007\""));
    EXPECT_EQ(row.value(11), QStringLiteral("\"1-2\""));
    EXPECT_EQ(row.value(40), QStringLiteral("\"1E5\""));
    EXPECT_EQ(row.value(12), QStringLiteral("1.25"));
    QFile tanks(out + QStringLiteral("/导出 一-罐明细.csv"));
    ASSERT_TRUE(tanks.open(QIODevice::ReadOnly)) << QDir(out).entryList().join(u' ').toStdString();
    const QStringList tankLines = QString::fromUtf8(tanks.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(tankLines.size(), 2);
    EXPECT_EQ(tankLines[1].trimmed().split(u',').value(35), u'"' + io + u'"');
}

// The fields of a CSV text: each with whether it was quoted (a text cell
// when every text is quoted); quoted fields may hold commas, quotes and line breaks.
QList<QList<std::pair<bool, QString>>> csvRows(const QString& text)
{
    QList<QList<std::pair<bool, QString>>> rows(1);
    std::pair<bool, QString> field;
    bool inQuotes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field.second += text[++i];
            else if (c == u'"')
                inQuotes = false;
            else
                field.second += c;
        } else if (c == u'"') {
            inQuotes = field.first = true;
        } else if (c == u',' || c == u'\n') {
            rows.last().append(std::exchange(field, {}));
            if (c == u'\n')
                rows.append(QList<std::pair<bool, QString>>());
        } else if (c != u'\r') {
            field.second += c;
        }
    }
    if (!rows.last().isEmpty() || field.first || !field.second.isEmpty())
        rows.last().append(field);
    else
        rows.removeLast();
    return rows;
}

TEST_F(Export, CellsOfEveryKindReadBackAlikeByUsAndLibreOffice)
{
    fill(1);
    // What the export has always made of each kind of value, one column of
    // the first summary row each: the cell's kind, its value as text, and
    // what LibreOffice shows (numbers and dates unquoted, texts quoted).
    enum Kind { Text, Number, Date, None };
    const QString longText = QString(QStringLiteral("长文本<&>\"_x0041_ \t")).repeated(400) + QStringLiteral("尾\n第二行");
    struct Case { const char* column; int col; QVariant stored; Kind kind; QString value; QString shown; } cases[] = {
        {"开始时间", 2, QStringLiteral("2024-1-2 8:05:00"), Date, QStringLiteral("2024-1-2 8:05:00"), QStringLiteral("2024-1-2 8:05")},
        {"结束时间", 3, QStringLiteral("2024-1-3"), Date, QStringLiteral("2024-1-3"), QStringLiteral("2024-1-3 0:00")},
        {"船名", 4, QStringLiteral("大庆油轮"), Text, QStringLiteral("大庆油轮"), QStringLiteral("大庆油轮")},
        {"品名", 5, QVariant(), None, QString(), QString()},
        {"货主", 7, QStringLiteral("12.5"), Text, QStringLiteral("12.5"), QStringLiteral("12.5")},
        {"动向", 8, QStringLiteral("收"), Text, QStringLiteral("收"), QStringLiteral("收")},
        {"地点", 9, QStringLiteral("0801"), Text, QStringLiteral("0801"), QStringLiteral("0801")},
        {"申请人", 10, QStringLiteral(" 12 "), Text, QStringLiteral(" 12 "), QStringLiteral(" 12 ")},
        {"备注", 11, longText, Text, longText, longText},
        {"结算毛量_t", 12, QStringLiteral("123456789012345"), Number, QStringLiteral("123456789012345"), QStringLiteral("123456789012345")},
        {"结算净量_t", 13, QStringLiteral("1234567890123456"), Text, QStringLiteral("1234567890123456"), QStringLiteral("1234567890123456")},
        {"结算毛桶", 14, QStringLiteral("-0.000123"), Number, QStringLiteral("-0.000123"), QStringLiteral("-0.000123")},
        {"结算净桶", 15, QStringLiteral("0.00001"), Number, QStringLiteral("1E-05"), QStringLiteral("0.00001")},
        {"罐毛量_t", 16, QStringLiteral("12.50"), Number, QStringLiteral("12.5"), QStringLiteral("12.50")},
        {"罐净量_t", 17, QStringLiteral("3.14159265358979"), Number, QStringLiteral("3.14159265358979"), QStringLiteral("3.14159265358979")},
        {"罐毛桶", 18, QStringLiteral("1E5"), Text, QStringLiteral("1E5"), QStringLiteral("1E5")},
        {"罐净桶", 19, QVariant(), None, QString(), QString()},
        {"管线毛量_t", 21, QStringLiteral("TRUE"), Text, QStringLiteral("TRUE"), QStringLiteral("TRUE")},
        {"管线净量_t", 22, QStringLiteral("50%"), Text, QStringLiteral("50%"), QStringLiteral("50%")},
        {"管线毛桶", 23, QStringLiteral("=1+1"), Text, QStringLiteral("=1+1"), QStringLiteral("=1+1")},
        {"管线净桶", 24, QStringLiteral("2024-1-2"), Text, QStringLiteral("2024-1-2"), QStringLiteral("2024-1-2")},
        {"管线个数", 25, QStringLiteral("1,234"), Text, QStringLiteral("1,234"), QStringLiteral("1,234")},
        {"流量计毛量_t", 26, QStringLiteral("-7"), Number, QStringLiteral("-7"), QStringLiteral("-7")},
        {"申请地点", 40, QStringLiteral("99999999.99"), Number, QStringLiteral("99999999.99"), QStringLiteral("99999999.99")},
        {"计量", 41, QStringLiteral("42"), Text, QStringLiteral("42"), QStringLiteral("42")},
        {"复核", 42, QStringLiteral("張三 李四"), Text, QStringLiteral("張三 李四"), QStringLiteral("張三 李四")},
    };
    {
        db::Connection c;
        ASSERT_TRUE(c.open(app->docTable.slot(1).workPath).ok());
        for (const Case& k : cases)
            ASSERT_TRUE(c.execute(QStringLiteral("update 汇总 set %1 = ?").arg(QString::fromUtf8(k.column)), {k.stored}).ok())
                << k.column;
    }
    const QString target = docs + QStringLiteral("/各种值.xlsx");
    EXPECT_EQ(testsupport::answeringFileDialogs({target}, [&] { trigger("File_另存为"); }).size(), 1);
    ASSERT_TRUE(QFile::exists(target)) << boxes().join(u'\n').toStdString();

    // Our reader.
    auto b = book(target);
    ASSERT_TRUE(b);
    const workbook::Worksheet& sum = b->sheet(0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.column);
        EXPECT_EQ(workbook::valueAsText(*b, sum, {0, k.col}), QString::fromUtf8(k.column));
        const workbook::Cell* cell = sum.cell(1, k.col);
        if (k.kind == None) {
            EXPECT_TRUE(!cell || workbook::isEmpty(cell->value));
            continue;
        }
        ASSERT_TRUE(cell);
        EXPECT_EQ(workbook::isString(cell->value), k.kind == Text);
        EXPECT_EQ(workbook::valueAsText(*b, sum, {1, k.col}), k.value);
        const QString format = b->cellStyle(*cell).numberFormat;
        if (k.kind == Date)
            EXPECT_EQ(format, QStringLiteral("yyyy-m-d h:mm;@"));
        else if (k.kind == Number)
            EXPECT_EQ(workbook::shownText(*b, sum, {1, k.col}), k.shown);   // with the decimals it was stored with
        else
            EXPECT_EQ(format, QStringLiteral("General"));
    }

    // LibreOffice.
    const QString out = libreOfficeCsv(target);
    if (out.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QFile csv(out + QStringLiteral("/各种值-汇总.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << QDir(out).entryList().join(u' ').toStdString();
    const auto rows = csvRows(QString::fromUtf8(csv.readAll()));
    ASSERT_EQ(rows.size(), 2);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.column);
        EXPECT_EQ(rows[0].value(k.col), std::make_pair(true, QString::fromUtf8(k.column)));
        EXPECT_EQ(rows[1].value(k.col), std::make_pair(k.kind == Text, k.shown));
    }
}

// Quantities stored with the scheme's decimals ("12.300", "1.000") arrive as
// numbers beside the others, so that a sum over a quantity column is the
// database's sum; codes stay texts; a text longer than a cell holds is cut
// and the user is told; dates before March 1900 show the stored day.
TEST_F(Export, TankQuantitiesSumAsInTheDatabaseAndCodesStay)
{
    fill(1);
    const QStringList numbers = {QStringLiteral("12.300"), QStringLiteral("12.345"), QStringLiteral("1.000"),
                                 QStringLiteral("0.500"), QStringLiteral("0.8500"), QStringLiteral("1500.000"),
                                 QStringLiteral("1.00000"), QStringLiteral("-0.250"), QStringLiteral("3")};
    const QString io = QStringLiteral("1").repeated(14) + QStringLiteral("3311144423334530000000000000000000000000000000000000");
    constexpr int kRows = 6, kFirstQuantity = 10, kLastQuantity = 34;   // 油温_℃ to 收付净桶
    const QString longNote = QString(QStringLiteral("备注长文")).repeated(10000);
    // 含水率％ holds six characters.
    auto valueAt = [&](int r, int col) {
        const QString& v = numbers[(r + col) % numbers.size()];
        return col == 13 && v.size() > 6 ? QStringLiteral("0.85") : v;
    };
    {
        db::Connection c;
        ASSERT_TRUE(c.open(app->docTable.slot(1).workPath).ok());
        db::Transaction t(c);
        ASSERT_TRUE(c.execute(QStringLiteral("delete from 罐明细")).ok());
        db::Recordset rs(c);
        ASSERT_TRUE(rs.open(QStringLiteral("select * from 罐明细")).ok());
        ASSERT_EQ(rs.fieldCount(), 37);
        for (int r = 0; r < kRows; ++r) {
            ASSERT_TRUE(rs.addNew().ok());
            ASSERT_TRUE(rs.field(0).setValue(QStringLiteral("240101080000001-%1").arg(r + 1, 4, 10, QLatin1Char('0'))).ok());
            const QString when[] = {QStringLiteral("1900-1-15 8:00:00"), QStringLiteral("1900-2-28"), QStringLiteral("1899-12-20 9:30:00")};
            ASSERT_TRUE(rs.field(2).setValue(r < 3 ? when[r] : QStringLiteral("2024-1-2 9:00:00")).ok());
            ASSERT_TRUE(rs.field(3).setValue(QStringLiteral("0801")).ok());
            ASSERT_TRUE(rs.field(8).setValue(QStringLiteral("01")).ok());
            ASSERT_TRUE(rs.field(9).setValue(r == 0 ? longNote : QStringLiteral("1-2")).ok());
            for (int col = kFirstQuantity; col <= kLastQuantity; ++col)
                ASSERT_TRUE(rs.field(col).setValue(valueAt(r, col)).ok());
            ASSERT_TRUE(rs.field(35).setValue(io).ok());
            ASSERT_TRUE(rs.update().ok());
        }
        ASSERT_TRUE(t.commit().ok());
    }
    QList<double> stored;
    {
        db::Connection c;
        ASSERT_TRUE(c.open(app->docTable.slot(1).workPath).ok());
        db::Recordset rs(c);
        ASSERT_TRUE(rs.open(QStringLiteral("select * from 罐明细")).ok());
        for (int col = kFirstQuantity; col <= kLastQuantity; ++col) {
            db::Result<QVariant> sum = c.scalar(QStringLiteral("select sum([%1]) from 罐明细").arg(rs.field(col).name()));
            ASSERT_TRUE(sum);
            stored << sum->toDouble();
        }
    }
    const QString target = m_dir.filePath(QStringLiteral("罐 明细.xlsx"));
    const qsizetype shown = common::shownBoxes().size();
    EXPECT_EQ(testsupport::answeringFileDialogs({target}, [&] { trigger("File_另存为"); }).size(), 1);
    ASSERT_TRUE(QFile::exists(target)) << boxes().join(u'\n').toStdString();
    // One box names the cut text.
    const QList<common::ShownBox> told = common::shownBoxes().mid(shown);
    ASSERT_EQ(told.size(), 1) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(told[0].title, QStringLiteral("另存为..."));
    EXPECT_TRUE(told[0].text.contains(QStringLiteral("有1个单元格的文字超过了工作表单元格能容纳的32767个字符，导出时已截短（第一个：罐明细!J2）。")))
        << told[0].text.toStdString();

    auto b = book(target);
    ASSERT_TRUE(b);
    const workbook::Worksheet& tanks = b->sheet(1);
    EXPECT_EQ(workbook::valueAsText(*b, tanks, {1, 9}), longNote.left(workbook::kMaxCellText));
    // The stored dates, as the spreadsheet shows them; one before its first day stays the stored text.
    EXPECT_EQ(workbook::shownText(*b, tanks, {1, 2}), QStringLiteral("1900-1-15 8:00"));
    EXPECT_EQ(workbook::shownText(*b, tanks, {2, 2}), QStringLiteral("1900-2-28 0:00"));
    EXPECT_EQ(workbook::valueAsText(*b, tanks, {3, 2}), QStringLiteral("1899-12-20 9:30:00"));
    for (int r = 1; r <= kRows; ++r)
        for (int col = kFirstQuantity; col <= kLastQuantity; ++col) {
            const workbook::Cell* cell = tanks.cell(r, col);
            ASSERT_TRUE(cell && workbook::isNumber(cell->value)) << r << ' ' << col;
            EXPECT_EQ(workbook::shownText(*b, tanks, {r, col}), valueAt(r - 1, col));
        }

    const QString out = libreOfficeCsv(target);
    if (out.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QFile csv(out + QStringLiteral("/罐 明细-罐明细.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << QDir(out).entryList().join(u' ').toStdString();
    const auto rows = csvRows(QString::fromUtf8(csv.readAll()));
    ASSERT_EQ(rows.size(), kRows + 1);
    // What a SUM takes: the numbers (unquoted), never a text.
    for (int col = kFirstQuantity; col <= kLastQuantity; ++col) {
        double sum = 0;
        for (int r = 1; r <= kRows; ++r)
            if (!rows[r].value(col).first)
                sum += rows[r].value(col).second.toDouble();
        EXPECT_NEAR(sum, stored[col - kFirstQuantity], 1e-9) << rows[0].value(col).second.toStdString();
    }
    for (int r = 1; r <= kRows; ++r) {
        EXPECT_EQ(rows[r].value(3), std::make_pair(true, QStringLiteral("0801")));
        EXPECT_EQ(rows[r].value(8), std::make_pair(true, QStringLiteral("01")));
        EXPECT_EQ(rows[r].value(35), std::make_pair(true, io));
    }
    EXPECT_EQ(rows[2].value(9), std::make_pair(true, QStringLiteral("1-2")));
}

// The exporting velk6 of the test below, run in a process of its own (the
// test binary again): a document with many tank rows exported into the
// folder it is given, until it is killed.
TEST_F(Export, DISABLED_ExportsUntilKilled)
{
    const QString elsewhere = qEnvironmentVariable("VELK_KILLED_EXPORT_FOLDER");
    ASSERT_FALSE(elsewhere.isEmpty());
    fill(1);
    {
        db::Connection c;
        ASSERT_TRUE(c.open(app->docTable.slot(1).workPath).ok());
        db::Transaction t(c);
        for (int r = 2; r <= 40000; ++r)
            ASSERT_TRUE(c.execute(QStringLiteral("insert into 罐明细 (明细号, 时间, 品名, 备注, 油温_℃) values (?, ?, ?, ?, ?)"),
                                  {QStringLiteral("24010108%1-%2").arg(r / 10000 + 1, 7, 10, QLatin1Char('0')).arg(r % 10000, 4, 10, QLatin1Char('0')),
                                   QStringLiteral("2024-1-2 9:00:00"), QStringLiteral("汽油"),
                                   QString(QStringLiteral("备注")).repeated(40), QStringLiteral("21.500")})
                            .ok());
        ASSERT_TRUE(t.commit().ok());
    }
    std::printf("PROGRAM %s\n", m_dir.path().toUtf8().constData());
    std::fflush(stdout);
    testsupport::answeringFileDialogs({elsewhere + QStringLiteral("/导出.xlsx")}, [&] { trigger("File_另存为"); });
}

// A killed export leaves its scratch files in a folder that no start
// sweeps of its own (neither the program folder nor a listed document's):
// the next start finds them through the note in the program folder.
TEST_F(Export, NothingOfAKilledExportOutlivesTheNextStart)
{
    const QString elsewhere = m_dir.filePath(QStringLiteral("别处"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELK_KILLED_EXPORT_FOLDER"), elsewhere);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=Export.DISABLED_ExportsUntilKilled")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QString childDir;
    QDeadlineTimer started(60000);
    while (childDir.isEmpty() && !started.hasExpired() && child.state() == QProcess::Running) {
        child.waitForReadyRead(50);
        while (child.canReadLine()) {
            const QString line = QString::fromUtf8(child.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("PROGRAM ")))
                childDir = line.mid(8);
        }
    }
    ASSERT_FALSE(childDir.isEmpty()) << child.readAll().toStdString();
    auto made = [&] {
        return QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    // Killed once the rows of the tank sheet are being written.
    QDeadlineTimer writing(60000);
    while (made().size() < 2 && !writing.hasExpired() && child.state() == QProcess::Running)
        QThread::usleep(200);
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(shelltest::kWaitMs));
    const QStringList left = made();
    ASSERT_GE(left.size(), 2) << child.readAll().toStdString();
    EXPECT_FALSE(left.contains(QStringLiteral("导出.xlsx")));

    // velk6 starts again on the killed one's program folder.
    const QString childProgram = childDir + QStringLiteral("/program");
    app.reset();
    qputenv("VELK_PROGRAM_FOLDER", QFile::encodeName(childProgram));
    winui::setProgramFolder(childProgram);
    EXPECT_EQ(start(), velk6::Velk6App::Start::Running) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(made(), QStringList()) << "left of " << left.join(u' ').toStdString();
    EXPECT_EQ(QDir(childProgram).entryList({QStringLiteral(".scratch.*")}, QDir::Files | QDir::Hidden), QStringList());
    app.reset();
    QDir(childDir).removeRecursively();
}

TEST_F(Export, TheProgressBarMovesWhileTheWholeDocumentIsWrittenAndEscDoesNotStopIt)
{
    fill(1);
    // Enough tank rows that writing their table outlasts the bar's pause
    // between values many times over, on a fast machine too.
    constexpr int kTankRows = 20000;
    {
        db::Connection c;
        ASSERT_TRUE(c.open(app->docTable.slot(1).workPath).ok());
        db::Transaction t(c);
        for (int r = 2; r <= kTankRows; ++r)
            ASSERT_TRUE(c.execute(QStringLiteral("insert into 罐明细 (明细号, 时间, 品名) values (?, ?, ?)"),
                                  {QStringLiteral("24010108000001-%1").arg(r, 5, 10, QLatin1Char('0')),
                                   QStringLiteral("2024-1-2 9:00:00"), QStringLiteral("汽油")})
                            .ok());
        ASSERT_TRUE(t.commit().ok());
    }
    velk6::MDIForm1& form = app->mainWindow();
    QList<int> values;
    QObject::connect(form.ProgressBar1, &QProgressBar::valueChanged, form.ProgressBar1, [&](int v) {
        if (form.ProgressBar1->isVisible())
            values << v;
    });
    // A timer keeps firing while the rows are written: the window lives.
    bool firedDuringExport = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &form, [&] { firedDuringExport |= form.ProgressBar1->isVisible(); });
    ticker.start(0);
    // Esc waiting when the export starts: only the selected-rows export stops for it.
    QApplication::postEvent(&form, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    const QString target = docs + QStringLiteral("/进度.xlsx");
    EXPECT_EQ(testsupport::answeringFileDialogs({target}, [&] { trigger("File_另存为"); }).size(), 1);
    ticker.stop();
    ASSERT_TRUE(QFile::exists(target)) << boxes().join(u'\n').toStdString();
    EXPECT_TRUE(firedDuringExport);
    EXPECT_FALSE(boxes().join(u'\n').contains(QStringLiteral("Esc"))) << boxes().join(u'\n').toStdString();
    EXPECT_FALSE(form.ProgressBar1->isVisible());

    // Up to 99, never back, the last value shown before the bar hides; the
    // bar moves within the tank table (between 19 and 39). The bar takes a
    // value at most every few ms, so a table's end need not show.
    SCOPED_TRACE(testing::PrintToString(values));
    ASSERT_FALSE(values.isEmpty());
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(values.last(), 99);
    EXPECT_TRUE(std::any_of(values.begin(), values.end(), [](int v) { return v > 19 && v < 39; }));
    auto b = book(target);
    ASSERT_TRUE(b);
    EXPECT_EQ(cellText(*b, 1, QStringLiteral("A%1").arg(kTankRows + 1).toLatin1().constData()),
              QStringLiteral("24010108000001-%1").arg(kTankRows, 5, 10, QLatin1Char('0')));
}

TEST_F(Export, AnExistingNameIsAskedAgainWithTheWorkbookTypeFirst)
{
    const QString target = docs + QStringLiteral("/已有.xlsx");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    const auto shown = testsupport::answeringFileDialogs({target, {}}, [&] { trigger("File_另存为"); });
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].filter.startsWith(QStringLiteral("Excel文档 (*.xlsx)"))) << shown[1].filter.toStdString();
    EXPECT_EQ(boxes().last(), QStringLiteral("另存为...|这个文档已经存在，请另存为其它名字！"));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    EXPECT_FALSE(app->mainWindow().ProgressBar1->isVisible());
    EXPECT_EQ(app->mainWindow().panelText(4), QString());
}

TEST_F(Export, FailuresNameTheirStepAndLeaveNothingAtTheTarget)
{
    fill(1);
    // A folder that is not there, one that no user can write into, whoever
    // runs the tests (its parent is a plain file), and a read-only one when
    // its mode really denies (every right ignores it).
    const QString plainFile = docs + QStringLiteral("/普通文件");
    {
        QFile f(plainFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList folders {docs + QStringLiteral("/不在"), plainFile + QStringLiteral("/只读")};
    const QString locked = docs + QStringLiteral("/只读");
    QDir().mkpath(locked);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (QFile probe(locked + QStringLiteral("/试写")); !probe.open(QIODevice::WriteOnly))
        folders << locked;
    else
        probe.remove();
    for (const QString& folder : folders) {
        app->records().saveDocumentAs(folder + QStringLiteral("/a.xlsx"), 0);
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/a.xlsx")));
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_TRUE(boxes().last().startsWith(QStringLiteral("另存为...|另存为Excel文档失败：保存工作簿"))) << boxes().last().toStdString();
        EXPECT_EQ(testsupport::englishWords(boxes().last(), {folder + QStringLiteral("/a.xlsx"), folder}), QStringList())
            << "the system's reason in Chinese: " << boxes().last().toStdString();
    }
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A working copy that cannot be read.
    const QString work = app->docTable.slot(1).workPath;
    QFile w(work);
    ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
    w.write(QByteArray(4096, 'x'));
    w.close();
    app->records().saveDocumentAs(docs + QStringLiteral("/b.xlsx"), 0);
    EXPECT_FALSE(QFile::exists(docs + QStringLiteral("/b.xlsx")));
    EXPECT_TRUE(boxes().last().startsWith(QStringLiteral("另存为...|另存为Excel文档失败：打开工作副本"))) << boxes().last().toStdString();
    EXPECT_FALSE(QFile::exists(sheetProgram + QStringLiteral(".log")));
    EXPECT_FALSE(app->mainWindow().ProgressBar1->isVisible());
}

// 分析主选批次 from the menu: the batch of the record clicked on the summary,
// in all five tables.
TEST_F(Export, AnalysisOfTheMainBatchTakesTheClickedBatch)
{
    fill(12);
    write(QStringLiteral("book1.xlsx"), "x");
    trigger("qUery_汇总表");   // the view shows the batches written
    auto* w = qobject_cast<tablewindow::Form12*>(app->records().window(1));
    ASSERT_TRUE(w);
    app->mainWindow().show();
    const QString batch = QStringLiteral("240101080000007");
    qint64 row = 0;
    for (qint64 r = 1; r <= w->DataGrid1->recordCount(); ++r)
        if (w->DataGrid1->cellText(r, 0) == batch)
            row = r;
    ASSERT_GT(row, 0);
    tablewindow::GridView* v = w->DataGrid1->split(0);
    const QModelIndex cell = w->DataGrid1->model()->index(int(row - 1), w->DataGrid1->columnIndex(QStringLiteral("品名")));
    v->scrollTo(cell);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(cell).center());
    QApplication::processEvents();
    ASSERT_EQ(w->DataGrid1->cellText(0, 0), batch);
    trigger("qUery_用Excel分析(2)");
    auto b = taken(file(QStringLiteral("book2.xlsx")), 1);
    ASSERT_TRUE(b) << boxes().join(u'\n').toStdString();
    ASSERT_EQ(b->sheetCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(cellText(*b, i, "A2").startsWith(batch)) << i;
        EXPECT_EQ(cellText(*b, i, "A3"), QString()) << i;
    }
    EXPECT_EQ(app->docTable.slot(1).mainBatch, batch);
    EXPECT_EQ(opened(1).size(), 1);
}

// The rows the window shows and the selected rows, by the filters the grid
// hands the export (a grid put in its place gives them, hostile values
// among them: they are bound, never spliced into the SQL).
TEST_F(Export, AnalysisOfTheShownRowsAndTheSelectedRows)
{
    fill(120);
    auto grid = std::make_unique<ExportGrid>();
    grid->replaced = std::move(app->services.grid);
    ExportGrid& g = *grid;
    app->services.grid = std::move(grid);
    documents::DocSlot& slot = app->docTable.slot(1);
    slot.tableName = QStringLiteral("汇总");
    slot.currentTable = 0;
    write(QStringLiteral("book1.xlsx"), "x");
    write(QStringLiteral("book2.xlsx"), "x");
    const QString temp = file(QStringLiteral("temp.xlsx"));

    // Mode 1: the rows the window shows, by the window's filter.
    g.shown = {QStringLiteral("结算毛量_t = ? or 汇总号 = ?"), {QStringLiteral("2.5"), QStringLiteral("x' or '1'='1")}};
    app->records().saveDocumentAs(temp, 1);
    auto b = taken(file(QStringLiteral("book3.xlsx")), 1);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->sheetCount(), 1);
    EXPECT_EQ(b->sheet(0).name(), QStringLiteral("Sheet1"));
    EXPECT_EQ(cellText(*b, 0, "A2"), QStringLiteral("240101080000002"));
    EXPECT_EQ(cellText(*b, 0, "A3"), QString());
    EXPECT_TRUE(workbook::isNumber(b->sheet(0).cell(1, 3)->value));   // D on the summary table

    // Mode 3: nothing selected, then 120 rows with a user filter.
    app->records().saveDocumentAs(temp, 3);
    EXPECT_EQ(boxes().last(), QStringLiteral("选定行分析|请选择若干整行"));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("book3.xlsx"))));
    for (int i = 120; i >= 1; --i)
        g.keys << QStringLiteral("2401010800%1").arg(i, 5, 10, QLatin1Char('0'));
    g.user = {QStringLiteral(" and 结算毛量_t <> ?"), {QStringLiteral("1.25")}};
    app->records().saveDocumentAs(temp, 3);
    b = taken(file(QStringLiteral("book3.xlsx")), 2);   // the first free name again
    ASSERT_TRUE(b);
    EXPECT_EQ(cellText(*b, 0, "A2"), QStringLiteral("240101080000120"));
    EXPECT_EQ(cellText(*b, 0, "A120"), QStringLiteral("240101080000002"));   // row 1 filtered out
    EXPECT_EQ(cellText(*b, 0, "A121"), QString());
    EXPECT_EQ(opened(2).size(), 2);
    EXPECT_FALSE(QFile::exists(temp));
}

TEST_F(Export, OnlyEscIsTakenWhileSelectedRowsAreExported)
{
    fill(120);
    auto grid = std::make_unique<ExportGrid>();
    grid->replaced = std::move(app->services.grid);
    for (int i = 1; i <= 120; ++i)
        grid->keys << QStringLiteral("2401010800%1").arg(i, 5, 10, QLatin1Char('0'));
    app->services.grid = std::move(grid);
    app->docTable.slot(1).tableName = QStringLiteral("汇总");
    velk6::MDIForm1& form = app->mainWindow();
    // A click on 新建 and Esc, both waiting when the export starts: the
    // click is never taken, Esc stops after the first chunk.
    QWidget* button = form.Toolbar1->widgetForAction(form.toolbarButton(2));
    form.Toolbar1->show();
    QApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton,
                                                    Qt::LeftButton, Qt::NoModifier));
    QApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton,
                                                    Qt::NoButton, Qt::NoModifier));
    QApplication::postEvent(&form, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    testsupport::FileDialogAnswers none;
    app->records().saveDocumentAs(file(QStringLiteral("temp.xlsx")), 3);
    EXPECT_TRUE(none.shown().isEmpty()) << "a command ran during the export";
    EXPECT_EQ(boxes().last(), QStringLiteral("另存为...|您按了Esc键，另存为Excel文档被终止。"));
    auto b = taken(file(QStringLiteral("book1.xlsx")), 1);
    ASSERT_TRUE(b);
    EXPECT_EQ(cellText(*b, 0, "A52"), QStringLiteral("240101080000051"));   // the first row and one chunk
    EXPECT_EQ(cellText(*b, 0, "A53"), QString());
    EXPECT_EQ(app->docTable.slotCount(), 1);
    EXPECT_EQ(opened(1).size(), 1);
}

// 分析当前表 with a spreadsheet program that saves into the book it was
// given and ends, as the clerk's would: the saved book stays, then and at
// the next start, while a book nobody changed goes.
TEST_F(Export, AnAnalysisBookTheSpreadsheetSavedIntoStays)
{
    fill(2);
    QFile f(sheetProgram);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("#!/bin/sh\nfor last; do :; done\necho \"$*\" >> \"$0.log\"\nprintf '%s' 'the clerk saved' > \"$last\"\n");
    f.close();
    const QString saved = file(QStringLiteral("book1.xlsx"));
    const QString note = file(QStringLiteral(".book1.xlsx.written"));
    trigger("qUery_用Excel分析(1)");
    ASSERT_EQ(opened(1).size(), 1) << boxes().join(u'\n').toStdString();
    // The program's end is taken in when the book's note goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(note); }, 20000));
    auto content = [](const QString& path) {
        QFile book(path);
        return book.open(QIODevice::ReadOnly) ? book.readAll() : QByteArray("(gone)");
    };
    EXPECT_EQ(content(saved), "the clerk saved");

    // The next start: of the books left a minute ago the one as velk6
    // wrote it goes; one whose content or time changed since, one without
    // a note (sqlbench's, the clerk's own) and one still open stay.
    app.reset();
    const QDateTime before = QDateTime::currentDateTime().addSecs(-120);
    auto left = [&](const QString& name, const QByteArray& bytes, bool noted) {
        const QString path = file(name);
        QFile b(path);
        EXPECT_TRUE(b.open(QIODevice::WriteOnly | QIODevice::Truncate));
        b.write(bytes);
        b.close();
        EXPECT_TRUE(b.open(QIODevice::ReadWrite));
        EXPECT_TRUE(b.setFileTime(before, QFileDevice::FileModificationTime));
        b.close();
        if (noted) {
            EXPECT_TRUE(velk6::noteExportedBook(path));
            QFile n(file(QStringLiteral(".") + name + QStringLiteral(".written")));
            EXPECT_TRUE(n.open(QIODevice::ReadWrite));
            EXPECT_TRUE(n.setFileTime(before, QFileDevice::FileModificationTime));
        }
        return path;
    };
    const QString unchanged = left(QStringLiteral("book2.xlsx"), "as exported", true);
    const QString rewritten = left(QStringLiteral("book3.xlsx"), "as exported", true);
    const QString touched = left(QStringLiteral("book4.xlsx"), "as exported", true);
    const QString unnoted = left(QStringLiteral("book5.xlsx"), "sqlbench's", false);
    const QString held = left(QStringLiteral("book6.xlsx"), "as exported", true);
    {   // Same size and time, other content.
        QFile b(rewritten);
        ASSERT_TRUE(b.open(QIODevice::ReadWrite));
        b.write("AS EXPORTED");
        ASSERT_TRUE(b.flush());
        ASSERT_TRUE(b.setFileTime(before, QFileDevice::FileModificationTime));
    }
    {   // Same content, a later time.
        QFile b(touched);
        ASSERT_TRUE(b.open(QIODevice::ReadWrite));
        ASSERT_TRUE(b.setFileTime(before.addSecs(30), QFileDevice::FileModificationTime));
    }
    QFile holder(held);
    ASSERT_TRUE(holder.open(QIODevice::ReadOnly));
    ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
    EXPECT_FALSE(QFile::exists(unchanged));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral(".book2.xlsx.written"))));
    EXPECT_EQ(content(rewritten), "AS EXPORTED");
    EXPECT_EQ(content(touched), "as exported");
    EXPECT_EQ(content(unnoted), "sqlbench's");
    EXPECT_EQ(content(held), "as exported");
    EXPECT_EQ(content(saved), "the clerk saved");
    holder.close();
}

TEST_F(Export, WithoutASpreadsheetProgramTheWorkbookOpensInThePreview)
{
    fill(1);
    winui::settings::saveSetting(QStringLiteral("velkX"), QStringLiteral("programs"), QStringLiteral("Spreadsheet"),
                                 QStringLiteral("no-such-spreadsheet-program"));
    const QString target = docs + QStringLiteral("/预览.xlsx");
    app->records().saveDocumentAs(target, 0);
    ASSERT_TRUE(QFile::exists(target));
    workbook_ui::PreviewWindow* preview = app->documentsHost().previewWindow();
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->workbookCount(), 1);
    EXPECT_EQ(preview->currentWorkbook()->sheetCount(), 5);
}

TEST_F(Velk6Running, ToolbarOpensExclusiveOrSharedAsTheSwitchAndShiftSay)
{
    const QString doc = startWithSavedDocument(QStringLiteral("三号.rcdf"));
    ASSERT_TRUE(app->records().closeWindow(1));
    QApplication::processEvents();
    testsupport::FileDialogAnswers opening({doc, doc, doc, doc});
    velk6::MDIForm1& form = app->mainWindow();
    struct Case {
        bool sharedSwitch;
        bool shift;
        bool exclusive;
    } cases[] = {{false, false, true}, {false, true, false}, {true, false, false}, {true, true, true}};
    for (const Case& c : cases) {
        app->options.flag(velk6::flagOpenShared) = c.sharedSwitch;
        velk6::refreshCommands();
        // A click on 打开, Shift held or not.
        for (int i = 0; i < 2 && !form.Toolbar1->isVisible(); ++i)
            useItem("View_工具栏");
        EXPECT_EQ(uitest::clicked(form.Toolbar1->widgetForAction(form.toolbarButton(2)), c.shift ? Qt::ShiftModifier : Qt::NoModifier),
                  QString());
        ASSERT_EQ(app->docTable.slotCount(), 1) << boxes().join(u'\n').toStdString();
        // A shared opening that has the document to itself carries no mark.
        EXPECT_EQ(caption(1), doc + (c.exclusive ? QString::fromUtf16(documents::kMarkExclusive) : QString()))
            << c.sharedSwitch << c.shift;
        ASSERT_TRUE(app->records().closeWindow(1));
        QApplication::processEvents();
    }
}

// The pointer over the toolbar sounds once for each enabled button it comes
// onto; a button the command state greys (the edit box taking the typing)
// counts as none.
TEST_F(Velk6Running, HoverSoundOncePerEnabledButton)
{
    write(QStringLiteral("toolbar.wav"), "RIFF");
    ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
    trigger("File_新建new");
    velk6::MDIForm1& form = app->mainWindow();
    form.resize(1024, 768);
    for (const char* bar : {"View_工具栏", "View_编辑栏"})
        for (int i = 0; i < 2 && !form.action(QString::fromUtf8(bar))->isChecked(); ++i)
            trigger(bar);
    winui::sound::setRecording(true);
    app->options.flag(velk6::flagSounds) = true;
    QWidget* tank = form.Toolbar1->widgetForAction(form.toolbarButton(12));
    QWidget* pipe = form.Toolbar1->widgetForAction(form.toolbarButton(13));
    ASSERT_TRUE(tank && pipe && tank->isVisible() && pipe->isVisible());
    auto move = [](QWidget* w, QPoint at, Qt::MouseButtons buttons = Qt::NoButton) {
        QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    auto sounds = [] { return int(winui::sound::played().size()); };

    move(tank, {3, 3});
    move(tank, {5, 4});
    EXPECT_EQ(sounds(), 1);
    EXPECT_EQ(form.toolbarHoverIndex, 10);
    move(pipe, {3, 3}, Qt::LeftButton);   // a mouse button held: nothing, index kept
    EXPECT_EQ(sounds(), 1);
    EXPECT_EQ(form.toolbarHoverIndex, 10);
    move(pipe, {4, 4});
    EXPECT_EQ(sounds(), 2);
    // The drop-down arrow of the print button resets the index.
    QWidget* print = form.Toolbar1->widgetForAction(form.toolbarButton(4));
    move(print, {print->width() - 2, 4});
    EXPECT_EQ(form.toolbarHoverIndex, -1);
    // A click into the edit box: the table buttons grey, and the pointer on
    // one of them is on no button.
    ASSERT_EQ(uitest::clicked(form.Text2), QString());
    ASSERT_FALSE(form.toolbarButton(13)->isEnabled());
    move(pipe, {4, 4});
    EXPECT_EQ(form.toolbarHoverIndex, -1);
    EXPECT_EQ(sounds(), 2);
    // Esc leaves the edit box; with the sounds off nothing sounds, though
    // the index follows.
    QTest::keyClick(form.Text2, Qt::Key_Escape);
    ASSERT_TRUE(form.toolbarButton(12)->isEnabled());
    app->options.flag(velk6::flagSounds) = false;
    move(tank, {4, 4});
    EXPECT_EQ(form.toolbarHoverIndex, 10);
    EXPECT_EQ(sounds(), 2);
}

// 保存 (Ctrl+W) of the File menu works while a document's window has the
// typing focus: the document's windows claim no Ctrl+W of their own.
TEST_F(Velk6Running, TheSaveShortcutReachesTheMainWindowFromADocumentWindow)
{
    const QString doc = startWithSavedDocument(QStringLiteral("四号.rcdf"));
    velk6::MDIForm1& form = app->mainWindow();
    form.show();
    QApplication::setActiveWindow(&form);
    documents::DocumentWindow* dw = app->records().window(1);
    ASSERT_TRUE(dw);
    QWidget* typing = dw->tableList()->isVisible() ? static_cast<QWidget*>(dw->tableList()) : QApplication::focusWidget();
    ASSERT_TRUE(typing && typing->window() == &form);
    typing->setFocus();
    QApplication::processEvents();
    common::clearScript();
    common::scriptAnswers({});
    QTest::keyClick(typing, Qt::Key_W, Qt::ControlModifier);
    QApplication::processEvents();
    QStringList titles;
    for (const common::ShownBox& b : common::shownBoxes())
        titles << b.title;
    EXPECT_EQ(titles, QStringList {QStringLiteral("保存")});
    EXPECT_FALSE(app->docTable.slot(1).modified);
    EXPECT_EQ(caption(1), doc);
    EXPECT_NE(app->records().window(1), nullptr);
}

TEST_F(Velk6Running, ReferenceWithoutTheLibraryReportsAndRunsOn)
{
    ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
    QFile::remove(file(QStringLiteral("gaugetab.so")));
    common::scriptAnswers({{1}, {1}});
    trigger("Tool_数据注册");
    EXPECT_TRUE(boxes().last().startsWith(QStringLiteral("velk数据引用|注册引用失败，可能文件 ") + file(winui::libraryFileName(QStringLiteral("gaugetab")))))
        << boxes().join(u'\n').toStdString();
    EXPECT_TRUE(app->mainWindow().isVisible());
    trigger("File_新建new");
    EXPECT_EQ(app->docTable.slotCount(), 1);
}

TEST_F(Velk6Running, TheDraggedStatusBarIsInTheOptionsAfterShutdown)
{
    ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
    velk6::MDIForm1& form = app->mainWindow();
    form.StatusBar1->show();
    const QPoint grip(2, 2);
    const bool atBottom = form.bars->stack().edgeOf(velk6::barStatusBar) == velk6::Edge::Bottom;
    form.StatusBar1_MouseMove(Qt::LeftButton, grip);
    form.StatusBar1_MouseMove(Qt::LeftButton, grip + QPoint(0, atBottom ? -1 : 1));
    const QString dragged = app->options.text(velk6::placementText(3));
    EXPECT_TRUE(dragged.startsWith(atBottom ? QStringLiteral("11") : QStringLiteral("12")));
    ASSERT_TRUE(form.MDIForm_QueryUnload());
    velk6::OptionStore stored;
    stored.readFile(file(QStringLiteral("Options.dat")));
    EXPECT_EQ(stored.text(velk6::placementText(3)).left(2), dragged.left(2));
}

} // namespace

// 预览 with the print dialog up, through velk6's own windows: the first
// preview shows the page at once, in a window that comes to the front over the
// main window and takes clicks while the dialog stays open (its 输出PDF asks
// for a file and writes it); the dialog is still up afterwards.
TEST_F(Velk6Running, PreviewComesToTheFrontAndIsUsableWhileThePrintDialogIsUp)
{
    startWithSavedDocument(QStringLiteral("预览.rcdf"));
    documents::DocSlot& slot = app->docTable.slot(1);
    const std::optional<QString> key = app->services.grid->currentKey(1);
    ASSERT_TRUE(key && !key->isEmpty());
    ASSERT_TRUE(reportscript::writeScript(file(QStringLiteral("日报.rdsl")), {reportscript::joinInstruction(
        QLatin1Char('1'), {QStringLiteral("S"), QStringLiteral("A1"), QStringLiteral("汇总"), QStringLiteral("汇总号"),
                           QStringLiteral("*"), QStringLiteral("无源处理：清空_忽略继续"), QString(), QString(),
                           QStringLiteral("无运算"), QStringLiteral("0,0"), QString(), QStringLiteral("批注："),
                           QStringLiteral("注释：")})}));
    workbook::Workbook book;
    ASSERT_TRUE(book.renameSheet(0, QStringLiteral("S")));
    ASSERT_TRUE(workbook::saveWorkbook(book, file(QStringLiteral("日报.xlsx"))));
    reports::PrintTask task;
    task.copies = 1;
    task.reports = {QStringLiteral("日报")};
    ASSERT_TRUE(reports::writePrintTask(m_program, QStringLiteral("日常"), task));
    slot.printTask = QStringLiteral("日常");
    const QString pdf = m_dir.filePath(QStringLiteral("预览.pdf"));

    EXPECT_TRUE(onPrintDialog([&](printing::FormPrint* dialog) {
        QTest::mouseClick(dialog->Command1[4], Qt::LeftButton);
        workbook_ui::PreviewWindow* preview = printing::previewWindow();
        if (!preview) {
            ADD_FAILURE() << "no preview window";
            EXPECT_EQ(uitest::clicked(dialog->Command1[2]), "");
            return;
        }
        EXPECT_TRUE(preview->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == preview; }, 2000));
        ASSERT_TRUE(preview->currentWorkbook());
        workbook::Workbook& shown = *preview->currentWorkbook();
        EXPECT_EQ(workbook::valueAsText(shown, shown.sheet(0), {0, 0}), *key);
        const QString grabs = qEnvironmentVariable("VELK_GRAB_DIR");
        if (!grabs.isEmpty()) {
            preview->resize(1024, 768);
            preview->grab().save(grabs + QStringLiteral("/preview-over-dialog.png"));
        }

        // The file dialog of 输出PDF, answered when it is up.
        auto* bar = preview->findChild<QToolBar*>(QStringLiteral("previewToolBar"));
        QWidget* pdfButton = bar->widgetForAction(preview->findChild<QAction*>(QStringLiteral("actionPdf")));
        EXPECT_EQ(testsupport::answeringFileDialogs({pdf}, [&] {
                      QTest::mouseClick(preview->windowHandle(), Qt::LeftButton, {}, pdfButton->mapTo(preview, pdfButton->rect().center()));
                  }).size(),
                  1);
        EXPECT_TRUE(QFile::exists(pdf));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(uitest::clicked(dialog->Command1[2]), "");
    }));
    EXPECT_FALSE(printing::FormPrint::loaded());
    delete printing::previewWindow();
}

// Ctrl+P through velk6's own window on a document whose path holds an
// apostrophe: the dialog opens on the document's default task with the key
// of the current record, tool.tmp stands and open requests are refused while
// it is loaded, and the task editor sets and clears the default task in
// flist.dat.
TEST_F(Velk6Running, CtrlPOpensThePrintDialogOnTheCurrentRecord)
{
    const QString doc = startWithSavedDocument(QStringLiteral("O'Neil 罐.rcdf"));
    const documents::DocumentName parts = documents::splitDocumentPath(doc);
    ASSERT_TRUE(documents::listedPrintTask(parts.folder, parts.name).value().has_value());
    documents::DocSlot& slot = app->docTable.slot(1);
    auto* grid = qobject_cast<tablewindow::Form12*>(slot.window.data());
    ASSERT_TRUE(grid);
    grid->DataGrid1->setCol(2);
    // The new document's first batch is its current record.
    const std::optional<QString> key = app->services.grid->currentKey(1);
    ASSERT_TRUE(key && !key->isEmpty());
    // A report pair and the document's default task.
    ASSERT_TRUE(reportscript::writeScript(file(QStringLiteral("日报.rdsl")), {reportscript::joinInstruction(
        QLatin1Char(' '), {QStringLiteral("S"), QStringLiteral("A1"), QStringLiteral("汇总"), QStringLiteral("汇总号"),
                           QStringLiteral("*"), QStringLiteral("无源处理：清空_忽略继续"), QString(), QString(),
                           QStringLiteral("无运算"), QStringLiteral("0,0"), QString(), QStringLiteral("批注："),
                           QStringLiteral("注释：")})}));
    workbook::Workbook book;
    ASSERT_TRUE(book.renameSheet(0, QStringLiteral("S")));
    ASSERT_TRUE(workbook::saveWorkbook(book, file(QStringLiteral("日报.xlsx"))));
    reports::PrintTask task;
    task.reports = {QStringLiteral("日报")};
    ASSERT_TRUE(reports::writePrintTask(m_program, QStringLiteral("日常"), task));
    ASSERT_TRUE(reports::writePrintTask(m_program, QStringLiteral("别的"), task));
    slot.printTask = QStringLiteral("日常");

    // The editor's save, with 默认任务 ticked or not.
    // The editor is answered once it is up: the click that opens it waits in
    // its event loop.
    auto saveInEditor = [&](printing::FormPrint* dialog, bool asDefault) {
        QTimer up;
        up.setInterval(20);
        QObject::connect(&up, &QTimer::timeout, [&up, asDefault] {
            auto* editor = qobject_cast<printing::FormPrintA*>(QApplication::activeModalWidget());
            if (!editor)
                return;
            up.stop();
            if (editor->Check1[2]->isChecked() != asDefault) {
                EXPECT_EQ(uitest::clicked(editor->Check1[2]), "");   // 默认任务
            }
            common::scriptAnswers({{1, {}}});
            EXPECT_EQ(uitest::clicked(editor->Command1[1]), "");   // 保存
        });
        up.start();
        EXPECT_EQ(uitest::clicked(dialog->Command1[3]), "");
        EXPECT_FALSE(up.isActive()) << "the editor never came";
    };
    EXPECT_TRUE(onPrintDialog([&](printing::FormPrint* dialog) {
        EXPECT_EQ(dialog->Combo1->itemText(0), QStringLiteral("日常"));
        EXPECT_EQ(dialog->Combo1->currentText(), QStringLiteral("日常"));
        EXPECT_EQ(grid->DataGrid1->col(), 2);   // the clerk's column stays
        EXPECT_EQ(app->printRun.selectedKeyList, QLatin1Char('\'') + *key + QLatin1Char('\''));
        // What a second start reads, and what it would hand over.
        EXPECT_EQ(common::readToolTmpTitle(), std::optional<QString>(QStringLiteral("打印")));
        EXPECT_TRUE(app->services.documents->stateFlag(velk6::flagPrintDialog));
        const QString other = docs + QStringLiteral("/二号.rcdf");
        common::scriptAnswers({{1, {}}});
        std::atomic<bool> sent {false};
        std::thread second([&] {
            common::sendDdeCommand(other);
            sent = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return sent.load(); }, shelltest::kWaitMs));
        second.join();
        EXPECT_TRUE(boxes().contains(QStringLiteral("打开文档|正在处理打印，请稍后再打开：\n") + other))
            << boxes().join(u'\n').toStdString();
        EXPECT_EQ(app->docTable.slotCount(), 1);

        saveInEditor(dialog, true);
        EXPECT_EQ(documents::listedPrintTask(parts.folder, parts.name).value(),
                  std::optional<QString>(QStringLiteral("日常")));
        saveInEditor(dialog, false);
        EXPECT_EQ(documents::listedPrintTask(parts.folder, parts.name).value(), std::optional<QString>(QString()));
        EXPECT_TRUE(slot.printTask.isEmpty());
        EXPECT_EQ(uitest::clicked(dialog->Command1[2]), "");
    }));
    EXPECT_FALSE(printing::FormPrint::loaded());
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("tool.tmp"))));
    EXPECT_FALSE(app->services.documents->stateFlag(velk6::flagPrintDialog));
}

// The shipped print tasks of a fresh program folder, as velk6 runs them: a
// task picked in the print dialog's task box stays chosen, with its copies
// and without the call to choose a task, after 高级 and the editor's 确定(&S).
TEST_F(Velk6Running, APickedShippedTaskStaysChosenAfterTheEditor)
{
    for (const char* f : {"收发油单.xlsx", "收发油单.rdsl", "批次汇总表.xlsx", "批次汇总表.rdsl", "罐收发油单.plan", "批次汇总.plan"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/") + QString::fromUtf8(f), file(QString::fromUtf8(f)))) << f;
    startWithSavedDocument(QStringLiteral("四号.rcdf"));
    EXPECT_TRUE(onPrintDialog([&](printing::FormPrint* dialog) {
        for (const QString task : {QStringLiteral("罐收发油单"), QStringLiteral("批次汇总")}) {
            SCOPED_TRACE(task.toStdString());
            dialog->Combo1->setFocus();
            while (dialog->Combo1->currentText() != task && dialog->Combo1->currentIndex() + 1 < dialog->Combo1->count())
                QTest::keyClick(dialog->Combo1, Qt::Key_Down);
            while (dialog->Combo1->currentText() != task && dialog->Combo1->currentIndex() > 0)
                QTest::keyClick(dialog->Combo1, Qt::Key_Up);
            ASSERT_EQ(dialog->Combo1->currentText(), task);
            EXPECT_EQ(dialog->Text1->text(), QStringLiteral("1"));
            QTimer::singleShot(0, [&] {
                auto* editor = qobject_cast<printing::FormPrintA*>(QApplication::activeModalWidget());
                ASSERT_TRUE(editor);
                EXPECT_EQ(editor->Text2->text(), task);
                common::scriptAnswers({{1, {}}});
                QTest::mouseClick(editor->Command1[1], Qt::LeftButton);
            });
            QTest::mouseClick(dialog->Command1[3], Qt::LeftButton);
            EXPECT_EQ(dialog->Combo1->currentText(), task);
            EXPECT_EQ(dialog->Text1->text(), QStringLiteral("1"));
            EXPECT_FALSE(dialog->Label2->text().contains(QStringLiteral("请先选择一个打印任务")))
                << dialog->Label2->text().toStdString();
        }
        EXPECT_EQ(uitest::clicked(dialog->Command1[2]), "");
    }));
}
