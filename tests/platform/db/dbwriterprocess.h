#pragma once
// The db_writer helper (dbwriter.cpp) in a process of its own, on the files
// named: each line of SQL sent runs on every file, answered "ok" or not.
// Needs DBWRITER_PATH, the helper's path. busyMs is how long the helper's
// statements wait for a lock held elsewhere; an answer is awaited that long
// and ten seconds more.
#include <QByteArray>
#include <QProcess>
#include <QStringList>

class DbWriterProcess {
public:
    explicit DbWriterProcess(const QStringList& files, int busyMs = 5000)
        : m_answerMs(busyMs + 10000)
    {
        m_process.start(QStringLiteral(DBWRITER_PATH), QStringList {QStringLiteral("--busy=%1").arg(busyMs)} + files);
        m_started = m_process.waitForStarted() && answer() == "ready";
    }
    ~DbWriterProcess()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    DbWriterProcess(const DbWriterProcess&) = delete;
    DbWriterProcess& operator=(const DbWriterProcess&) = delete;

    bool started() const { return m_started; }
    bool run(const QByteArray& sql)
    {
        send(sql);
        return answered();
    }
    // Sends the SQL without waiting for its answer (answered() takes it).
    void send(const QByteArray& sql)
    {
        m_process.write(sql + '\n');
        m_process.waitForBytesWritten(10000);
    }
    bool answered() { return answer() == "ok"; }

private:
    QByteArray answer()
    {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(m_answerMs))
                return {};
        return m_process.readLine().trimmed();
    }
    const int m_answerMs;
    QProcess m_process;
    bool m_started = false;
};
