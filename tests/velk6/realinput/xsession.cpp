/*
 * Runs a private X desktop and talks to the programs on it in two ways: input goes in through
 * xdotool, and JSON answers come back over a local socket. XSession::start() brings up Xvfb,
 * openbox and the spare keys in that order, and fills m_display, m_home and m_mapped, which
 * environment() and type() read later. The tools run to their end before a call returns, but that
 * does not mean a program has handled the input, so tests poll with waitFor(). settledRect()
 * builds on waitFor() to find a place that holds still before a click. The destructor ends the
 * window manager before the X server.
 */
#include "tests/velk6/realinput/xsession.h"
#include "tests/common/displayfd.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace realinput {

// done() runs at least once, even with a limit of 0, and must bear being called repeatedly. The
// limit is checked only between calls, so a done() that blocks, such as a probe question, can make
// the wait longer than `ms`.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        // Lets sockets and processes of this program make progress while it waits; without a core
        // application the loop just sleeps.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(40);
    }
    return true;
}

// Missing or non-numeric fields read as 0, so an empty answer gives an empty rect, which callers
// use as "not there".
QRect rectOf(const QJsonValue& v)
{
    const QJsonObject o = v.toObject();
    return QRect(o.value(QStringLiteral("x")).toInt(), o.value(QStringLiteral("y")).toInt(),
                 o.value(QStringLiteral("w")).toInt(), o.value(QStringLiteral("h")).toInt());
}

QRect settledRect(const std::function<QRect()>& where, const std::function<bool()>& ready)
{
    QRect last;
    int same = 0;
    const bool settled = waitFor([&] {
        const bool now = !ready || ready();
        const QRect r = where();
        // Counts repeats of the previous rect: the answers A, B, B, B, B give 0, 0, 1, 2, 3 and
        // settle on the fifth. A move, an empty rect or a false ready() starts the count again.
        same = now && !r.isEmpty() && r == last ? same + 1 : 0;
        last = r;
        return same >= 3;
    });
    return settled ? last : QRect();
}

namespace {

// True only for a normal exit with code 0. `out` is filled once the tool has finished, whatever
// its exit code, and left untouched when it did not start or finish in time.
bool runTool(const QString& program, const QStringList& args, const QProcessEnvironment& env, QString* out = nullptr)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(kWaitMs))
        return false;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

XSession::~XSession()
{
    // The window manager is a client of the X server, so it goes first, while its display still
    // exists.
    if (m_wm) {
        m_wm->terminate();
        if (!m_wm->waitForFinished(5000))
            m_wm->kill();
        m_wm->waitForFinished(5000);
    }
    // 0 means no server was forked, and kill() with pid 0 would signal the test's own process
    // group.
    if (m_xserver > 0) {
        ::kill(pid_t(m_xserver), SIGTERM);
        int status = 0;
        // waitpid gives 0 while the server still runs, so this waits up to 100 times 50 ms, 5
        // seconds, and collects the child once it ends.
        for (int i = 0; i < 100 && ::waitpid(pid_t(m_xserver), &status, WNOHANG) == 0; ++i)
            QThread::msleep(50);
        // If the loop already collected the child, this gives -1 and not 0, so no SIGKILL goes to
        // a pid that may belong to another process by now.
        if (::waitpid(pid_t(m_xserver), &status, WNOHANG) == 0) {
            ::kill(pid_t(m_xserver), SIGKILL);
            ::waitpid(pid_t(m_xserver), &status, 0);
        }
    }
}

