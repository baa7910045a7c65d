#include "velk6/documents/firstpaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace documents {

namespace {

class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget* window, std::function<void()> then) : m_window(window), m_then(std::move(then))
    {
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(1000, this, [this] { finish(); });
        connect(window, &QObject::destroyed, this, [this] { finish(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen && watched->isWidgetType() && m_window
            && (watched == m_window || m_window->isAncestorOf(static_cast<QWidget*>(watched)))) {
            m_seen = true;
            // The paint and its flush to the screen end before posted work runs.
            QTimer::singleShot(0, this, [this] { finish(); });
        }
        return false;
    }

private:
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        QCoreApplication::instance()->removeEventFilter(this);
        m_then();
        deleteLater();
    }

    QPointer<QWidget> m_window;
    std::function<void()> m_then;
    bool m_seen = false;
    bool m_finished = false;
};

} // namespace

void afterFirstPaint(QWidget* window, std::function<void()> then)
{
    new FirstPaintWatch(window, std::move(then));
}

} // namespace documents
