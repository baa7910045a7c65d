// clipowner: puts its argument (UTF-8) on the clipboard of the X display it
// runs on, as another program a clerk copied from would, prints "ready" once
// it owns the clipboard and serves it until it is ended.
#include <QClipboard>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2)
        return 2;
    QGuiApplication::clipboard()->setText(QString::fromUtf8(argv[1]));
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
