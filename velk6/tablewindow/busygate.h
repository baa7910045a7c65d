#pragma once
// How a document window meets a working copy that another program holds
// locked. Every read and write of the window's connection that finds the
// file locked waits, but one user action (a key, a click, a command, a
// paint) waits at most kShortWaitMs in all, with the busy pointer; after
// that the file counts as busy: every statement fails at once, without a
// wait, until a look every kProbeMs finds the file free again, and then
// freed() asks the window to read again what it could not read.
//
// The user is told in one box: a command that fails on the lock tells it in
// its own box (tell()); an action that met the lock and told nothing (a
// paint, a move of the current record) gets the box once it is through, and
// the rows a paint could not read get it only once while the file stays busy.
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
    // name), unless this action told it already; true when the action met
    // the lock (and the box is the one to show for its failure).
    bool tell(const QString& title);
    // The reads that follow are those of a paint: their failure is told once
    // while the file stays busy, not once per paint.
    class Painting {
    public:
        explicit Painting(BusyGate* gate) : m_gate(gate) { if (m_gate) ++m_gate->m_painting; }
        ~Painting() { if (m_gate) --m_gate->m_painting; }
        Painting(const Painting&) = delete;
        Painting& operator=(const Painting&) = delete;
    private:
        BusyGate* m_gate;
    };

    // The text of the box.
    static QString busyText();

signals:
    // The file is free again after it was busy: what could not be read is read again.
    void freed();

private:
    bool wait(int tries);
    void actionEnded();
    void probe();
    void startAction();

    QPointer<QWidget> m_owner;
    std::function<QString()> m_title;
    db::Connection* m_conn = nullptr;
    QTimer m_probe;
    QElapsedTimer m_actionClock;   // runs from the first wait of the action under way
    bool m_actionOpen = false;
    bool m_cursorSet = false;
    bool m_busy = false;
    bool m_metInAction = false;
    bool m_metInCommand = false;
    bool m_toldInAction = false;
    bool m_toldInEpisode = false;   // told since the file was found busy
    bool m_probing = false;
    quint64 m_boxesAtStart = 0;   // boxes shown before the action under way
    int m_painting = 0;
    std::atomic<int> m_readerBusyMs {5000};
};

} // namespace tablewindow
