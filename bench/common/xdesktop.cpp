/*
 * Times a program's start by watching an X display from outside, and runs a private Xvfb with
 * openbox when DISPLAY is empty. desktop() settles on the display once, onDesktop() hands it to
 * the programs, and the one FirstPaint connects to it and follows the top-level windows created
 * from then on. wait() takes a process already started together with its clock, matches drawing to
 * it by process id and gives the seconds; endProgram() then ends the process. Display, watch and
 * child pids are shared by the whole process, so starts run one after another.
 */
#include "bench/common/xdesktop.h"
#include "bench/common/ratio.h"
#include "tests/common/displayfd.h"


#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace benchx {

namespace {

// The Xvfb and openbox of this process, ended when it ends.
pid_t g_server = 0;
pid_t g_manager = 0;
QString g_display;

// Runs at exit. The window manager goes first, while its server still answers; a pid of 0 (not
// started) or -1 (fork failed) is passed over, since kill() would take either as a group of
// processes.
void endDesktop()
{
    for (pid_t* pid : {&g_manager, &g_server}) {
        if (*pid <= 0)
            continue;
        ::kill(*pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && ::waitpid(*pid, &status, WNOHANG) == 0; ++i)
            ::usleep(20000);
        // waitpid gives 0 only for a child still running; one collected by the loop above gives -1
        // here. SIGKILL is therefore sent only after about 2 seconds (100 waits of 20 ms).
        if (::waitpid(*pid, &status, WNOHANG) == 0) {
            ::kill(*pid, SIGKILL);
            ::waitpid(*pid, &status, 0);
        }
        *pid = 0;
    }
}

// Errors of requests on windows that are gone meanwhile (a damage watch on a
// window destroyed before the request came) are no concern of the timing.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// Gives the child's pid, or -1 when fork fails. A program that cannot be executed is not seen
// here: its child ends with 127, and the caller notices only that the expected display or window
// manager never appears.
pid_t spawn(const char* const argv[], int keepFd = -1)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // Descriptors pass through exec unless closed, so the child would keep this process's
        // files and pipes open. keepFd is the one that has to survive: Xvfb writes its display
        // number to it.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepFd)
                ::close(fd);
        ::execvp(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    return pid;
}

// A window manager following the EWMH standard sets this property on the root window once it is in
// charge, so its presence tells more than a running openbox process would.
bool windowManagerRuns(Display* d)
{
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                          &after, &data)
                           == Success
                       && count == 1;
    if (data)
        XFree(data);
    return found;
}

QString startOwnDesktop()
{
    // Xvfb picks a free display number itself and reports it through this pipe. The parent closes
    // its write end after the fork, as a reader sees the end of a pipe only when no write end is
    // left open.
    int fds[2];
    if (::pipe(fds) != 0)
        return QStringLiteral("no pipe");
    const std::string fd = std::to_string(fds[1]);
    const char* server[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                            "-noreset", nullptr};
    g_server = spawn(server, fds[1]);
    ::close(fds[1]);
    // Registered before the checks below, so that a server that started is also ended when a later
    // step fails and returns its text.
    std::atexit(endDesktop);
    if (g_server < 0) {
        ::close(fds[0]);
        return QStringLiteral("cannot start Xvfb");
    }
    // One clock covers both waits: if Xvfb takes 5 seconds to give its number, openbox has 25 of
    // the 30 seconds left.
    QElapsedTimer clock;
    clock.start();
    const QByteArray number = testx::readDisplayNumber(fds[0], 30000);
    ::close(fds[0]);
    if (number.isEmpty())
        return QStringLiteral("Xvfb did not start (scripts/setup.sh installs it)");
    const QByteArray display = ':' + number;
    g_display = QString::fromLatin1(display);
    const QByteArray displayVariable = "DISPLAY=" + display;
    // env sets DISPLAY for openbox alone; this process's own environment is not changed.
    const char* manager[] = {"env", displayVariable.constData(), "openbox", "--sm-disable", nullptr};
    g_manager = spawn(manager);
    Display* d = XOpenDisplay(display.constData());
    if (!d)
        return QStringLiteral("cannot open the display of Xvfb");
    bool managed = false;
    while (!(managed = windowManagerRuns(d)) && clock.elapsed() < 30000)
        ::usleep(20000);
    XCloseDisplay(d);
    return managed ? QString() : QStringLiteral("openbox did not take the screen (scripts/setup.sh installs it)");
}

} // namespace

