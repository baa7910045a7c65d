#include "common/fittext.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

namespace common {

bool shrinkFontToFit(QWidget* widget, const QString& text, int room, double minPoints)
{
    if (!widget)
        return false;
    QString shown = text;
    shown.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
    QFont f = widget->font();
    while (f.pointSizeF() > minPoints && QFontMetrics(f).horizontalAdvance(shown) > room)
        f.setPointSizeF(std::max(minPoints, f.pointSizeF() - 0.5));
    widget->setFont(f);
    return QFontMetrics(f).horizontalAdvance(shown) <= room;
}

} // namespace common
