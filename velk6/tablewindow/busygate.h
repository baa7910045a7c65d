#pragma once
// How a document window meets a working copy that another program holds
// locked. Every read and write of the window's connection that finds the
// file locked waits, but one user action (a key, a click, a command, a
// paint) waits at most kShortWaitMs in all, with the busy pointer; after
// that the file counts as busy: every statement fails at once, without a
// wait, until a look every kProbeMs finds the file free again, and then
// freed() asks the window to read again what it could not read.
//
// The user is told in one box while the file stays busy (from the wait that
// found it busy until it is seen free), however many keys, paints and
// commands meet the lock meanwhile: the first command that fails on the lock
// tells it in a box titled with its name (tell()); an action that met the
// lock and told nothing (a paint, a move of the current record) gets the box
// once it is through. The box stands beside the window, which goes on taking
// the keys the user presses for it.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>

class QWidget;

namespace db {
class Connection;
}

namespace tablewindow {

class BusyGate : public QObject {
    Q_OBJECT
public:
    static constexpr int kShortWaitMs = 700;
    static constexpr int kProbeMs = 250;

    // owner: the window the box belongs to; title: the box's title when no
    // command names it (the shown table).
    BusyGate(QWidget* owner, std::function<QString()> title);
    ~BusyGate() override;

    // The connection's waits go through the gate (kept across its openings).
    void attach(db::Connection& conn);
    // The file was found locked and has not been seen free since.
    bool busy() const { return m_busy; }
    // The action under way met the lock (what it could not read or write
    // failed because of it).
    bool metLock() const { return m_metInAction; }
    // Tells that the document is busy in one box titled title (a command's
    // name), unless this action or another since the file was found busy
    // told it already; true when the action met the lock (and the box, shown
    // now or before, is the one that tells its failure).
    bool tell(const QString& title);
    // The same for a command that failed with the error given: a busy file
    // reported by SQLite without a wait of the gate (a lock met at once, a
    // connection of the command's own) is met as one the gate waited for.
    bool tell(const QString& title, int number, const QString& description);
    // The text of the box.
    static QString busyText();

signals:
    // The file is free again after it was busy: what could not be read is read again.
    void freed();

private:
    bool wait(int tries);
    void actionEnded();
    void probe();
    void showBox(const QString& title);
    void startAction();
    void becomeBusy();

    QPointer<QWidget> m_owner;
    std::function<QString()> m_title;
    db::Connection* m_conn = nullptr;
    QTimer m_probe;
    QElapsedTimer m_actionClock;   // runs from the first wait of the action under way
    bool m_actionOpen = false;
    bool m_cursorSet = false;
    bool m_busy = false;
    bool m_metInAction = false;
    bool m_toldInAction = false;
    bool m_toldInEpisode = false;   // told since the file was found busy
    bool m_probing = false;
    quint64 m_boxesAtStart = 0;   // boxes shown before the action under way
    std::atomic<int> m_readerBusyMs {5000};
};

} // namespace tablewindow
