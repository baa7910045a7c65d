#pragma once
// The receiving end of the command channel, and the single-instance test.
//
// claim() takes the service for this process: an exclusive lock on a file
// beside the socket decides who owns the service (the lock dies with its
// process, so a crashed owner leaves nothing that blocks the next start), and
// the owner removes a socket file left behind and listens on a fresh one.
//
// Messages are handled one at a time, in order of arrival, on the thread that
// owns the server. A handler may run a nested event loop (a message box):
// messages that arrive meanwhile wait in the queue. While the server is held
// (the main window still loading) messages wait as well. Work posted with
// post() joins the same queue, so it runs after the messages that came before.
#include <QObject>
#include <QString>
#include <QList>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace ipc {

// Credentials of the peer process as the kernel reports them for the socket.
struct PeerCredentials {
    qint64 pid = 0;
    qint64 uid = -1;
};

struct ReceivedCommand {
    QString text;
    PeerCredentials peer;
};

class CommandServer : public QObject {
    Q_OBJECT
public:
    enum class Claim { Owner, AnotherRunning, Failed };

    explicit CommandServer(QObject* parent = nullptr);
    ~CommandServer() override;

    // Takes the service or finds that another process of this user holds it.
    Claim claim(const QString& service);
    QString error() const { return m_error; }
    QString path() const { return m_path; }

    // The handler answers true to accept a message, false to refuse it.
    using Handler = std::function<bool(const ReceivedCommand&)>;
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // Called for each message as it arrives, before it is queued; a message
    // is tagged with whatever the caller wants to know of its sender then
    // (whether the peer is a process this program started, for instance).
    using ArrivalHook = std::function<void(ReceivedCommand&)>;
    void setArrivalHook(ArrivalHook hook) { m_arrival = std::move(hook); }

    void hold();
    void release();
    bool held() const { return m_held; }

    void post(std::function<void()> work);
    int queued() const { return static_cast<int>(m_queue.size()); }

    // Stops listening and gives up the service.
    void close();

private:
    struct Pending;
    void onNewConnection();
    void onReadable(QLocalSocket* socket);
    void schedule();
    void drain();

    QLocalServer* m_server = nullptr;
    int m_lockFd = -1;
    QString m_path;
    QString m_error;
    Handler m_handler;
    ArrivalHook m_arrival;
    QList<std::shared_ptr<Pending>> m_queue;
    bool m_held = false;
    bool m_busy = false;
    bool m_scheduled = false;
};

// The peer credentials of a connected local socket (SO_PEERCRED).
PeerCredentials peerCredentials(qintptr socketDescriptor);

} // namespace ipc
