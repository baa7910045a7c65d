#include "velk6/shell/calculationshellimpl.h"

#include "velk6/shell/capacitytables.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/messagelist.h"

namespace velk6 {

ShellCalculation::ShellCalculation(Velk6App& app) : ShellProgramState(app, ShellMainWindow::Use::MadeOnFirstUse) {}

QWidget* ShellCalculation::mainWindow() { return m_mainWindow.widget(); }
void ShellCalculation::setPanelText(int panel, const QString& text) { m_mainWindow.setPanelText(panel, text); }
QProgressBar* ShellCalculation::progressBar() { return m_mainWindow.form()->ProgressBar1; }
QPlainTextEdit* ShellCalculation::editBox() { return m_mainWindow.form()->Text2; }
QAction* ShellCalculation::action(const QString& name) { return m_mainWindow.action(name); }
QAction* ShellCalculation::toolbarButton(int index) { return m_mainWindow.form()->toolbarButton(index); }
QTimer* ShellCalculation::alarmTimer() { return m_mainWindow.form()->Timer2; }

void ShellCalculation::setCommand(const QString& name, std::function<void()> handler)
{
    m_mainWindow.setCommand(name, std::move(handler));
}

void ShellCalculation::messageListAdd(const QString& tag, const QString& text) { velk6::messageListAdd(tag, text); }

gaugetab::_velktankRdqn* ShellCalculation::capacityTables() { return m_app.capacityTables().object(); }

} // namespace velk6
