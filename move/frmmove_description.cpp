/*
 * Describes the window as data: its size, colour and controls, each with its container, place and
 * Tab position or picture. The names given here are the ones frmMove's control members are built
 * with, so renaming one of those means changing both. Pictures come from the move namespace as
 * finished BMP data.
 */
#include "frmmove.h"

#include "pictures.h"

using namespace forms;

// The description is a function-local static, built on the first call and shared by later ones.
// Sizes are in twips, 15 to the pixel: a picture of 360 by 330 is 24 by 22 pixels, the size of the
// tiles. Places inside Frame1 count from the frame's corner. optCup and optCentral have no member
// in frmMove, whose code takes them as chosen when the other options are not.
const WindowDescription &frmMove::description()
{
    // Laid out by hand, as a description reads best.
    // clang-format off
    static const WindowDescription window{
        .name = "frmMove",
        .caption = "Programa Move",
        .client = {5580, 2505},
        .clientPosition = TwipsPoint{4065, 3945},
        .background = yellow,
        .controls = {
            {.kind = ControlKind::Frame, .name = "Frame1", .container = "frmMove", .caption = "Posición:",
             .geometry = {3960, 480, 1455, 1815}, .tabIndex = 4, .background = yellow},
            {.kind = ControlKind::OptionButton, .name = "optCentral", .container = "Frame1",
             .caption = "Cen&tral", .geometry = {120, 1080, 1215, 375}, .tabIndex = 6, .background = yellow},
            {.kind = ControlKind::OptionButton, .name = "optSupIzq", .container = "Frame1",
             .caption = "&Superior - Izquierda", .geometry = {120, 240, 1215, 735}, .tabIndex = 5,
             .background = yellow, .atStart = Selection::Selected},
            {.kind = ControlKind::CommandButton, .name = "cmdExit", .container = "frmMove", .caption = "&Exit",
             .geometry = {120, 1920, 975, 495}, .tabIndex = 3},
            {.kind = ControlKind::OptionButton, .name = "optBell", .container = "frmMove", .caption = "&Bell",
             .geometry = {120, 1320, 855, 495}, .tabIndex = 2, .background = yellow},
            {.kind = ControlKind::OptionButton, .name = "optClub", .container = "frmMove", .caption = "C&lub",
             .geometry = {120, 840, 855, 495}, .tabIndex = 1, .background = yellow},
            {.kind = ControlKind::OptionButton, .name = "optCup", .container = "frmMove", .caption = "&Cup",
             .geometry = {120, 360, 855, 495}, .tabIndex = 0, .background = yellow,
             .atStart = Selection::Selected},
            {.kind = ControlKind::Picture, .name = "imgBell", .container = "frmMove",
             .geometry = {3000, 360, 360, 330}, .picture = move::bellPicture(),
             .accessibleName = "Bell"},
            {.kind = ControlKind::Picture, .name = "imgClub", .container = "frmMove",
             .geometry = {2400, 360, 360, 330}, .picture = move::clubPicture(),
             .accessibleName = "Club"},
            {.kind = ControlKind::Picture, .name = "imgCup", .container = "frmMove",
             .geometry = {1800, 360, 360, 330}, .picture = move::cupPicture(),
             .accessibleName = "Cup"},
        },
    };
    // clang-format on
    return window;
}
