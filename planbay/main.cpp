// planbay (选项卡): started by velk6 (Tools > 选项) with the settings block on
// standard input; an empty line ends the program at once, with no window, no
// file and no reply.
#include "common/qttranslations.h"
#include "planbay/program.h"

#include "common/ddeclient.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    common::loadQtTranslations(app);
    return planbay::run(common::readCompanionCommandLine(QApplication::arguments()));
}
