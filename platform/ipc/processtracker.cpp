#include "platform/ipc/processtracker.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ipc {

struct ProcessTracker::Child {
    qint64 pid = 0;
    int pidfd = -1;
    QSocketNotifier* exitNotifier = nullptr;
    QTimer* poll = nullptr;              // when the kernel offers no pidfd
    int stdinFd = -1;
    QByteArray stdinRest;
    QSocketNotifier* stdinNotifier = nullptr;
    bool ended = false;
};

namespace {

int openPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    Q_UNUSED(pid);
    errno = ENOSYS;
    return -1;
#endif
}

// Writes what the pipe takes now; true when everything is written or the
// reader has gone.
bool writeSome(int fd, QByteArray& rest)
{
    while (!rest.isEmpty()) {
        const ssize_t n = ::write(fd, rest.constData(), static_cast<size_t>(rest.size()));
        if (n > 0) {
            rest.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        rest.clear();   // EPIPE or another failure: the child does not read
    }
    return true;
}

std::vector<QByteArray> buildEnvironment(const QList<QPair<QByteArray, QByteArray>>& added)
{
    std::vector<QByteArray> env;
    for (char** e = environ; e && *e; ++e) {
        const QByteArray entry(*e);
        const QByteArray name = entry.left(entry.indexOf('='));
        bool replaced = false;
        for (const auto& [key, value] : added)
            replaced = replaced || key == name;
        if (!replaced)
            env.push_back(entry);
    }
    for (const auto& [key, value] : added)
        env.push_back(key + '=' + value);
    return env;
}

} // namespace

ProcessTracker::ProcessTracker(QObject* parent) : QObject(parent)
{
    // A child that closes its standard input early must not end us.
    ::signal(SIGPIPE, SIG_IGN);
}

ProcessTracker::~ProcessTracker()
{
    // Children keep running; they are only no longer followed.
    for (Child* child : std::as_const(m_children)) {
        if (child->stdinFd >= 0)
            ::close(child->stdinFd);
        if (child->pidfd >= 0)
            ::close(child->pidfd);
        delete child;
    }
}

qint64 ProcessTracker::start(const StartRequest& request, QString* error)
{
    const QByteArray program = QFile::encodeName(request.program);
    std::vector<QByteArray> args{program};
    for (const QString& a : request.arguments)
        args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> env = buildEnvironment(request.environment);
    std::vector<char*> envp;
    for (QByteArray& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return 0;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
    const QByteArray dir = QFile::encodeName(request.workingDirectory);
    if (!dir.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program.constData(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(pipeFds[0]);
    if (rc != 0) {
        ::close(pipeFds[1]);
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(rc));
        return 0;
    }

    auto* child = new Child;
    child->pid = pid;
    m_children.insert(pid, child);

    // Standard input: the bytes asked for, then end of file.
    child->stdinRest = request.standardInput;
    ::fcntl(pipeFds[1], F_SETFL, ::fcntl(pipeFds[1], F_GETFL) | O_NONBLOCK);
    if (writeSome(pipeFds[1], child->stdinRest)) {
        ::close(pipeFds[1]);
    } else {
        child->stdinFd = pipeFds[1];
        child->stdinNotifier = new QSocketNotifier(pipeFds[1], QSocketNotifier::Write, this);
        connect(child->stdinNotifier, &QSocketNotifier::activated, this, [child] {
            if (writeSome(child->stdinFd, child->stdinRest)) {
                child->stdinNotifier->setEnabled(false);
                child->stdinNotifier->deleteLater();
                child->stdinNotifier = nullptr;
                ::close(child->stdinFd);
                child->stdinFd = -1;
            }
        });
    }

    child->pidfd = openPidfd(pid);
    if (child->pidfd >= 0) {
        child->exitNotifier = new QSocketNotifier(child->pidfd, QSocketNotifier::Read, this);
        connect(child->exitNotifier, &QSocketNotifier::activated, this, [this, pid] { reap(pid); });
    } else {
        child->poll = new QTimer(this);
        child->poll->setInterval(100);
        connect(child->poll, &QTimer::timeout, this, [this, pid] { reap(pid); });
        child->poll->start();
    }
    return pid;
}

void ProcessTracker::reap(qint64 pid)
{
    Child* child = m_children.value(pid);
    if (!child || child->ended)
        return;
    int status = 0;
    const pid_t r = ::waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
    if (r == 0)
        return;   // still running (a spurious wake-up)
    child->ended = true;
    m_children.remove(pid);
    if (child->exitNotifier) {
        child->exitNotifier->setEnabled(false);
        child->exitNotifier->deleteLater();
    }
    if (child->poll) {
        child->poll->stop();
        child->poll->deleteLater();
    }
    if (child->pidfd >= 0)
        ::close(child->pidfd);
    if (child->stdinNotifier) {
        child->stdinNotifier->setEnabled(false);
        child->stdinNotifier->deleteLater();
    }
    if (child->stdinFd >= 0)
        ::close(child->stdinFd);
    const int code = (r > 0 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    delete child;
    emit exited(pid, code);
}

bool ProcessTracker::isRunning(qint64 taskId) const
{
    const Child* child = m_children.value(taskId);
    return child && !child->ended;
}

bool ProcessTracker::terminate(qint64 taskId)
{
    Child* child = m_children.value(taskId);
    if (!child || child->ended)
        return false;
#ifdef SYS_pidfd_send_signal
    if (child->pidfd >= 0)
        return ::syscall(SYS_pidfd_send_signal, child->pidfd, SIGTERM, nullptr, 0) == 0;
#endif
    return ::kill(static_cast<pid_t>(taskId), SIGTERM) == 0;
}

} // namespace ipc
