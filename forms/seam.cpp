#include "seam_p.h"

#include <QtCore/qcoreapplication.h>
#include <QtWidgets/qmessagebox.h>

#include <cstdio>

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
    const QString program = QCoreApplication::applicationName();
    std::fprintf(stderr, "%s: %s\n", program.toUtf8().constData(), error.what());
    std::fflush(stderr);
    // A box needs memory, and Qt crashes where an allocation fails under it.
    if (error.shortage() != Shortage::Memory)
        QMessageBox::critical(window, program, error.message());
    // The seam in place, which may be a test's that replaces only the end.
    seam().end(1);
}

void Seam::end(int status)
{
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
    current = replacement ? replacement : &ownSeam;
}

} // namespace forms::detail
