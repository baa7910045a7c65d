#include "common/qttranslations.h"
#include "velk6/computation/computationhost.h"
#include "velk6/editing/recordediting.h"
#include "velk6/editing/bulkediting.h"
#include "velk6/entrybar/entrybar.h"
#include "velk6/entrycells/host/installentrycells.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/gridwindows.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    common::loadQtTranslations(application);
    velk6::Velk6App velk6;
    velk6.services.computation = std::make_unique<computation::ComputationHost>(velk6);
    tablewindow::installGridWindow(velk6);
    editing::installRecordEditing(velk6);
    editing::installBulkEditing(velk6);
    velk6::entrybar::installEntryBar(velk6);
    velk6::entrycells::installEntryCells(velk6);
    return velk6.run(QApplication::arguments());
}
