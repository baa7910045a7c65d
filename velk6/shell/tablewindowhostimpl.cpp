#include "velk6/shell/tablewindowhostimpl.h"

#include "platform/winui/widgets/balloontip.h"
#include "velk6/shell/companions.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

namespace velk6 {

MDIForm1* ShellTableWindowHost::form() const { return m_app.hasMainWindow() ? &m_app.mainWindow() : nullptr; }

QWidget* ShellTableWindowHost::mainWindow() const { return form(); }

QAction* ShellTableWindowHost::action(const QString& objectName) const
{
    MDIForm1* f = form();
    return f ? f->action(objectName) : nullptr;
}

QMenu* ShellTableWindowHost::menu(const QString& objectName) const
{
    MDIForm1* f = form();
    return f ? f->menu(objectName) : nullptr;
}

void ShellTableWindowHost::setCommand(const QString& objectName, std::function<void()> handler)
{
    m_app.mainWindow().setCommand(objectName, std::move(handler));
}

void ShellTableWindowHost::setPanelText(int panel, const QString& text)
{
    if (MDIForm1* f = form())
        f->setPanelText(panel, text);
}

QPlainTextEdit* ShellTableWindowHost::editBox() const
{
    MDIForm1* f = form();
    return f ? f->Text2 : nullptr;
}

QComboBox* ShellTableWindowHost::memoryList() const
{
    MDIForm1* f = form();
    return f ? f->Combo1 : nullptr;
}

QRadioButton* ShellTableWindowHost::memoryGroup(int index) const
{
    MDIForm1* f = form();
    return f && index >= 0 && index < int(f->Option1.size()) ? f->Option1[size_t(index)] : nullptr;
}

QLabel* ShellTableWindowHost::editBarLabel(int index) const
{
    MDIForm1* f = form();
    return f && index >= 0 && index < int(f->Label2.size()) ? f->Label2[size_t(index)] : nullptr;
}

QLabel* ShellTableWindowHost::lockLabel() const
{
    MDIForm1* f = form();
    return f ? f->LabelLock : nullptr;
}

void ShellTableWindowHost::closeBalloonTips()
{
    if (MDIForm1* f = form())
        for (winui::BalloonTip* tip : f->balloonTips)
            if (tip)
                tip->Destroy();
}

int ShellTableWindowHost::runTool(const QString& title, int toolNo, const QString& arguments)
{
    return velk6::runTool(title, toolNo, arguments);
}

} // namespace velk6
