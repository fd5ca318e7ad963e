#include "kwin_session.h"

#include "child_process.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtDBus/qdbusconnectioninterface.h>
#include <QtDBus/qdbusmessage.h>
#include <QtDBus/qdbusreply.h>
#include <QtDBus/qdbusunixfiledescriptor.h>

#include <fcntl.h>
#include <unistd.h>

#include <thread>

namespace {

const auto socketName = u"wayland-kwin"_qs;
const auto kwinService = u"org.kde.KWin"_qs;

// Creates the missing folders on the way to `path`. A file that cannot be opened or a short write
// gives false.
bool writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// KWin offers its privileged interfaces only to programs whose menu entry,
// found by the program's path, asks for them.
QByteArray entryAskingFor(const QString &program, const char *key, const char *interface)
{
    return "[Desktop Entry]\nType=Application\nName=" + QFileInfo(program).fileName().toUtf8()
           + "\nNoDisplay=true\nExec=" + QFileInfo(program).canonicalFilePath().toUtf8() + '\n' + key + '='
           + interface + '\n';
}

// No window has a frame: Qt's windows leave theirs to the compositor. Each
// is held at (100, 100), where the tests put it: once, under load, a window
// opened there had no pointer event for the moves sent to that place.
const QPoint firstPlace(100, 100);
// The section names no window to match, so it holds for all of them. The position is made from
// firstPlace, which place() also checks against, so the two cannot drift apart.
const QByteArray rules = "[General]\ncount=1\nrules=1\n\n"
                         "[1]\nDescription=no frame, one place\nnoborder=true\nnoborderrule=2\nposition="
                         + QByteArray::number(firstPlace.x()) + ',' + QByteArray::number(firstPlace.y())
                         + "\npositionrule=2\n";

// A JavaScript string of `text`.
QString quoted(const QString &text)
{
    // JSON does the escaping, and the array's brackets are then cut off: a"b becomes ["a\"b"] and
    // then "a\"b". A title with quotes or backslashes thus cannot break the script.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

KWinSession::KWinSession()
{
    if (!m_home.isValid() || !m_runtime.isValid()) {
        m_failure = u"no temporary directory"_qs;
        return;
    }
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!writeFiles())
        return;
    m_bus = std::make_unique<SessionBus>(environment());
    if (!m_bus->isReady()) {
        m_failure = m_bus->failure();
        return;
    }

    // The installed program carries a file capability, which a container
    // may not grant; a copy has none.
    const QString kwin = m_home.filePath(u"kwin_wayland"_qs);
    if (!QFile::copy(u"/usr/bin/kwin_wayland"_qs, kwin)) {
        m_failure = u"no /usr/bin/kwin_wayland to copy; is kwin-wayland installed?"_qs;
        return;
    }
    QProcessEnvironment kwinEnvironment = environment();
    kwinEnvironment.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, m_bus->address());
    // What a script prints is a debug message of KWin's.
    kwinEnvironment.insert(u"QT_LOGGING_RULES"_qs, u"kwin_scripting.debug=true"_qs);
    m_kwin = std::make_unique<QProcess>();
    m_kwin->setProcessEnvironment(kwinEnvironment);
    endWithTheTests(*m_kwin);
    m_kwin->setProcessChannelMode(QProcess::MergedChannels);
    m_kwin->start(kwin, {u"--virtual"_qs, u"--socket"_qs, socketName, u"--width"_qs,
                         QString::number(screenSize.width()), u"--height"_qs, QString::number(screenSize.height()),
                         u"--no-lockscreen"_qs, u"--no-global-shortcuts"_qs, u"--no-kactivities"_qs});
    if (!m_kwin->waitForStarted()) {
        m_failure = u"KWin did not start"_qs;
        return;
    }
    const bool up = waitFor([&] {
        return (QFile::exists(m_runtime.filePath(socketName))
                && m_bus->connection().interface()->isServiceRegistered(kwinService).value())
               || m_kwin->state() == QProcess::NotRunning;
    });
    if (!up || m_kwin->state() == QProcess::NotRunning) {
        m_failure = u"KWin did not come up: "_qs + QString::fromLocal8Bit(m_kwin->readAll());
        return;
    }
    QProcessEnvironment inputEnvironment = environment();
    inputEnvironment.insert(u"WAYLAND_DISPLAY"_qs, socketName);
    m_input = InputClient::start(inputEnvironment, &m_failure);
    m_desktop = screenshot(QRect(QPoint(), screenSize));
    if (m_input && m_desktop.size() != screenSize)
        m_failure = u"KWin takes no screenshots"_qs;
}

