/*
 * Holds what the compositor sessions have in common: choosing one by name, polling, starting and
 * stopping processes, and finding a window by comparing a screenshot with the bare desktop. Input
 * goes to a helper process as text commands, one a line on its stdin. Sending them does not wait
 * for them to be carried out; sync() does, by waiting for the helper's answer on stdout.
 */
#include "compositor_session.h"

#include "kwin_session.h"
#include "mutter_session.h"
#include "sway_session.h"

#include <QtCore/qdeadlinetimer.h>
#include <QtCore/qthread.h>

#include <algorithm>

void CompositorSession::click(QPoint at, unsigned code)
{
    movePointer(at);
    button(code, true);
    button(code, false);
}

// Any name but the first two gives sway, a misspelt one included. A session that failed to start
// is still returned, so callers check isReady().
std::unique_ptr<CompositorSession> startCompositor(const QString &name)
{
    if (name == u"kwin")
        return std::make_unique<KWinSession>();
    if (name == u"mutter")
        return std::make_unique<MutterSession>();
    return std::make_unique<SwaySession>();
}

// `done` is tried before the deadline is looked at, so it runs at least once even with a timeout
// of 0. No events are processed during the sleep: a condition that depends on the event loop has
// to drive it itself.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        // Waits again after the kill, so that the QProcess is not destroyed while its process
        // still runs.
        process.waitForFinished();
    }
}

QProcessEnvironment privateEnvironment(const QString &home, const QString &runtime)
{
    // Starts out empty, so a DISPLAY or WAYLAND_DISPLAY of the tests' own does not leak in. A home
    // of /tmp/h gives XDG_CONFIG_HOME=/tmp/h/config; the folders are not created here.
    QProcessEnvironment environment;
    environment.insert(u"PATH"_qs, qEnvironmentVariable("PATH"));
    environment.insert(u"HOME"_qs, home);
    for (const auto &[variable, folder] : {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"},
                                           std::pair{"XDG_CACHE_HOME", "cache"}, std::pair{"XDG_STATE_HOME", "state"}})
        environment.insert(QString::fromLatin1(variable), home + u'/' + QLatin1String(folder));
    environment.insert(u"XDG_RUNTIME_DIR"_qs, runtime);
    return environment;
}

std::unique_ptr<QProcess> startClient(const QString &program, QProcessEnvironment environment,
                                      const QString &protocolLog, const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    if (!protocolLog.isEmpty()) {
        // To a file, which never fills as a pipe does and holds the program up.
        environment.insert(u"WAYLAND_DEBUG"_qs, u"client"_qs);
        process->setStandardErrorFile(protocolLog);
    }
    process->setProcessEnvironment(environment);
    // Returns without waiting for the program to start, so a failure shows only in the QProcess
    // returned.
    process->start(program, arguments);
    return process;
}

namespace {

// A desktop's background may be dithered afresh in each frame.
bool alike(QRgb a, QRgb b)
{
    // The limit is for each channel: 100 and 108 are alike, 100 and 109 are not.
    constexpr int dither = 8;
    return std::abs(qRed(a) - qRed(b)) <= dither && std::abs(qGreen(a) - qGreen(b)) <= dither
           && std::abs(qBlue(a) - qBlue(b)) <= dither;
}

} // namespace

QRect shownWindow(const QImage &screen, const QImage &desktop)
{
    // The rows are read as QRgb below, so both images need 32-bit pixels as well as the same size
    // and format.
    if (screen.size() != desktop.size() || screen.format() != desktop.format())
        return {};
    // The edges start inside out, so the first differing pixel sets all four, and `right` stays -1
    // when there is none.
    int left = screen.width(), top = screen.height(), right = -1, bottom = -1;
    for (int y = 0; y < screen.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
        const auto *bare = reinterpret_cast<const QRgb *>(desktop.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x) {
            if (!alike(line[x], bare[x])) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
        }
    }
    // Both corners are part of the rectangle: columns 100 to 299 give a width of 200. Several
    // windows would give one rectangle round them all.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

std::unique_ptr<InputClient> InputClient::start(const QProcessEnvironment &environment, QString *failure)
{
    auto input = std::make_unique<InputClient>();
    input->m_process.setProcessEnvironment(environment);
    // Only stderr is passed through to the tests' own; stdout stays readable here for the answers
    // to sync().
    input->m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    input->m_process.start(QStringLiteral(VIRTUAL_INPUT_PROGRAM),
                           {QString::number(CompositorSession::screenSize.width()),
                            QString::number(CompositorSession::screenSize.height())});
    if (!input->m_process.waitForStarted()) {
        *failure = u"the virtual input devices did not start"_qs;
        return nullptr;
    }
    // A started process may not have its devices yet; an answer shows that it is reading commands.
    if (!input->sync()) {
        *failure = u"the virtual input devices did not come up"_qs;
        return nullptr;
    }
    return input;
}

InputClient::~InputClient()
{
    // It ends at the end of its input.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000))
        m_process.kill();
    m_process.waitForFinished();
}

bool InputClient::send(const QByteArray &commands)
{
    m_process.write(commands);
    // write() only fills QProcess's buffer, and no event loop need be running to empty it. True
    // means that the pipe took the bytes, not that the helper acted on them.
    while (m_process.bytesToWrite() > 0)
        if (!m_process.waitForBytesWritten(10000))
            return false;
    return true;
}

void InputClient::movePointerThrough(const std::vector<QPoint> &points, int pauseMs)
{
    // All the moves go in one batch, with the pauses as commands among them instead of sleeps
    // here: (5, 7) with a pause of 10 becomes "move 5 7", "pause 10".
    QByteArray commands;
    for (const QPoint point : points) {
        commands += "move " + QByteArray::number(point.x()) + ' ' + QByteArray::number(point.y()) + '\n';
        if (pauseMs)
            commands += "pause " + QByteArray::number(pauseMs) + '\n';
    }
    send(commands);
}

void InputClient::button(unsigned code, bool down)
{
    send("button " + QByteArray::number(code) + (down ? " 1\n" : " 0\n"));
}

void InputClient::chord(std::initializer_list<unsigned> codes)
{
    QByteArray commands;
    for (const unsigned code : codes)
        commands += "key " + QByteArray::number(code) + " 1\n";
    // Codes 29 and 46 give 29 down, 46 down, 46 up, 29 up.
    for (auto code = std::rbegin(codes); code != std::rend(codes); ++code)
        commands += "key " + QByteArray::number(*code) + " 0\n";
    send(commands);
}

bool InputClient::sync()
{
    if (!send("sync\n"))
        return false;
    QDeadlineTimer deadline(30000);
    // The answer may come in pieces, so this reads on until a whole line is there, within 30 s in
    // all. Each "sync" has to be matched by one line read, or a later call would take an earlier
    // answer.
    while (!m_process.canReadLine())
        if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    return m_process.readLine().trimmed() == "synced";
}
