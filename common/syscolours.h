#pragma once
// Colours as the option strings and layout strings keep them: signed 32-bit
// numbers. A value from 0 up is 0x00BBGGRR; a negative one (top bit set) is
// a system colour, its low byte the index of the colour in the system's
// table (0x8000000F is the button face). System colours are given the
// classic desktop scheme the system was made for, so a stored layout looks
// the same on every machine.
#include <QColor>
#include <cstdint>

namespace common {

// The colour a stored value stands for. An unknown system index gives black.
QColor colourFromValue(int32_t value);
// The stored value of a plain colour (never a system colour).
int32_t valueFromColour(const QColor& colour);
inline bool isSystemColour(int32_t value) { return value < 0; }

} // namespace common
