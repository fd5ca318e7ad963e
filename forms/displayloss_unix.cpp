#include "displayloss_p.h"

#include "processend_p.h"
#include "standardstreams_p.h"

#include <QtCore/qbytearray.h>
#include <QtGui/qguiapplication.h>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace forms::detail {

namespace {

// Where a display listens, which is the peer of the program's connection to it.
struct Address {
    DisplayKind display;
    char path[sizeof sockaddr_un::sun_path];
    std::size_t length; // an abstract socket's name starts with a zero byte
};

// X11's two local sockets, Linux's abstract one and the file, and Wayland's.
// Everything up to `connected` is written before Qt starts any thread, and
// read only after.
Address addresses[3];
int addressCount = 0;

struct Line {
    char text[128];
    unsigned long length;
};
Line lostLines[2]; // by DisplayKind

// A descriptor open as the program started, and the file it was then: the
// same number may come to stand for another file, which can be the program's.
struct Inherited {
    int descriptor;
    dev_t device;
    ino_t inode;
};
std::vector<Inherited> inherited; // by descriptor

// A connection handed over in WAYLAND_SOCKET, which has no address.
int handedOver = -1;

// Once Qt has connected, its connection alone is watched; -1 where it has
// none, as on the offscreen platform.
std::atomic<bool> connected = false;
int ownConnection = -1;
DisplayKind ownDisplay = DisplayKind::X11;
std::atomic<xcb_connection_t *> xConnection = nullptr;

// The X libraries, taken where Qt's X11 platform takes them from. Linked to
// the program, they would stand in the dynamic loader's way for every symbol
// it binds at start-up, Qt's own included. Opened, though loaded already,
// they have the loader walk all they depend on; so they are opened only
// where Qt's GUI library has not brought them in. Null where DISPLAY names
// no display.
struct XLibraries {
    decltype(&XSetIOErrorHandler) setIOErrorHandler = nullptr;
    decltype(&xcb_parse_display) parseDisplay = nullptr;
    decltype(&xcb_connection_has_error) hasError = nullptr;
    decltype(&xcb_get_file_descriptor) descriptor = nullptr;
};
XLibraries xLibraries;

template <class Function>
void lookUp(const char *library, const char *name, Function &function)
{
    void *found = dlsym(RTLD_DEFAULT, name);
    if (!found) {
        void *const opened = dlopen(library, RTLD_LAZY | RTLD_LOCAL);
        found = opened ? dlsym(opened, name) : nullptr;
    }
    function = reinterpret_cast<Function>(found);
}

void lookUpXFunctions()
{
    lookUp("libX11.so.6", "XSetIOErrorHandler", xLibraries.setIOErrorHandler);
    lookUp("libxcb.so.1", "xcb_parse_display", xLibraries.parseDisplay);
    lookUp("libxcb.so.1", "xcb_connection_has_error", xLibraries.hasError);
    lookUp("libxcb.so.1", "xcb_get_file_descriptor", xLibraries.descriptor);
}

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

// Calls `visit` with each open descriptor until it returns false, however
// high the numbers run. Safe in a signal handler.
template <class Visit>
void forEachDescriptor(Visit visit)
{
    const int listing = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) {
        // Without /proc: no descriptor can have been opened at or above the
        // process's limit, though one may have been inherited there.
        rlimit limit{};
        const rlim_t end = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
        for (rlim_t descriptor = 0; descriptor < end; ++descriptor)
            if (fcntl(int(descriptor), F_GETFD) != -1 && !visit(int(descriptor)))
                return;
        return;
    }
    alignas(dirent64) char entries[4096];
    bool going = true;
    while (going) {
        const ssize_t length = getdents64(listing, entries, sizeof entries);
        if (length <= 0)
            break;
        for (ssize_t at = 0; going && at < length;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(entries + at);
            at += entry->d_reclen;
            int descriptor = 0;
            const char *digit = entry->d_name;
            for (; *digit >= '0' && *digit <= '9'; ++digit)
                descriptor = descriptor * 10 + (*digit - '0');
            if (digit != entry->d_name && *digit == '\0' && descriptor != listing)
                going = visit(descriptor);
        }
    }
    close(listing);
}

