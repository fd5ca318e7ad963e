#include "operations.h"

#include "controls.h"
#include "errors.h"
#include "floatingpoint_p.h"
#include "form.h"
#include "form_p.h"
#include "seam_p.h"
#include "surface_p.h"
#include "twips_p.h"

#include <cfenv>
#include <cmath>

namespace forms {

namespace {

using detail::clearFloatingPointFlags;
using detail::pixelsFromTwips;
using detail::seam;
using detail::seamReplaced;
using detail::twipsFromPixels;

const Form &windowOf(const QWidget &control)
{
    // The cast is unchecked, so the control's top-level window must be a Form. A top-level Form
    // passed here yields itself.
    return *static_cast<const Form *>(control.window());
}

// Asks the seam first, so that an injected fault leaves everything as it was.
void allow(Operation operation, const QWidget &control)
{
    if (!seamReplaced())
        return;
    const Form &window = windowOf(control);
    if (auto fault = seam().fault(operation, window.objectName(), control.objectName()))
        throw RuntimeError(window.objectName(), control.objectName(), operation, *fault);
}

[[noreturn]] void fail(Operation operation, const QWidget &control, const QString &fault,
                       Shortage shortage = Shortage::None)
{
    clearFloatingPointFlags();
    throw RuntimeError(windowOf(control).objectName(), control.objectName(), operation, fault, shortage);
}

float measure(Operation operation, const Picture &picture, int pixels)
{
    allow(operation, picture);
    float twips = twipsFromPixels(pixels, windowOf(picture).twipsPerPixel());
    if (seamReplaced())
        twips = seam().measured(operation, picture, twips);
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
    // An omitted measure keeps its current pixel value without a round trip through twips, so an
    // empty result means that a given value could not be converted.
    auto pixels = [&](std::optional<float> twips, int current) {
        return twips ? pixelsFromTwips(*twips, perPixel) : std::optional<int>(current);
    };
    const std::optional<int> x = pixels(left, control.x());
    const std::optional<int> y = pixels(top, control.y());
    const std::optional<int> w = pixels(width, control.width());
    const std::optional<int> h = pixels(height, control.height());
    if (!x || !y)
        fail(Operation::MoveControl, control, QStringLiteral("position out of range"));
    // Zero is allowed. Both checks come before setGeometry, so a refused move leaves the control
    // where it was.
    if (!w || !h || *w < 0 || *h < 0)
        fail(Operation::MoveControl, control, QStringLiteral("size out of range"));
    control.setGeometry(*x, *y, *w, *h);
    clearFloatingPointFlags();
}

void DrawCircle(Form &window, int flags, float x, float y, float radius, std::uint32_t, float, float, float)
{
    allow(Operation::DrawCircle, window);
    if (flags != 0)
        fail(Operation::DrawCircle, window, QStringLiteral("options %1 are not supported").arg(flags));
    if (!std::isfinite(x) || !std::isfinite(y))
        fail(Operation::DrawCircle, window, QStringLiteral("centre out of range"));
    if (!std::isfinite(radius) || radius < 0)
        fail(Operation::DrawCircle, window, QStringLiteral("radius out of range"));
    if (seamReplaced())
        seam().drawing(window, x, y, radius);
    detail::Surface *const surface = detail::FormPrivate::of(window).surface();
    if (!surface)
        fail(Operation::DrawCircle, window, QStringLiteral("not enough memory for the window's drawing"),
             Shortage::Memory);
    const double perPixel = window.twipsPerPixel();
    const QRect changed = surface->drawCircle(QPointF(x / perPixel, y / perPixel), radius / perPixel);
    // Only the changed pixels are repainted; Qt may merge repaints, never drawings.
    if (!changed.isEmpty())
        window.update(changed);
    clearFloatingPointFlags();
}

Form &detail::createDefaultInstance(std::string_view name, std::unique_ptr<Form> (*create)())
{
    const QString window = QString::fromUtf8(name);
    if (seamReplaced())
        if (auto fault = seam().fault(Operation::DefaultInstance, window, QString()))
            throw RuntimeError(window, QString(), Operation::DefaultInstance, *fault);
    try {
        return adopt(create());
    } catch (const DescriptionError &error) {
        throw RuntimeError(window, QString(), Operation::DefaultInstance, error.message());
    }
}

void EndProgram()
{
    // Unwinds the handler, destroying its locals, until Form::deliver catches it and finishes with
    // status 0.
    throw ProgramEnd{};
}

void CheckFloatingPoint(const float &)
{
    const int raised = std::fetestexcept(detail::faultFlags);
    if (!raised)
        return;
    QStringList faults;
    if (raised & FE_INVALID)
        faults << QStringLiteral("invalid operation");
    if (raised & FE_DIVBYZERO)
        faults << QStringLiteral("division by zero");
    if (raised & FE_OVERFLOW)
        faults << QStringLiteral("overflow");
    const Form *window = detail::FormPrivate::running();
    throw RuntimeError(window ? window->objectName() : QString(),
                       window ? detail::FormPrivate::of(*window).runningHandler() : QString(),
                       Operation::FloatingPointTest, faults.join(QStringLiteral(", ")));
}

} // namespace forms
