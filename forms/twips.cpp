/*
 * Converts lengths between twips and pixels; only the way to pixels can fail.
 */
#include "twips_p.h"

#include <QtWidgets/qwidget.h>

#include <cmath>

namespace forms::detail {

std::optional<int> pixelsFromTwips(double twips, double twipsPerPixel)
{
    const double pixels = std::round(twips / twipsPerPixel);
    // Tested before the cast, as converting a double that int cannot hold is undefined.
    if (!std::isfinite(pixels) || std::fabs(pixels) > QWIDGETSIZE_MAX)
        return std::nullopt;
    return static_cast<int>(pixels);
}

float twipsFromPixels(double pixels, double twipsPerPixel)
{
    return static_cast<float>(pixels * twipsPerPixel);
}

} // namespace forms::detail
