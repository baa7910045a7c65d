// The yardstick of the start benchmark: a bare Qt main window started the
// way velk6 is. It takes the command service at once, holds the messages
// until its window is shown, and acknowledges them from its event loop.
#include "ipc/commandserver.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ipc::CommandServer server;
    server.claim(QStringLiteral("velkX|MDIFDDE"));
    server.hold();
    server.setHandler([](const ipc::ReceivedCommand&) { return true; });
    QMainWindow window;
    window.resize(1066, 533);
    window.show();
    server.release();
    return QApplication::exec();
}
