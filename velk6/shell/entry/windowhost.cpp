/*
 * Builds the host by giving its slices one shared context, which is itself a base of the host.
 */
#include "velk6/shell/entry/windowhost.h"

namespace velk6::entrycells {

// The casts are needed: a bare *this would fit a slice's copy constructor as well as its context
// constructor, and the call would be ambiguous.
WindowHost::WindowHost(Velk6App& app, entrybar::EntryBar& bar)
    : WindowContext(app, bar, *this),
      WindowProgram(static_cast<const WindowContext&>(*this)),
      WindowRecord(static_cast<const WindowContext&>(*this)),
      WindowBar(static_cast<const WindowContext&>(*this)),
      WindowEditBar(static_cast<const WindowContext&>(*this)),
      WindowMemory(static_cast<const WindowContext&>(*this)),
      WindowVessel(static_cast<const WindowContext&>(*this))
{
}

} // namespace velk6::entrycells
