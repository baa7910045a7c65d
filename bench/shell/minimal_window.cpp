// The yardstick of the start benchmark: a bare Qt main window started the
// way velk6 is. It takes the command service at once, holds the messages
// until its window is shown, and acknowledges them from its event loop.
// With --menu it carries one menu with a Chinese caption, the least text a
// window of this system shows (the first text makes Qt load its fonts).
#include "bench/shell/barewindow.h"

#include <QMenuBar>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return benchwindow::runBareWindow([](QMainWindow& window) {
        if (QApplication::arguments().contains(QStringLiteral("--menu")))
            window.menuBar()->addMenu(QStringLiteral("文件(&F)"))->addAction(QStringLiteral("退出(&X)"));
    });
}
