#pragma once
// What record editing needs of the rest of velk6: the program-wide state it
// works on (the document slots, the option store, the edit focus, the entry
// bar's model and the services of the other subsystems), the main window's
// edit box, menus, status bar and progress bar. The application supplies one
// host per editing object; tests may supply their own.
#include "velk6/program/programstate.h"

#include <QString>
#include <functional>

class QMenu;
class QPlainTextEdit;
class QWidget;

namespace computation {
class ComputationHost;
}

namespace tablewindow {
class GridWindows;
}

namespace editing {

class EditingHost : public velk6::ProgramState {
public:
    // ---- main window --------------------------------------------------------------
    // nullptr while the main window is not made: editing never makes it.
    virtual QWidget* mainWindow() const = 0;
    virtual QPlainTextEdit* editBox() const = 0;         // Text2; nullptr without the main window
    // A menu item's or a toolbar button's command, by the item's name.
    virtual void setCommand(const QString& name, std::function<void()> handler) = 0;
    virtual QMenu* menu(const QString& name) const = 0;

    // ---- status bar, progress bar, command state -----------------------------------
    virtual QString panelText(int panel) const = 0;      // "" without the main window
    virtual void setPanelText(int panel, const QString& text) = 0;
    virtual void setProgressVisible(bool visible) = 0;
    virtual void setProgress(int value) = 0;
    virtual void refreshCommands() = 0;

    // ---- the subsystems editing works with -------------------------------------------
    // The grid windows (the active window's grid, its record set, its serial
    // numbers) and the computation (a record committed while its update is
    // watched); null while not installed (the start check names them then).
    virtual tablewindow::GridWindows* gridWindows() const = 0;
    virtual computation::ComputationHost* computation() const = 0;
};

} // namespace editing
