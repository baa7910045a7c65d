#include "velk6/app/assemble.h"
#include "velk6/shell/velk6app.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    velk6::Velk6App velk6;
    velk6::assembleVelk6(velk6);
    return velk6.run(QApplication::arguments());
}
