// rptcraft (报表设计): started by velk6 (Tools, or the print-task editor) and
// by another designer with DesignerArgs; a line without Chr(1) in front ends
// the program at once, with no window.
#include "common/qttranslations.h"
#include "common/ddeclient.h"
#include "common/msgbox.h"
#include "rptcraft/scripteditor/designerwindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    common::loadQtTranslations(app);
    const auto args = rptcraft::parseDesignerArgs(common::companionCommandLine(QApplication::arguments()));
    if (!args)
        return 0;
    common::setProfile(common::companionProfile(QStringLiteral("《报表设计》")));
    rptcraft::DesignerWindow window;
    common::closeOnTerminate(&window);
    window.show();
    if (!window.start(*args))
        return 0;
    return app.exec();
}
