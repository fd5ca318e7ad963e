#pragma once

#include <optional>

namespace forms::detail {

// Twips per logical pixel: 15 at 96 DPI.
constexpr double twipsPerPixel(double logicalDpi)
{
    return 1440.0 / logicalDpi;
}

// The nearest whole pixel, halves away from zero so that a position and its
// mirror image round alike. Empty when the value is not finite or lies
// beyond the coordinates a widget can take.
std::optional<int> pixelsFromTwips(double twips, double twipsPerPixel);

float twipsFromPixels(double pixels, double twipsPerPixel);

} // namespace forms::detail
