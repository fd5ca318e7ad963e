#include "seam_p.h"

#include "errortreatment_p.h"

#include <QtCore/qcoreapplication.h>

namespace forms::detail {

namespace {
Seam ownSeam;
Seam *current = &ownSeam;
} // namespace

std::optional<QString> Seam::fault(Operation, const QString &, const QString &)
{
    return std::nullopt;
}

float Seam::measured(Operation, const QWidget &, float value)
{
    return value;
}

void Seam::drawing(const QWidget &, float, float, float) {}

void Seam::treat(const RuntimeError &error, QWidget *window)
{
    treatRuntimeError(error, window);
}

void Seam::end(int status)
{
    // Does nothing before the event loop runs; for start-up errors runProgram sets the failure
    // status itself.
    QCoreApplication::exit(status);
}

Seam &seam()
{
    return *current;
}

bool seamReplaced()
{
    return current != &ownSeam;
}

void setSeam(Seam *replacement)
{
    // The pointer is only borrowed, so a replacement must stay alive while it is in place.
    current = replacement ? replacement : &ownSeam;
}

} // namespace forms::detail
