#pragma once
// Windows kept wholly on the screen, title bar included.
#include <QRect>
#include <QSize>

class QWidget;

namespace winui {

// The frame moved (and, when larger than the room, cut) so that it lies
// inside room; the top left corner wins where both cannot.
QRect frameInside(const QRect& frame, const QRect& room);

// Moves a shown top-level window so that its frame, title bar included,
// lies inside its screen's free area, and makes one larger than the area as
// small as the area, where the window can be made smaller. A window moved before it was first
// shown stands where the window manager put its frame only once the frame
// exists: this runs again each time the window manager moves the frame,
// until the window has painted inside its frame.
void keepOnScreen(QWidget* window);

} // namespace winui
