#pragma once

#include "errors.h"

#include <QtCore/qstring.h>

#include <optional>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace forms::detail {

// Where tests reach into forms: operations ask it first whether to fail and
// pass it what they measure and draw, and the treatment of run-time errors
// and the end of the program go through it. Its own methods are what forms
// does when no test has replaced it; while none has, operations do not ask
// it (seamReplaced).
class Seam {
public:
    virtual ~Seam() = default;

    // A fault makes the operation fail before it changes anything.
    virtual std::optional<QString> fault(Operation operation, const QString &window, const QString &object);
    // The value a measuring operation hands back.
    virtual float measured(Operation operation, const QWidget &control, float value);
    // The circle a drawing operation is about to draw, in twips, as it was asked.
    virtual void drawing(const QWidget &window, float x, float y, float radius);
    // The one treatment of a run-time error: forms' own is treatRuntimeError
    // (errortreatment_p.h).
    virtual void treat(const RuntimeError &error, QWidget *window);
    // Leaves the event loop; the program's process then exits with `status`.
    virtual void end(int status);
};

Seam &seam();
// Null gives forms its own behaviour back.
void setSeam(Seam *replacement);
// Whether a replacement is in place. The own seam of forms lets every
// operation through, so operations skip asking it.
bool seamReplaced();

} // namespace forms::detail
