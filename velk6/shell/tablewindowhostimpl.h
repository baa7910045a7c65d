#pragma once
// The grid windows' host in the running program: the application object's
// state and services and the main window's controls.
#include "velk6/tablewindow/tablewindowhost.h"

namespace velk6 {

class Velk6App;

class ShellTableWindowHost : public tablewindow::TableWindowHost {
public:
    explicit ShellTableWindowHost(Velk6App& app) : m_app(app) {}

    OptionStore& options() override;
    ShellState& state() override;
    EditFocus& focus() override;
    entrybar::EntryBarState& listing() override;
    documents::DocTable& docTable() override;
    documents::RecordDocuments& records() override;
    Services& services() override;

    QWidget* mainWindow() const override;
    QAction* action(const QString& objectName) const override;
    QMenu* menu(const QString& objectName) const override;
    void setCommand(const QString& objectName, std::function<void()> handler) override;
    void setPanelText(int panel, const QString& text) override;

    QPlainTextEdit* editBox() const override;
    QComboBox* memoryList() const override;
    QRadioButton* memoryGroup(int index) const override;
    QLabel* editBarLabel(int index) const override;
    QLabel* lockLabel() const override;
    void closeBalloonTips() override;

    int runTool(const QString& title, int toolNo, const QString& arguments) override;

private:
    MDIForm1* form() const;

    Velk6App& m_app;
};

} // namespace velk6
