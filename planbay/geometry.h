#pragma once
// planbay's windows are laid out in twips, as their designs give them.
#include "platform/winui/twips.h"

#include <QRect>

namespace planbay {

inline QRect tw(int left, int top, int width, int height)
{
    using winui::twipsToPixels;
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

} // namespace planbay