// The choice is made at the first call and kept, a failure included, so later calls neither retry
// nor start a second server. A DISPLAY that is set is taken without trying it; FirstPaint finds
// out whether it opens.
QString desktop(QString* why)
{
    static QString failure;
    static const QString display = [] {
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            return qEnvironmentVariable("DISPLAY");
        failure = startOwnDesktop();
        return failure.isEmpty() ? g_display : QString();
    }();
    if (why)
        *why = failure;
    return display;
}

QProcessEnvironment onDesktop(QProcessEnvironment environment)
{
    environment.insert(QStringLiteral("DISPLAY"), desktop());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // No input method: its start would be timed with each program's.
    environment.remove(QStringLiteral("QT_IM_MODULE"));
    return environment;
}

double loadNow()
{
    return benchratio::loadAverage();
}

void LoadSeen::look()
{
    // A load that could not be read (-1) is left out, or it would become the lowest seen. With no
    // reading at all the limits stay crossed (1e9 and -1), which is what empty() tests.
    const double l = loadNow();
    if (l < 0)
        return;
    m_low = std::min(m_low, l);
    m_high = std::max(m_high, l);
}

std::string LoadSeen::text() const
{
    if (empty())
        return "load unknown";
    char buf[64];
    std::snprintf(buf, sizeof buf, "load %.1f-%.1f", m_low, m_high);
    return buf;
}

struct FirstPaint::X {
    Display* display = nullptr;
    int damageEvent = 0;
    Atom pidAtom = None;
    // Every top-level window made since the watch began, with its damage
    // watch; the process of each once asked.
    std::map<Window, Damage> watched;
    // Holds 0 for a window that had no process id when asked; ownerOf() asks again for those, as a
    // program may set the property after creating the window.
    std::map<Window, long> owner;
    int shots = 0;

    long ownerOf(Window w)
    {
        if (auto it = owner.find(w); it != owner.end() && it->second > 0)
            return it->second;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Xlib hands out items of format 32 as an array of long, also where long has 64 bits,
        // hence the cast to long below.
        long pid = 0;
        if (XGetWindowProperty(display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
                == Success
            && count == 1 && format == 32)
            pid = *reinterpret_cast<long*>(data);
        if (data)
            XFree(data);
        owner[w] = pid;
        return pid;
    }

    void save(Window w, const QString& name)
    {
        const QString folder = qEnvironmentVariable("VELK_BENCH_SHOTS");
        if (folder.isEmpty())
            return;
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, w, &a))
            return;
        // The part of the window on the screen (X gives no pixels beyond it).
        int rootX = 0, rootY = 0;
        Window child = None;
        XTranslateCoordinates(display, w, a.root, 0, 0, &rootX, &rootY, &child);
        // Cuts the size at the right and bottom edges: a window 800 wide at x 400 on a screen of
        // 1024 leaves 624 columns.
        a.width = std::min(a.width, WidthOfScreen(a.screen) - rootX);
        a.height = std::min(a.height, HeightOfScreen(a.screen) - rootY);
        if (a.width <= 0 || a.height <= 0)
            return;
        XImage* image = XGetImage(display, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
        if (!image)
            return;
        // Pixel values are used directly as red, green and blue, which fits a 24-bit TrueColor
        // screen; the alpha byte is filled in because X leaves it undefined.
        QImage shot(a.width, a.height, QImage::Format_RGB32);
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                shot.setPixel(x, y, QRgb(XGetPixel(image, x, y)) | 0xff000000u);
        XDestroyImage(image);
        QDir().mkpath(folder);
        // The number counts on over all names of this watch, so a picture start-1.png can be
        // followed by bare-2.png.
        shot.save(QStringLiteral("%1/%2-%3.png").arg(folder, name.isEmpty() ? QStringLiteral("start") : name).arg(++shots));
    }
};

