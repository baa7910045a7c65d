#include "common/fittext.h"

#include <QFont>
#include <QFontMetrics>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace common {

bool shrinkFontToFit(QWidget* widget, const QString& text, int room, double minPoints)
{
    if (!widget)
        return false;
    QString shown = text;
    shown.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
    const QFont font = widget->font();
    const double start = font.pointSizeF();
    // The sizes tried are start, start - 0.5, ... and minPoints last; step k
    // is the k-th of them. Each size costs a font of its own, so the search
    // starts near the size the widths say (they grow with the size) instead
    // of walking down from the top.
    const int lastStep = start > minPoints ? int(std::ceil((start - minPoints) / 0.5)) : 0;
    auto sizeAt = [&](int step) { return std::max(minPoints, start - 0.5 * step); };
    auto fontAt = [&](int step) {
        QFont f = font;
        if (step > 0)
            f.setPointSizeF(sizeAt(step));
        return f;
    };
    auto fits = [&](int step) { return QFontMetrics(fontAt(step)).horizontalAdvance(shown) <= room; };

    int step = 0;
    bool fitting = true;
    const int width = QFontMetrics(font).horizontalAdvance(shown);
    if (width > room && lastStep > 0) {
        const double estimate = start * std::max(room, 0) / width;
        step = std::clamp(int(std::ceil((start - estimate) / 0.5 - 1e-9)), 1, lastStep);
        fitting = fits(step);
        if (fitting) {
            while (step > 1 && fits(step - 1))
                --step;
        } else {
            while (step < lastStep && !fitting)
                fitting = fits(++step);
        }
    } else {
        fitting = width <= room;
    }
    widget->setFont(fontAt(step));
    return fitting;
}

} // namespace common
