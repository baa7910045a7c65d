#pragma once
// Where a companion's window opens: centred on velk6's main window, which
// velk6 names in the environment of each companion it starts, or centred on
// the screen; wholly on the screen either way.
#include <QByteArray>
#include <QRect>

#include <optional>

class QWidget;

namespace common {

// The variable: the frame of velk6's main window on the screen, as
// "left,top,width,height" in pixels.
inline constexpr char ownerFrameVariable[] = "VELK_OWNER_FRAME";

QByteArray ownerFrameText(const QRect& frame);
std::optional<QRect> parseOwnerFrame(const QByteArray& text);

// A window about to be shown for the first time, moved so that it stands
// centred on velk6's main window (centred on the screen when this program
// was not started by velk6).
void centreOnOwner(QWidget& window);
// The same, centred on the screen.
void centreOnScreen(QWidget& window);

} // namespace common
