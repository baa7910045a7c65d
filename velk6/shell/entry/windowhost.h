#pragma once
// The entry cells' host in the running velk6: the slices over the main
// window's controls (the entry bar's items, the edit bar, the status bar,
// the balloon tips), the active document's slot and the current record of
// its grid window, the entry bar's lock, the vessel look-ups of the
// computation and the neighbouring commands of record editing, joined into
// the one EntryCellHost the cells take.
#include "velk6/shell/entry/windowslices.h"

namespace velk6::entrycells {

class WindowHost final : private WindowContext,
                         public EntryCellHost,
                         public WindowProgram,
                         public WindowRecord,
                         public WindowBar,
                         public WindowEditBar,
                         public WindowMemory,
                         public WindowVessel {
public:
    WindowHost(Velk6App& app, entrybar::EntryBar& bar);
};

} // namespace velk6::entrycells
