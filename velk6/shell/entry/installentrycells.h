#pragma once
// The entry cells in the running velk6: the host over the main window and
// the active document, and the handlers of the cells and the edit bar
// installed into the entry bar.
namespace velk6 {
class Velk6App;
}

namespace velk6::entrycells {

class CellEvents;
class WindowHost;

// Installs the handlers into the entry bar (installEntryBar runs first).
// The application object owns them from then on; nothing happens while the
// entry bar is not the program's own.
void installEntryCells(Velk6App& app);

// The installed handlers and their host; null before installEntryCells.
CellEvents* installedCellEvents(Velk6App& app);
WindowHost* installedHost(Velk6App& app);

} // namespace velk6::entrycells
