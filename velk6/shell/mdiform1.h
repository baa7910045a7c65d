#pragma once
// MDIForm1, the main window of velk6: the frame of the document windows with
// the menu bar, four context menus, toolbar, edit bar, entry bar, progress bar,
// status bar and timers. Every control carries the system's control name as
// its objectName ("File_打开", "Option1(2)", "Toolbar1").
//
// The members are defined by feature: construction and menus (mdiform1.cpp,
// menus.cpp), loading, resizing and the bars (load.cpp), applying the options
// (applyoptions.cpp), the command receiver (ddereceiver.cpp), the companion
// commands (companions.cpp), the shutdown (shutdown.cpp) and the command state
// (commandstate.cpp).
#include "velk6/entrybar/entrybarhost.h"

#include <QHash>
#include <QMainWindow>
#include <QPoint>
#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMdiArea;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;
class QStatusBar;
class QTimer;
class QToolBar;

namespace winui {
class BalloonTip;
namespace settings {
class Section;
}
}

namespace velk6 {

class BarFrame;
class Velk6App;

// The controls of the edit bar and the entry bar (Picture3, Text2, Combo1,
// Option1, Check1, Label2 to Label5, LabelLock, balloonTips) are the
// entry bar's BarControls.
class MDIForm1 : public QMainWindow, public entrybar::BarControls {
    Q_OBJECT
public:
    explicit MDIForm1(Velk6App& app);
    ~MDIForm1() override;

    // ---- controls --------------------------------------------------------
    // Menu items and submenus of the menu bar and the context menus by their
    // control names ("File_保存", "qUery_光标定位(3)"); null when there is none.
    // Items that other subsystems add at run time (common documents, scheme
    // files, entry-bar fields) are found by their objectName.
    QAction* action(const QString& name) const;
    QMenu* menu(const QString& name) const { return m_menus.value(name); }
    // Top-level menus of the menu bar in order (文件 ... 帮助).
    const QList<QMenu*>& barMenus() const { return m_barMenus; }
    // Toolbar buttons by index 1 to 17 (1 holds the grip, 10 and 16 are separators).
    QAction* toolbarButton(int index) const;

    QMdiArea* mdiArea = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QTimer* TimerMsg = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    BarFrame* bars = nullptr;

    QString panelText(int panel) const;            // status-bar panels 1 to 7
    void setPanelText(int panel, const QString& text);
    QLabel* panel(int panel) const;

    // ---- data set up by the load -----------------------------------------
    int lastWindowState = 0;           // 0 normal, 2 maximised
    double editBoxExtraHeight = 0;     // twips

    // ---- loading, layout, bars (load.cpp) --------------------------------
    void MDIForm_Load();
    bool loaded() const { return m_loaded; }
    void MDIForm_Resize();
    void View_工具栏_Click();
    void View_编辑栏_Click();
    void View_记录清单_Click();
    void View_状态栏_Click();
    void edittingFormat();
    // The window state as the settings store keeps it (0 normal, 1 minimised, 2 maximised).
    int windowStateCode() const;
    void setWindowStateCode(int code);

    // ---- options (applyoptions.cpp) --------------------------------------
    void loadOptions(int mode);
    void applyBarPlacements();
    // A bar's placement as it stands now ("11_600"); bar 1 to 4.
    QString barPlacementText(int bar) const;
    // optionTexts 17 to 20 from the bars.
    void refreshBarPlacements();

    // ---- command receiver (ddereceiver.cpp) --------------------------------
    // Handles one DdeCommand; true = accepted. senderPid is the process that
    // sent it (0 when unknown).
    bool MDIForm_LinkExecute(const QString& commandText, qint64 senderPid);
    // Step 2 of the receiver: velk6's windows back, tool.tmp gone.
    void giveWindowsBack();
    // The main window, its menus 文件 编辑 计算 查询 视图 帮助 and every
    // document window in use; their grids separately.
    void setWindowsEnabled(bool windows, bool grids);
    // The focus where the clerk had it, as the editing focus records it: the
    // edit box while it edits, the entry cell he was in, else the current
    // document's grid. Nothing without a document window in use.
    void giveClerkFocus();
    // No enabled, shown control of the window holds its focus.
    bool focusLost() const;

