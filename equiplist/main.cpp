// equiplist: started by velk6 (Tools > 数据维护) with MaintenanceArgs; a line
// without Chr(1) ends the program at once, with no window and no reply.
#include "common/application.h"
#include "common/windowsdatabases.h"
#include "common/qttranslations.h"
#include "common/ddeclient.h"
#include "common/fontconfigstart.h"
#include "common/heapwarmup.h"
#include "common/msgbox.h"
#include "common/rasterthreads.h"
#include "equiplist/form1.h"
#include "platform/winui/programfolder.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Before any thread: Chinese texts in the Simplified Chinese faces.
    common::useSimplifiedChineseFonts();
    // The window's widgets, texts and backing store: a few MB of heap, made
    // ready ahead (in huge pages where the kernel gives them).
    common::HeapWarmup heap(std::size_t(6) << 20);
    // Fontconfig starts beside Qt's own start; it is done (or waited for)
    // before the window measures its first text.
    common::FontconfigStart fonts;
    common::Application app(argc, argv);
    common::loadQtTranslations(app);
    common::keepRasterFillsOnOneThread();
    const auto args = equiplist::parseMaintenanceArgs(common::companionCommandLine(QApplication::arguments()));
    if (!args)
        return 0;
    common::setProfile(common::equiplistProfile());
    // The tank database of the Windows system becomes this system's, once.
    (void)common::convertWindowsDatabases(nullptr, QStringLiteral("数据维护"), {QStringLiteral("tkdt6.tkb")});
    fonts.wait();
    equiplist::Form1 form(winui::programFolder(), *args);
    common::closeOnTerminate(&form);
    form.Form_Load();
    return app.exec();
}
