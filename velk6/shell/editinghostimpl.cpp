#include "velk6/shell/editinghostimpl.h"

#include "velk6/shell/documentadapters.h"
#include "velk6/shell/mdiform1.h"

namespace velk6 {

QWidget* ShellEditingHost::mainWindow() const { return m_app.hasMainWindow() ? &m_app.mainWindow() : nullptr; }

QPlainTextEdit* ShellEditingHost::editBox() const { return m_app.hasMainWindow() ? m_app.mainWindow().Text2 : nullptr; }

void ShellEditingHost::setCommand(const QString& name, std::function<void()> handler)
{
    m_app.mainWindow().setCommand(name, std::move(handler));
}

QMenu* ShellEditingHost::menu(const QString& name) const { return m_app.mainWindow().menu(name); }

QString ShellEditingHost::panelText(int panel) const
{
    return m_app.hasMainWindow() ? m_app.mainWindow().panelText(panel) : QString();
}

void ShellEditingHost::setPanelText(int panel, const QString& text) { m_app.documentsHost().setPanelText(panel, text); }
void ShellEditingHost::setProgressVisible(bool visible) { m_app.documentsHost().setProgressVisible(visible); }
void ShellEditingHost::setProgress(int value) { m_app.documentsHost().setProgress(value); }
void ShellEditingHost::refreshCommands() { m_app.documentsHost().refreshCommands(); }

} // namespace velk6
