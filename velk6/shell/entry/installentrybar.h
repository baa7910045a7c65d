#pragma once
// The entry bar in the running velk6: installed over the application object
// through its host, which the application object keeps.
namespace velk6 {
class Velk6App;
}

namespace velk6::entrybar {

// Installs the entry bar into the application's services and hands its
// items to the computation.
void installEntryBar(Velk6App& app);

} // namespace velk6::entrybar
