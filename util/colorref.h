#pragma once

namespace kovalt {

/// A Windows colour (COLORREF) as the settings files store it: red in the lowest byte, then
/// green and blue.
constexpr int ColorRef(int red, int green, int blue) {
    return (red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16;
}

/// The bar's colours.
namespace Colours {
inline constexpr int Black = ColorRef(0, 0, 0);
inline constexpr int White = ColorRef(255, 255, 255);     // 16777215: the stored text colour's default
inline constexpr int Red = ColorRef(255, 0, 0);           // the active server's frame
inline constexpr int DarkGreen = ColorRef(0, 128, 0);     // tiles, progress
inline constexpr int PaleGreen = ColorRef(183, 255, 183); // the title panel
} // namespace Colours

} // namespace kovalt
