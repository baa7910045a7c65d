/*
 * Finds the active document's slot, record set and window, the entry bar's controls and the
 * computation and tank objects for the slices. Nothing is cached here: each call starts from the
 * application's or the bar's present state, so ask again after a document switch instead of
 * keeping a pointer. Null means that there is none at the moment.
 */
#include "velk6/shell/entry/windowcontext.h"

#include "velk6/computation/computationhost.h"
#include "velk6/program/docslot.h"
#include "velk6/entrybar/entrybar.h"
#include "velk6/entrybar/entrybaritems.h"
#include "velk6/entrybar/entrybarstate.h"
#include "velk6/shell/capacitytables.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/recordgrid.h"

#include "platform/db/recordset.h"

#include <QLabel>
#include <QLineEdit>

namespace velk6::entrycells {

int WindowContext::slot() const { return app.docTable.currentSlot(); }

// Points into the document table itself, so writing through it changes the slot. Valid slots are 1
// to slotCount.
documents::DocSlot* WindowContext::docSlot() const
{
    const int s = slot();
    return s > 0 && s <= app.docTable.slotCount() ? &app.docTable.slot(s) : nullptr;
}

db::Recordset* WindowContext::recordSet() const
{
    const int s = slot();
    db::Recordset* rs = s > 0 ? app.services.grid->recordSet(s) : nullptr;
    return rs && rs->isOpen() && !rs->eof() && !rs->bof() ? rs : nullptr;
}

tablewindow::Form12* WindowContext::window() const
{
    const int s = slot();
    // The cast gives null for a document window of another class, so callers need only the one
    // null test.
    return s > 0 ? qobject_cast<tablewindow::Form12*>(app.services.documents->window(s)) : nullptr;
}

MDIForm1* WindowContext::form() const { return app.hasMainWindow() ? &app.mainWindow() : nullptr; }

QLabel* WindowContext::label(int item) const
{
    return item > 0 && item <= bar.state().itemCount() ? bar.items().label(item) : nullptr;
}

QLineEdit* WindowContext::cell(int item) const
{
    return item > 0 && item <= bar.state().itemCount() ? bar.items().text(item) : nullptr;
}

void WindowContext::showRecordInGrid() const
{
    if (tablewindow::Form12* w = window())
        w->DataGrid1->model()->forgetRows();
}

computation::ComputationHost* WindowContext::computation() const
{
    return app.installed.computation;
}

computation::CustomFunctions* WindowContext::functions() const
{
    computation::ComputationHost* c = computation();
    return c ? c->functions() : nullptr;
}

gaugetab::_velktankRdqn* WindowContext::tanks() const { return app.capacityTables().object(); }

} // namespace velk6::entrycells
