#include "common/ddeclient.h"

#include "common/msgbox.h"
#include "platform/ipc/commandclient.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTimer>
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

namespace {

// Closes the boxes and dialogs that are up, innermost first, as Esc would.
void closeModalWidgets()
{
    for (int guard = 0; guard < 32; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal && modal->isVisible())
            modal->hide();
    }
}

} // namespace

void endOnTerminate(QWidget* window)
{
    QPointer<QWidget> target(window);
    setEnding();
    closeModalWidgets();
    if (target)
        target->close();
    // The program ends: now, or as soon as its event loop runs when the
    // signal came during start-up, inside a box's own loop. Whatever box
    // code still asks for is answered as closed (setEnding).
    static QTimer* ender = nullptr;
    if (!ender) {
        ender = new QTimer(QCoreApplication::instance());
        ender->setInterval(20);
        QObject::connect(ender, &QTimer::timeout, [] {
            closeModalWidgets();
            QCoreApplication::exit(0);
        });
    }
    ender->start();
}

void closeOnTerminate(QWidget* window)
{
    if (g_termPipe[0] < 0 && ::pipe2(g_termPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // The notifier belongs to the application, not to the window: a box
    // shown before the window is even up must be closed as well.
    auto* notifier = new QSocketNotifier(g_termPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QPointer<QWidget> target(window);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [target] {
        char buf[16];
        while (::read(g_termPipe[0], buf, sizeof buf) > 0) {
        }
        endOnTerminate(target);
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
}

} // namespace common
