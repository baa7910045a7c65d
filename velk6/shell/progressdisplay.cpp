#include "velk6/shell/progressdisplay.h"

#include <QProgressBar>

#include <algorithm>

namespace velk6 {

ProgressDisplay::ProgressDisplay(QProgressBar* bar) : QObject(bar), m_bar(bar), m_value(bar->value())
{
    setObjectName(QStringLiteral("progressDisplay"));
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { show(); });
}

ProgressDisplay& ProgressDisplay::of(QProgressBar* bar)
{
    if (auto* d = bar->findChild<ProgressDisplay*>(QStringLiteral("progressDisplay"), Qt::FindDirectChildrenOnly))
        return *d;
    return *new ProgressDisplay(bar);
}

void ProgressDisplay::setValue(int value)
{
    const int shown = m_bar->value();
    m_value = value;
    m_waiting = true;
    if (!m_bar->isVisible() || !m_shown.isValid() || m_shown.elapsed() >= kInterval || value < shown
        || value >= m_bar->maximum()) {
        show();
        return;
    }
    if (!m_timer.isActive())
        m_timer.start(int(std::max<qint64>(1, kInterval - m_shown.elapsed())));
}

int ProgressDisplay::value() const { return m_waiting ? m_value : m_bar->value(); }

void ProgressDisplay::setVisible(bool visible)
{
    if (m_waiting)
        show();
    m_bar->setVisible(visible);
    m_shown.invalidate();
}

void ProgressDisplay::show()
{
    m_timer.stop();
    if (!m_waiting)
        return;
    m_waiting = false;
    m_bar->setValue(m_value);
    if (m_bar->isVisible())
        m_shown.start();
}

} // namespace velk6
