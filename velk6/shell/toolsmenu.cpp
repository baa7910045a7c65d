// MDIForm1: the Tools, Window and Help menus: the capacity-table library
// loaded again, the desktop's spreadsheet program, calculator, on-screen
// keyboard, text and help viewers, the about box and the component tool, and
// the arrangement and list of the document windows.
#include "velk6/shell/mdiform1.h"

#include "common/msgbox.h"
#include "platform/ipc/processtracker.h"
#include "velk6/shell/capacitytables.h"
#include "velk6/shell/companions.h"
#include "velk6/shell/desktopprograms.h"
#include "velk6/shell/velk6app.h"
#include "platform/winui/objectfactory.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyle>

namespace velk6 {

namespace {

// Hidden and minimized windows are left out so that they take no share of the area. The order of
// the list decides the place each window gets in both arrangements.
QList<QMdiSubWindow*> arrangedWindows(QMdiArea* area)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : area->subWindowList())
        if (w->isVisible() && !w->isMinimized())
            windows << w;
    return windows;
}

// Code 1: one above another at the area's full width; code 2: side by side
// at its full height. The last window takes what the division leaves.
void tileDocumentWindows(QMdiArea* area, int code)
{
    const QList<QMdiSubWindow*> windows = arrangedWindows(area);
    if (windows.isEmpty())
        return;
    const QRect r = area->viewport()->rect();
    const int n = int(windows.size());
    // The empty list has returned above, so n is at least 1 here. The division rounds down: a
    // height of 500 for three windows gives 166, 166 and, for the last, 500 - 332 = 168, so no
    // strip stays bare.
    const int step = (code == 1 ? r.height() : r.width()) / n;
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = windows[i];
        // A maximized window is first put back to normal, so that the geometry set next applies to
        // its normal state.
        if (w->isMaximized())
            w->showNormal();
        const int from = i * step;
        const int size = i == n - 1 ? (code == 1 ? r.height() : r.width()) - from : step;
        w->setGeometry(code == 1 ? QRect(0, from, r.width(), size) : QRect(from, 0, size, r.height()));
    }
}

// Code 0: each window one title bar lower and to the right of the one
// before, all of one size, the last one wholly inside the area.
void cascadeDocumentWindows(QMdiArea* area)
{
    const QList<QMdiSubWindow*> windows = arrangedWindows(area);
    if (windows.isEmpty())
        return;
    const QRect r = area->viewport()->rect();
    // The step leaves the title bar of the window beneath in view: a bar of 24 gives 28, and a
    // very low one still gives 20.
    const int step = qMax(20, area->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows.first()) + 4);
    const int n = int(windows.size());
    // The steps are taken off the area, but no side falls below three fifths of it. At width 1000
    // and step 28, four windows get 1000 - 84 = 916; thirty would get 188 and so get 600.
    const QSize size(qMax(r.width() - step * (n - 1), r.width() * 3 / 5), qMax(r.height() - step * (n - 1), r.height() * 3 / 5));
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = windows[i];
        if (w->isMaximized())
            w->showNormal();
        // With the lower limit in force the later windows could pass the edge. At width 600 and
        // step 28 in an area of 1000, window 14 ends at 992, but window 15 would end at 1020 and
        // goes to the top left corner. One offset serves both directions, so either side can cause
        // this.
        const int offset = size.width() + step * i > r.width() || size.height() + step * i > r.height() ? 0 : step * i;
        w->setGeometry(QRect(QPoint(offset, offset), size));
        // Raised in list order, each window lies over the one before it.
        w->raise();
    }
}

const QString kKnown = QStringLiteral("知道了");

} // namespace

void MDIForm1::connectToolsMenus()
{
    setCommand(QStringLiteral("Tool_数据注册"), [this] { Tool_数据注册_Click(); });
    setCommand(QStringLiteral("Tool_doExcel"), [this] { Tool_doExcel_Click(); });
    setCommand(QStringLiteral("Tool_计算器"), [this] { Tool_计算器_Click(); });
    setCommand(QStringLiteral("Tool_屏幕键盘"), [this] { Tool_屏幕键盘_Click(); });
    setCommand(QStringLiteral("Tool_工作手册"), [this] { Tool_工作手册_Click(); });
    setCommand(QStringLiteral("dllReg"), [this] { dllReg_Click(); });
    setCommand(QStringLiteral("Window_mnuWCascade"), [this] { Window_mnuWCascade_Click(); });
    setCommand(QStringLiteral("Window_mnuWTile"), [this] { Window_mnuWTile_Click(); });
    setCommand(QStringLiteral("Window_mnuVTile"), [this] { Window_mnuVTile_Click(); });
    setCommand(QStringLiteral("Help_帮助文件"), [this] { Help_帮助文件_Click(); });
    setCommand(QStringLiteral("Help_错误提示"), [this] { Help_错误提示_Click(); });
    setCommand(QStringLiteral("Help_澈岚工作室"), [this] { Help_澈岚工作室_Click(); });
    // The window list is built anew just before the menu opens, so titles and the check mark are
    // current without following each window's opening and closing.
    if (QMenu* window = menu(QStringLiteral("Window_窗口")))
        connect(window, &QMenu::aboutToShow, this, [this] { fillWindowList(); });
}

