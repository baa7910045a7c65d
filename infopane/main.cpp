// infopane (关于软件): velk6's Help menu starts it with its version text as
// the command line. Without a command line it shows nothing: it removes a
// leftover first-run program and ends. A SIGTERM closes the window as
// 关闭 does.
#include "common/application.h"
#include "common/ddeclient.h"
#include "common/fontconfigstart.h"
#include "common/heapwarmup.h"
#include "common/qttranslations.h"
#include "infopane/formmsg.h"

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
    const QStringList args = QApplication::arguments();
    const QString line = args.size() > 1 ? args.at(1) : QString();
    QScreen* screen = QGuiApplication::primaryScreen();
    infopane::FormMsg form(line, winui::programFolder(), screen ? screen->size() : QSize(1024, 768));
    QObject::connect(&form, &infopane::FormMsg::finished, &app, &QApplication::quit);
    common::closeOnTerminate(&form);
    form.Form_Load(text::clock::now());
    if (!form.hiddenMode())
        form.showMaximized();
    return app.exec();
}
