#pragma once
// The sending end of the command channel: one message, one acknowledgement.
#include <QString>

namespace ipc {

enum class SendResult { Accepted, Refused, NoServer, TimedOut };

// Connects to the service (retrying for connectMs while its owner may still be
// starting), sends text and waits up to timeoutMs for the acknowledgement.
// Blocks the calling thread; nothing else runs meanwhile.
SendResult sendCommand(const QString& service, const QString& text, int timeoutMs, int connectMs = 0);

} // namespace ipc
