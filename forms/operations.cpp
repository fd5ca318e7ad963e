#include "operations.h"

#include "controls.h"
#include "errors.h"
#include "form.h"
#include "seam.h"
#include "twips.h"

#include <cfenv>

namespace forms {

namespace {

const Form &windowOf(const QWidget &control)
{
    return *static_cast<const Form *>(control.window());
}

// Asks the seam first, so that an injected fault leaves everything as it was.
void allow(Operation operation, const QWidget &control)
{
    const Form &window = windowOf(control);
    if (auto fault = seam().fault(operation, window.objectName(), control.objectName()))
        throw RuntimeError(window.objectName(), control.objectName(), operation, *fault);
}

// The flags a handler tests must reflect only its own arithmetic.
void clearFloatingPointFlags()
{
    std::feclearexcept(FE_ALL_EXCEPT);
}

float measure(Operation operation, const Picture &picture, int pixels)
{
    allow(operation, picture);
    const float twips =
        seam().measured(operation, picture, twipsFromPixels(pixels, windowOf(picture).twipsPerPixel()));
    clearFloatingPointFlags();
    return twips;
}

} // namespace

int IsSelected(const OptionButton &button)
{
    allow(Operation::IsSelected, button);
    const int state = button.isChecked() ? True : False;
    clearFloatingPointFlags();
    return state;
}

float Width(const Picture &picture)
{
    return measure(Operation::Width, picture, picture.width());
}

float Height(const Picture &picture)
{
    return measure(Operation::Height, picture, picture.height());
}

void MoveControl(QWidget &control, float left, std::optional<float> top, std::optional<float> width,
                 std::optional<float> height)
{
    allow(Operation::MoveControl, control);
    const double perPixel = windowOf(control).twipsPerPixel();
    auto pixels = [&](std::optional<float> twips, int current) {
        return twips ? pixelsFromTwips(*twips, perPixel) : std::optional<int>(current);
    };
    const std::optional<int> x = pixels(left, control.x());
    const std::optional<int> y = pixels(top, control.y());
    const std::optional<int> w = pixels(width, control.width());
    const std::optional<int> h = pixels(height, control.height());
    auto fail = [&](const char *fault) {
        clearFloatingPointFlags();
        throw RuntimeError(windowOf(control).objectName(), control.objectName(), Operation::MoveControl,
                           QString::fromLatin1(fault));
    };
    if (!x || !y)
        fail("position out of range");
    if (!w || !h || *w < 0 || *h < 0)
        fail("size out of range");
    control.setGeometry(*x, *y, *w, *h);
    clearFloatingPointFlags();
}

void EndProgram()
{
    throw ProgramEnd{};
}

void CheckFloatingPoint(const float &)
{
    const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    if (!raised)
        return;
    QStringList faults;
    if (raised & FE_INVALID)
        faults << QStringLiteral("invalid operation");
    if (raised & FE_DIVBYZERO)
        faults << QStringLiteral("division by zero");
    if (raised & FE_OVERFLOW)
        faults << QStringLiteral("overflow");
    const Form *window = Form::running();
    throw RuntimeError(window ? window->objectName() : QString(), window ? window->runningHandler() : QString(),
                       Operation::FloatingPointTest, faults.join(QStringLiteral(", ")));
}

} // namespace forms
