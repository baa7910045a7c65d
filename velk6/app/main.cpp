#include "common/application.h"
#include "common/fontconfigstart.h"
#include "common/heapwarmup.h"
#include "common/qttranslations.h"
#include "common/rasterthreads.h"
#include "velk6/app/assemble.h"
#include "velk6/shell/velk6app.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Before any thread: Chinese texts in the Simplified Chinese faces.
    common::useSimplifiedChineseFonts();
    // What the main thread allocates until the window shows a document (the
    // widgets, the backing store, the record set's cache) is some 9 MB.
    common::HeapWarmup heap(std::size_t(12) << 20);
    // Fontconfig reads its configuration and caches while Qt starts; the
    // font list made on a thread at the start of the checks then finds it
    // read, and the first control that measures a text waits less for it.
    common::FontconfigStart fonts;
    common::Application application(argc, argv);
    common::loadQtTranslations(application);
    common::keepRasterFillsOnOneThread();
    velk6::Velk6App velk6;
    velk6::assembleVelk6(velk6);
    return velk6.run(QApplication::arguments());
}
