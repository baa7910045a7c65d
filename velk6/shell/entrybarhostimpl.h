#pragma once
// The entry bar's host in the running velk6: the main window's controls and
// menus, the message list and the application object's state.
#include "velk6/entrybar/entrybarhost.h"
#include "velk6/shell/programstateimpl.h"

namespace velk6 {

class ShellEntryBarHost : public ShellProgramState<entrybar::EntryBarHost> {
public:
    using ShellProgramState::ShellProgramState;

    // ---- the main window
    QWidget* mainWindow() const override;
    const entrybar::BarControls& controls() const override;
    double editBoxExtraHeight() const override;
    QAction* action(const QString& objectName) const override;
    QMenu* menu(const QString& objectName) const override;
    void setCommand(const QString& objectName, std::function<void()> handler) override;
    void setCommand(QAction* action, std::function<void()> handler) override;
    void refreshCommands() override;
    void addMessage(const QString& text) override;
    computation::ComputationHost* computation() const override { return m_app.installed.computation; }
};

} // namespace velk6
