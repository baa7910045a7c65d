#pragma once
// Window geometry of the system is in twips: 15 twips a pixel at 96 dpi.
namespace winui {
constexpr int twipsPerPixel = 15;
inline int twipsToPixels(int twips) { return twips / twipsPerPixel; }
inline int pixelsToTwips(int px) { return px * twipsPerPixel; }
} // namespace winui
