#include "program.h"

#include "displayloss_p.h"
#include "seam_p.h"
#include "standardstreams_p.h"
#include "startup_p.h"
#include "version_p.h"
#include "windowicon_p.h"

#include <QtGui/qwindow.h>
#include <QtWidgets/qapplication.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace forms::detail {

namespace {
// Emptied when the application object goes. Never destroyed with the other
// statics: the platform may end the process with exit() from inside the event
// loop (when the display goes away), and the windows must not be torn down
// then, under a modal dialog's loop or an application that still runs.
std::vector<std::unique_ptr<Form>> &windows()
{
    static auto *owned = new std::vector<std::unique_ptr<Form>>;
    return *owned;
}
} // namespace

Form &adopt(std::unique_ptr<Form> window)
{
    if (windows().empty())
        qAddPostRoutine([] { windows().clear(); });
    windows().push_back(std::move(window));
    return *windows().back();
}

void discard(Form &window)
{
    std::erase_if(windows(), [&](const std::unique_ptr<Form> &owned) { return owned.get() == &window; });
}

void runProgram(const char *program, const char *desktopEntry, Form &(*startUp)())
{
    openStandardStreams();
    checkScaleFactor(program);
    int status = 0;
    {
        // The program takes no command line, and so Qt reads no options from one.
        static char name[64];
        qstrncpy(name, program, sizeof name);
        static char *arguments[] = {name, nullptr};
        int count = 1;
        noteDisplays(program);
        holdMessagesWhileStarting(program);
        avoidFutileBusSearch();
        // Until the first window is shown.
        std::optional<FaultGuard> guard(std::in_place);
        keepStandardError();
        QApplication application(count, arguments);
        watchOwnConnection();
        platformStarted();
        checkScreenDepth(program);
        QApplication::setApplicationName(QString::fromUtf8(program));
        QApplication::setApplicationVersion(QString::fromLatin1(versionText));
        // A Wayland compositor matches the window's app id to the entry of
        // that name; an X11 desktop matches the entry's StartupWMClass to
        // the window's class, which is the program's name.
        QGuiApplication::setDesktopFileName(QString::fromUtf8(desktopEntry));
        // Every pointer move reaches the window's handler: the platform may not
        // merge queued moves, and it turns merging on while the application is built.
        QApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);

        try {
            Form &window = startUp();
            checkBackingStore(program, window);
            releaseHeldMessages();
            window.show();
            window.activateWindow();
            takeIconOnceShown(*window.windowHandle(), QString::fromUtf8(desktopEntry));
            guard.reset();
            status = QApplication::exec();
        } catch (const RuntimeError &error) {
            releaseHeldMessages();
            guard.reset();
            seam().treat(error, nullptr);
            status = EXIT_FAILURE;
        }
        // Qt 6.4's Wayland plugin can deadlock tearing its display down, one
        // of its event threads left waiting in wl_display_read_events (about
        // one exit in four under sway). The windows are gone and the program
        // keeps nothing, so the process ends before that teardown. Every
        // variant of the plugin (wayland, wayland-egl, ...) has that display.
        if (QGuiApplication::platformName().startsWith(u"wayland")) {
            std::fflush(nullptr);
            std::_Exit(status);
        }
    }
    std::exit(status);
}

} // namespace forms::detail
