#pragma once
// A caption in a box laid out for the narrower fonts of the Windows system:
// its font shrinks until the caption fits.
#include <QString>

class QWidget;

namespace common {

// Shrinks the widget's font by half points, down to minPoints, until text
// (an access key's "&" left out) is at most room pixels wide. False when it
// does not fit even then.
bool shrinkFontToFit(QWidget* widget, const QString& text, int room, double minPoints = 6);

} // namespace common
