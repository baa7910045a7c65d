#pragma once
// What the computation in velk6 needs of the rest of the program: the
// program-wide state it reads and gives back (the document slots, the option
// store, the edit focus, the entry bar's lock, the services of the grid
// windows, the entry bar and the documents), the main window's status bar,
// progress bar, edit box, menu items and alarm, the message list and the
// capacity-table object. The application supplies one per ComputationHost;
// tests may supply their own.
#include "velk6/program/programstate.h"

#include <QString>
#include <functional>

class QAction;
class QPlainTextEdit;
class QProgressBar;
class QTimer;
class QWidget;

namespace gaugetab {
class _velktankRdqn;
}

namespace computation {

class CalculationShell : public velk6::ProgramState {
public:
    // ---- main window (made on first use) ----------------------------------------
    virtual QWidget* mainWindow() = 0;
    virtual void setPanelText(int panel, const QString& text) = 0;   // status-bar panels 1 to 7
    virtual QProgressBar* progressBar() = 0;
    virtual QPlainTextEdit* editBox() = 0;                          // Text2
    virtual QAction* action(const QString& name) = 0;               // a menu item by its name
    virtual QAction* toolbarButton(int index) = 0;
    virtual QTimer* alarmTimer() = 0;                               // Timer2, the scheme alarm's blink
    // A menu item's command, by the item's name.
    virtual void setCommand(const QString& name, std::function<void()> handler) = 0;

    // ---- the rest ---------------------------------------------------------------
    virtual void messageListAdd(const QString& tag, const QString& text) = 0;   // the shell's message list
    virtual gaugetab::_velktankRdqn* capacityTables() = 0;                      // nullptr when not loaded
};

} // namespace computation
