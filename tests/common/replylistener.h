#pragma once
// velk6's end of the command channel for a test that runs a companion's
// window in its own process: a listener on velk6's service (velkX|MDIFDDE)
// in the channel of the test's program folder, so the window's replies and
// notices go out as they do in use, to velk6's socket, the window waiting
// for the acknowledgement. The listener runs on a thread of its own (the
// window's send blocks the test's thread until it is answered), accepts every
// message and keeps its text. A message is kept before it is acknowledged:
// once the window's close (or whatever sent it) has returned, its text is in.
//
// Make it after the test's program folder is set, and let it go before the
// folder is; it claims the service when made (check listening()).
#include "common/ddeclient.h"
#include "platform/ipc/commandserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <utility>

namespace testsupport {

class ReplyListener : private QThread {
public:
    ReplyListener()
    {
        start();
        QMutexLocker lock(&m_mutex);
        while (!m_ready)
            m_readyNow.wait(&m_mutex);
    }
    ~ReplyListener() override
    {
        quit();
        wait();
        // The channel belongs to the test's program folder: nothing of it stays.
        if (!m_path.isEmpty()) {
            QFile::remove(m_path + QStringLiteral(".lock"));
            QDir().rmdir(QFileInfo(m_path).path());
        }
    }
    ReplyListener(const ReplyListener&) = delete;
    ReplyListener& operator=(const ReplyListener&) = delete;

    // True once the service is ours; else why not.
    bool listening() const { return m_listening; }
    QString error() const { return m_error; }

    // The texts received so far, in order of arrival.
    QStringList texts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_texts;
    }
    // The same, forgotten from here on.
    QStringList take()
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_texts, {});
    }

private:
    void run() override
    {
        ipc::CommandServer server;
        const bool owner = server.claim(common::ddeService()) == ipc::CommandServer::Claim::Owner;
        server.setHandler([this](const ipc::ReceivedCommand& c) {
            QMutexLocker lock(&m_mutex);
            m_texts << c.text;
            return true;
        });
        {
            QMutexLocker lock(&m_mutex);
            m_listening = owner;
            m_path = owner ? server.path() : QString();
            m_error = owner ? QString() : QStringLiteral("the service is not ours: ") + server.error();
            m_ready = true;
            m_readyNow.wakeAll();
        }
        if (owner)
            exec();
        server.close();
    }

    mutable QMutex m_mutex;
    QWaitCondition m_readyNow;
    bool m_ready = false;
    bool m_listening = false;
    QString m_path;
    QString m_error;
    QStringList m_texts;
};

} // namespace testsupport
