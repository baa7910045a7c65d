// The Tools, Window and Help menus: the programs they start (stand-in
// programs record their command lines), the capacity-table library loaded
// again, and the arrangements of the document windows.
#include "shellfixture.h"
#include "tests/common/menuinput.h"
#include "tests/common/standinprogram.h"

#include "velk6/shell/desktopprograms.h"
#include "platform/winui/settings.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace shelltest {
namespace {

class ToolsMenu : public ShellTest {
protected:
    // A program of the test's own that notes each start.
    std::unique_ptr<testsupport::StandInProgram> standIn(const QString& name)
    {
        return std::make_unique<testsupport::StandInProgram>(m_dir.path(), name);
    }
    void configure(const char* key, const QString& command)
    {
        winui::settings::saveSetting(QStringLiteral("velkX"), QStringLiteral("programs"), QString::fromLatin1(key), command);
    }
    // The arguments of each start the stand-in noted, each start's joined
    // by blanks, once it has noted `count` of them.
    static QStringList recorded(const testsupport::StandInProgram& program, int count)
    {
        QStringList lines;
        // The first entry of a start is dropped, so only the arguments remain. After the join, an
        // argument with a blank in it looks the same as two arguments.
        for (const QStringList& start : program.started(count))
            lines << start.mid(1).join(u' ');
        return lines;
    }
    void trigger(const char* name) { useItem(name); }
};

TEST_F(ToolsMenu, CalculatorAndKeyboardAreTrackedAndMissedWithTheirMessages)
{
    const auto calc = standIn(QStringLiteral("calc"));
    configure("Calculator", calc->path() + QStringLiteral(" --一"));
    trigger("Tool_计算器");
    const qint64 first = app->state.toolTasks[velk6::toolCalculator];
    // The second click comes while the first start is still on record: it has to start the program
    // again and replace the recorded task, not reuse the old one.
    trigger("Tool_计算器");
    const qint64 second = app->state.toolTasks[velk6::toolCalculator];
    EXPECT_NE(first, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(recorded(*calc, 2), (QStringList {QStringLiteral("--一"), QStringLiteral("--一")}));

    // Nothing exists at this path, so the start fails. The task stays 0, and the message names
    // osk.exe whatever command was stored.
    configure("Keyboard", m_dir.filePath(QStringLiteral("no-keyboard")));
    trigger("Tool_屏幕键盘");
    EXPECT_EQ(app->state.toolTasks[velk6::toolKeyboard], 0);
    EXPECT_EQ(boxes(), QStringList {QStringLiteral("打开屏幕键盘|没找到屏幕键盘 osk.exe ！")});
}

TEST_F(ToolsMenu, TextLogsAreCreatedAndLargeOnesWarned)
{
    const auto viewer = standIn(QStringLiteral("viewer"));
    configure("TextViewer", viewer->path());
    trigger("Tool_工作手册");
    EXPECT_TRUE(QFile::exists(programFile(QStringLiteral("工作手册.txt"))));
    // A missing log is created empty before the viewer opens it, without a question or a warning.
    EXPECT_EQ(readFile(QStringLiteral("工作手册.txt")), QByteArray());
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(recorded(*viewer, 1), QStringList {programFile(QStringLiteral("工作手册.txt"))});

    // The limit itself is still accepted: 2000000 bytes bring no box, and one byte more brings the
    // warning.
    writeFile(QStringLiteral("对话记录.txt"), QByteArray(2000000, 'x'));
    trigger("Help_错误提示");
    EXPECT_TRUE(boxes().isEmpty());
    writeFile(QStringLiteral("对话记录.txt"), QByteArray(2000001, 'x'));
    trigger("Help_错误提示");
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].startsWith(QStringLiteral("对话记录|对话记录现有内容过多")));
    EXPECT_TRUE(boxes()[0].endsWith(programFile(QStringLiteral("对话记录.txt"))));
    // One start for the manual and one for each of the two log clicks: the warning does not keep
    // the viewer from opening the large file.
    EXPECT_EQ(recorded(*viewer, 3).size(), 3);
}

