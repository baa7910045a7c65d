/*
 * Hands the grid windows' requests on to the main window and to the shell's free functions, and
 * stores nothing of its own here. The getters for the edit bar's controls ask for the form at each
 * call and give null when there is none, so a caller has to test the result.
 */
#include "velk6/shell/tablewindowhostimpl.h"

#include "platform/winui/widgets/balloontip.h"
#include "velk6/shell/companions.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/messagelist.h"
#include "velk6/shell/velk6app.h"
#include "velk6/shell/windowservices.h"

namespace velk6 {

QWidget* ShellTableWindowHost::mainWindow() const { return m_mainWindow.widget(); }

QAction* ShellTableWindowHost::action(const QString& objectName) const { return m_mainWindow.action(objectName); }

QMenu* ShellTableWindowHost::menu(const QString& objectName) const { return m_mainWindow.menu(objectName); }

void ShellTableWindowHost::setCommand(const QString& objectName, std::function<void()> handler)
{
    m_mainWindow.setCommand(objectName, std::move(handler));
}

void ShellTableWindowHost::setPanelText(int panel, const QString& text) { m_mainWindow.setPanelText(panel, text); }

QPlainTextEdit* ShellTableWindowHost::editBox() const
{
    MDIForm1* f = m_mainWindow.form();
    return f ? f->Text2 : nullptr;
}

QComboBox* ShellTableWindowHost::memoryList() const
{
    MDIForm1* f = m_mainWindow.form();
    return f ? f->Combo1 : nullptr;
}

// The index is checked as a signed int before the cast to size_t; a negative one would otherwise
// turn into a huge position. No form or an index out of range both give null.
QRadioButton* ShellTableWindowHost::memoryGroup(int index) const
{
    MDIForm1* f = m_mainWindow.form();
    return f && index >= 0 && index < int(f->Option1.size()) ? f->Option1[size_t(index)] : nullptr;
}

QLabel* ShellTableWindowHost::editBarLabel(int index) const
{
    MDIForm1* f = m_mainWindow.form();
    return f && index >= 0 && index < int(f->Label2.size()) ? f->Label2[size_t(index)] : nullptr;
}

QLabel* ShellTableWindowHost::lockLabel() const
{
    MDIForm1* f = m_mainWindow.form();
    return f ? f->LabelLock : nullptr;
}

// Without a form there is nothing to close, and empty places in the array are skipped.
void ShellTableWindowHost::closeBalloonTips()
{
    if (MDIForm1* f = m_mainWindow.form())
        for (winui::BalloonTip* tip : f->balloonTips)
            if (tip)
                tip->Destroy();
}

// The namespace prefix is needed: inside the class the plain name finds this member, which would
// call itself without end. The same holds for the wheel and message list calls below.
int ShellTableWindowHost::runTool(const QString& title, int toolNo, const QString& arguments)
{
    return velk6::runTool(title, toolNo, arguments);
}

void ShellTableWindowHost::hookWheel(QWidget* window, WheelTarget* target)
{
    velk6::hookWheel(window, target);
}

void ShellTableWindowHost::unhookWheel(QWidget* window)
{
    velk6::unhookWheel(window);
}

void ShellTableWindowHost::messageListAdd(QListWidget* list, const QString& text, const QString& value)
{
    velk6::messageListAdd(list, text, value);
}

// The extent is taken from the list's measured text width, so it has to be called again after the
// entries change.
void ShellTableWindowHost::fitHorizontalExtent(QListWidget* list)
{
    setHorizontalExtent(list, listTextWidth(list, -1));
}

} // namespace velk6
