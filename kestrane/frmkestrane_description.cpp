#include "frmkestrane.h"

using namespace forms;

const WindowDescription &frmKestrane::description()
{
    // Laid out by hand, as a description reads best.
    // clang-format off
    static const WindowDescription window{
        .name = "frmKestrane",
        .caption = "Programa MouseMove",
        .client = {4680, 3195},
        .clientPosition = std::nullopt,
        .background = std::nullopt,
        .controls = {
            {.kind = ControlKind::CommandButton, .name = "cmdExit", .container = "frmKestrane",
             .caption = "&Salir", .geometry = {1800, 2640, 1215, 495}, .tabIndex = 0},
        },
    };
    // clang-format on
    return window;
}
