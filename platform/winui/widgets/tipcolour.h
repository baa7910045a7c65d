#pragma once
// The colour of a balloon tip's text.
#include <QColor>

namespace winui {

// A themed Windows balloon draws its text in the theme's colour whatever
// colour is asked for; here the asked colour stands unless it cannot be read
// on the tip's background (button face on pale yellow), when the tip's own
// text colour takes its place. An invalid colour gives the tip's own.
QColor readableTipTextColour(const QColor& asked);

} // namespace winui
