#include "errortreatment_p.h"

#include "seam_p.h"

#include <QtCore/qcoreapplication.h>
#include <QtWidgets/qmessagebox.h>

#include <cstdio>

namespace forms::detail {

void treatRuntimeError(const RuntimeError &error, QWidget *window)
{
    const QString program = QCoreApplication::applicationName();
    std::fprintf(stderr, "%s: %s\n", program.toUtf8().constData(), error.what());
    std::fflush(stderr);
    if (error.shortage() != Shortage::Memory)
        QMessageBox::critical(window, program, error.message());
    // The seam in place, which may be a test's that replaces only the end.
    seam().end(1);
}

} // namespace forms::detail
