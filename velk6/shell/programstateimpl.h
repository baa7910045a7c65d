#pragma once
// A subsystem's host in the running velk6 takes the program-wide state from
// the application object: ShellProgramState<Host> fills ProgramState's part
// of Host and leaves the rest to the subsystem's own host class, which
// reaches the main window through m_mainWindow.
#include "velk6/documents/recorddocuments.h"
#include "velk6/program/programstate.h"
#include "velk6/shell/velk6app.h"

#include <QString>
#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace velk6 {

class MDIForm1;

// The main window's part a host hands out: the window, its menu items and
// menus, the binding of their commands and the status-bar panels. As a
// subsystem's interface has it, the main window is either made on first use
// or left alone while it does not exist (then nothing comes back and nothing
// is done).
class ShellMainWindow {
public:
    enum class Use { WhileItStands, MadeOnFirstUse };
    ShellMainWindow(Velk6App& app, Use use) : m_app(app), m_use(use) {}

    // The main window; nullptr while it does not exist (WhileItStands).
    MDIForm1* form() const;
    QWidget* widget() const;
    QAction* action(const QString& objectName) const;
    QMenu* menu(const QString& objectName) const;
    void setCommand(const QString& objectName, std::function<void()> handler) const;
    void setCommand(QAction* action, std::function<void()> handler) const;
    QString panelText(int panel) const;   // "" without the main window
    void setPanelText(int panel, const QString& text) const;

private:
    Velk6App& m_app;
    Use m_use;
};

template <class Host>
class ShellProgramState : public Host {
public:
    explicit ShellProgramState(Velk6App& app, ShellMainWindow::Use use = ShellMainWindow::Use::WhileItStands)
        : m_app(app), m_mainWindow(app, use)
    {
    }

    documents::DocTable& docTable() override { return m_app.docTable; }
    DocumentCommands& records() override { return m_app.records(); }
    OptionStore& options() override { return m_app.options; }
    EditFocus& focus() override { return m_app.focus; }
    ShellState& state() override { return m_app.state; }
    entrybar::EntryBarState& listing() override { return m_app.listing; }
    Services& services() override { return m_app.services; }

protected:
    Velk6App& m_app;
    ShellMainWindow m_mainWindow;
};

} // namespace velk6
