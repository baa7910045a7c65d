// The yardstick of the start benchmark: a bare Qt main window started the
// way velk6 is. It takes the command service at once, holds the messages
// until its window is shown, and acknowledges them from its event loop.
// With --menu it carries one menu with a Chinese caption, the least text a
// window of this system shows (the first text makes Qt load its fonts).
// With --end-on-term it closes its window on SIGTERM, from its event loop,
// and ends as Qt ends, as the companions do when a benchmark closes them.
#include "bench/shell/heldservice.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_termPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char c = 1;
    (void)!::write(g_termPipe[1], &c, 1);
}

void closeOnTerminate(QMainWindow* window)
{
    if (::pipe2(g_termPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_termPipe[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] { window->close(); });
    struct sigaction sa {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ipc::CommandServer server;
    shellbench::holdCommandService(server);
    QMainWindow window;
    if (QApplication::arguments().contains(QStringLiteral("--menu")))
        window.menuBar()->addMenu(QStringLiteral("文件(&F)"))->addAction(QStringLiteral("退出(&X)"));
    if (QApplication::arguments().contains(QStringLiteral("--end-on-term")))
        closeOnTerminate(&window);
    window.resize(1066, 533);
    window.show();
    server.release();
    return QApplication::exec();
}
