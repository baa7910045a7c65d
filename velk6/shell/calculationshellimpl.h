#pragma once
// The computation's view of the running velk6: the application object's
// state, its main window (made on first use), the message list and the
// capacity-table object.
#include "velk6/computation/calculationshell.h"
#include "velk6/shell/programstateimpl.h"

namespace velk6 {

class ShellCalculation : public ShellProgramState<computation::CalculationShell> {
public:
    explicit ShellCalculation(Velk6App& app);

    QWidget* mainWindow() override;
    void setPanelText(int panel, const QString& text) override;
    QProgressBar* progressBar() override;
    QPlainTextEdit* editBox() override;
    QAction* action(const QString& name) override;
    QAction* toolbarButton(int index) override;
    QTimer* alarmTimer() override;
    void setCommand(const QString& name, std::function<void()> handler) override;

    void messageListAdd(const QString& tag, const QString& text) override;
    gaugetab::_velktankRdqn* capacityTables() override;
};

} // namespace velk6
