/*
 * Passes record editing's requests on: window, menu, command and panel calls go to the main
 * window, progress and command refresh to the documents host. Nothing is cached here, so each
 * answer reflects the moment of the call.
 */
#include "velk6/shell/editinghostimpl.h"

#include "velk6/shell/documentadapters.h"
#include "velk6/shell/mdiform1.h"

namespace velk6 {

QWidget* ShellEditingHost::mainWindow() const { return m_mainWindow.widget(); }

// The box is looked up through the form each time; null while there is no form, so test the result
// before using it.
QPlainTextEdit* ShellEditingHost::editBox() const
{
    MDIForm1* f = m_mainWindow.form();
    return f ? f->Text2 : nullptr;
}

void ShellEditingHost::setCommand(const QString& name, std::function<void()> handler)
{
    m_mainWindow.setCommand(name, std::move(handler));
}

QMenu* ShellEditingHost::menu(const QString& name) const { return m_mainWindow.menu(name); }

QString ShellEditingHost::panelText(int panel) const { return m_mainWindow.panelText(panel); }

void ShellEditingHost::setPanelText(int panel, const QString& text) { m_mainWindow.setPanelText(panel, text); }
void ShellEditingHost::setProgressVisible(bool visible) { m_app.documentsHost().setProgressVisible(visible); }
void ShellEditingHost::setProgress(int value) { m_app.documentsHost().setProgress(value); }
void ShellEditingHost::refreshCommands() { m_app.documentsHost().refreshCommands(); }

} // namespace velk6