KWinSession::~KWinSession()
{
    // The input helper is KWin's client, so it ends while KWin is still there. m_kwin is null when
    // the constructor gave up early.
    m_input.reset();
    if (m_kwin)
        stopProcess(*m_kwin);
}

QProcessEnvironment KWinSession::environment() const
{
    return privateEnvironment(m_home.path(), m_runtime.path());
}

bool KWinSession::writeFiles()
{
    // "data" and "config" have to be the folder names that privateEnvironment puts into
    // XDG_DATA_HOME and XDG_CONFIG_HOME, or KWin would not find these files. There are two entries
    // because two programs ask: the helper for fake input, and this test program, which makes the
    // screenshot calls itself.
    const QString applications = m_home.filePath(u"data/applications/"_qs);
    const bool written = writeFile(m_home.filePath(u"config/kwinrulesrc"_qs), rules)
                         && writeFile(applications + u"virtual-input.desktop"_qs,
                                      entryAskingFor(QStringLiteral(VIRTUAL_INPUT_PROGRAM), "X-KDE-Wayland-Interfaces",
                                                     "org_kde_kwin_fake_input"))
                         && writeFile(applications + u"tests.desktop"_qs,
                                      entryAskingFor(QCoreApplication::applicationFilePath(),
                                                     "X-KDE-DBUS-Restricted-Interfaces", "org.kde.KWin.ScreenShot2"));
    if (!written)
        m_failure = u"cannot write KWin's configuration"_qs;
    return written;
}

std::unique_ptr<QProcess> KWinSession::launch(const QString &program, Platform, const QString &protocolLog, ClientFrame,
                                              const QStringList &arguments)
{
    // Unlike KWin, a client gets the tests' whole environment, with what would lead it to another
    // display or bus replaced. The platform and frame asked for are not used: it is Wayland, with
    // no frame of the client's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"DISPLAY"_qs);
    environment.insert(u"WAYLAND_DISPLAY"_qs, socketName);
    environment.insert(u"XDG_RUNTIME_DIR"_qs, m_runtime.path());
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, m_bus->address());
    environment.insert(u"QT_QPA_PLATFORM"_qs, u"wayland"_qs);
    return startClient(program, environment, protocolLog, arguments);
}

// True means that KWin accepted the script, not that it has run or that a window had the title;
// with no match, the action is simply not done.
bool KWinSession::runOnWindow(const QString &title, const QString &action)
{
    // A new number for each call keeps file and script names apart: script1.js, then script2.js.
    // appId() counts on the number going up by exactly one here.
    const QString path = m_home.filePath(u"script%1.js"_qs.arg(++m_scripts));
    // Both arguments go in with one arg() call, so a "%2" within a title is left as it is.
    const QString script = u"for (const window of workspace.clientList())\n"
                           "    if (window.caption === %1)\n"
                           "        %2;\n"_qs.arg(quoted(title), action);
    if (!writeFile(path, script.toUtf8()))
        return false;
    QDBusConnection bus = m_bus->connection();
    QDBusMessage load =
        QDBusMessage::createMethodCall(kwinService, u"/Scripting"_qs, u"org.kde.kwin.Scripting"_qs, u"loadScript"_qs);
    load << path << u"script%1"_qs.arg(m_scripts);
    const QDBusReply<int> id = bus.call(load);
    // The call can succeed and still bring a negative id, which is taken as a refusal too.
    if (!id.isValid() || id.value() < 0)
        return false;
    // Starts each script loaded and not yet running.
    const QDBusMessage start =
        QDBusMessage::createMethodCall(kwinService, u"/Scripting"_qs, u"org.kde.kwin.Scripting"_qs, u"start"_qs);
    return bus.call(start).type() == QDBusMessage::ReplyMessage;
}

QRect KWinSession::place(const QString &, QPoint at, int timeoutMs)
{
    // The rule would override any other position, so waiting for one could only time out.
    if (at != firstPlace) {
        qWarning("KWin holds every window at (%d, %d)", firstPlace.x(), firstPlace.y());
        return {};
    }
    QRect area;
    const QRect screen(QPoint(), screenSize);
    // The title is not looked at: whatever differs from the desktop with its corner at `at` is the
    // window. An empty rectangle has its corner at (0, 0), so a bare screen does not match. After
    // a timeout `area` may hold a difference elsewhere, hence the choice below.
    const bool shown =
        waitFor([&] { return (area = shownWindow(screenshot(screen), m_desktop)).topLeft() == at; }, timeoutMs);
    return shown ? area : QRect();
}

