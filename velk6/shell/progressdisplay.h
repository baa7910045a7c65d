#pragma once
// The main window's progress bar as a long operation drives it, one value a
// record. QProgressBar repaints itself at once on every change it can show,
// which costs more than a record's own work; here a value goes to the bar at
// once when the bar is hidden, when it goes back (a new pass begins) or
// reaches the end, and otherwise at most every kInterval ms: the latest value
// waits for a timer that the operation's yields to the event loop let fire.
// The bar still moves while the work runs, and value() is always the latest.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QProgressBar;

namespace velk6 {

class ProgressDisplay : public QObject {
public:
    static constexpr int kInterval = 30;

    // The display of bar, made on first use and kept as the bar's child.
    static ProgressDisplay& of(QProgressBar* bar);

    void setValue(int value);
    int value() const;
    void setVisible(bool visible);

private:
    explicit ProgressDisplay(QProgressBar* bar);
    void show();

    QProgressBar* m_bar;
    QTimer m_timer;
    QElapsedTimer m_shown;     // since the bar last took a value while visible
    int m_value = 0;
    bool m_waiting = false;    // m_value is not on the bar yet
};

} // namespace velk6
