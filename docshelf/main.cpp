// docshelf (记录文档管理器): started by velk6 (File > 文档管理器) with
// DocListArgs; an empty line ends the program at once, with no window and
// no reply.
#include "common/application.h"
#include "common/qttranslations.h"
#include "docshelf/program.h"

#include "common/ddeclient.h"
#include "common/fontconfigstart.h"
#include "common/heapwarmup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Before any thread: Chinese texts in the Simplified Chinese faces.
    common::useSimplifiedChineseFonts();
    // The window's widgets, texts and backing store: a few MB of heap, made
    // ready ahead (in huge pages where the kernel gives them).
    common::HeapWarmup heap(std::size_t(6) << 20);
    common::Application app(argc, argv);
    common::loadQtTranslations(app);
    const QString line = common::companionCommandLine(QApplication::arguments());
    // The document list of the Windows system becomes this system's, once.
    if (!line.isEmpty())
        docshelf::convertWindowsList();
    return docshelf::run(line);
}