bool KWinSession::droppedClient(qint64 pid)
{
    m_kwin->waitForReadyRead(0); // reads what the pipe holds
    m_printed += m_kwin->readAll();
    return m_printed.contains("error in client communication (pid " + QByteArray::number(pid) + ")\n");
}

std::optional<QString> KWinSession::appId(const QString &title)
{
    // Carries the number that runOnWindow is about to use, so that an earlier answer is not taken
    // for this one. With m_scripts at 2, the line looked for begins "app id 3: [".
    const QByteArray said = "app id " + QByteArray::number(m_scripts + 1) + ": [";
    // Failures give an empty string, not nullopt, which would say that this compositor does not
    // tell app ids.
    if (!runOnWindow(title, u"print(\"%1\" + window.desktopFileName + \"]\")"_qs.arg(QLatin1String(said))))
        return QString();
    qsizetype from = -1, to = -1;
    waitFor([&] {
        m_kwin->waitForReadyRead(0); // reads what the pipe holds
        // Output is gathered over all calls, because an answer may be split between two reads.
        m_printed += m_kwin->readAll();
        from = m_printed.indexOf(said);
        to = m_printed.indexOf(']', from);
        return from >= 0 && to >= 0;
    });
    if (from < 0 || to < 0)
        return QString();
    // In "app id 3: [org.x]" at 0, the marker is 11 long and the bracket is at 16, which leaves
    // the 5 characters from 11.
    return QString::fromUtf8(m_printed.mid(from + said.size(), to - from - said.size()));
}

void KWinSession::close(const QString &title)
{
    runOnWindow(title, u"window.closeWindow()"_qs);
}

// Once seen under load: right after a capture that showed 646 circles, one
// where the whole window differed from its background. A screenshot is what
// two captures in a row agree on.
QImage KWinSession::screenshot(const QRect &area) const
{
    // Takes 2 to 11 captures. Two failed ones are both null and so agree, which returns a null
    // image at once; so does a screen that never settles, after the last try.
    QImage last = capture(area);
    for (int tries = 0; tries < 10; ++tries) {
        QImage next = capture(area);
        if (next == last)
            return next;
        last = std::move(next);
    }
    return {};
}

// KWin writes the pixels into a pipe while its answer is on its way.
QImage KWinSession::capture(const QRect &area) const
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return {};
    QByteArray pixels;
    // The D-Bus call below blocks, and a full screen of 1024 x 768 pixels at 4 bytes is 3145728
    // bytes, more than a pipe holds by default. Without a thread emptying it, KWin could be stuck
    // writing. The loop ends once every copy of the write end is closed.
    std::thread reader([&] {
        char buffer[65536];
        for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
            pixels.append(buffer, got);
    });
    QDBusMessage capture = QDBusMessage::createMethodCall(kwinService, u"/org/kde/KWin/ScreenShot2"_qs,
                                                          u"org.kde.KWin.ScreenShot2"_qs, u"CaptureArea"_qs);
    // The descriptor object holds a duplicate, so this process has two write ends to close:
    // ends[1] right after this, and the duplicate with the message. The casts matter because D-Bus
    // tells signed from unsigned arguments.
    capture << area.x() << area.y() << uint(area.width()) << uint(area.height()) << QVariantMap()
            << QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]));
    ::close(ends[1]);
    const QDBusReply<QVariantMap> reply = m_bus->connection().call(capture);
    capture = QDBusMessage(); // its copy of the pipe's end, or the reader would wait for ever
    if (!reply.isValid()) {
        // KWin closed its copy when it refused.
        reader.join();
        ::close(ends[0]);
        qWarning("KWin took no screenshot: %s", qPrintable(reply.error().message()));
        return {};
    }
    // `pixels` belongs to the reader until it is joined; only then is it complete and free to use
    // here.
    reader.join();
    ::close(ends[0]);
    const QVariantMap format = reply.value();
    const int width = format.value(u"width"_qs).toInt(), height = format.value(u"height"_qs).toInt();
    // The stride is KWin's own figure, as a row may be longer than its pixels. As a qsizetype it
    // also makes the product below 64 bits wide on 64-bit machines.
    const qsizetype stride = format.value(u"stride"_qs).toInt();
    const auto imageFormat = QImage::Format(format.value(u"format"_qs).toInt());
    // Fewer bytes than the answer promises would let QImage read past the end of the buffer.
    if (pixels.size() < stride * height)
        return {};
    // RGB32 has the 32-bit pixels shownWindow reads, and gives the desktop and later pictures the
    // same format, without which it finds no window.
    return QImage(reinterpret_cast<const uchar *>(pixels.constData()), width, height, stride, imageFormat)
        .convertToFormat(QImage::Format_RGB32);
}
