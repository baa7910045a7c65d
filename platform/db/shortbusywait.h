#pragma once
// A shorter wait for a locked file while a piece of work stands (a row read
// for a grid's paint, which shows a file another program holds as busy at
// once rather than after the connection's busy timeout):
//
//   const ShortBusyWait wait(conn, kShowingWaitMs);
//   ... statements of conn, each waiting at most kShowingWaitMs ...
//
// When it ends, the wait in force before comes back. Inside another one, the
// shorter of the two holds. The only way to limit a connection's wait: no
// caller sets or restores the limit by hand.
#include "platform/db/connectionimpl.h"

#include <algorithm>

namespace db {

class ShortBusyWait {
public:
    // conn waits at most ms for a locked file while this stands (never
    // longer than its own busy timeout, nor than a wait this one stands inside).
    ShortBusyWait(ConnectionImpl& conn, int ms) : m_conn(conn), m_before(conn.m_waitLimitMs)
    {
        const int limit = std::max(ms, 0);
        m_conn.m_waitLimitMs = m_before >= 0 ? std::min(m_before, limit) : limit;
    }
    ~ShortBusyWait() { m_conn.m_waitLimitMs = m_before; }
    ShortBusyWait(const ShortBusyWait&) = delete;
    ShortBusyWait& operator=(const ShortBusyWait&) = delete;

private:
    ConnectionImpl& m_conn;
    const int m_before;
};

} // namespace db
