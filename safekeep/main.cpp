// safekeep (数据备份): started by velk6 (Tools > 数据备份) with TransferArgs,
// "数据导出" or "数据导入"; any other line ends the program at once, with no
// window and no notice.
#include "common/application.h"
#include "common/windowsdatabases.h"
#include "common/qttranslations.h"
#include "safekeep/form10.h"

#include "common/ddeclient.h"
#include "common/fontconfigstart.h"
#include "common/heapwarmup.h"
#include "common/msgbox.h"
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
    const std::optional<safekeep::Mode> mode =
        safekeep::parseTransferArgs(common::companionCommandLine(QApplication::arguments()));
    if (!mode)
        return 0;
    common::setProfile(common::companionProfile(QStringLiteral("《数据备份》")));
    // The Windows system's document list and tank database are backed up
    // and restored as this system's files.
    (void)common::convertWindowsDatabases(nullptr, QStringLiteral("数据备份"));
    safekeep::Form10 form(*mode, winui::programFolder());
    QObject::connect(&form, &safekeep::Form10::closed, &app, &QApplication::quit, Qt::QueuedConnection);
    common::closeOnTerminate(&form);
    // Centred on the screen: left to the window manager, it stood at the
    // top left corner over velk6.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        form.move(screen->availableGeometry().center() - form.rect().center());
    form.show();
    return app.exec();
}
