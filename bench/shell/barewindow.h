#pragma once
// The bare Qt main window the start benchmarks measure against, started the
// way velk6 is: it takes the command service at once, holds the messages
// until its window is shown, and acknowledges them from its event loop.
// `fill` puts the window's content in before it is shown.
#include "platform/ipc/commandserver.h"

#include <QApplication>
#include <QMainWindow>
#include <functional>

namespace benchwindow {

inline int runBareWindow(const std::function<void(QMainWindow&)>& fill)
{
    ipc::CommandServer server;
    server.claim(QStringLiteral("velkX|MDIFDDE"));
    server.hold();
    server.setHandler([](const ipc::ReceivedCommand&) { return true; });
    QMainWindow window;
    fill(window);
    window.resize(1066, 533);
    window.show();
    server.release();
    return QApplication::exec();
}

} // namespace benchwindow