bool wasInherited(int descriptor)
{
    const auto found = std::lower_bound(inherited.begin(), inherited.end(), descriptor,
                                        [](const Inherited &i, int d) { return i.descriptor < d; });
    if (found == inherited.end() || found->descriptor != descriptor)
        return false;
    struct stat file {};
    return fstat(descriptor, &file) == 0 && file.st_dev == found->device && file.st_ino == found->inode;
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

// The display that listens at the other end of `descriptor`, if any.
std::optional<DisplayKind> displayAtPeer(int descriptor)
{
    sockaddr_un peer{};
    socklen_t length = sizeof peer;
    if (getpeername(descriptor, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return std::nullopt;
    for (int i = 0; i < addressCount; ++i)
        if (isPeer(peer, length, addresses[i]))
            return addresses[i].display;
    return std::nullopt;
}

bool closedByPeer(int descriptor)
{
    pollfd connection{descriptor, POLLRDHUP, 0}; // POLLHUP and POLLERR come unasked
    return poll(&connection, 1, 0) == 1 && (connection.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// While Qt connects, before it hands the connection out: any connection to a
// display that the program has opened since it started.
std::optional<DisplayKind> lostWhileConnecting()
{
    std::optional<DisplayKind> lost;
    forEachDescriptor([&](int descriptor) {
        if (descriptor == handedOver) {
            if (closedByPeer(descriptor))
                lost = DisplayKind::Wayland;
        } else if (!wasInherited(descriptor)) {
            if (const std::optional<DisplayKind> display = displayAtPeer(descriptor);
                display && closedByPeer(descriptor))
                lost = display;
        }
        return !lost;
    });
    return lost;
}

// Qt 6.4 hands out no Wayland display; its platform makes one connection to
// the compositor while the application object is built.
int waylandConnection()
{
    if (handedOver >= 0)
        return handedOver;
    int found = -1;
    forEachDescriptor([&](int descriptor) {
        if (!wasInherited(descriptor) && displayAtPeer(descriptor) == DisplayKind::Wayland)
            found = descriptor;
        return found < 0;
    });
    return found;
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
    // What the libraries said while Qt started goes out before the crash.
    restoreStandardError();
    passOnKept();
    // Back to what was there before; a fault then happens again under it as
    // the instruction repeats, and a signal that was sent is sent again.
    sigaction(signal, signal == SIGSEGV ? &previousSegmentation : &previousBus, nullptr);
    if (info->si_code <= 0)
        raise(signal);
}

} // namespace

void noteDisplays(const char *program)
{
    // A write to a display that has gone away must fail and be reported, not
    // kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    addressCount = 0;
    noteLine(DisplayKind::X11, program, "X11");
    noteLine(DisplayKind::Wayland, program, "Wayland");
    inherited.clear();
    forEachDescriptor([](int descriptor) {
        struct stat file {};
        if (fstat(descriptor, &file) == 0)
            inherited.push_back({descriptor, file.st_dev, file.st_ino});
        return true;
    });
    std::sort(inherited.begin(), inherited.end(),
              [](const Inherited &a, const Inherited &b) { return a.descriptor < b.descriptor; });
    char *host = nullptr;
    int number = 0;
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        lookUpXFunctions();
    // For the opening of the display, where Qt's own is not yet in place.
    if (xLibraries.setIOErrorHandler)
        xLibraries.setIOErrorHandler(xConnectionBroken);
    if (xLibraries.parseDisplay && xLibraries.parseDisplay(nullptr, &host, &number, nullptr)) {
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
    // has no name, and the library takes the variable away once it has it.
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET")) {
        bool number = false;
        handedOver = qEnvironmentVariableIntValue("WAYLAND_SOCKET", &number);
        handedOver = number ? handedOver : -1;
        return;
    }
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

void watchOwnConnection()
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection() && xLibraries.descriptor) {
        xConnection = x11->connection();
        ownConnection = xLibraries.descriptor(x11->connection());
        ownDisplay = DisplayKind::X11;
        if (xLibraries.setIOErrorHandler)
            xLibraries.setIOErrorHandler(xConnectionBroken);
    } else if (QGuiApplication::platformName().startsWith(u"wayland")) {
        ownConnection = waylandConnection();
        ownDisplay = DisplayKind::Wayland;
    }
    connected = true;
    endIfDisplayLost();
}

std::optional<DisplayKind> lostDisplay()
{
    if (xcb_connection_t *connection = xConnection.load(); connection && xLibraries.hasError(connection))
        return DisplayKind::X11;
    if (!connected)
        return lostWhileConnecting();
    if (ownConnection >= 0 && closedByPeer(ownConnection))
        return ownDisplay;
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
