#pragma once
// Work that waits for a window's first paint: it runs once that paint (of
// the window or of a widget in it) is on the screen, or a second after it
// was asked for when no paint comes (the window covered, or its main window
// minimised), or when the window goes first; once in any case.
#include <functional>

class QWidget;

namespace documents {

void afterFirstPaint(QWidget* window, std::function<void()> then);

} // namespace documents
