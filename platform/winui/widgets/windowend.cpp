#include "platform/winui/widgets/windowend.h"

#include <QCoreApplication>
#include <QWidget>

namespace winui {

void endWindowConnections(QWidget* window)
{
    if (!window)
        return;
    // A connection to a function has the window as its context: it is one
    // "to the window" as a member slot is, and ends with it.
    const QList<QObject*> children = window->findChildren<QObject*>();
    for (QObject* child : children)
        QObject::disconnect(child, nullptr, window, nullptr);
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::disconnect(app, nullptr, window, nullptr);
}

} // namespace winui
