#include "sway_session.h"

#include "child_process.h"

#include <QtCore/qdatastream.h>
#include <QtCore/qdir.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qregularexpression.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <unistd.h>

namespace {

// The configuration below spells out the output's size by itself, so the two have to be changed
// together.
const QSize screenSize = CompositorSession::screenSize;
// sway will not run as root; there it runs as nobody.
constexpr uid_t unprivileged = 65534;

// Every window floats where it is put, with nothing drawn round it.
const char config[] = "output HEADLESS-1 resolution 1024x768 position 0 0\n"
                      "default_border none\n"
                      "default_floating_border none\n"
                      "focus_follows_mouse no\n"
                      "seat * xcursor_theme blank\n"
                      "for_window [app_id=\".*\"] floating enable, border none\n"
                      "for_window [class=\".*\"] floating enable, border none\n";

// An empty result means that no such socket exists yet, which the constructor's wait polls on.
QString socketIn(const QString &directory, const QString &pattern)
{
    // QDir::System is what lets sockets into the listing; asking for plain files would leave them
    // out.
    const QStringList found = QDir(directory).entryList({pattern}, QDir::System);
    return found.isEmpty() ? QString() : QDir(directory).filePath(found.front());
}

// The node titled `title` in a tree from sway's get_tree, or an empty object.
QJsonObject findNode(const QJsonObject &node, const QString &title)
{
    // Only windows carry a pid in sway's tree, so a workspace that happens to have the same name
    // is passed over.
    if (node.value(u"name").toString() == title && node.contains(u"pid"))
        return node;
    // Floating windows hang under a list of their own, so both have to be searched. The search
    // goes depth first, and of two windows with one title the first found wins.
    for (const char *children : {"nodes", "floating_nodes"})
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
            if (QJsonObject found = findNode(child.toObject(), title); !found.isEmpty())
                return found;
    return {};
}

// An Xcursor theme whose every cursor is one transparent pixel: the
// compositor draws the cursors into its screenshots, over what the tests
// count. sway's own is one of them: XWayland has shown it over a window of
// its own.
bool writeBlankCursors(const QString &themes)
{
    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    // QDataStream writes big-endian unless told otherwise, and Xcursor files are little-endian.
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 image = 0xfffd0002, nominalSize = 24;
    // Written raw, since << on a string would put its length in front.
    out.writeRawData("Xcur", 4);
    out << quint32(16) << quint32(0x10000) << quint32(1);       // header size, version, one entry
    // The 16-byte header and this 12-byte entry put the image at byte 28. Its header is nine
    // 32-bit fields, 36 bytes, and with the 4-byte pixel the file comes to 68. Type and nominal
    // size have to be the same here and in the image's header.
    out << image << nominalSize << quint32(16 + 12);            // where the image is
    out << quint32(36) << image << nominalSize << quint32(1);   // its header size, type, size, version
    out << quint32(1) << quint32(1) << quint32(0) << quint32(0) // 1 x 1, hot spot (0, 0)
        << quint32(0) << quint32(0);                            // no delay; the pixel, transparent
    const QString cursors = themes + u"/blank/cursors"_qs;
    if (!QDir().mkpath(cursors))
        return false;
    for (const char *name : {"left_ptr", "default", "arrow", "top_left_arrow", "left_arrow", "xterm", "text", "pointer",
                             "hand2", "pointing_hand"}) {
        QFile cursor(cursors + u'/' + QLatin1String(name));
        if (!cursor.open(QIODevice::WriteOnly) || cursor.write(file) != file.size())
            return false;
    }
    return true;
}

// sway reads the title as a regular expression, so it is escaped and anchored: a.b becomes ^a\.b$,
// which matches neither "axb" nor "a.b 2".
QString criteria(const QString &title)
{
    return u"[title=\"^"_qs + QRegularExpression::escape(title) + u"$\"]"_qs;
}

} // namespace