void MDIForm1::Tool_数据注册_Click()
{
    // The same permission as the maintenance of the equipment data.
    if (!permissionGiven(toolEquiplist))
        return;
    const QString answer = common::myMsgBox(
        this,
        QStringLiteral("“引用”主要用于当前工作路径中罐容积表的重新启用、修复、强制升级等。") + QChar(10)
            + QStringLiteral("正常升级可自动完成,无须“引用”。") + QChar(10) + QChar(10) + QStringLiteral("确定要手动引用吗？ "),
        QStringLiteral("引用"), 49);
    // The answer comes as text; "2" leaves before the library is touched.
    if (answer == QLatin1String("2"))
        return;
    CapacityTableLibrary& tables = m_app.capacityTables();
    // The library is registered first, then the copy in use is released, and only then is a new
    // one created. Success is judged by create() alone; after a failure the old copy is already
    // released, which is why the message warns about the calculation.
    tables.registerLibrary();
    tables.release();
    if (!tables.create()) {
        common::myMsgBox(this,
                         QStringLiteral("注册引用失败，可能文件 ") + m_app.state.programFolder + QLatin1Char('/')
                             + winui::libraryFileName(QStringLiteral("gaugetab")) + QStringLiteral(" 丢失或损坏。")
                             + QChar(10) + QStringLiteral("这会造成无法正常计算，建议重新安装。"),
                         QStringLiteral("velk数据引用"), 48, kKnown);
        return;
    }
    // The version is read after create(), so it is that of the newly loaded tables.
    common::myMsgBox(this,
                     QStringLiteral("当前工作路径中罐容积表注册引用成功。") + QChar(10) + QStringLiteral("新版本号 ")
                         + tables.vision() + QChar(10) + QChar(10)
                         + QStringLiteral("如果罐号仍然不能正确辨识，请关闭软件，再重新打开。"),
                     QStringLiteral("velk数据引用"), 64, QStringLiteral("OK"));
}

void MDIForm1::Tool_doExcel_Click()
{
    // A new empty workbook; a spreadsheet program that does not start says nothing.
    startDesktopProgram(DesktopProgram::Spreadsheet, QString());
}

// A start that gives 0 leaves the earlier task number in place, so the message comes only when no
// calculator task is recorded at all.
void MDIForm1::Tool_计算器_Click()
{
    if (const qint64 task = startDesktopProgram(DesktopProgram::Calculator, QString()))
        m_app.state.toolTasks[toolCalculator] = task;
    if (m_app.state.toolTasks[toolCalculator] == 0)
        common::myMsgBox(this, QStringLiteral("没找到计算器 calc.exe ！"), QStringLiteral("打开计数器"), 16, kKnown);
}

// Works as the calculator does, with its own place in toolTasks.
void MDIForm1::Tool_屏幕键盘_Click()
{
    if (const qint64 task = startDesktopProgram(DesktopProgram::Keyboard, QString()))
        m_app.state.toolTasks[toolKeyboard] = task;
    if (m_app.state.toolTasks[toolKeyboard] == 0)
        common::myMsgBox(this, QStringLiteral("没找到屏幕键盘 osk.exe ！"), QStringLiteral("打开屏幕键盘"), 16, kKnown);
}

void MDIForm1::Tool_工作手册_Click()
{
    showTextLog(QStringLiteral("工作手册"));
}

