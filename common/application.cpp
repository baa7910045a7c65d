/*
 * Passes events on to Qt and turns a text::VbError thrown on the way into a message box;
 * exceptions of other types go through.
 */
#include "common/application.h"

#include "common/msgbox.h"
#include "platform/text/vberror.h"

#include <QWidget>

namespace common {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const text::VbError& e) {
        // A modal window comes first as owner; without an owner or a caption, the application name
        // is the title.
        QWidget* owner = activeModalWidget() ? activeModalWidget() : activeWindow();
        const QString title = owner && !owner->windowTitle().isEmpty() ? owner->windowTitle() : applicationName();
        errorNumberBox(owner, e.number(), e.description(), title);
        return true;
    }
}

} // namespace common
