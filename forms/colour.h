/*
 * Holds a colour as one number with red in the lowest byte; the top byte is ignored.
 */
#pragma once

#include <QtGui/qcolor.h>

#include <cstdint>

namespace forms {

// A colour laid out 0x00BBGGRR.
struct Colour {
    std::uint32_t bgr;

    constexpr int red() const { return int(bgr & 0xff); }
    constexpr int green() const { return int((bgr >> 8) & 0xff); }
    constexpr int blue() const { return int((bgr >> 16) & 0xff); }
    QColor toQColor() const { return QColor(red(), green(), blue()); }
};

// Red 255, green 255, blue 0.
inline constexpr Colour yellow{0x0000FFFF};

} // namespace forms
