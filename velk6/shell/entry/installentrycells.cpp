#include "velk6/shell/entry/installentrycells.h"

#include "velk6/entrycells/cellevents.h"
#include "velk6/shell/entry/windowhost.h"

#include "velk6/computation/computationhost.h"
#include "velk6/entrybar/entrybar.h"
#include "velk6/shell/velk6app.h"

#include <QObject>
#include <memory>

namespace velk6::entrycells {

namespace {

// Host and handlers, kept with the application object.
class Installed : public QObject {
public:
    Installed(Velk6App& app, entrybar::EntryBar& bar) : QObject(&app), host(app, bar), events(host)
    {
        setObjectName(QStringLiteral("entryCells"));
    }
    WindowHost host;
    CellEvents events;
};

Installed* installedOf(Velk6App& app)
{
    return static_cast<Installed*>(app.findChild<QObject*>(QStringLiteral("entryCells"), Qt::FindDirectChildrenOnly));
}

} // namespace

void installEntryCells(Velk6App& app)
{
    auto* bar = dynamic_cast<entrybar::EntryBar*>(app.services.entryBar.get());
    if (!bar || installedOf(app))
        return;
    auto* installed = new Installed(app, *bar);
    bar->setCellEvents(&installed->events);
    WindowHost& host = installed->host;
    bar->memoryListFill = [&host](const QString& caption, int column) { host.combo1AddMemItem(caption, column); };
    bar->memoryListSave = [&host] { host.combo1Save(); };
    bar->itemBorder = [&host](int item, bool single) { host.setCellBorder(item, single); };
    bar->functionOperand = [&host](const QString& text) { host.sendTextToFun(text); };
    // What the computation asks of the cells: the leave of the hidden
    // template cell, the suspended write of a held Ctrl or Alt, and the
    // vessel cell's change after a pipeline was filed.
    if (computation::ComputationHost* computation = app.installed.computation) {
        EntryCells& cells = installed->events.cells();
        computation->seams.leaveEntryCell = [&cells] { cells.Text1_LostFocus(0); };
        computation->seams.setEntryWriteSuspended = [&app](bool on) { app.focus.modifierKeyDown = on; };
        computation->seams.vesselCellChanged = [&app, &cells] { cells.Text1_Change(app.listing.fieldSlots.value(15)); };
    }
}

CellEvents* installedCellEvents(Velk6App& app)
{
    Installed* i = installedOf(app);
    return i ? &i->events : nullptr;
}

WindowHost* installedHost(Velk6App& app)
{
    Installed* i = installedOf(app);
    return i ? &i->host : nullptr;
}

} // namespace velk6::entrycells
