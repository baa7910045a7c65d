#pragma once
// What the grid windows of velk6 (Form12, the table commands, the filter and
// sort dialogs) need of the rest of the program: the program-wide state they
// share with the other subsystems, the main window's menus, bars and status
// panels, the services of the other subsystems and the companion programs.
// The application supplies one host; tests may supply their own.
#include "velk6/program/programstate.h"
#include "velk6/program/wheeltarget.h"

#include <QString>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QRadioButton;
class QWidget;

namespace tablewindow {

class TableWindowHost : public velk6::ProgramState {
public:
    virtual ~TableWindowHost() = default;

    // The program-wide state (options, shell state, editing focus, the entry
    // bar's model, the document slots, the commands on record documents and
    // the other subsystems' services) comes from velk6::ProgramState.

    // ---- main window: menus and status bar -----------------------------------
    // The main window as the owner of boxes and tool windows; nullptr while
    // it does not exist (asking never creates it).
    virtual QWidget* mainWindow() const = 0;
    // A menu item, context-menu item or submenu by its control name
    // ("qUery_高级筛选", "RK_Format_格式"); nullptr without the main window.
    virtual QAction* action(const QString& objectName) const = 0;
    virtual QMenu* menu(const QString& objectName) const = 0;
    // Binds the item's command (the main window's one way of binding).
    virtual void setCommand(const QString& objectName, std::function<void()> handler) = 0;
    // Status-bar panels 1 to 7; nothing without the main window.
    virtual void setPanelText(int panel, const QString& text) = 0;

    // ---- main window: edit bar ---------------------------------------------------
    // Each nullptr without the main window.
    virtual QPlainTextEdit* editBox() const = 0;          // Text2
    virtual QComboBox* memoryList() const = 0;            // Combo1
    virtual QRadioButton* memoryGroup(int index) const = 0;   // Option1(0) to Option1(4)
    virtual QLabel* editBarLabel(int index) const = 0;    // Label2(0) to Label2(3)
    virtual QLabel* lockLabel() const = 0;                // LabelLock
    // The balloon tips of the main window go.
    virtual void closeBalloonTips() = 0;

    // ---- companions ----------------------------------------------------------------
    // Starts companion toolNo with its command line (the lines:
    // velk6/program/companionlines.h): -1 when the permission password was
    // not given, else 0.
    virtual int runTool(const QString& title, int toolNo, const QString& arguments) = 0;

    // ---- window services ---------------------------------------------------------
    // The mouse wheel over a document window scrolls its grid while hooked.
    virtual void hookWheel(QWidget* window, velk6::WheelTarget* target) = 0;
    virtual void unhookWheel(QWidget* window) = 0;
    // Adds text + value to a 记录信息 list by the message list's rules (a
    // line starting like the last one replaces it, at most 50 lines ...).
    virtual void messageListAdd(QListWidget* list, const QString& text, const QString& value) = 0;
    // The list scrolls sideways as far as its widest line.
    virtual void fitHorizontalExtent(QListWidget* list) = 0;
};

} // namespace tablewindow