// Call it once per session: a second call would overwrite m_xserver and leave the first server
// running. After a failure the destructor still ends what was started.
bool XSession::start(QSize size, const QString& scratchFolder, const QString& typedCharacters)
{
    // The X server picks a free display and writes its number to the pipe.
    int fds[2];
    if (::pipe(fds) != 0) {
        m_why = QStringLiteral("no pipe");
        return false;
    }
    // Both arguments are built before the fork, so that the child only makes system calls until
    // exec. A size of 800 by 600 gives "800x600x24".
    const QByteArray screen = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height()) + "x24";
    const QByteArray fd = QByteArray::number(fds[1]);
    const pid_t pid = ::fork();
    // The child keeps the write end open across exec, as Xvfb writes to it by number. If exec
    // fails, the exit closes it, and with the parent's copy closed too the read end sees the end
    // of the pipe.
    if (pid == 0) {
        ::close(fds[0]);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", screen.constData(), "-nolisten", "tcp",
                 "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        m_why = QStringLiteral("cannot fork");
        return false;
    }
    // Stored before the number is read, so the destructor also ends a server that never reported
    // its display.
    m_xserver = pid;
    const QByteArray number = testx::readDisplayNumber(fds[0], kWaitMs);
    ::close(fds[0]);
    if (number.isEmpty()) {
        m_why = QStringLiteral("Xvfb did not start (is it installed? scripts/setup.sh installs it)");
        return false;
    }
    // The display and the home folder must be set before the first environment() call below, which
    // copies both.
    m_display = u':' + QString::fromLatin1(number);
    m_home = scratchFolder + QStringLiteral("/home");
    QDir().mkpath(m_home);

    // The window manager, then wait until it has taken the screen.
    QProcessEnvironment env = environment(QString());
    m_wm = std::make_unique<QProcess>();
    m_wm->setProcessEnvironment(env);
    m_wm->setStandardOutputFile(QProcess::nullDevice());
    m_wm->setStandardErrorFile(scratchFolder + QStringLiteral("/openbox.log"));
    m_wm->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_wm->waitForStarted(10000)) {
        m_why = QStringLiteral("openbox did not start (scripts/setup.sh installs it)");
        return false;
    }
    // The output is checked as well as the exit code, because xprop prints "window id" only when
    // the window manager has set this property on the root window.
    const bool managed = waitFor([&] {
        QString out;
        return runTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, env,
                       &out)
               && out.contains(QStringLiteral("window id"));
    });
    if (!managed) {
        m_why = QStringLiteral("openbox did not take the screen");
        return false;
    }

    // No key repeats of the server's own: on a loaded machine the release
    // of a typed key can come later than the repeat delay, and the key was
    // typed again ("0" became "000"). A test of held keys turns them on.
    if (!runTool(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("off")}, env)) {
        m_why = QStringLiteral("xset cannot turn the key repeat off (scripts/setup.sh installs it)");
        return false;
    }

    // Spare keys (without a symbol, or with only multimedia symbols) for the
    // characters outside the layout.
    QString keymap;
    if (!runTool(QStringLiteral("xmodmap"), {QStringLiteral("-pke")}, env, &keymap)) {
        m_why = QStringLiteral("xmodmap cannot read the keymap (scripts/setup.sh installs it)");
        return false;
    }
    QList<int> spare;
    for (const QString& line : keymap.split(u'\n')) {
        const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
        // A line reads "keycode 94 = less greater", so the symbols start at the fourth part.
        // "keycode 8 =" has none, passes with three parts and counts as free.
        if (parts.size() < 3 || parts[0] != QStringLiteral("keycode"))
            continue;
        bool free = true;
        for (const QString& sym : parts.mid(3))
            free = free && (sym.startsWith(QStringLiteral("XF86")) || sym == QStringLiteral("NoSymbol"));
        if (free)
            spare << parts[1].toInt();
    }
    QStringList assignments;
    for (const QChar c : typedCharacters) {
        // ASCII is left to the keyboard's layout, and a repeated character takes only one spare
        // key.
        if (c.unicode() < 128 || m_mapped.contains(c))
            continue;
        if (spare.isEmpty()) {
            m_why = QStringLiteral("not enough spare keys");
            return false;
        }
        // Four hex digits in capitals after the U: 次 becomes "U6B21" and é becomes "U00E9".
        const QString sym = QStringLiteral("U%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        // The symbol is given twice, for the key without and with Shift, so the Shift state does
        // not change the character. takeFirst() keeps two characters off the same key.
        assignments << QStringLiteral("-e") << QStringLiteral("keycode %1 = %2 %2").arg(spare.takeFirst()).arg(sym);
        m_mapped += c;
    }
    if (!assignments.isEmpty()
        && !runTool(QStringLiteral("xmodmap"), assignments, env)) {
        m_why = QStringLiteral("xmodmap cannot map the characters");
        return false;
    }
    return true;
}

