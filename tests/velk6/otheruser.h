#pragma once
// Another process that holds a working copy locked (BEGIN EXCLUSIVE) until
// it lets go: every read and write of velk6 on that copy then waits out its
// busy time and fails, as it does while another program has the file.
#include "tests/platform/db/dbwriterprocess.h"

namespace velk6test {

class OtherUserLock {
public:
    explicit OtherUserLock(const QString& path) : m_process({path})
    {
        m_held = m_process.started() && m_process.run("BEGIN EXCLUSIVE");
    }
    ~OtherUserLock() { release(); }
    OtherUserLock(const OtherUserLock&) = delete;
    OtherUserLock& operator=(const OtherUserLock&) = delete;

    bool held() const { return m_held; }
    void release()
    {
        if (m_held)
            m_held = !m_process.run("COMMIT");
    }

private:
    DbWriterProcess m_process;
    bool m_held = false;
};

} // namespace velk6test
