#pragma once
// Starting companion programs and following them until they end.
//
// A started program is a child of this process; the tracker holds a pidfd
// for it, so the number it hands out as the task id always names that very
// process while it is tracked: a process id that the system has given to
// another program after the companion ended is never reported as running,
// never signalled and never taken for the companion.
//
// The task id is the process id; 0 means no process. exited() fires once per
// started program, after it has been reaped.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

namespace ipc {

struct StartRequest {
    QString program;                  // path of the executable
    QStringList arguments;            // each passed as one argument, as given
    QByteArray standardInput;         // written to the child's standard input, then closed
    QList<QPair<QByteArray, QByteArray>> environment;   // added to this process's environment
    QString workingDirectory;         // empty: the current one
};

class ProcessTracker : public QObject {
    Q_OBJECT
public:
    explicit ProcessTracker(QObject* parent = nullptr);
    ~ProcessTracker() override;

    // Starts the program without waiting for it; returns its task id, or 0
    // with *error set when it cannot be started.
    qint64 start(const StartRequest& request, QString* error = nullptr);

    // True while the program started under this task id has not ended.
    bool isRunning(qint64 taskId) const;
    // Asks a running program to close (SIGTERM); false when it is not ours or
    // no longer runs.
    bool terminate(qint64 taskId);

signals:
    void exited(qint64 taskId, int exitCode);

private:
    struct Child;
    void reap(qint64 pid);
    QHash<qint64, Child*> m_children;
};

} // namespace ipc