SwaySession::SwaySession()
{
    if (!m_compositorRuntime.isValid() || !m_clientRuntime.isValid()) {
        m_failure = u"no temporary directory"_qs;
        return;
    }
    const bool asRoot = geteuid() == 0;
    const QString configPath = m_compositorRuntime.filePath(u"config"_qs);
    QFile configFile(configPath);
    if (!configFile.open(QIODevice::WriteOnly) || configFile.write(config) != qint64(sizeof config - 1)) {
        m_failure = u"cannot write sway's configuration"_qs;
        return;
    }
    configFile.close();
    // One copy, for sway and the clients alike.
    if (!writeBlankCursors(cursorThemes())) {
        m_failure = u"cannot write the blank cursors"_qs;
        return;
    }
    if (asRoot
        && (chown(QFile::encodeName(m_compositorRuntime.path()).constData(), unprivileged, unprivileged) != 0
            || chown(QFile::encodeName(configPath).constData(), unprivileged, unprivileged) != 0)) {
        m_failure = u"cannot hand sway's runtime directory to nobody"_qs;
        return;
    }

    QProcessEnvironment environment;
    environment.insert(u"PATH"_qs, qEnvironmentVariable("PATH"));
    environment.insert(u"HOME"_qs, m_compositorRuntime.path());
    environment.insert(u"XDG_RUNTIME_DIR"_qs, m_compositorRuntime.path());
    environment.insert(u"WLR_BACKENDS"_qs, u"headless"_qs);
    environment.insert(u"WLR_LIBINPUT_NO_DEVICES"_qs, u"1"_qs);
    environment.insert(u"WLR_RENDERER"_qs, u"pixman"_qs);
    environment.insert(u"XCURSOR_PATH"_qs, cursorThemes());
    m_sway = std::make_unique<QProcess>();
    m_sway->setProcessEnvironment(environment);
    endWithTheTests(*m_sway);
    m_sway->setProcessChannelMode(QProcess::MergedChannels);
    const QStringList swayArguments{u"sway"_qs, u"-c"_qs, configPath};
    if (asRoot)
        m_sway->start(u"setpriv"_qs, QStringList{u"--reuid=%1"_qs.arg(unprivileged), u"--regid=%1"_qs.arg(unprivileged),
                                                 u"--clear-groups"_qs, u"--pdeathsig"_qs, u"keep"_qs}
                                         + swayArguments);
    else
        m_sway->start(swayArguments.front(), swayArguments.mid(1));
    if (!m_sway->waitForStarted()) {
        m_failure = u"sway did not start; is it installed?"_qs;
        return;
    }
    const bool up = waitFor([&] {
        m_waylandDisplay = socketIn(m_compositorRuntime.path(), u"wayland-?"_qs);
        m_ipcSocket = socketIn(m_compositorRuntime.path(), u"sway-ipc.*.sock"_qs);
        return (!m_waylandDisplay.isEmpty() && !m_ipcSocket.isEmpty()) || m_sway->state() == QProcess::NotRunning;
    });
    if (!up || m_sway->state() == QProcess::NotRunning) {
        m_failure = u"sway did not come up: "_qs + QString::fromLocal8Bit(m_sway->readAll());
        return;
    }

    m_input = InputClient::start(clientEnvironment(), &m_failure);
}

// Ends sway at once, with no chance to clean up, and returns when it is gone; a second call does
// nothing.
void SwaySession::kill()
{
    if (m_sway && m_sway->state() != QProcess::NotRunning) {
        m_sway->kill();
        m_sway->waitForFinished();
    }
}

SwaySession::~SwaySession()
{
    // The input client goes first, while the compositor it talks to is still running.
    m_input.reset();
    if (m_sway)
        stopProcess(*m_sway);
}

std::vector<qint64> SwaySession::processes(Platform platform) const
{
    std::vector<qint64> found;
    if (platform != Platform::X11 || m_xDisplay.isEmpty())
        return found;
    // Found by the display it serves: sway starts it through a child of its
    // own that then exits, so it is no child of sway's by the time it runs.
    for (const QString &entry : QDir(u"/proc"_qs).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Entries that are no process, such as /proc/sys, have no such file and are skipped, as
        // are processes that have ended since the listing.
        QFile commandLine(u"/proc/"_qs + entry + u"/cmdline"_qs);
        if (!commandLine.open(QIODevice::ReadOnly))
            continue;
        // The arguments are separated by NULs: "/usr/bin/Xwayland", ":0" and so on. The display is
        // compared whole, so :1 does not find :10.
        const QList<QByteArray> arguments = commandLine.readAll().split('\0');
        if (arguments.size() > 1 && arguments[0].endsWith("Xwayland") && arguments[1] == m_xDisplay.toLocal8Bit())
            found.push_back(entry.toLongLong());
    }
    return found;
}

QProcessEnvironment SwaySession::clientEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"DISPLAY"_qs);
    // This is a full path, which libwayland takes as it stands, so the clients' runtime directory
    // can differ from sway's.
    environment.insert(u"WAYLAND_DISPLAY"_qs, m_waylandDisplay);
    environment.insert(u"XDG_RUNTIME_DIR"_qs, m_clientRuntime.path());
    environment.insert(u"XCURSOR_PATH"_qs, cursorThemes());
    environment.insert(u"XCURSOR_THEME"_qs, u"blank"_qs);
    return environment;
}

