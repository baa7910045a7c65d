#pragma once
// Record editing's host in the running velk6: the application object's state
// and its main window, which it never makes.
#include "velk6/editing/editinghost.h"
#include "velk6/shell/programstateimpl.h"

namespace velk6 {

class ShellEditingHost : public ShellProgramState<editing::EditingHost> {
public:
    using ShellProgramState::ShellProgramState;

    QWidget* mainWindow() const override;
    QPlainTextEdit* editBox() const override;
    void setCommand(const QString& name, std::function<void()> handler) override;
    QMenu* menu(const QString& name) const override;

    QString panelText(int panel) const override;
    void setPanelText(int panel, const QString& text) override;
    void setProgressVisible(bool visible) override;
    void setProgress(int value) override;
    void refreshCommands() override;

    tablewindow::GridWindows* gridWindows() const override { return m_app.installed.grids; }
    computation::ComputationHost* computation() const override { return m_app.installed.computation; }
};

} // namespace velk6
