#pragma once
// A subsystem's host in the running velk6 takes the program-wide state from
// the application object: ShellProgramState<Host> fills ProgramState's part
// of Host and leaves the rest to the subsystem's own host class.
#include "velk6/shell/programstate.h"
#include "velk6/shell/velk6app.h"

namespace velk6 {

template <class Host>
class ShellProgramState : public Host {
public:
    explicit ShellProgramState(Velk6App& app) : m_app(app) {}

    documents::DocTable& docTable() override { return m_app.docTable; }
    documents::RecordDocuments& records() override { return m_app.records(); }
    OptionStore& options() override { return m_app.options; }
    EditFocus& focus() override { return m_app.focus; }
    ShellState& state() override { return m_app.state; }
    entrybar::EntryBarState& listing() override { return m_app.listing; }
    Services& services() override { return m_app.services; }

protected:
    Velk6App& m_app;
};

} // namespace velk6
