#include "velk6/shell/programstateimpl.h"

#include "velk6/shell/mdiform1.h"

namespace velk6 {

MDIForm1* ShellMainWindow::form() const
{
    return m_use == Use::MadeOnFirstUse || m_app.hasMainWindow() ? &m_app.mainWindow() : nullptr;
}

QWidget* ShellMainWindow::widget() const { return form(); }

QAction* ShellMainWindow::action(const QString& objectName) const
{
    MDIForm1* f = form();
    return f ? f->action(objectName) : nullptr;
}

QMenu* ShellMainWindow::menu(const QString& objectName) const
{
    MDIForm1* f = form();
    return f ? f->menu(objectName) : nullptr;
}

void ShellMainWindow::setCommand(const QString& objectName, std::function<void()> handler) const
{
    if (MDIForm1* f = form())
        f->setCommand(objectName, std::move(handler));
}

void ShellMainWindow::setCommand(QAction* action, std::function<void()> handler) const
{
    if (MDIForm1* f = form())
        f->setCommand(action, std::move(handler));
}

QString ShellMainWindow::panelText(int panel) const
{
    MDIForm1* f = form();
    return f ? f->panelText(panel) : QString();
}

void ShellMainWindow::setPanelText(int panel, const QString& text) const
{
    if (MDIForm1* f = form())
        f->setPanelText(panel, text);
}

} // namespace velk6
