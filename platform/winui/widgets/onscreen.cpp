#include "platform/winui/widgets/onscreen.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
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

// Places the window once more after its first paint: by then the window
// manager has put its frame round it.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QPointer<QWidget> window = static_cast<QWidget*>(watched);
            QTimer::singleShot(0, window, [window] {
                if (window)
                    moveInside(window);
            });
            deleteLater();
        }
        return false;
    }
};

} // namespace

void keepOnScreen(QWidget* window)
{
    if (!window)
        return;
    moveInside(window);
    new FirstPaint(window);
}

} // namespace winui
