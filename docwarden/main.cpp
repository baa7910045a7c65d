// docwarden (文档管理员身份验证): started by velk6 with AdminArgs on standard
// input (the table holds the administrators' codes); an empty line ends the
// program at once, with no window and no reply, and a line it cannot read
// ends it after a box, with no reply either.
#include "common/application.h"
#include "common/companionplace.h"
#include "common/qttranslations.h"
#include "docwarden/form1.h"

#include "common/ddeclient.h"
#include "common/fontconfigstart.h"
#include "common/heapwarmup.h"
#include "common/msgbox.h"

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
    const std::optional<QString> line = common::readCompanionCommandLine(QApplication::arguments());
    if (!line)
        return 0;
    if (!docwarden::adminArgsReadable(*line)) {
        // Refused: no window, and no reply that would carry it back.
        common::setProfile(common::docwardenProfile());
        common::closeOnTerminate(nullptr);
        common::myMsgBox(nullptr, docwarden::unreadableArgsText(), QStringLiteral("文档管理员"), 16);
        return 0;
    }
    const std::optional<docwarden::AdminStart> start = docwarden::parseAdminArgs(*line);
    if (!start)
        return 0;
    common::setProfile(common::docwardenProfile());
    docwarden::Form1 form;
    QObject::connect(&form, &docwarden::Form1::closed, &app, &QApplication::quit, Qt::QueuedConnection);
    common::closeOnTerminate(&form);
    if (!form.Form_Load(*start))
        return 0;
    // Over velk6's documents, clear of its menu bar, as its other companions.
    common::centreOnOwner(form);
    form.show();
    return app.exec();
}
