#include "mutter_session.h"

#include "child_process.h"

#include <QtCore/qelapsedtimer.h>
#include <QtDBus/qdbusconnectioninterface.h>
#include <QtDBus/qdbusextratypes.h>
#include <QtDBus/qdbusmessage.h>
#include <QtDBus/qdbusreply.h>
#include <QtTest/qtest.h>

#include <thread>

namespace {

const auto socketName = u"wayland-mutter"_qs;
const auto remoteDesktop = u"org.gnome.Mutter.RemoteDesktop"_qs;
const auto screenCast = u"org.gnome.Mutter.ScreenCast"_qs;

// The stream's node, told once the cast runs.
class StreamWatch : public QObject {
    Q_OBJECT
public:
    uint node = 0;
public Q_SLOTS:
    void added(uint id) { node = id; }
};

} // namespace

MutterSession::MutterSession()
{
    if (!m_home.isValid() || !m_runtime.isValid()) {
        m_failure = u"no temporary directory"_qs;
        return;
    }
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_bus = std::make_unique<SessionBus>(environment());
    if (!m_bus->isReady()) {
        m_failure = m_bus->failure();
        return;
    }
    // The screen cast needs PipeWire, and WirePlumber to link its stream to
    // whoever reads it.
    if (!startProcess(m_pipewire, u"pipewire"_qs, {}) || !startProcess(m_wireplumber, u"wireplumber"_qs, {})
        || !startProcess(m_mutter, u"mutter"_qs,
                         {u"--headless"_qs, u"--wayland"_qs, u"--no-x11"_qs, u"--virtual-monitor"_qs,
                          u"%1x%2"_qs.arg(screenSize.width()).arg(screenSize.height()), u"--wayland-display"_qs,
                          socketName}))
        return;
    QDBusConnectionInterface *names = m_bus->connection().interface();
    const bool up = waitFor([&] {
        return (QFile::exists(m_runtime.filePath(socketName)) && names->isServiceRegistered(remoteDesktop).value()
                && names->isServiceRegistered(screenCast).value())
               || m_mutter.state() == QProcess::NotRunning;
    });
    if (!up || m_mutter.state() == QProcess::NotRunning) {
        m_failure = u"mutter did not come up: "_qs + logged(u"mutter"_qs);
        return;
    }
    if (!startRemoteDesktop())
        return;
    m_desktop = screen();
    if (m_desktop.size() != screenSize)
        m_failure = u"no screenshot of mutter's screen through PipeWire"_qs;
}

MutterSession::~MutterSession()
{
    if (!m_session.isEmpty())
        callSession(u"Stop"_qs, {});
    for (QProcess *process : {&m_mutter, &m_wireplumber, &m_pipewire})
        stopProcess(*process);
}

QProcessEnvironment MutterSession::environment() const
{
    QProcessEnvironment environment = privateEnvironment(m_home.path(), m_runtime.path());
    // The settings' defaults, with no settings daemon to keep them.
    environment.insert(u"GSETTINGS_BACKEND"_qs, u"memory"_qs);
    if (m_bus)
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, m_bus->address());
    return environment;
}

QString MutterSession::log(const QString &program) const
{
    return m_home.filePath(program + u".log"_qs);
}

QString MutterSession::logged(const QString &program) const
{
    QFile file(log(program));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(4000)) : QString();
}

bool MutterSession::startProcess(QProcess &process, const QString &program, const QStringList &arguments)
{
    process.setProcessEnvironment(environment());
    endWithTheTests(process);
    // To a file that never fills as an unread pipe would, holding it up.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(log(program));
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        m_failure = program + u" did not start; is it installed?"_qs;
        return false;
    }
    return true;
}

bool MutterSession::startRemoteDesktop()
{
    QDBusConnection bus = m_bus->connection();
    const QDBusReply<QDBusObjectPath> session = bus.call(QDBusMessage::createMethodCall(
        remoteDesktop, u"/org/gnome/Mutter/RemoteDesktop"_qs, remoteDesktop, u"CreateSession"_qs));
    if (!session.isValid()) {
        m_failure = u"no remote desktop session: "_qs + session.error().message();
        return false;
    }
    m_session = session.value().path();
    QDBusMessage getId =
        QDBusMessage::createMethodCall(remoteDesktop, m_session, u"org.freedesktop.DBus.Properties"_qs, u"Get"_qs);
    getId << remoteDesktop + u".Session"_qs << u"SessionId"_qs;
    const QDBusReply<QVariant> id = bus.call(getId);

    // Motion to a point of the screen is motion in a cast of it.
    QDBusMessage createCast =
        QDBusMessage::createMethodCall(screenCast, u"/org/gnome/Mutter/ScreenCast"_qs, screenCast, u"CreateSession"_qs);
    createCast << QVariantMap{{u"remote-desktop-session-id"_qs, id.value()}};
    const QDBusReply<QDBusObjectPath> cast = bus.call(createCast);
    if (!id.isValid() || !cast.isValid()) {
        m_failure = u"no screen cast: "_qs + cast.error().message();
        return false;
    }
    QDBusMessage record = QDBusMessage::createMethodCall(screenCast, cast.value().path(), screenCast + u".Session"_qs,
                                                         u"RecordMonitor"_qs);
    record << u"Meta-0"_qs << QVariantMap();
    const QDBusReply<QDBusObjectPath> stream = bus.call(record);
    if (!stream.isValid()) {
        m_failure = u"no cast of the monitor: "_qs + stream.error().message();
        return false;
    }
    m_stream = stream.value().path();
    StreamWatch watch;
    bus.connect(screenCast, m_stream, screenCast + u".Stream"_qs, u"PipeWireStreamAdded"_qs, &watch, SLOT(added(uint)));
    if (!callSession(u"Start"_qs, {}) || !QTest::qWaitFor([&] { return watch.node != 0; }, 10000)) {
        m_failure = u"the remote desktop session did not start: "_qs + logged(u"mutter"_qs);
        return false;
    }
    m_node = watch.node;
    // mutter gives the seat a keyboard at the session's first key, and tells
    // a program already running that key is held, not that it was pressed:
    // a program's first chord would be lost. So a Shift tap comes first.
    if (!callSession(u"NotifyKeyboardKeycode"_qs, {unsigned(KEY_LEFTSHIFT), true})
        || !callSession(u"NotifyKeyboardKeycode"_qs, {unsigned(KEY_LEFTSHIFT), false})) {
        m_failure = u"mutter took no key"_qs;
        return false;
    }
    return true;
}

