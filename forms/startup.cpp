#include "startup_p.h"

#include "displayloss_p.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qlogging.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qstring.h>
#include <QtGui/qguiapplication.h>
#include <QtGui/qscreen.h>
#include <QtWidgets/qwidget.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <vector>

namespace forms::detail {

namespace {

[[noreturn]] void fail(const char *program, const QString &why)
{
    const QByteArray line = QByteArray(program) + ": " + why.toLocal8Bit() + '\n';
    endWithText(line.constData(), (unsigned long)line.size());
}

struct HeldMessage {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};

const char *startingProgram = nullptr;
QtMessageHandler passOn = nullptr;
// Messages come from Qt's own threads too.
std::mutex heldLock;
bool holding = false;
bool platformStarting = false;
std::vector<HeldMessage> &held()
{
    static std::vector<HeldMessage> messages;
    return messages;
}

// Called with heldLock held.
void passOnHeld()
{
    for (const HeldMessage &message : held()) {
        const QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                                         message.category.constData());
        passOn(message.type, context, message.text);
    }
    held().clear();
    holding = false;
}

// Qt tries the platforms in turn, the one the session asks for first. For
// each that fails, its plugin loader says so last: as a warning when no such
// plugin is installed, as information when one was found but could not
// start, after the platform's own reason where it gave one.
QString reasonFor(const QString &fatal)
{
    const HeldMessage *own = nullptr;
    for (const HeldMessage &message : held()) {
        if (message.category != "qt.qpa.plugin") {
            own = own ? own : &message;
            continue;
        }
        if (own)
            return own->text.trimmed();
        if (message.type != QtWarningMsg)
            return message.text.trimmed();
        // "Could not find the Qt platform plugin "wayland" in """
        const QString name = message.text.section(u'"', 1, 1);
        return name.isEmpty() ? message.text.trimmed()
                              : QStringLiteral("Qt's platform plugin \"%1\" is not installed").arg(name);
    }
    return own ? own->text.trimmed() : fatal.section(u'\n', 0, 0).trimmed();
}

void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Qt says something as it finds the display gone, and then ends the
    // process itself, in as many lines as it has threads that noticed. What
    // it said before, while the display was there, is passed on first.
    if (const std::optional<DisplayKind> display = lostDisplay()) {
        {
            const std::lock_guard lock(heldLock);
            passOnHeld();
        }
        endOverLostDisplay(*display);
    }
    {
        const std::lock_guard lock(heldLock);
        // The reason stands for all that the platforms said.
        if (type == QtFatalMsg && platformStarting)
            fail(startingProgram, QStringLiteral("cannot open the window system: ") + reasonFor(text));
        if (type == QtFatalMsg && holding)
            passOnHeld();
        if (holding) {
            held().push_back({type, context.file, context.function, context.category, context.line, text});
            return;
        }
    }
    passOn(type, context, text);
}

} // namespace

void openStandardStreams()
{
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is the one just found closed.
        if (open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY) != descriptor)
            std::_Exit(EXIT_FAILURE); // nowhere to say so
    }
}

void checkScaleFactor(const char *program)
{
    const QByteArray setting = qgetenv("QT_SCALE_FACTOR");
    if (setting.isEmpty())
        return;
    bool number = false;
    const double factor = setting.toDouble(&number);
    if (!number || !std::isfinite(factor) || factor < 0.1 || factor > 10)
        fail(program, QStringLiteral("QT_SCALE_FACTOR=%1 is not a scale factor from 0.1 to 10")
                          .arg(QString::fromLocal8Bit(setting)));
}

void holdMessagesWhileStarting(const char *program)
{
    startingProgram = program;
    holding = true;
    platformStarting = true;
    passOn = qInstallMessageHandler(handle);
    // Whatever ends the process before the application stands, what Qt had
    // to say is said.
    std::atexit([] { releaseHeldMessages(); });
}

void platformStarted()
{
    const std::lock_guard lock(heldLock);
    platformStarting = false;
}

void releaseHeldMessages()
{
    const std::lock_guard lock(heldLock);
    passOnHeld();
}

void checkScreenDepth(const char *program)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen && screen->depth() < 15)
        fail(program,
             QStringLiteral("the display has %1 bits a pixel; drawing needs 15 at least").arg(screen->depth()));
}

void checkBackingStore(const char *program, const QWidget &window)
{
    constexpr double bytesAPixel = 4, largest = 256e6;
    const double ratio = window.screen()->devicePixelRatio();
    const double bytes = std::ceil(window.width() * ratio) * std::ceil(window.height() * ratio) * bytesAPixel;
    if (bytes > largest)
        fail(program, QStringLiteral("the window would take %1 MB of memory at a device pixel ratio of %2, from the "
                                     "screen's dots per inch or QT_SCALE_FACTOR; %3 MB at most")
                          .arg(std::ceil(bytes / 1e6), 0, 'f', 0)
                          .arg(ratio)
                          .arg(largest / 1e6, 0, 'f', 0));
}

bool sessionBusMayBeFound()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus")))
        return true;
    // libdbus starts dbus-launch from its own directory, /usr/bin, or else
    // from the PATH.
    return QFileInfo::exists(QStringLiteral("/usr/bin/dbus-launch"))
           || !QStandardPaths::findExecutable(QStringLiteral("dbus-launch")).isEmpty();
}

void avoidFutileBusSearch()
{
    // An address where no bus can answer: connecting fails at once.
    if (!sessionBusMayBeFound())
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null");
}

} // namespace forms::detail
