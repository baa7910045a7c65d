#include "platform/winui/widgets/balloontip.h"
#include "platform/winui/widgets/tipcolour.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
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
    if (m_dismissedOn != control)
        m_dismissedOn = nullptr;
    if (!m_control)
        return;
    m_control->installEventFilter(this);
    // A tip made while the pointer rests on the control (a list that changes
    // its tip from entry to entry) shows without waiting for the next entry,
    // unless the clerk closed it there by working elsewhere (a cell typed in
    // has the tip of the control made again).
    if (!m_dismissedOn && m_control->isVisible() && m_control->rect().contains(m_control->mapFromGlobal(QCursor::pos())))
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
    hideShown();
    m_control = nullptr;
}

void BalloonTip::hideShown()
{
    if (!m_shown)
        return;
    qApp->removeEventFilter(this);
    QToolTip::hideText();
    m_shown = false;
}

// A key pressed while another widget than the control has the keys, or a
// mouse button pressed outside the control.
bool BalloonTip::inputElsewhere(QEvent* event) const
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
            || key == Qt::Key_AltGr)
            return false;
        // The control, or the view of which it is the viewport, has the keys.
        const QWidget* f = QApplication::focusWidget();
        return !m_control || !f || (f != m_control && !m_control->isAncestorOf(f) && !f->isAncestorOf(m_control));
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        return !m_control || !m_control->isVisible() || !m_control->rect().contains(m_control->mapFromGlobal(at));
    }
    default:
        return false;
    }
}

bool BalloonTip::eventFilter(QObject* watched, QEvent* event)
{
    // While the tip is up the whole program's input is looked at: the
    // clerk's next click or key elsewhere closes it.
    if (m_shown && watched->isWidgetType() && inputElsewhere(event)) {
        m_dismissedOn = m_control;
        hideShown();
        return false;
    }
    if (watched == m_control) {
        switch (event->type()) {
        case QEvent::Enter:
            m_dismissedOn = nullptr;
            if (m_timer) killTimer(m_timer);
            m_timer = startTimer(std::max(0, DelayTime));
            break;
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
            if (m_timer) { killTimer(m_timer); m_timer = 0; }
            hideShown();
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
    // The tip lies over the controls beside its own: a click there reaches
    // the control under it (the press then closes the tip).
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            if (QWindow* window = w->windowHandle())
                window->setFlag(Qt::WindowTransparentForInput, true);
    // While the tip is up the whole program's input is looked at.
    if (!m_shown)
        qApp->installEventFilter(this);
    m_shown = true;
}

} // namespace winui
