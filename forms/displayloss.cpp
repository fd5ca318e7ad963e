#include "displayloss.h"

#include <QtCore/qbytearrayalgorithms.h>
#include <QtGui/qguiapplication.h>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace forms::detail {

namespace {

char programName[64];

// Xlib's own handler prints three lines and exits through the static
// destructors, which may run in the middle of a paint. Nothing is left to
// save or tidy once the display is gone.
[[noreturn]] int displayLost(Display *)
{
    std::fprintf(stderr, "%s: the X11 connection broke. Did the X server die?\n", programName);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

} // namespace

void endOnDisplayLoss(const char *program)
{
    if (!qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return;
    qstrncpy(programName, program, sizeof programName);
    XSetIOErrorHandler(displayLost);
}

} // namespace forms::detail
