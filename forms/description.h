#pragma once

#include "colour.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace forms {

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
