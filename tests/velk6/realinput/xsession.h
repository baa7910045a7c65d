#pragma once
// A desktop for tests that run programs as real processes and drive them with
// real input: an X server of its own (Xvfb, on the first free display) at a
// given size with a window manager (openbox), xdotool for the mouse and the
// keyboard, and the look-only probe plugin loaded into every Qt program
// started here (see probe/probe.cpp), asked over a local socket what the
// windows show and where.
//
// Every wait is for a condition, with a generous limit for a loaded machine.
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace realinput {

// The limit of one wait for something the program does after an event.
inline constexpr int kWaitMs = 30000;
// The limit of a program's start to its first window and its document: the
// instrumented build on a loaded machine takes several times one answer's
// wait for that, and a start that hangs still fails.
inline constexpr int kStartWaitMs = 120000;
// The limit of a program's end once it was asked to end: the instrumented
// build checks the whole process for leaks as it ends.
inline constexpr int kEndWaitMs = 120000;

// Polls until done() or the limit; the last answer of done().
bool waitFor(const std::function<bool()>& done, int ms = kWaitMs);

QRect rectOf(const QJsonValue& v);

// The rect where() gives once it holds still, not empty, over four answers
// in a row while ready() holds: the window manager has placed and sized the
// window it lies in, and a click there lands where it was aimed. An empty
// rect when it never settled.
QRect settledRect(const std::function<QRect()>& where, const std::function<bool()>& ready = {});

class XSession {
public:
    XSession() = default;
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Starts the X server at this size and the window manager on it, with
    // keys of their own for the characters outside the keyboard's layout
    // that the test will type (so that no key is remapped while a program
    // reads the keys); false (with why()) when something cannot start.
    bool start(QSize size, const QString& scratchFolder, const QString& typedCharacters);
    QString why() const { return m_why; }
    QString display() const { return m_display; }

    // The environment for a program run on this desktop, probed on
    // probeSocket: the platform xcb, no input method, HOME in scratch.
    QProcessEnvironment environment(const QString& probeSocket) const;

    // xdotool with these arguments; false when it fails.
    bool xdo(const QStringList& args) const;
    bool click(QPoint at, int button = 1) const;
    bool click(const QRect& r) const { return click(r.center()); }
    bool doubleClick(const QRect& r) const;
    // Keys in xdotool's names ("ctrl+n", "F5", "Return").
    bool key(const QString& keys) const;
    // Text typed key by key, delayMs apart: ASCII and the characters given
    // to start().
    bool type(const QString& text, int delayMs = 60) const;

private:
    qint64 m_xserver = 0;
    std::unique_ptr<QProcess> m_wm;
    QString m_display;
    QString m_home;
    QString m_why;
    QString m_mapped;
};

// The probe in one program: one question, one answer; an empty object when
// the program does not answer (not yet started, gone, or busy past the limit
// of a wait: the program answers once its window's thread is free again,
// which an instrumented build reaches many times later).
class Probe {
public:
    explicit Probe(QString socket) : m_socket(std::move(socket)) {}
    QJsonObject ask(const QString& question, int ms = kWaitMs) const;
    const QString& socket() const { return m_socket; }

    // Shortcuts to the answers.
    QJsonObject windows() const { return ask(QStringLiteral("windows")); }
    QJsonObject modal() const { return windows().value(QStringLiteral("modal")).toObject(); }
    // The modal window once is() holds for it, it is the active window (it
    // has the keys: a key pressed before goes to the window behind it) and
    // it stays where it is; empty when it never does (`last`: the modal
    // window of the last answer).
    QJsonObject modalWithKeys(const std::function<bool(const QJsonObject&)>& is, QJsonObject* last = nullptr) const;
    // The object name of the active window (empty when none is).
    QString activeName() const
    {
        return windows().value(QStringLiteral("active")).toObject().value(QStringLiteral("name")).toString();
    }
    QJsonObject grid() const { return ask(QStringLiteral("grid")); }
    QJsonArray entryItems() const { return ask(QStringLiteral("entry")).value(QStringLiteral("items")).toArray(); }
    QJsonObject action(const QString& name) const { return ask(QStringLiteral("action ") + name); }
    // The first visible widget of that object name (empty when none).
    QJsonObject widget(const QString& objectName) const;
    QString statusPanel(int p) const;
    // The lines of the lists of that object name, shown or not.
    QStringList lines(const QString& objectName) const
    {
        return ask(QStringLiteral("lines ") + objectName).value(QStringLiteral("lines")).toVariant().toStringList();
    }
    // The entry bar's item with this caption (empty when none shows).
    QJsonObject entryItem(const QString& caption) const;
    bool grab(const QString& png) const { return ask(QStringLiteral("grab ") + png).value(QStringLiteral("saved")).toBool(); }

private:
    QString m_socket;
};

} // namespace realinput