TEST_F(ToolsMenu, HelpSpreadsheetAboutAndComponentTool)
{
    const auto help = standIn(QStringLiteral("help"));
    configure("HelpViewer", help->path());
    trigger("Help_帮助文件");
    EXPECT_EQ(recorded(*help, 1), QStringList {programFile(QStringLiteral("qzhelp.CHM"))});
    configure("HelpViewer", QStringLiteral("no-such-help-viewer"));
    trigger("Help_帮助文件");
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].startsWith(QStringLiteral("打开帮助文件|"))) << boxes()[0].toStdString();

    // A spreadsheet program that is not there: nothing is said.
    const auto sheet = standIn(QStringLiteral("sheet"));
    // The stored command brings its own argument, and the menu item adds none to it.
    configure("Spreadsheet", sheet->path() + QStringLiteral(" --calc"));
    trigger("Tool_doExcel");
    EXPECT_EQ(recorded(*sheet, 1), QStringList {QStringLiteral("--calc")});
    configure("Spreadsheet", QStringLiteral("no-such-spreadsheet"));
    trigger("Tool_doExcel");
    // The one box is still that of the help viewer, so the failed spreadsheet start has added
    // none.
    EXPECT_EQ(boxes().size(), 1);

    // infopane and comenrol missing: a box naming each; velk6 runs on.
    trigger("Help_澈岚工作室");
    trigger("dllReg");
    // The help viewer's box comes first, and the two missing companions add boxes 1 and 2.
    ASSERT_EQ(boxes().size(), 3);
    EXPECT_TRUE(boxes()[1].startsWith(QStringLiteral("关于软件|没找到程序：\n") + programFile(QStringLiteral("infopane"))));
    EXPECT_TRUE(boxes()[2].startsWith(QStringLiteral("DLL安装|没找到程序：\n") + programFile(QStringLiteral("comenrol"))));
    // infopane gets the version line.
    const testsupport::StandInProgram infopane(m_program, QStringLiteral("infopane"));
    // The same item as before now finds a program of that name in the program folder and starts
    // it.
    trigger("Help_澈岚工作室");
    const QStringList about = recorded(infopane, 1);
    ASSERT_EQ(about.size(), 1);
    // Asking just for a dot keeps the check independent of the version number itself.
    EXPECT_TRUE(about[0].contains(QLatin1Char('.')));
}

TEST_F(ToolsMenu, ReferenceAsksAndLoadsTheLibraryAgain)
{
    loadedWindow();
    // Cancel: nothing is loaded.
    common::scriptAnswers({{2}});
    trigger("Tool_数据注册");
    EXPECT_EQ(tables->registrations, 0);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].startsWith(QStringLiteral("引用|“引用”主要用于")));
    EXPECT_TRUE(boxes()[0].endsWith(QStringLiteral("确定要手动引用吗？ ")));

    // OK: loaded again, and the new version is shown.
    common::clearScript();
    // Two answers are needed: the first agrees to the question, the second closes the box that
    // tells the result.
    common::scriptAnswers({{1}, {1}});
    trigger("Tool_数据注册");
    EXPECT_EQ(tables->registrations, 1);
    EXPECT_TRUE(boxes().last().startsWith(QStringLiteral("velk数据引用|当前工作路径中罐容积表注册引用成功。\n新版本号 6.1.2")));

    // A library that cannot be created: the failure names its file.
    tables->createWorks = false;
    // Both switches must be off. With createWorks alone off, registering would repair the library
    // and the success message would come.
    tables->worksAfterRegistering = false;
    common::scriptAnswers({{1}, {1}});
    trigger("Tool_数据注册");
    EXPECT_TRUE(boxes().last().startsWith(QStringLiteral("velk数据引用|注册引用失败，可能文件 ") + programFile(QStringLiteral("gaugetab.so"))))
        << boxes().last().toStdString();

    // The permission password of 数据维护 comes first; refused, nothing more.
    app->state.userPasswordText = QStringLiteral("abc");
    app->options.text(velk6::textPermissionTicks) = QStringLiteral("100000");
    world.passwordAnswer = false;
    const qsizetype shown = boxes().size();
    trigger("Tool_数据注册");
    EXPECT_TRUE(world.log.contains(QStringLiteral("askPassword(权限口令abc)")));
    // The box count has not moved: after a refused password even the question whether to load is
    // not asked.
    EXPECT_EQ(boxes().size(), shown);
}

