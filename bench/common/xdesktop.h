#pragma once
// Starts of programs with a window timed as the user sees them: on a real X
// server, from the start of the process to the first drawing into one of its
// top-level windows, seen from outside through the X server's damage
// reports (nothing in the program tells it). The program and its bare
// yardstick are stopped at the same point, whatever they are.
//
// The X server is the one DISPLAY names, or, when none is named, an Xvfb of
// this process's own at 1024x768 with the openbox window manager on it, ended
// with the process. The programs timed get that display and the xcb platform
// in their environment (onDesktop); this process's own stays as it is (a
// benchmark may run windows of its own off screen beside the starts).
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <memory>
#include <string>

namespace benchx {

// The display the starts run on; empty when no X server could be had (why:
// what failed).
QString desktop(QString* why = nullptr);
// A program's environment for a start on that display.
QProcessEnvironment onDesktop(QProcessEnvironment environment);

// The machine's load over the last minute (getloadavg), and a text of the
// lowest and highest seen through a run, for the figures' lines.
double loadNow();
class LoadSeen {
public:
    void look();
    bool empty() const { return m_low > m_high; }
    double high() const { return m_high; }
    // "load 1.2-3.4"
    std::string text() const;

private:
    double m_low = 1e9, m_high = -1;
};

// Watches the display for the first drawing into a top-level window of one
// process. One watch serves every start of a run, one start at a time.
class FirstPaint {
public:
    FirstPaint();
    ~FirstPaint();
    FirstPaint(const FirstPaint&) = delete;
    FirstPaint& operator=(const FirstPaint&) = delete;
    bool ok() const;
    QString why() const { return m_why; }

    // The seconds from clock's start until a top-level window of process
    // (started after the clock) was first drawn into; below 0 when the
    // process ended or nothing was drawn within limitMs. With
    // VELK_BENCH_SHOTS set to a folder, the window as it stood then is
    // saved there (<name>-<n>.png) to be looked at.
    double wait(const QProcess& process, const QElapsedTimer& clock, int limitMs = 60000, const QString& name = {});

private:
    struct X;
    std::unique_ptr<X> m_x;
    QString m_why;
};

// The one watch of this process (made at the first call, after desktop()).
FirstPaint& firstPaint();

// Ends a started program after its timing: SIGTERM (a companion closes its
// window and sends its reply as on a close), killed when it has not ended
// within limitMs.
void endProgram(QProcess& process, int limitMs = 20000);

} // namespace benchx
