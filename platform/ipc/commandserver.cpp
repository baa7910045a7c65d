#include "platform/ipc/commandserver.h"

#include "platform/ipc/channel.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ipc {

namespace {
// A connection that has not sent its whole message by then is dropped.
constexpr int incompleteMessageMs = 10000;
} // namespace

struct CommandServer::Pending {
    QPointer<QLocalSocket> socket;       // null for posted work
    ReceivedCommand command;
    std::function<void()> work;
};

PeerCredentials peerCredentials(qintptr socketDescriptor)
{
    PeerCredentials peer;
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0) {
        peer.pid = cred.pid;
        peer.uid = cred.uid;
    }
    return peer;
}

CommandServer::CommandServer(QObject* parent) : QObject(parent) {}

CommandServer::~CommandServer()
{
    close();
}

CommandServer::Claim CommandServer::claim(const QString& service)
{
    close();
    m_error.clear();
    m_path = socketPath(service, &m_error);
    if (m_path.isEmpty())
        return Claim::Failed;

    const QByteArray lockPath = QFile::encodeName(m_path + QStringLiteral(".lock"));
    m_lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd < 0) {
        m_error = QStringLiteral("cannot open the lock file of %1").arg(m_path);
        return Claim::Failed;
    }
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
        return Claim::AnotherRunning;
    }

    // We own the service: whatever socket file is there is left over.
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        m_error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        ::close(m_lockFd);
        m_lockFd = -1;
        return Claim::Failed;
    }
    connect(m_server, &QLocalServer::newConnection, this, &CommandServer::onNewConnection);
    return Claim::Owner;
}

void CommandServer::close()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

void CommandServer::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        const PeerCredentials peer = peerCredentials(socket->socketDescriptor());
        if (peer.uid != static_cast<qint64>(::geteuid())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto reader = std::make_shared<FrameReader>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader, peer] {
            reader->feed(socket);
            if (reader->bad()) {
                socket->abort();
                socket->deleteLater();
                return;
            }
            if (!reader->complete())
                return;
            disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
            auto pending = std::make_shared<Pending>();
            pending->socket = socket;
            pending->command.text = reader->text();
            pending->command.peer = peer;
            if (m_arrival)
                m_arrival(pending->command);
            m_queue.append(pending);
            schedule();
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(incompleteMessageMs, socket, [socket, reader] {
            if (!reader->complete())
                socket->abort();
        });
        if (socket->bytesAvailable() > 0)
            emit socket->readyRead();
    }
}

void CommandServer::hold()
{
    m_held = true;
}

void CommandServer::release()
{
    m_held = false;
    schedule();
}

void CommandServer::post(std::function<void()> work)
{
    auto pending = std::make_shared<Pending>();
    pending->work = std::move(work);
    m_queue.append(pending);
    schedule();
}

void CommandServer::schedule()
{
    if (m_scheduled || m_busy || m_held || m_queue.isEmpty())
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        drain();
    });
}

void CommandServer::drain()
{
    if (m_busy)
        return;
    m_busy = true;
    while (!m_held && !m_queue.isEmpty()) {
        const std::shared_ptr<Pending> next = m_queue.takeFirst();
        if (next->work) {
            next->work();
            continue;
        }
        const bool accepted = m_handler ? m_handler(next->command) : false;
        if (QLocalSocket* socket = next->socket.data()) {
            if (socket->state() == QLocalSocket::ConnectedState) {
                const char ack = accepted ? ackAccepted : ackRefused;
                socket->write(&ack, 1);
                socket->flush();
                socket->disconnectFromServer();
            } else {
                socket->deleteLater();
            }
        }
    }
    m_busy = false;
}

} // namespace ipc