    // ---- companions (companions.cpp) -------------------------------------
    void Tool_选项_Click();
    void Tool_数据维护_Click();
    void Tool_导入_Click();
    void Tool_导出_Click();
    void Tool_报表设计_Click();
    void File_管理员_Click();
    void File_常用记录文件_Click(int index);
    QString settingsBlock();
    QString maintenanceArgs() const;

    // ---- shutdown (shutdown.cpp) -----------------------------------------
    // true = the close goes ahead.
    bool MDIForm_QueryUnload();
    // unattended: nobody is asked anything; a document whose close would ask
    // (unsaved changes, another user's save) stays as after a crash, and
    // the exit goes on.
    int gameOver(bool unattended = false);
    // The end on a termination signal: gameOver unattended, then the window
    // placement; no question, no box.
    void endWithoutQuestions();
    // Section "main" of the settings store; the failure's text, or empty.
    QString storeWindowPlacement();

    // The one way a menu item, context-menu item or toolbar button gets its
    // command: the handler runs on the item's triggered signal, the command
    // state is refreshed after it, and the item is marked as having a
    // command, which the command state needs before it enables it. Items added at run time (common documents, scheme files,
    // entry-bar fields, window list) are bound by their action.
    void setCommand(const QString& name, std::function<void()> handler);
    void setCommand(QAction* action, std::function<void()> handler);
    // Whether the item or button has a command bound through setCommand.
    static bool hasCommand(const QAction* action);
    // The items of the menu bar, the context menus and the toolbar buttons
    // that have no command, by control name; the items that have none by
    // design (commandlessItems) are not named. Empty once every subsystem
    // has bound its commands.
    QStringList unboundCommands() const;
    // Items that have no command of their own and stay disabled.
    static const QStringList& commandlessItems();
    // Every item of the menu bar and the context menus (submenus and
    // separators included, depth first) and the toolbar buttons 2 to 17.
    QList<QAction*> commandItems() const;

    // ---- toolbar (toolbar.cpp) -------------------------------------------
    // 2 after a right-button release on a button until its click is handled.
    int toolbarMouseButton = 0;
    // Position number of the button whose hover sound played last; -1 none.
    int toolbarHoverIndex = -1;
    void Toolbar1_ButtonClick(QAction* button);
    // A release of a mouse button at pos (toolbar coordinates).
    void Toolbar1_MouseUp(Qt::MouseButton button, QPoint pos);
    void Toolbar1_ButtonDropDown();
    void Toolbar1_ButtonMenuClick(const QString& task);
    void Toolbar1_MouseMove(Qt::MouseButtons buttons, QPoint pos);
    QMenu* printTaskMenu() const { return m_printTasks; }

    // ---- status bar and watch timers (statusbar.cpp) ----------------------
    float statusDragY = 0;
    void StatusBar1_DblClick();
    // x, y in the status bar's coordinates.
    void StatusBar1_MouseDown(Qt::MouseButton button, QPoint pos);
    void StatusBar1_MouseMove(Qt::MouseButtons buttons, QPoint pos);
    void Timer2_Timer();
    // The image of button 17 is shown (the blink's on phase).
    bool messageImageShown() const;

    // ---- Tools, Window and Help menus (toolsmenu.cpp) ----------------------
    void Tool_数据注册_Click();
    void Tool_doExcel_Click();
    void Tool_计算器_Click();
    void Tool_屏幕键盘_Click();
    void Tool_工作手册_Click();
    void dllReg_Click();
    void Window_mnuWCascade_Click();
    void Window_mnuWTile_Click();
    void Window_mnuVTile_Click();
    void Help_帮助文件_Click();
    void Help_错误提示_Click();
    void Help_澈岚工作室_Click();
    int showTextLog(const QString& name);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend void buildMenus(MDIForm1&);
    void buildBars();
    void connectToolbar();
    void connectStatusBar();
    void connectToolsMenus();
    void fillWindowList();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void switchBar(int bar);
    void defaultEdittingFormat();
    void applyPlacement(const winui::settings::Section& stored);
    // Tank names stored so that the tank list cannot carry them, named once at start.
    void nameUnlistableTanks();

    Velk6App& m_app;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QMenu*> m_menus;
    QList<QMenu*> m_barMenus;
    QList<QAction*> m_toolbarButtons;
    std::array<QLabel*, 8> m_panels {};
    QMenu* m_printTasks = nullptr;
    QList<QAction*> m_windowItems;
    bool m_loaded = false;
    bool m_closing = false;
};

void buildMenus(MDIForm1& form);

} // namespace velk6
