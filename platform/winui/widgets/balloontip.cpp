#include "platform/winui/widgets/balloontip.h"
#include "platform/winui/widgets/tipcolour.h"

#include <QCursor>
#include <QEvent>
#include <QTimerEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <QWidget>

namespace winui {

BalloonTip::BalloonTip(QObject* parent) : QObject(parent) {}

BalloonTip::~BalloonTip()
{
    Destroy();
}

void BalloonTip::Create(QWidget* control)
{
    Destroy();
    m_control = control;
    if (!m_control)
        return;
    m_control->installEventFilter(this);
    // A tip made while the pointer rests on the control (a list that changes
    // its tip from entry to entry) shows without waiting for the next entry.
    if (m_control->isVisible() && m_control->rect().contains(m_control->mapFromGlobal(QCursor::pos())))
        m_timer = startTimer(std::max(0, DelayTime));
}

void BalloonTip::Destroy()
{
    if (m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
    if (m_control)
        m_control->removeEventFilter(this);
    if (m_shown) {
        QToolTip::hideText();
        m_shown = false;
    }
    m_control = nullptr;
}

bool BalloonTip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_control) {
        switch (event->type()) {
        case QEvent::Enter:
            if (m_timer) killTimer(m_timer);
            m_timer = startTimer(std::max(0, DelayTime));
            break;
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
            if (m_timer) { killTimer(m_timer); m_timer = 0; }
            QToolTip::hideText();
            m_shown = false;
            break;
        case QEvent::ToolTip:
            return true;  // the balloon replaces the control's own tooltip
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

QColor readableTipTextColour(const QColor& asked)
{
    const QPalette tips = QToolTip::palette();
    if (!asked.isValid())
        return tips.color(QPalette::ToolTipText);
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double a = luminance(asked), b = luminance(tips.color(QPalette::ToolTipBase));
    const double contrast = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
    return contrast >= 3.0 ? asked : tips.color(QPalette::ToolTipText);
}

void BalloonTip::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != m_timer)
        return;
    killTimer(m_timer);
    m_timer = 0;
    if (!m_control || !m_control->isVisible())
        return;
    QString html;
    const QString color = readableTipTextColour(ForeColor).name();
    if (!Title.isEmpty())
        html += QStringLiteral("<b>%1</b><br>").arg(Title.toHtmlEscaped());
    html += QStringLiteral("<span style=\"color:%1\">%2</span>")
                .arg(color, TipText.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>")));
    QToolTip::showText(QCursor::pos(), html, m_control, QRect(), VisibleTime > 0 ? VisibleTime : -1);
    m_shown = true;
}

} // namespace winui
