#pragma once

#include "form.h"

#include <QtCore/qpointer.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

// What a window's handlers may ask of forms. Each operation that fails
// throws RuntimeError, which ends the handler; forms then treats it.
//
// The operations are named in PascalCase (IsSelected, MoveControl), as the
// programs' handlers (cmdExit_Click) and routines (MoveSelectedImage) are,
// while the rest of forms names its functions in camelCase, as Qt does. The
// operations are the programs' vocabulary, the words in which a handler
// states the program's logic: named as that logic names them, a handler
// reads as the logic does, and the line between a program and forms under
// it is also the line between the two styles.

namespace forms {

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

namespace detail {
// Forms owns every window it creates; they go with the application object.
Form &adopt(std::unique_ptr<Form> window);
void discard(Form &window);
// Creates and adopts the default instance of the window class named `name`;
// a fault, or one in its description, is the operation's RuntimeError.
Form &createDefaultInstance(std::string_view name, std::unique_ptr<Form> (*create)());

// Empty once its window is destroyed, however that comes about.
template <class F>
inline QPointer<F> defaultInstance;
} // namespace detail

// The one shared window of class F, created on first use.
template <class F>
F &DefaultInstance()
{
    QPointer<F> &instance = detail::defaultInstance<F>;
    if (!instance)
        instance = &static_cast<F &>(detail::createDefaultInstance(
            F::description().name, []() -> std::unique_ptr<Form> { return Form::create<F>(); }));
    return *instance;
}

// Destroys the default instance of F, if there is one; the next use creates a fresh one.
template <class F>
void UnloadDefaultInstance()
{
    if (F *window = detail::defaultInstance<F>)
        detail::discard(*window);
}

// Ends the program at once: nothing after it in the handler runs.
[[noreturn]] void EndProgram();

// Called by a handler after each value its own arithmetic stores: an invalid
// operation, a division by zero or an overflow since the last operation of
// forms raises the floating-point run-time error.
void CheckFloatingPoint(const float &stored);

} // namespace forms