// Starts from the test's own environment and overrides it. Before start() has set them, the
// display and home are empty.
QProcessEnvironment XSession::environment(const QString& probeSocket) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), m_home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // An input method could swallow or change typed keys, and the Wayland and session variables
    // would point programs to the desktop the tests are run from.
    env.remove(QStringLiteral("QT_IM_MODULE"));
    env.remove(QStringLiteral("XMODIFIERS"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("SESSION_MANAGER"));
    // Only programs that get a socket load the probe; the tools and openbox are run with an empty
    // one.
    if (!probeSocket.isEmpty()) {
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(VELK_PROBE_PLUGIN_DIR));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("velkprobe"));
        env.insert(QStringLiteral("VELK_PROBE_SOCKET"), probeSocket);
    }
    return env;
}

bool XSession::xdo(const QStringList& args) const
{
    return runTool(QStringLiteral("xdotool"), args, environment(QString()));
}

bool XSession::click(QPoint at, int button) const
{
    // --sync waits until the pointer has moved, so the click does not go to its old place.
    return xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()), QString::number(at.y()),
                QStringLiteral("click"), QString::number(button)});
}

bool XSession::doubleClick(const QRect& r) const
{
    // Both clicks come from one xdotool run, with no process start between them that could exceed
    // the double-click time.
    return xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(r.center().x()),
                QString::number(r.center().y()), QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                QStringLiteral("1")});
}

bool XSession::key(const QString& keys) const
{
    return xdo({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("--delay"), QStringLiteral("60"), keys});
}

bool XSession::type(const QString& text, int delayMs) const
{
    // The whole text is checked before anything is sent, so a character without a key does not
    // leave half the text typed.
    for (const QChar c : text)
        if (c.unicode() >= 128 && !m_mapped.contains(c)) {
            qWarning("no key for %s: name it when the session starts", qPrintable(QString(c)));
            return false;
        }
    // The "--" ends the options, so a text that begins with "-" is typed and not read as an
    // option.
    return xdo({QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs), QStringLiteral("--"), text});
}

// Opens a new connection for each question. Connecting and answering each get the full `ms`, so a
// call can block for about twice that.
QJsonObject Probe::ask(const QString& question, int ms) const
{
    QLocalSocket s;
    s.connectToServer(m_socket);
    if (!s.waitForConnected(ms))
        return {};
    s.write(question.toUtf8() + '\n');
    s.flush();
    QDeadlineTimer deadline(ms);
    // An answer can arrive in pieces, so this reads on until a whole line is there; a closed
    // connection or the limit ends it, and an unfinished line is dropped.
    while (!s.canReadLine() && !deadline.hasExpired())
        if (!s.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
    if (!s.canReadLine())
        return {};
    return QJsonDocument::fromJson(s.readLine()).object();
}

QJsonObject Probe::modalWithKeys(const std::function<bool(const QJsonObject&)>& is, QJsonObject* last) const
{
    QJsonObject modal;
    const QRect at = settledRect([&] {
        // The modal and the active window come from one answer, so they are compared at the same
        // moment. They count as the same window when class and rect agree.
        const QJsonObject now = windows();
        modal = now.value(QStringLiteral("modal")).toObject();
        const QJsonObject active = now.value(QStringLiteral("active")).toObject();
        const bool hasKeys = !modal.isEmpty() && active.value(QStringLiteral("class")) == modal.value(QStringLiteral("class"))
                             && active.value(QStringLiteral("rect")) == modal.value(QStringLiteral("rect"));
        // Until the modal has the keys and is() accepts it, the empty rect keeps settledRect()
        // from counting.
        return hasKeys && is(modal) ? rectOf(modal.value(QStringLiteral("rect"))) : QRect();
    });
    if (last)
        *last = modal;
    return at.isEmpty() ? QJsonObject() : modal;
}

QJsonObject Probe::widget(const QString& objectName) const
{
    // at(0) on an empty array gives an undefined value, which becomes an empty object, so a
    // missing widget needs no check.
    return ask(QStringLiteral("widgets ") + objectName).value(QStringLiteral("widgets")).toArray().at(0).toObject();
}

QString Probe::statusPanel(int p) const
{
    // Panel 2 is asked for as "Panels(2)". A missing panel and one without text both give an empty
    // string.
    return widget(QStringLiteral("Panels(%1)").arg(p)).value(QStringLiteral("text")).toString();
}

QJsonObject Probe::entryItem(const QString& caption) const
{
    for (const QJsonValue& v : entryItems())
        if (v.toObject().value(QStringLiteral("caption")).toString() == caption)
            return v.toObject();
    return {};
}

} // namespace realinput
