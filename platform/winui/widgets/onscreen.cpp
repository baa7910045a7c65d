#include "platform/winui/widgets/onscreen.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace winui {

QRect frameInside(const QRect& frame, const QRect& room)
{
    QRect r(frame.topLeft(), frame.size().boundedTo(room.size()));
    r.moveLeft(std::clamp(r.left(), room.left(), room.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), room.top(), room.bottom() + 1 - r.height()));
    return r;
}

namespace {

void moveInside(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen || !window->isVisible() || window->isMaximized() || window->isFullScreen())
        return;
    const QRect frame = window->frameGeometry();
    const QRect inside = frameInside(frame, screen->availableGeometry());
    if (inside.topLeft() != frame.topLeft())
        window->move(inside.topLeft());
    if (inside.size() != frame.size())
        window->resize(window->size() - (frame.size() - inside.size()));
}

// Places the window again whenever the window manager has moved its frame,
// until the window has painted with its frame round it. The frame may come
// after the first paint, or before it on a loaded machine, and a window
// manager may put the client at a passing place while it frames it; no Qt
// event tells of the frame, whose X reply is only a property of the window.
// So every native event the application receives meanwhile queues one look:
// a framed window whose frame lies off the screen is moved back, and the
// first look after the first paint that finds the frame ends the watch. A
// window the window manager never frames is watched until it is gone, a look
// costing one comparison. A window has one watch at a time: one shown again
// before its frame came (a box, the preview) keeps the watch it has.
class FrameWatch : public QObject, public QAbstractNativeEventFilter {
public:
    explicit FrameWatch(QWidget* window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~FrameWatch() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray&, void*, qintptr*) override
    {
        lookSoon();
        return false;
    }

    // The window's watch that is still on, if it has one.
    static FrameWatch* of(QWidget* window)
    {
        for (QObject* child : window->children())
            if (auto* watch = dynamic_cast<FrameWatch*>(child); watch && !watch->m_done)
                return watch;
        return nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            watched->removeEventFilter(this);
            m_painted = true;
            lookSoon();
        }
        return false;
    }

private:
    void lookSoon()
    {
        if (m_lookQueued)
            return;
        m_lookQueued = true;
        QMetaObject::invokeMethod(this, [this] { look(); }, Qt::QueuedConnection);
    }

    void look()
    {
        m_lookQueued = false;
        if (m_done || !m_window->isVisible())
            return;
        if (m_window->frameGeometry() == m_window->geometry())
            return;   // not framed yet
        moveInside(m_window);
        if (!m_painted)
            return;
        m_done = true;
        QCoreApplication::instance()->removeNativeEventFilter(this);
        deleteLater();
    }

    QWidget* const m_window;   // the watch's parent
    bool m_painted = false;
    bool m_lookQueued = false;
    bool m_done = false;
};

} // namespace

void keepOnScreen(QWidget* window)
{
    if (!window)
        return;
    moveInside(window);
    if (!FrameWatch::of(window))
        new FrameWatch(window);
}

} // namespace winui