// The name serves both as the file name in the program folder and as the title of the notice. The
// result is always 0, whether or not the viewer started.
int MDIForm1::showTextLog(const QString& name)
{
    const QString path = m_app.state.programFolder + QLatin1Char('/') + name + QStringLiteral(".txt");
    const QFileInfo info(path);
    if (!info.exists()) {
        // The file object closes at the end of this branch, before the viewer opens the path.
        QFile created(path);
        // The empty log only spares the viewer a missing file; it is started either way.
        (void)created.open(QIODevice::WriteOnly);
    } else if (info.size() > 2000000) {
        // A notice only: above 2000000 bytes the user is told where the file lies, and the viewer
        // is started all the same.
        common::myMsgBox(this,
                         name + QStringLiteral("现有内容过多，可能会影响查看的速度。") + QChar(10)
                             + QStringLiteral("可以删除部分或全部现有内容，删除前可将现有内容另存为一个新文件做备份。")
                             + QChar(10) + name + QStringLiteral("现有内容保存在以下文本文档中：") + QChar(10) + path,
                         name, 64, kKnown);
    }
    startDesktopProgram(DesktopProgram::TextViewer, path);
    return 0;
}

// A program of the program folder that is started and not followed; a
// failed start says which program it was, and velk6 carries on.
static void startOwnProgram(MDIForm1* form, const QString& file, const QStringList& arguments, const QString& title)
{
    // A free function has no m_app, so the state comes from app().
    const QString path = app().state.programFolder + QLatin1Char('/') + file;
    ipc::StartRequest request;
    request.program = path;
    request.arguments = arguments;
    // The started program gets the folder twice, as its working directory and in
    // VELK_PROGRAM_FOLDER, the latter in the local 8-bit encoding.
    request.workingDirectory = app().state.programFolder;
    request.environment.append(qMakePair(QByteArray("VELK_PROGRAM_FOLDER"), app().state.programFolder.toLocal8Bit()));
    QString error;
    // A task number of 0 means the start failed; the reason in error is shown below the full path.
    if (app().tracker().start(request, &error) == 0)
        common::myMsgBox(form, QStringLiteral("没找到程序：") + QChar(10) + path + QChar(10) + error, title, 16, kKnown);
}

void MDIForm1::dllReg_Click()
{
    startOwnProgram(this, QStringLiteral("comenrol"), {}, QStringLiteral("DLL安装"));
}

void MDIForm1::Help_澈岚工作室_Click()
{
    startOwnProgram(this, QStringLiteral("infopane"), {aboutArgs()}, QStringLiteral("关于软件"));
}

// Unlike the calculator, the viewer's task is not kept, and a failure shows the reason the start
// itself reported.
void MDIForm1::Help_帮助文件_Click()
{
    QString error;
    if (!startDesktopProgram(DesktopProgram::HelpViewer, m_app.state.programFolder + QStringLiteral("/qzhelp.CHM"), &error))
        common::myMsgBox(this, error, QStringLiteral("打开帮助文件"), 16, kKnown);
}

// Opens the dialog log 对话记录.txt, whose name differs from the menu item's.
void MDIForm1::Help_错误提示_Click()
{
    showTextLog(QStringLiteral("对话记录"));
}

void MDIForm1::Window_mnuWCascade_Click()
{
    cascadeDocumentWindows(mdiArea);
}

void MDIForm1::Window_mnuWTile_Click()
{
    tileDocumentWindows(mdiArea, 1);
}

void MDIForm1::Window_mnuVTile_Click()
{
    tileDocumentWindows(mdiArea, 2);
}

// The open document windows below the arrangements, the active one checked.
void MDIForm1::fillWindowList()
{
    QMenu* window = menu(QStringLiteral("Window_窗口"));
    // Deleting an action also takes it out of the menu. The separator is in the list too, so with
    // no window open nothing is left below the arrangements. The list is cleared at once, as its
    // pointers are dead.
    for (QAction* item : std::as_const(m_windowItems))
        delete item;
    m_windowItems.clear();
    // Hidden and minimized windows are listed here too, unlike in the arrangements.
    const QList<QMdiSubWindow*> windows = mdiArea->subWindowList();
    if (windows.isEmpty())
        return;
    m_windowItems << window->addSeparator();
    int k = 0;
    for (QMdiSubWindow* sub : windows) {
        ++k;
        // The number is put in before the title, so a "%1" within a title is not replaced. The
        // first window reads "&1" and its title, which makes the digit its access key; from 10 on
        // that is only the first digit.
        QAction* item = window->addAction(QStringLiteral("&%1 %2").arg(k).arg(sub->windowTitle()));
        item->setObjectName(QStringLiteral("Window_文档(%1)").arg(k));
        item->setCheckable(true);
        item->setChecked(sub == mdiArea->activeSubWindow());
        // The window may be gone by the time the item is chosen; the QPointer is null then and the
        // click does nothing.
        setCommand(item, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub)
                mdiArea->setActiveSubWindow(sub);
        });
        m_windowItems << item;
    }
}

} // namespace velk6
