// The yardstick of planbay's process benchmark: a bare Qt dialog program
// started the way planbay is (its line on standard input), closed by SIGTERM
// and replying ToolClosed on the command channel, as planbay does.
#include "common/ddeclient.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::optional<QString> line = common::readCompanionCommandLine(QApplication::arguments());
    if (!line || line->isEmpty())
        return 0;
    QDialog dialog;
    auto* label = new QLabel(QStringLiteral("选项卡"), &dialog);
    label->move(10, 10);
    dialog.resize(579, 376);
    common::closeOnTerminate(&dialog);
    QObject::connect(&dialog, &QDialog::finished, [] {
        common::sendDdeCommand(QString(QChar(2)) + u'0');
        QCoreApplication::quit();
    });
    dialog.show();
    return QApplication::exec();
}