bool MutterSession::callSession(const QString &method, const QVariantList &arguments) const
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(remoteDesktop, m_session, remoteDesktop + u".Session"_qs, method);
    call.setArguments(arguments);
    const QDBusMessage reply = m_bus->connection().call(call);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    qWarning("mutter refused %s: %s", qPrintable(method), qPrintable(reply.errorMessage()));
    return false;
}

std::vector<qint64> MutterSession::processes(Platform) const
{
    return {m_mutter.processId()};
}

std::unique_ptr<QProcess> MutterSession::launch(const QString &program, Platform, const QString &protocolLog,
                                                ClientFrame frame, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"DISPLAY"_qs);
    environment.insert(u"WAYLAND_DISPLAY"_qs, socketName);
    environment.insert(u"XDG_RUNTIME_DIR"_qs, m_runtime.path());
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, m_bus->address());
    environment.insert(u"QT_QPA_PLATFORM"_qs, u"wayland"_qs);
    if (frame == ClientFrame::None)
        environment.insert(u"QT_WAYLAND_DISABLE_WINDOWDECORATION"_qs, u"1"_qs);
    return startClient(program, environment, protocolLog, arguments);
}

QRect MutterSession::place(const QString &, QPoint, int timeoutMs)
{
    // mutter grows a window into place as it opens, whatever the setting
    // for animations says: screenshots have caught 304 x 207 and 294 x 201
    // on the way to 312 x 213. Shown once three screenshots in a row, the
    // last half a second after it first showed, find it in the same place.
    QRect area;
    int same = 0;
    QElapsedTimer sinceShown;
    const bool shown = waitFor(
        [&] {
            const QRect now = shownWindow(screen(), m_desktop);
            if (now.isEmpty())
                return false;
            if (!sinceShown.isValid())
                sinceShown.start();
            same = now == area ? same + 1 : 0;
            area = now;
            return same >= 2 && sinceShown.elapsed() >= 500;
        },
        timeoutMs);
    return shown ? area : QRect();
}

void MutterSession::close(const QString &)
{
    chord({KEY_LEFTALT, KEY_F4});
}

void MutterSession::movePointerThrough(const std::vector<QPoint> &points, int pauseMs)
{
    // Sent without waiting for each answer, as the other compositors' input
    // clients send theirs: a refusal shows as a move not passed on.
    for (const QPoint point : points) {
        QDBusMessage motion = QDBusMessage::createMethodCall(remoteDesktop, m_session, remoteDesktop + u".Session"_qs,
                                                             u"NotifyPointerMotionAbsolute"_qs);
        motion.setArguments({m_stream, double(point.x()), double(point.y())});
        m_bus->connection().send(motion);
        if (pauseMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
}

void MutterSession::button(unsigned code, bool down)
{
    callSession(u"NotifyPointerButton"_qs, {int(code), down});
}

void MutterSession::chord(std::initializer_list<unsigned> codes)
{
    for (const unsigned code : codes)
        callSession(u"NotifyKeyboardKeycode"_qs, {code, true});
    for (auto code = std::rbegin(codes); code != std::rend(codes); ++code)
        callSession(u"NotifyKeyboardKeycode"_qs, {*code, false});
}

bool MutterSession::sync()
{
    // Answered after all calls before it; what they brought may still be on
    // its way through mutter's input thread, which its being idle tells.
    return m_bus->connection()
               .call(QDBusMessage::createMethodCall(remoteDesktop, m_session, u"org.freedesktop.DBus.Peer"_qs,
                                                    u"Ping"_qs))
               .type()
           == QDBusMessage::ReplyMessage;
}

// One frame of the cast, through GStreamer's PipeWire source, as raw pixels:
// encoding each frame as PNG took half the time of a screenshot.
QImage MutterSession::screen() const
{
    QProcess gst;
    gst.setProcessEnvironment(environment());
    gst.start(u"gst-launch-1.0"_qs,
              {u"-q"_qs, u"pipewiresrc"_qs, u"path=%1"_qs.arg(m_node), u"num-buffers=1"_qs, u"!"_qs, u"videoconvert"_qs,
               u"!"_qs, u"video/x-raw,format=BGRx"_qs, u"!"_qs, u"fdsink"_qs});
    if (!gst.waitForFinished(10000)) {
        gst.kill();
        gst.waitForFinished();
        return {};
    }
    const QByteArray frame = gst.readAllStandardOutput();
    if (frame.size() != screenSize.width() * screenSize.height() * 4)
        return {};
    // The padding byte made opaque, as a decoded picture's is.
    return QImage(reinterpret_cast<const uchar *>(frame.constData()), screenSize.width(), screenSize.height(),
                  QImage::Format_ARGB32)
        .convertToFormat(QImage::Format_RGB32);
}

QImage MutterSession::screenshot(const QRect &area) const
{
    return screen().copy(area);
}

#include "mutter_session.moc"
