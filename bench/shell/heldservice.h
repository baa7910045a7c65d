#pragma once
// The start of a bare yardstick as velk6 starts: velk6's command service
// taken at once, its messages held until the window is up (release()), each
// then acknowledged from the event loop.
#include "platform/ipc/commandserver.h"

namespace shellbench {

inline void holdCommandService(ipc::CommandServer& server)
{
    server.claim(QStringLiteral("velkX|MDIFDDE"));
    server.hold();
    server.setHandler([](const ipc::ReceivedCommand&) { return true; });
}

} // namespace shellbench
