/*
 * Builds the running program by handing each subsystem a host object made on the one Velk6App,
 * through which it reaches the application. The computation, the grid windows and the printer are
 * also recorded in the app: services holds owning pointers, while installed holds plain pointers
 * that are set back to null when their object goes.
 */
#include "velk6/app/assemble.h"

#include "velk6/computation/computationhost.h"
#include "velk6/shell/calculationshellimpl.h"
#include "velk6/editing/bulkediting.h"
#include "velk6/editing/recordediting.h"
#include "velk6/entrybar/entrybar.h"
#include "velk6/printing/pageoutput.h"
#include "velk6/shell/editinghostimpl.h"
#include "velk6/shell/entrybarhostimpl.h"
#include "velk6/shell/entry/installentrycells.h"
#include "velk6/shell/tablewindowhostimpl.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/gridwindows.h"

namespace velk6 {

void installComputation(Velk6App& app)
{
    auto computation = std::make_unique<computation::ComputationHost>(std::make_unique<ShellCalculation>(app));
    app.installed.computation = computation.get();
    // The plain pointer and this callback are set before the move below, which leaves the local
    // pointer empty. The callback refers to app, so app must outlive the computation.
    computation->whenGone = [&app] { app.installed.computation = nullptr; };
    app.services.computation = std::move(computation);
}

void installGridWindows(Velk6App& app)
{
    tablewindow::GridWindows& grids = tablewindow::installGridWindow(std::make_unique<ShellTableWindowHost>(app),
                                                                           app.records());
    app.installed.grids = &grids;
    grids.whenGone = [&app] { app.installed.grids = nullptr; };
}

void assembleVelk6(Velk6App& app)
{
    installComputation(app);
    installGridWindows(app);
    // Record editing and bulk editing each own a separate host; what they share lies in app.
    editing::installRecordEditing(std::make_unique<ShellEditingHost>(app));
    editing::installBulkEditing(std::make_unique<ShellEditingHost>(app));
    entrybar::installEntryBar(std::make_unique<ShellEntryBarHost>(app));
    entrycells::installEntryCells(app);
    app.services.printer = std::make_unique<printing::SystemPrinter>();
}

} // namespace velk6
