#include "platform/ipc/commandclient.h"

#include "platform/ipc/channel.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>

namespace ipc {

SendResult sendCommand(const QString& service, const QString& text, int timeoutMs, int connectMs)
{
    const QString path = socketPath(service);
    if (path.isEmpty())
        return SendResult::NoServer;

    QLocalSocket socket;
    QDeadlineTimer connectDeadline(connectMs);
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(qMax(1, timeoutMs)))
            break;
        if (connectDeadline.hasExpired())
            return SendResult::NoServer;
        QThread::msleep(20);
    }

    socket.write(encodeFrame(text));
    QDeadlineTimer deadline(timeoutMs);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(static_cast<int>(qMax<qint64>(1, deadline.remainingTime()))))
            return deadline.hasExpired() ? SendResult::TimedOut : SendResult::NoServer;
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired())
            return SendResult::TimedOut;
        if (!socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
            if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() < 1)
                return deadline.hasExpired() ? SendResult::TimedOut : SendResult::Refused;
        }
    }
    char ack = ackRefused;
    socket.read(&ack, 1);
    socket.disconnectFromServer();
    return ack == ackAccepted ? SendResult::Accepted : SendResult::Refused;
}

} // namespace ipc
