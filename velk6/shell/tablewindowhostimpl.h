/*
 * Joins the grid windows' host interface to the shell, so that a grid window reaches the main
 * window's controls and the shell's services through virtual calls alone.
 */
#pragma once
// The grid windows' host in the running program: the application object's
// state and services and the main window's controls.
#include "velk6/shell/programstateimpl.h"
#include "velk6/tablewindow/tablewindowhost.h"

namespace velk6 {

// The interface is passed to the base template, which derives the program state part for it; this
// class adds the window part and takes over the base's constructors unchanged.
class ShellTableWindowHost : public ShellProgramState<tablewindow::TableWindowHost> {
public:
    using ShellProgramState::ShellProgramState;

    QWidget* mainWindow() const override;
    QAction* action(const QString& objectName) const override;
    QMenu* menu(const QString& objectName) const override;
    void setCommand(const QString& objectName, std::function<void()> handler) override;
    void setPanelText(int panel, const QString& text) override;

    // These getters may return null, when the main window has no form or, for the indexed ones,
    // when the index is out of range.
    QPlainTextEdit* editBox() const override;
    QComboBox* memoryList() const override;
    QRadioButton* memoryGroup(int index) const override;
    QLabel* editBarLabel(int index) const override;
    QLabel* lockLabel() const override;
    void closeBalloonTips() override;

    int runTool(const QString& title, int toolNo, const QString& arguments) override;
    void hookWheel(QWidget* window, WheelTarget* target) override;
    void unhookWheel(QWidget* window) override;
    void messageListAdd(QListWidget* list, const QString& text, const QString& value) override;
    void fitHorizontalExtent(QListWidget* list) override;
};

} // namespace velk6
