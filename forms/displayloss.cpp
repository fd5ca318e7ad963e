#include "displayloss_p.h"

#include <QtCore/qbytearray.h>
#include <QtGui/qguiapplication.h>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace forms::detail {

namespace {

// Where a display listens, which is the peer of the program's connection to it.
struct Address {
    DisplayKind display;
    char path[sizeof sockaddr_un::sun_path];
    std::size_t length; // an abstract socket's name starts with a zero byte
};

// X11's two local sockets, Linux's abstract one and the file, and Wayland's.
// Written before Qt starts any thread, and read only after.
Address addresses[3];
int addressCount = 0;

struct Line {
    char text[128];
    unsigned long length;
};
Line lostLines[2]; // by DisplayKind

std::atomic<xcb_connection_t *> xConnection = nullptr;

// Descriptors above this are not searched for the display's connection: Qt
// opens it among the program's first.
constexpr int descriptorsSearched = 1024;

void note(DisplayKind display, const QByteArray &path, bool abstract)
{
    Address &address = addresses[addressCount];
    const std::size_t offset = abstract ? 1 : 0;
    if (path.isEmpty() || std::size_t(path.size()) + offset >= sizeof address.path)
        return; // not a name a socket can have
    address.display = display;
    std::memcpy(address.path + offset, path.constData(), std::size_t(path.size()));
    address.length = offset + std::size_t(path.size());
    ++addressCount;
}

void noteLine(DisplayKind display, const char *program, const char *name)
{
    Line &line = lostLines[int(display)];
    const int length = std::snprintf(line.text, sizeof line.text, "%s: the %s connection broke\n", program, name);
    line.length = std::min<unsigned long>(sizeof line.text - 1, length < 0 ? 0 : (unsigned long)length);
}

bool isPeer(const sockaddr_un &peer, socklen_t length, const Address &address)
{
    if (peer.sun_family != AF_UNIX || length <= offsetof(sockaddr_un, sun_path))
        return false;
    std::size_t name = length - offsetof(sockaddr_un, sun_path);
    // A file's name may come with its terminating zero.
    while (name > 0 && peer.sun_path[0] != '\0' && peer.sun_path[name - 1] == '\0')
        --name;
    return name == address.length && std::memcmp(peer.sun_path, address.path, name) == 0;
}

bool closedByPeer(int descriptor)
{
    pollfd connection{descriptor, POLLRDHUP, 0}; // POLLHUP and POLLERR come unasked
    return poll(&connection, 1, 0) == 1 && (connection.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// Xlib's own handler prints its line and exits through the static
// destructors, which may run in the middle of a paint. Qt puts a handler of
// its own in place once it has opened the display, which ends up in Xlib's.
[[noreturn]] int xConnectionBroken(Display *)
{
    endOverLostDisplay(DisplayKind::X11);
}

struct sigaction previousSegmentation, previousBus;

void onFault(int signal, siginfo_t *info, void *)
{
    endIfDisplayLost();
    // Back to what was there before; a fault then happens again under it as
    // the instruction repeats, and a signal that was sent is sent again.
    sigaction(signal, signal == SIGSEGV ? &previousSegmentation : &previousBus, nullptr);
    if (info->si_code <= 0)
        raise(signal);
}

} // namespace

void noteDisplays(const char *program)
{
    addressCount = 0;
    noteLine(DisplayKind::X11, program, "X11");
    noteLine(DisplayKind::Wayland, program, "Wayland");
    // For the opening of the display, where Qt's own is not yet in place.
    XSetIOErrorHandler(xConnectionBroken);
    char *host = nullptr;
    int number = 0;
    if (xcb_parse_display(nullptr, &host, &number, nullptr)) {
        // On this machine, through its sockets; a display across the network
        // is not followed.
        if (host[0] == '\0' || std::strcmp(host, "unix") == 0) {
            const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
            note(DisplayKind::X11, path, true);
            note(DisplayKind::X11, path, false);
        }
        std::free(host);
    }
    // As the Wayland library finds it; a socket handed over in WAYLAND_SOCKET
    // has no name.
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET"))
        return;
    QByteArray socket = qgetenv("WAYLAND_DISPLAY");
    if (socket.isEmpty())
        socket = "wayland-0";
    if (!socket.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return;
        socket = runtime + '/' + socket;
    }
    note(DisplayKind::Wayland, socket, false);
}

std::optional<DisplayKind> lostDisplay()
{
    if (xcb_connection_t *connection = xConnection.load(); connection && xcb_connection_has_error(connection))
        return DisplayKind::X11;
    for (int descriptor = 0; descriptor < descriptorsSearched; ++descriptor) {
        sockaddr_un peer{};
        socklen_t length = sizeof peer;
        if (getpeername(descriptor, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
            continue;
        for (int i = 0; i < addressCount; ++i)
            if (isPeer(peer, length, addresses[i]) && closedByPeer(descriptor))
                return addresses[i].display;
    }
    return std::nullopt;
}

void endOverLostDisplay(DisplayKind display)
{
    const Line &line = lostLines[int(display)];
    endWithText(line.text, line.length);
}

void endIfDisplayLost()
{
    if (const std::optional<DisplayKind> display = lostDisplay())
        endOverLostDisplay(*display);
}

void endOnDisplayLoss()
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection()) {
        xConnection = x11->connection();
        XSetIOErrorHandler(xConnectionBroken);
    }
    endIfDisplayLost();
}

void endWithText(const char *text, unsigned long length)
{
    static std::atomic_flag said;
    if (said.test_and_set())
        for (;;)
            pause();
    while (length > 0) {
        const ssize_t written = write(STDERR_FILENO, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        text += written;
        length -= (unsigned long)written;
    }
    _exit(EXIT_FAILURE);
}

FaultGuard::FaultGuard()
{
    struct sigaction action {};
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &previousSegmentation);
    sigaction(SIGBUS, &action, &previousBus);
}

FaultGuard::~FaultGuard()
{
    sigaction(SIGSEGV, &previousSegmentation, nullptr);
    sigaction(SIGBUS, &previousBus, nullptr);
}

} // namespace forms::detail
