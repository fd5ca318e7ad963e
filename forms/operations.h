#pragma once

#include <QtCore/qglobal.h>

#include <cstdint>
#include <optional>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

// What a window's handlers may ask of the runtime. Each operation that fails
// throws RuntimeError, which ends the handler; the runtime then treats it.

namespace forms {

class Form;
class OptionButton;
class Picture;

inline constexpr int True = -1;
inline constexpr int False = 0;

// True or False.
int IsSelected(const OptionButton &button);

// In twips.
float Width(const Picture &picture);
float Height(const Picture &picture);

// Twips in the coordinates of the control's container; what is not given stays.
void MoveControl(QWidget &control, float left, std::optional<float> top = std::nullopt,
                 std::optional<float> width = std::nullopt, std::optional<float> height = std::nullopt);

// A whole circle on the window's surface in its default colour and pen,
// centre and radius in twips. Flags 0, the only ones supported, mean that the
// centre is absolute and that colour, start, end and aspect are not given:
// those four are placeholders.
void DrawCircle(Form &window, int flags, float x, float y, float radius, std::uint32_t colour, float start, float end,
                float aspect);

// Ends the program at once: nothing after it in the handler runs.
[[noreturn]] void EndProgram();

// Called by a handler after each value its own arithmetic stores: an invalid
// operation, a division by zero or an overflow since the last runtime
// operation raises the floating-point run-time error.
void CheckFloatingPoint(const float &stored);

} // namespace forms
