#pragma once

#include <QtGui/qcolor.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace forms {

// A colour laid out 0x00BBGGRR.
struct Colour {
    std::uint32_t bgr;

    constexpr int red() const { return int(bgr & 0xff); }
    constexpr int green() const { return int((bgr >> 8) & 0xff); }
    constexpr int blue() const { return int((bgr >> 16) & 0xff); }
    QColor toQColor() const { return QColor(red(), green(), blue()); }
};

inline constexpr Colour yellow{0x0000FFFF};

enum class ControlKind { CommandButton, OptionButton, Frame, Picture };

enum class Selection { NotSelected, Selected };

struct TwipsPoint {
    int x;
    int y;
};

struct TwipsSize {
    int width;
    int height;
};

struct TwipsRect {
    int left;
    int top;
    int width;
    int height;
};

// Strings are UTF-8; "&" in a caption marks the access key.
struct ControlDescription {
    ControlKind kind;
    std::string_view name;
    std::string_view container; // the window's name or a frame's
    std::string_view caption = {};
    TwipsRect geometry = {};
    std::optional<int> tabIndex = {};
    std::optional<Colour> background = {};
    Selection atStart = Selection::NotSelected;
    std::span<const unsigned char> picture = {}; // a BMP file
    std::string_view accessibleName = {};        // for a control without a caption
};

struct WindowDescription {
    std::string_view name;
    std::string_view caption;
    TwipsSize client;
    std::optional<TwipsPoint> clientPosition; // empty: the platform places it
    std::optional<Colour> background;
    std::vector<ControlDescription> controls; // a frame before what it holds
};

} // namespace forms