TEST_F(ToolsMenu, WindowCommandsArrangeThreeDocumentWindows)
{
    velk6::MDIForm1& form = loadedWindow();
    form.resize(900, 700);
    form.show();
    QList<QMdiSubWindow*> subs;
    for (int i = 1; i <= 3; ++i) {
        // Plain widgets stand in for the documents; the titles given here are what the Window menu
        // lists later.
        auto* w = new QWidget;
        w->setWindowTitle(QStringLiteral("文档%1.rcdf").arg(i));
        subs << form.mdiArea->addSubWindow(w);
        subs.last()->show();
    }
    // Pending events are handled first, so that the viewport has its final size when it is
    // measured.
    QApplication::processEvents();
    const QRect area = form.mdiArea->viewport()->rect();

    // 水平并排 one above another at full width, 垂直并排 side by side at full height.
    for (const char* command : {"Window_mnuWTile", "Window_mnuVTile"}) {
        trigger(command);
        // QByteArray compares the text; comparing two const char pointers would compare addresses.
        const bool rows = QByteArray(command) == "Window_mnuWTile";
        // along is the direction in which the windows follow each other, across the one they fill.
        // Start and size are used because QRect's bottom() and right() lie one pixel short of the
        // next window's start.
        auto along = [rows](const QRect& r) { return rows ? std::pair(r.top(), r.height()) : std::pair(r.left(), r.width()); };
        auto across = [rows](const QRect& r) { return rows ? std::pair(r.left(), r.width()) : std::pair(r.top(), r.height()); };
        int next = 0;
        for (QMdiSubWindow* sub : subs) {
            const QRect g = sub->geometry();
            EXPECT_EQ(across(g), across(area)) << command;
            EXPECT_EQ(along(g).first, next) << command;
            // The division rounds down: of 700 pixels each window must get at least 233. Three
            // times 233 leaves one pixel over, which some window has to take for the last check to
            // hold.
            EXPECT_GE(along(g).second, along(area).second / 3) << command;
            next = along(g).first + along(g).second;
        }
        // Each window began where the one before ended, so ending at the full extent proves there
        // is no gap and no overlap.
        EXPECT_EQ(next, along(area).second) << command;
    }
    trigger("Window_mnuWCascade");
    EXPECT_LT(subs[0]->geometry().top(), subs[1]->geometry().top());
    EXPECT_LT(subs[1]->geometry().left(), subs[2]->geometry().left());

    // The Window menu lists the documents, the active one checked.
    form.mdiArea->setActiveSubWindow(subs[1]);
    QMenu* window = form.menu(QStringLiteral("Window_窗口"));
    // The document entries are filled in on this signal, so it is sent by hand and the menu need
    // not be opened.
    emit window->aboutToShow();
    QStringList items;
    for (const QAction* a : window->actions())
        if (a->objectName().startsWith(QStringLiteral("Window_文档")))
            items << a->text() + (a->isChecked() ? QStringLiteral("*") : QString());
    EXPECT_EQ(items, (QStringList {QStringLiteral("&1 文档1.rcdf"), QStringLiteral("&2 文档2.rcdf*"),
                                   QStringLiteral("&3 文档3.rcdf")}));
    QString why;
    EXPECT_TRUE(uitest::useListedItem(form, window, [](const QAction* a) { return a->text() == QStringLiteral("&3 文档3.rcdf"); },
                                      &why))
        << why.toStdString();
    EXPECT_EQ(form.mdiArea->activeSubWindow(), subs[2]);
    emit window->aboutToShow();   // filled anew, not twice
    int listed = 0;
    // Each match counts as 1; a list appended to the old one would give 6.
    for (const QAction* a : window->actions())
        listed += a->objectName().startsWith(QStringLiteral("Window_文档"));
    EXPECT_EQ(listed, 3);
}

} // namespace
} // namespace shelltest
