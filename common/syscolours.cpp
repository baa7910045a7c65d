#include "common/syscolours.h"

#include <array>

namespace common {
namespace {

// Indexes 0 (scroll bar) to 30 (menu bar) of the classic scheme.
constexpr std::array<uint32_t, 31> kSystemRgb = {
    0xD4D0C8, 0x3A6EA5, 0x0A246A, 0x808080, 0xD4D0C8, 0xFFFFFF, 0x000000, 0x000000,
    0x000000, 0xFFFFFF, 0xD4D0C8, 0xD4D0C8, 0x808080, 0x0A246A, 0xFFFFFF, 0xD4D0C8,
    0x808080, 0x808080, 0x000000, 0xD4D0C8, 0xFFFFFF, 0x404040, 0xD4D0C8, 0x000000,
    0xFFFFE1, 0xB5B5B5, 0x000080, 0xA6CAF0, 0xC0C0C0, 0x316AC5, 0xECE9D8,
};

} // namespace

QColor colourFromValue(int32_t value)
{
    if (value < 0) {
        const uint32_t index = uint32_t(value) & 0xFFu;
        if ((uint32_t(value) & 0x7FFFFF00u) != 0 || index >= kSystemRgb.size())
            return QColor(Qt::black);
        return QColor::fromRgb(kSystemRgb[index]);
    }
    const uint32_t v = uint32_t(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

int32_t valueFromColour(const QColor& colour)
{
    const QColor c = colour.toRgb();
    return int32_t(uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16));
}

} // namespace common
