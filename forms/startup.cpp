#include "startup.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qlogging.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qstring.h>
#include <QtGui/qguiapplication.h>
#include <QtGui/qscreen.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace forms::detail {

namespace {

[[noreturn]] void fail(const char *program, const QString &why)
{
    std::fprintf(stderr, "%s: %s\n", program, why.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

struct HeldMessage {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};

const char *startingProgram = nullptr;
QtMessageHandler passOn = nullptr;
std::vector<HeldMessage> &held()
{
    static std::vector<HeldMessage> messages;
    return messages;
}

// The platform's own reason comes first; Qt's plugin loader then adds that
// the plugin could not be loaded, which says less.
QString reasonFor(const QString &fatal)
{
    for (const HeldMessage &message : held())
        if (message.category != "qt.qpa.plugin")
            return message.text.trimmed();
    if (!held().empty())
        return held().front().text.trimmed();
    return fatal.section(u'\n', 0, 0).trimmed();
}

void holdBack(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg)
        fail(startingProgram, QStringLiteral("cannot open the window system: ") + reasonFor(text));
    held().push_back({type, context.file, context.function, context.category, context.line, text});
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
    passOn = qInstallMessageHandler(holdBack);
}

void releaseHeldMessages()
{
    qInstallMessageHandler(passOn);
    for (const HeldMessage &message : held()) {
        const QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                                         message.category.constData());
        passOn(message.type, context, message.text);
    }
    held().clear();
}

void checkScreenDepth(const char *program)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen && screen->depth() < 15)
        fail(program,
             QStringLiteral("the display has %1 bits a pixel; drawing needs 15 at least").arg(screen->depth()));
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
