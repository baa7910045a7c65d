// rptcraft (报表设计): started by velk6 (Tools, or the print-task editor) and
// by another designer with DesignerArgs; a line without Chr(1) in front ends
// the program at once, with no window.
#include "common/application.h"
#include "common/qttranslations.h"
#include "common/ddeclient.h"
#include "common/fontconfigstart.h"
#include "common/heapwarmup.h"
#include "common/msgbox.h"
#include "rptcraft/scripteditor/designerwindow.h"

#include <QApplication>
#include <QClipboard>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Before any thread: Chinese texts in the Simplified Chinese faces.
    common::useSimplifiedChineseFonts();
    // The window's widgets, texts and backing store: a few MB of heap, made
    // ready ahead (in huge pages where the kernel gives them).
    common::HeapWarmup heap(std::size_t(6) << 20);
    // Fontconfig starts beside Qt's own start and the window's making; it is
    // done (or waited for) before the window is first laid out, which
    // measures its first text.
    common::FontconfigStart fonts;
    common::Application app(argc, argv);
    common::loadQtTranslations(app);
    const auto args = rptcraft::parseDesignerArgs(common::companionCommandLine(QApplication::arguments()));
    if (!args)
        return 0;
    common::setProfile(common::companionProfile(QStringLiteral("《报表设计》")));
    rptcraft::DesignerWindow window;
    common::closeOnTerminate(&window);
    window.placeAsStored();
    fonts.wait();
    window.show();
    if (!window.start(*args))
        return 0;
    const int code = app.exec();
    // Once the window's closing has done its work (placement stored, copies
    // closed and the template's deleted, every file written through and
    // closed), nothing is left for the teardown of the widgets and of Qt to
    // keep: the process ends there. Not so while this program holds the
    // clipboard, which Qt hands on to the desktop as it ends.
    if (window.closed() && !QGuiApplication::clipboard()->ownsClipboard()) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
