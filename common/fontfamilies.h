#pragma once
// Font family lists as the windows name them (the Windows face first, then
// its stand-ins).
#include <QStringList>

namespace common {

// The families of the list that this machine has, in the list's order; the
// list as it stands when it has none of them, so that the font database's
// own fallback still chooses. The font chosen is the same either way: the
// first family installed. A family that is missing is otherwise looked up
// through the font configuration's fallbacks each time a font of the list is
// first used, which costs a start milliseconds for a face it never shows.
QStringList installedFamilies(const QStringList& families);

} // namespace common
