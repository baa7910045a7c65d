// welcome: the first run. Builds Options.dat from Options0.dat and shows the
// welcome text full screen; it reads no command line and sends nothing. A
// SIGTERM closes the window as 确定 does.
#include "common/application.h"
#include "common/ddeclient.h"
#include "common/fontconfigstart.h"
#include "common/heapwarmup.h"
#include "common/qttranslations.h"
#include "welcome/form1.h"

#include "platform/text/clock.h"
#include "platform/winui/programfolder.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv)
{
    // Before any thread: Chinese texts in the Simplified Chinese faces.
    common::useSimplifiedChineseFonts();
    // The window's widgets, texts and backing store: a few MB of heap, made
    // ready ahead (in huge pages where the kernel gives them).
    common::HeapWarmup heap(std::size_t(6) << 20);
    common::Application app(argc, argv);
    common::loadQtTranslations(app);
    QScreen* screen = QGuiApplication::primaryScreen();
    welcome::Form1 form(screen ? screen->size() : QSize(1024, 768));
    // A window of the Tool kind does not end the program by closing, as a
    // main window would: its close does.
    QObject::connect(&form, &welcome::Form1::closed, &app, &QApplication::quit);
    common::closeOnTerminate(&form);
    form.Form_Load(winui::programFolder(), text::clock::now());
    form.showMaximized();
    return app.exec();
}
