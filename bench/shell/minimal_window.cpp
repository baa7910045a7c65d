// The yardstick of the start benchmark: a bare Qt main window started the
// way velk6 is. It takes the command service at once, holds the messages
// until its window is shown, and acknowledges them from its event loop.
// With --menu it carries one menu with a Chinese caption, the least text a
// window of this system shows (the first text makes Qt load its fonts).
#include "bench/shell/heldservice.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ipc::CommandServer server;
    shellbench::holdCommandService(server);
    QMainWindow window;
    if (QApplication::arguments().contains(QStringLiteral("--menu")))
        window.menuBar()->addMenu(QStringLiteral("文件(&F)"))->addAction(QStringLiteral("退出(&X)"));
    window.resize(1066, 533);
    window.show();
    server.release();
    return QApplication::exec();
}
