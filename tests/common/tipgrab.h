#pragma once
// A window's picture with the tooltip that shows over it (a balloon tip is
// a window of its own, so a grab of the window alone leaves it out).
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace testsupport {

inline QWidget* shownTooltip()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QTipLabel"))
            return w;
    return nullptr;
}

inline QImage grabWithTooltip(QWidget* window)
{
    const QRect frame = window->geometry();
    QWidget* tip = shownTooltip();
    const QRect whole = tip ? frame.united(tip->geometry()) : frame;
    QImage canvas(whole.size(), QImage::Format_RGB32);
    canvas.fill(Qt::darkGray);
    QPainter p(&canvas);
    p.drawPixmap(frame.topLeft() - whole.topLeft(), window->grab());
    if (tip)
        p.drawPixmap(tip->geometry().topLeft() - whole.topLeft(), tip->grab());
    return canvas;
}

} // namespace testsupport
