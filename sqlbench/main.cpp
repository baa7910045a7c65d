// sqlbench (自定义查询): started by velk6 from 查询 > 自定义查询 with QueryArgs;
// the document comes in usercdf.tmp. An empty command line ends the program
// at once, with no window and no notice.
#include "common/application.h"
#include "common/qttranslations.h"
#include "sqlbench/form3.h"

#include "common/ddeclient.h"
#include "common/fontconfigstart.h"
#include "common/heapwarmup.h"
#include "common/msgbox.h"
#include "platform/winui/programfolder.h"
#include "platform/workbook_ui/previewwindow.h"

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
    if (common::companionCommandLine(QApplication::arguments()).isEmpty())
        return 0;
    workbook_ui::setBoxHook([](QWidget* owner, const QString& text, const QString& title, int style) {
        return common::myMsgBox(owner, text, title, style).toInt();
    });
    sqlbench::Form3 form(winui::programFolder());
    QObject::connect(&form, &sqlbench::Form3::closed, &app, &QApplication::quit, Qt::QueuedConnection);
    common::closeOnTerminate(&form);
    form.Form_Load();
    return app.exec();
}
