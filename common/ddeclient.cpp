#include "common/ddeclient.h"

#include "platform/ipc/commandclient.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace common {

QString ddeService()
{
    return QStringLiteral("velkX|MDIFDDE");
}

bool sendDdeCommand(const QString& command, int timeoutMs)
{
    return ipc::sendCommand(ddeService(), command, timeoutMs) == ipc::SendResult::Accepted;
}

std::optional<QString> readCompanionCommandLine(const QStringList& arguments)
{
    if (qgetenv(commandLineVariable) == commandLineOnStdin) {
        qunsetenv(commandLineVariable);   // not for programs this one starts
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray bytes = in.readAll();
        if (in.error() != QFileDevice::NoError)
            return std::nullopt;
        return QString::fromUtf8(bytes);
    }
    return arguments.size() > 1 ? arguments.at(1) : QString();
}

QString companionCommandLine(const QStringList& arguments)
{
    return readCompanionCommandLine(arguments).value_or(QString());
}

namespace {
int g_termPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_termPipe[1], &c, 1);
}
} // namespace

void closeOnTerminate(QWidget* window)
{
    if (g_termPipe[0] < 0 && ::pipe2(g_termPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_termPipe[0], QSocketNotifier::Read, window);
    QPointer<QWidget> target(window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [target] {
        char buf[16];
        while (::read(g_termPipe[0], buf, sizeof buf) > 0) {
        }
        if (target)
            target->close();
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
}

} // namespace common
