/*
 * Answers the entry bar's requests by forwarding each to the main window, the application object
 * or the shell's free functions, keeping no state of its own here.
 */
#include "velk6/shell/entrybarhostimpl.h"

#include "velk6/shell/commandstate.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/messagelist.h"
#include "velk6/shell/velk6app.h"

#include <QMenu>

namespace velk6 {

QWidget* ShellEntryBarHost::mainWindow() const { return m_mainWindow.widget(); }

const entrybar::BarControls& ShellEntryBarHost::controls() const { return m_app.mainWindow(); }

// In twips, not pixels: the load reads it from the stored EditBoxHeight, 0 when absent, and layout
// code divides by twipsPerPixel before use.
double ShellEntryBarHost::editBoxExtraHeight() const { return m_app.mainWindow().editBoxExtraHeight; }

QAction* ShellEntryBarHost::action(const QString& objectName) const { return m_mainWindow.action(objectName); }

QMenu* ShellEntryBarHost::menu(const QString& objectName) const { return m_mainWindow.menu(objectName); }

void ShellEntryBarHost::setCommand(const QString& objectName, std::function<void()> handler)
{
    m_mainWindow.setCommand(objectName, std::move(handler));
}

void ShellEntryBarHost::setCommand(QAction* action, std::function<void()> handler)
{
    m_mainWindow.setCommand(action, std::move(handler));
}

// The velk6:: qualifier is needed: unqualified, the name would find this member first and recurse
// without end.
void ShellEntryBarHost::refreshCommands() { velk6::refreshCommands(); }

void ShellEntryBarHost::addMessage(const QString& text) { messageListAdd(text, QString()); }

} // namespace velk6
