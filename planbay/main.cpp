// planbay (选项卡): started by velk6 (Tools > 选项) with the settings block on
// standard input; an empty line ends the program at once, with no window, no
// file and no reply.
#include "common/application.h"
#include "common/qttranslations.h"
#include "planbay/program.h"

#include "common/ddeclient.h"
#include "common/fontconfigstart.h"
#include "common/heapwarmup.h"
#include "common/rasterthreads.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Before any thread: Chinese texts in the Simplified Chinese faces.
    common::useSimplifiedChineseFonts();
    // The dialog's widgets, texts and backing store: a few MB of heap, made
    // ready ahead (in huge pages where the kernel gives them).
    common::HeapWarmup heap(std::size_t(6) << 20);
    // Fontconfig starts beside Qt's own start; it is done (or waited for)
    // before the dialog measures its first text.
    common::FontconfigStart fonts;
    common::Application app(argc, argv);
    common::loadQtTranslations(app);
    common::keepRasterFillsOnOneThread();
    const std::optional<QString> line = common::readCompanionCommandLine(QApplication::arguments());
    fonts.wait();
    return planbay::run(line);
}