// Blocks for up to ten seconds. A program that cannot start gives false as well, and output may be
// filled even when the exit code makes the result false.
bool SwaySession::run(const QString &program, const QStringList &arguments, QByteArray *output) const
{
    QProcess process;
    process.setProcessEnvironment(clientEnvironment());
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool SwaySession::swaymsg(const QStringList &arguments, QByteArray *output) const
{
    return run(u"swaymsg"_qs, QStringList{u"-s"_qs, m_ipcSocket} + arguments, output);
}

QString SwaySession::xDisplay()
{
    if (!m_xDisplay.isEmpty())
        return m_xDisplay;
    // sway tells its own children which display XWayland serves; clients of
    // another user need to be let in first.
    const QString file = m_compositorRuntime.filePath(u"display"_qs);
    // Written under another name and then renamed, so the file never exists half written when the
    // wait below sees it.
    QString command = u"printf %s \"$DISPLAY\" > "_qs + file + u".part && mv "_qs + file + u".part "_qs + file;
    if (geteuid() == 0)
        command.prepend(u"xhost +si:localuser:root >/dev/null && "_qs);
    if (!swaymsg({u"exec"_qs, command}))
        return {};
    // sway answers exec without waiting for the command to end. If the file does not appear in
    // time, m_xDisplay stays empty and the next call asks again.
    waitFor([&] { return QFile::exists(file); });
    QFile shown(file);
    if (shown.open(QIODevice::ReadOnly))
        m_xDisplay = QString::fromLocal8Bit(shown.readAll());
    return m_xDisplay;
}

// XWayland keeps its own idea of where the pointer is, updated only while the
// compositor's pointer is over one of its windows, and starts it at the
// screen's centre: a window mapped there would get an enter at a point the
// pointer never was. It is kept in the corner, where no window opens.
bool parkXPointer(const QString &display)
{
    Display *connection = XOpenDisplay(display.toLocal8Bit().constData());
    if (!connection)
        return false;
    XTestFakeMotionEvent(connection, -1, screenSize.width() - 1, screenSize.height() - 1, CurrentTime);
    // Waits until the server has handled the motion, so the pointer is parked before the program
    // starts.
    XSync(connection, False);
    XCloseDisplay(connection);
    return true;
}

std::unique_ptr<QProcess> SwaySession::launch(const QString &program, Platform platform, const QString &protocolLog,
                                              ClientFrame, const QStringList &arguments)
{
    QProcessEnvironment environment = clientEnvironment();
    if (platform == Platform::X11) {
        const QString display = xDisplay();
        // Done before each X11 launch, as input to an earlier window may have moved it. A failure
        // only warns, and the program is started all the same.
        if (!parkXPointer(display))
            qWarning("cannot reach XWayland at %s", qPrintable(display));
        environment.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
        environment.insert(u"DISPLAY"_qs, display);
    } else {
        environment.insert(u"QT_QPA_PLATFORM"_qs, u"wayland"_qs);
    }
    return startClient(program, environment, protocolLog, arguments);
}

// Waits for the window to appear, moves it, then waits until the tree shows it at the new place.
// Each wait has the full timeout, so the call can take twice that; failure gives an empty
// rectangle.
QRect SwaySession::place(const QString &title, QPoint at, int timeoutMs)
{
    QRect area;
    auto where = [&] {
        QByteArray tree;
        if (!swaymsg({u"-t"_qs, u"get_tree"_qs, u"-r"_qs}, &tree))
            return false;
        const QJsonObject node = findNode(QJsonDocument::fromJson(tree).object(), title);
        const QJsonObject rect = node.value(u"rect").toObject();
        area = QRect(rect.value(u"x").toInt(), rect.value(u"y").toInt(), rect.value(u"width").toInt(),
                     rect.value(u"height").toInt());
        return !node.isEmpty();
    };
    if (!waitFor(where, timeoutMs))
        return {};
    const QString move = u"move position %1 %2"_qs.arg(at.x()).arg(at.y());
    if (!swaymsg({criteria(title) + u" "_qs + move}))
        return {};
    if (!waitFor([&] { return where() && area.topLeft() == at; }, timeoutMs))
        return {};
    return area;
}

// XWayland's windows have a null app_id, which comes out as an empty string, and so does a title
// that never appears; the result is never nullopt.
std::optional<QString> SwaySession::appId(const QString &title)
{
    QString id;
    waitFor([&] {
        QByteArray tree;
        if (!swaymsg({u"-t"_qs, u"get_tree"_qs, u"-r"_qs}, &tree))
            return false;
        const QJsonObject node = findNode(QJsonDocument::fromJson(tree).object(), title);
        id = node.value(u"app_id").toString();
        return !node.isEmpty();
    });
    return id;
}

void SwaySession::close(const QString &title)
{
    // sway's kill asks the window to close; it does not signal the process.
    swaymsg({criteria(title) + u" kill"_qs});
}

QImage SwaySession::screenshot(const QRect &area) const
{
    QByteArray png;
    // An area at (10, 20) of 300 by 200 becomes "10,20 300x200".
    const QString geometry = u"%1,%2 %3x%4"_qs.arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
    if (!run(u"grim"_qs, {u"-g"_qs, geometry, u"-"_qs}, &png))
        return {};
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}