// Each failure leaves the display null and its text in m_why; ok() and wait() go by the null
// display.
FirstPaint::FirstPaint() : m_x(std::make_unique<X>())
{
    const QString display = desktop(&m_why);
    if (display.isEmpty())
        return;
    // The handler holds for every Xlib connection of this process. Xlib's default one would end
    // the process at the first failed request.
    XSetErrorHandler(ignoreErrors);
    m_x->display = XOpenDisplay(display.toLocal8Bit().constData());
    if (!m_x->display) {
        m_why = QStringLiteral("cannot open display ") + display;
        return;
    }
    int error = 0;
    if (!XDamageQueryExtension(m_x->display, &m_x->damageEvent, &error)) {
        m_why = QStringLiteral("the X server has no damage extension");
        XCloseDisplay(m_x->display);
        m_x->display = nullptr;
        return;
    }
    m_x->pidAtom = XInternAtom(m_x->display, "_NET_WM_PID", False);
    // Reports windows created directly under the root from now on; those already there are not
    // watched. XSync returns only when the server has taken the request, so a program started
    // afterwards cannot create its window unseen.
    XSelectInput(m_x->display, DefaultRootWindow(m_x->display), SubstructureNotifyMask);
    XSync(m_x->display, False);
}

FirstPaint::~FirstPaint()
{
    if (m_x->display)
        XCloseDisplay(m_x->display);
}

bool FirstPaint::ok() const { return m_x->display != nullptr; }

double FirstPaint::wait(const QProcess& process, const QElapsedTimer& clock, int limitMs, const QString& name)
{
    Display* d = m_x->display;
    if (!d)
        return -1;
    const long pid = long(process.processId());
    const Window root = DefaultRootWindow(d);
    while (clock.elapsed() < limitMs) {
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == CreateNotify && e.xcreatewindow.parent == root) {
                // Watched from its making on: nothing is drawn into a window
                // before it is mapped and exposed, which takes the window
                // manager's turn first.
                const Window w = e.xcreatewindow.window;
                // This level reports once when the damage goes from empty to not empty, then stays
                // quiet until it is emptied again.
                m_x->watched[w] = XDamageCreate(d, w, XDamageReportNonEmpty);
                // The server may reuse the id of a destroyed window, and a process id remembered
                // for the old one would be wrong.
                m_x->owner.erase(w);
            } else if (e.type == DestroyNotify) {
                m_x->watched.erase(e.xdestroywindow.window);
                m_x->owner.erase(e.xdestroywindow.window);
            } else if (e.type == m_x->damageEvent + XDamageNotify) {
                const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(e);
                // Read before the requests below, so that the round trip for the owner and the
                // saving of the picture stay out of the figure.
                const double seconds = double(clock.nsecsElapsed()) / 1e9;
                // Empties the damage so that the next drawing is reported too. This matters when
                // the window's process id is not yet known at its first drawing.
                XDamageSubtract(d, damage.damage, None, None);
                if (m_x->ownerOf(damage.drawable) == pid) {
                    m_x->save(damage.drawable, name);
                    return seconds;
                }
            }
        }
        if (process.state() == QProcess::NotRunning)
            return -1;
        XFlush(d);
        // Asleep until the X server has news; now and then this process's
        // own events (a command channel that a program may call at start).
        pollfd p {ConnectionNumber(d), POLLIN, 0};
        // Running the event loop also lets QProcess notice that the program ended, which the state
        // check above depends on. The sleep is at most 10 ms, so the limit and an ended program
        // are noticed soon.
        if (::poll(&p, 1, 10) == 0 && QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return -1;
}

FirstPaint& firstPaint()
{
    // Its constructor calls desktop(), so endDesktop() is registered before this object's
    // destructor. Exit runs them in reverse: the connection closes while an own Xvfb is still up.
    static FirstPaint watch;
    return watch;
}

void endProgram(QProcess& process, int limitMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    QElapsedTimer clock;
    clock.start();
    // A program that handles SIGTERM closes its window (its handler is in
    // place before its window shows); one that does not ends on it.
    ::kill(pid_t(process.processId()), SIGTERM);
    // A companion's closing reply comes to this process's command channel,
    // which answers from the event loop.
    while (process.state() != QProcess::NotRunning && clock.elapsed() < limitMs) {
        // Both calls are needed: the first serves the command channel, the second waits on the
        // process itself. Each takes up to about 5 ms, so the loop does not spin.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        process.waitForFinished(5);
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace benchx
