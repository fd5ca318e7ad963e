#include "startup_p.h"

#include "displayloss_p.h"
#include "processend_p.h"
#include "standardstreams_p.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qlogging.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qstring.h>
#include <QtGui/qguiapplication.h>
#include <QtGui/qscreen.h>
#include <QtWidgets/qwidget.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace forms::detail {

namespace {

[[noreturn]] void fail(const char *program, const QString &why)
{
    const QByteArray line = QByteArray(program) + ": " + why.toLocal8Bit() + '\n';
    endWithText(line.constData(), (unsigned long)line.size());
}

// A copy of what a message's context points to, which may be null: Qt's
// message pattern prints a category that is there, even an empty one.
struct HeldContext {
    QByteArray file, function, category;
    int line;

    static const char *orNull(const QByteArray &text) { return text.isNull() ? nullptr : text.constData(); }
    QMessageLogContext context() const
    {
        return QMessageLogContext(orNull(file), line, orNull(function), orNull(category));
    }
};

struct HeldMessage {
    QtMsgType type;
    HeldContext context;
    QString text;
    qint64 keptBefore; // what the libraries had written to stderr by then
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

// Called with heldLock held. Qt's messages and what the libraries wrote to
// stderr go out in the order they came.
void passOnHeld()
{
    restoreStandardError();
    for (const HeldMessage &message : held()) {
        passOnKept(message.keptBefore);
        passOn(message.type, message.context.context(), message.text);
    }
    passOnKept();
    held().clear();
    holding = false;
}

// An X server that refuses a connection says why, which libxcb writes to
// stderr just before Qt says that it could not connect.
QString refusedByX(const HeldMessage &message, const QString &said)
{
    static const QString notConnected = QStringLiteral("could not connect to display ");
    if (message.context.category != "qt.qpa.xcb" || !message.text.startsWith(notConnected))
        return {};
    const QString display = message.text.mid(notConnected.size()).trimmed();
    QString why = QStringLiteral("the X server of display %1 refused the connection (%2)").arg(display, said);
    QString authority = qEnvironmentVariable("XAUTHORITY");
    if (authority.isEmpty() && !qEnvironmentVariableIsEmpty("HOME"))
        authority = qEnvironmentVariable("HOME") + QStringLiteral("/.Xauthority");
    if (authority.isEmpty())
        return why;
    const QFileInfo file(authority);
    if (!file.exists())
        return why + QStringLiteral("; the authority file %1 does not exist").arg(authority);
    if (!file.isFile())
        return why + QStringLiteral("; the authority file %1 is not a file").arg(authority);
    if (!file.isReadable())
        return why + QStringLiteral("; the authority file %1 cannot be read").arg(authority);
    return why + QStringLiteral(" with the authority file %1").arg(authority);
}

// A platform's reason, with what the library under it wrote to stderr as it
// failed, just before.
QString reasonWithLibrary(const HeldMessage &message, qint64 keptBefore)
{
    const QString said = QString::fromLocal8Bit(kept(keptBefore, message.keptBefore)).simplified();
    if (said.isEmpty())
        return message.text.trimmed();
    const QString refusal = refusedByX(message, said);
    return refusal.isEmpty() ? message.text.trimmed() + QStringLiteral(": ") + said : refusal;
}

// Qt tries the platforms in turn, the one the session asks for first. For
// each that fails, its plugin loader says so last: as a warning when no such
// plugin is installed, as information when one was found but could not
// start, after the platform's own reason where it gave one.
QString reasonFor(const QString &fatal)
{
    const HeldMessage *own = nullptr;
    qint64 keptBeforeOwn = 0, keptBefore = 0;
    for (const HeldMessage &message : held()) {
        const qint64 keptSince = std::exchange(keptBefore, message.keptBefore); // the message before
        if (message.context.category != "qt.qpa.plugin") {
            if (!own)
                own = &message, keptBeforeOwn = keptSince;
            continue;
        }
        if (own)
            break;
        if (message.type != QtWarningMsg)
            return message.text.trimmed();
        // "Could not find the Qt platform plugin "wayland" in """
        const QString name = message.text.section(u'"', 1, 1);
        return name.isEmpty() ? message.text.trimmed()
                              : QStringLiteral("Qt's platform plugin \"%1\" is not installed").arg(name);
    }
    return own ? reasonWithLibrary(*own, keptBeforeOwn) : fatal.section(u'\n', 0, 0).trimmed();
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
        // The reason stands for all that the platforms and the libraries said.
        if (type == QtFatalMsg && platformStarting)
            fail(startingProgram, QStringLiteral("cannot open the window system: ") + reasonFor(text));
        if (type == QtFatalMsg && holding)
            passOnHeld();
        if (holding) {
            held().push_back(
                {type, {context.file, context.function, context.category, context.line}, text, keptSoFar()});
            return;
        }
    }
    passOn(type, context, text);
}

} // namespace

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
