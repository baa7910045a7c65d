#pragma once
// The program-wide state of velk6 the subsystems share, as a subsystem's host
// hands it out: the document slots and the commands on them, the option
// store, the edit focus, the shell's state, the entry bar's model and the
// services of the other subsystems. A host that needs all of it derives from
// ProgramState; the shell's hosts take it from the application object
// (ShellProgramState in programstateimpl.h).
#include "velk6/program/docslot.h"
#include "velk6/program/documentcommands.h"
#include "velk6/program/entrybarstate.h"
#include "velk6/program/optionstore.h"
#include "velk6/program/services.h"
#include "velk6/program/shellstate.h"

namespace velk6 {

class ProgramState {
public:
    virtual ~ProgramState() = default;

    virtual documents::DocTable& docTable() = 0;
    virtual DocumentCommands& records() = 0;              // markEdited, the slots' windows
    virtual OptionStore& options() = 0;
    virtual EditFocus& focus() = 0;
    virtual ShellState& state() = 0;
    virtual entrybar::EntryBarState& listing() = 0;      // the entry bar's items, fields and lock
    virtual Services& services() = 0;                    // grid, entry bar, documents, editing ...
};

} // namespace velk6
