#include "xsession.h"

#include <QtCore/qdeadlinetimer.h>
#include <QtCore/qfile.h>
#include <QtCore/qrandom.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qthread.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

extern char **environ;

namespace {

// The CARDINAL values of the window's `property`, one long each as Xlib
// gives them, up to `most`; empty where it has none.
std::vector<unsigned long> cardinals(Display *display, Window window, const char *property, long most)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, most, False, XA_CARDINAL, &type,
                           &format, &items, &after, &data)
            != Success
        || !data)
        return {};
    // Xlib hands out 32-bit property items as longs, which are 64 bits wide on most 64-bit
    // systems, so the data must not be read as 32-bit integers.
    const auto *values = reinterpret_cast<const unsigned long *>(data);
    std::vector<unsigned long> result(values, values + items);
    XFree(data);
    return result;
}

// Starts a server of the tests', which the kernel kills when the test
// program ends however it ends (a crash or QTest's function timeout runs no
// destructor); 0 where it is not installed.
pid_t spawn(std::vector<std::string> arguments, const std::vector<std::string> &extraEnvironment = {})
{
    if (QStandardPaths::findExecutable(QString::fromStdString(arguments.front())).isEmpty())
        return 0;
    arguments.insert(arguments.begin(), {"setpriv", "--pdeathsig", "KILL"});
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment(extraEnvironment);
    for (char **entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    std::vector<char *> envp;
    for (std::string &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid : 0;
}

// Asks first; an X server has been seen to sit on SIGTERM for minutes after a
// client of it was killed, so it is told for good after two seconds.
void stop(pid_t pid)
{
    // A pid of 0 stands for a process that was not started; kill() would take it as our own
    // process group.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    QDeadlineTimer deadline(2000);
    // waitpid() gives 0 while the child still runs. Its pid, once reaped, or -1, when there is no
    // such child, ends the loop.
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        QThread::msleep(10);
    }
}

// Walks the window tree below `window`, depth first.
Window find(Display *display, Window window, const std::function<bool(Window)> &match)
{
    if (match(window))
        return window;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // A window destroyed since its parent was listed makes the query fail, which counts as no
    // match below it.
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i)
        found = find(display, children[i], match);
    if (children)
        XFree(children);
    return found;
}

// Replaces Xlib's default handler, which would end the test process on the first protocol error. A
// failed request then shows only in the return value of the call, where it has one.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0; // windows come and go while the tree is walked
}

} // namespace

XSession::XSession(WindowManager manager, int depth, QSize screen, const QString &authority)
{
    std::vector<std::string> serverOptions{"-nolisten", "tcp", "-noreset"};
    // For the session's own connection and its window manager; the programs
    // are given theirs.
    const std::optional<QByteArray> testsAuthority =
        qEnvironmentVariableIsSet("XAUTHORITY") ? std::optional(qgetenv("XAUTHORITY")) : std::nullopt;
    if (!authority.isEmpty()) {
        serverOptions.insert(serverOptions.end(), {"-auth", QFile::encodeName(authority).toStdString()});
        qputenv("XAUTHORITY", QFile::encodeName(authority));
    }
    const auto restoreAuthority = qScopeGuard([&] {
        if (authority.isEmpty())
            return;
        if (testsAuthority)
            qputenv("XAUTHORITY", *testsAuthority);
        else
            qunsetenv("XAUTHORITY");
    });
    const std::string format =
        std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + "x" + std::to_string(depth);
    // A number of its own, drawn from a wide range: -displayfd alone gives
    // out the lowest free one, which a server killed by a test has just
    // freed while programs may still be connecting to it. A number in use
    // makes the server end, and another is drawn.
    for (int attempt = 0; attempt < 20 && !m_display; ++attempt) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            m_failure = QStringLiteral("no pipe for Xvfb");
            return;
        }
        fcntl(pipeEnds[0], F_SETFD, FD_CLOEXEC);
        const int drawn = QRandomGenerator::global()->bounded(1000, 60000);
        std::vector<std::string> command{
            "Xvfb", ":" + std::to_string(drawn), "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0", format};
        command.insert(command.end(), serverOptions.begin(), serverOptions.end());
        m_server = spawn(command);
        close(pipeEnds[1]);
        if (!m_server) {
            close(pipeEnds[0]);
            m_failure = QStringLiteral("Xvfb could not be started; is it installed?");
            return;
        }
        QByteArray number;
        pollfd wait{pipeEnds[0], POLLIN, 0};
        char c = 0;
        while (!number.endsWith('\n') && poll(&wait, 1, 10000) > 0 && read(pipeEnds[0], &c, 1) == 1)
            number.append(c);
        close(pipeEnds[0]);
        m_name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        m_display = number.trimmed().isEmpty() ? nullptr : XOpenDisplay(m_name.toLatin1().constData());
        if (!m_display) {
            stop(m_server);
            m_server = 0;
        }
    }
    if (!m_display) {
        m_failure = QStringLiteral("Xvfb did not come up");
        return;
    }
    XSetErrorHandler(ignoreErrors);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
        m_failure = QStringLiteral("the X server lacks XTest");
        XCloseDisplay(m_display);
        m_display = nullptr;
        return;
    }
    if (manager == WindowManager::Openbox) {
        m_manager = spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + m_name.toStdString()});
        const Atom selection = XInternAtom(m_display, "WM_S0", False);
        QDeadlineTimer deadline(10000);
        while (XGetSelectionOwner(m_display, selection) == None && !deadline.hasExpired())
            QThread::msleep(20);
        if (XGetSelectionOwner(m_display, selection) == None) {
            m_failure = QStringLiteral("openbox did not take the screen; is it installed?");
            XCloseDisplay(m_display);
            m_display = nullptr;
        } else if (!managesNewWindows()) {
            m_failure = QStringLiteral("openbox took the screen but does not manage windows");
            XCloseDisplay(m_display);
            m_display = nullptr;
        }
    }
}

// Owning WM_S0 comes early in openbox's start: a window mapped in the moments
// after it can stay unmapped for good. The window manager is ready once it
// frames a window of ours; the probe asks again until it does.
bool XSession::managesNewWindows() const
{
    // A window whose parent is no longer the root has been put into a frame by the window manager.
    const Window root = DefaultRootWindow(m_display);
    const Window probe = XCreateSimpleWindow(m_display, root, 0, 0, 10, 10, 0, 0, 0);
    auto framed = [&] {
        Window top = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, probe, &top, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        return parent != root;
    };
    QDeadlineTimer deadline(10000);
    bool ready = false;
    while (!ready && !deadline.hasExpired()) {
        // Only the mapping of an unmapped window asks the window manager again, hence the
        // unmapping first. With 250 ms for each try, there are about 40 tries in the ten seconds.
        XUnmapWindow(m_display, probe);
        XMapWindow(m_display, probe);
        sync();
        QDeadlineTimer ask(250);
        while (!(ready = framed()) && !ask.hasExpired())
            QThread::msleep(10);
    }
    XDestroyWindow(m_display, probe);
    sync();
    return ready;
}

XSession::~XSession()
{
    // Our connection is closed before the server stops, since Xlib ends the process on a broken
    // one. It is already null after endServer() or a failed start.
    if (m_display)
        XCloseDisplay(m_display);
    stop(m_manager);
    stop(m_server);
    // What a killed server left.
    if (m_heldSocket >= 0) {
        // Closing frees the abstract name by itself; the socket file that the killed server left
        // has to be removed.
        close(m_heldSocket);
        QFile::remove(u"/tmp/.X11-unix/X"_qs + m_name.mid(1));
    }
    if (!m_heldLock.isEmpty())
        QFile::remove(m_heldLock);
}

// The pids of the server and the window manager, for waiting until they are idle. One that is not
// running is 0 and left out.
std::vector<qint64> XSession::processes() const
{
    std::vector<qint64> pids;
    for (const pid_t pid : {m_server, m_manager})
        if (pid > 0)
            pids.push_back(pid);
    return pids;
}

// Xlib reads this property when a program opens its connection, so it must be set before the
// program starts.
void XSession::setResources(const QByteArray &resources) const
{
    XChangeProperty(m_display, DefaultRootWindow(m_display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(resources.constData()), int(resources.size()));
    sync();
}

// Returns without waiting for the start; the caller does that, as startProgram() does.
// QT_QPA_PLATFORM is removed because a value such as "offscreen" would keep a Qt program from
// showing a window on this server.
std::unique_ptr<QProcess> XSession::launch(const QString &program, const QStringList &arguments,
                                           QProcessEnvironment environment) const
{
    auto process = std::make_unique<QProcess>();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process->setProcessEnvironment(environment);
    process->start(program, arguments);
    return process;
}

// Finds a viewable window whose _NET_WM_NAME equals the title byte for byte. The tree is searched
// at least once, even with a timeout of 0, and then about every 20 ms; 0 means it was not found in
// time.
XWindow XSession::waitForWindow(const QString &title, int timeoutMs) const
{
    const QByteArray wanted = title.toUtf8();
    const Atom netName = XInternAtom(m_display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    auto matches = [&](Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.map_state != IsViewable)
            return false;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        // The length counts 32-bit units, so up to 4096 bytes of the title are read.
        if (XGetWindowProperty(m_display, window, netName, 0, 1024, False, utf8, &type, &format, &items, &after, &data)
                != Success
            || !data)
            return false;
        const bool same = QByteArray(reinterpret_cast<char *>(data), int(items)) == wanted;
        XFree(data);
        return same;
    };
    QDeadlineTimer deadline(timeoutMs);
    do {
        if (Window found = find(m_display, DefaultRootWindow(m_display), matches))
            return found;
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    return 0;
}

// The class part of WM_CLASS, not the instance name; empty when the window has none. Xlib
// allocates both strings, so both are freed.
QString XSession::windowClass(Window window) const
{
    XClassHint hint{};
    if (!XGetClassHint(m_display, window, &hint))
        return {};
    const QString name = QString::fromLatin1(hint.res_class);
    XFree(hint.res_name);
    XFree(hint.res_class);
    return name;
}

QImage XSession::windowIcon(Window window) const
{
    // Width, height and ARGB pixels for every size in turn.
    const std::vector<unsigned long> values = cardinals(m_display, window, "_NET_WM_ICON", 1 << 22);
    const unsigned long items = values.size();
    QImage largest;
    // Each image takes 2 + width * height values: a 16 by 16 one at 0 is followed by the next at
    // 258. An empty or cut-off entry ends the walk, and of images equally wide the first is kept.
    for (unsigned long at = 0; at + 2 <= items;) {
        const unsigned long width = values[at], height = values[at + 1];
        if (width == 0 || height == 0 || at + 2 + width * height > items)
            break;
        if (int(width) > largest.width()) {
            largest = QImage(int(width), int(height), QImage::Format_ARGB32);
            for (unsigned long i = 0; i < width * height; ++i)
                largest.setPixel(int(i % width), int(i / width), QRgb(values[at + 2 + i]));
        }
        at += 2 + width * height;
    }
    return largest;
}

// Must be called before the action whose window nextMapped() is to report: the server sends no
// events for earlier mappings. The sync makes sure the selection is in force on return.
void XSession::watchMaps() const
{
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    XSync(m_display, False);
}

// Gives the next direct child of the root to be mapped, or 0 on timeout. Under a window manager
// that can be the frame rather than the program's own window. Other events met on the way are
// dropped.
XWindow XSession::nextMapped(int timeoutMs) const
{
    const Window root = DefaultRootWindow(m_display);
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Xlib's own queue is emptied before polling: events it has already read from the socket
        // would not wake poll().
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == MapNotify && event.xmap.event == root)
                return event.xmap.window;
        }
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return 0;
        pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
        poll(&connection, 1, int(std::min<qint64>(left, 1000)));
    }
}

QRect XSession::clientGeometry(Window window) const
{
    XWindowAttributes attributes;
    XGetWindowAttributes(m_display, window, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    // The window's own x and y are relative to its parent, which may be a frame, so its origin is
    // translated to the root's coordinates.
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

QRect XSession::frameGeometry(Window window) const
{
    const QRect client = clientGeometry(window);
    // Left, right, top and bottom.
    const std::vector<unsigned long> sides = cardinals(m_display, window, "_NET_FRAME_EXTENTS", 4);
    if (sides.size() != 4)
        return client;
    // With sides 1, 1, 20, 5, a client area of 200 by 150 at (100, 100) gives a frame of 202 by
    // 175 at (99, 80). Without a frame the client area itself is returned above.
    return client.adjusted(-int(sides[0]), -int(sides[2]), int(sides[1]), int(sides[3]));
}

QImage XSession::screenshot(const QRect &area) const
{
    sync();
    XImage *shot = XGetImage(m_display, DefaultRootWindow(m_display), area.x(), area.y(), unsigned(area.width()),
                             unsigned(area.height()), AllPlanes, ZPixmap);
    if (!shot)
        return {}; // the area reaches off the screen
    QImage image(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            image.setPixel(x, y, QRgb(XGetPixel(shot, x, y) & 0xffffff));
    XDestroyImage(shot);
    return image;
}

void XSession::movePointer(QPoint at) const
{
    XTestFakeMotionEvent(m_display, -1, at.x(), at.y(), CurrentTime);
    sync();
}

// Sends the moves back to back with a single sync at the end, so that a program gets them as a
// quick stroke.
void XSession::movePointerThrough(const std::vector<QPoint> &points) const
{
    for (const QPoint at : points)
        XTestFakeMotionEvent(m_display, -1, at.x(), at.y(), CurrentTime);
    sync();
}

void XSession::button(unsigned number, bool down) const
{
    XTestFakeButtonEvent(m_display, number, down, CurrentTime);
    sync();
}

void XSession::click(QPoint at, unsigned number) const
{
    movePointer(at);
    button(number, true);
    button(number, false);
}

// Presses the keys in order and releases them in reverse, so that modifiers named first are held
// throughout: Alt, F4 gives Alt down, F4 down, F4 up, Alt up.
void XSession::chord(const std::vector<unsigned long> &keysyms) const
{
    for (unsigned long keysym : keysyms)
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, keysym), True, CurrentTime);
    for (auto keysym = keysyms.rbegin(); keysym != keysyms.rend(); ++keysym)
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, *keysym), False, CurrentTime);
    sync();
}

// The server refuses the focus to a window that is not viewable, and the error handler swallows
// that, so wait for the window first.
void XSession::focus(Window window) const
{
    XRaiseWindow(m_display, window);
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    sync();
}

// Sends what a window manager sends for its close button. The program decides what to do about it,
// so it may still be running on return.
void XSession::askToClose(Window window) const
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window, whatever
    // events it selected.
    XSendEvent(m_display, window, False, NoEventMask, &event);
    sync();
}

// Under a window manager this is a request that it may adjust. The sync waits for the server only;
// the window manager and the program may react later, which waitUntilSettled() allows for.
void XSession::resize(Window window, QSize size) const
{
    XResizeWindow(m_display, window, unsigned(size.width()), unsigned(size.height()));
    sync();
}

void XSession::move(Window window, QPoint topLeft) const
{
    XMoveWindow(m_display, window, topLeft.x(), topLeft.y());
    sync();
}

// Sends a request to the root window, so it takes a window manager to act on it.
void XSession::minimise(Window window) const
{
    XIconifyWindow(m_display, window, DefaultScreen(m_display));
    sync();
}

void XSession::restore(Window window) const
{
    // Mapping an iconic window makes it normal again.
    XMapRaised(m_display, window);
    sync();
}

// True when the window and its ancestors are mapped; one hidden behind others still counts.
bool XSession::isViewable(Window window) const
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
}

Window XSession::cover(const QRect &area) const
{
    XSetWindowAttributes attributes{};
    // Keeps the window manager from framing or moving the window, so that it covers exactly the
    // given area.
    attributes.override_redirect = True;
    attributes.background_pixel = 0x204080;
    const Window cover = XCreateWindow(m_display, DefaultRootWindow(m_display), area.x(), area.y(),
                                       unsigned(area.width()), unsigned(area.height()), 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(m_display, cover);
    sync();
    return cover;
}

// Destroying the cover makes the server send exposures to the windows it hid, which have to paint
// themselves again.
void XSession::uncover(Window cover) const
{
    XDestroyWindow(m_display, cover);
    sync();
}

// Makes the server close the connection of the client that created the window, which loses that
// client's other windows as well.
void XSession::disconnectClient(Window window) const
{
    XKillClient(m_display, window);
    sync();
}

// Kills the server as a crash would and keeps its display number taken until the destructor runs.
// The order matters: the lock file is replaced while the server lives, the socket name is bound
// once it is gone.
void XSession::endServer()
{
    // Our own connection goes first: Xlib ends the process when it finds one broken.
    if (m_display)
        XCloseDisplay(m_display);
    m_display = nullptr;
    // The number stays taken for X servers told it, which look for a lock
    // file naming a running process: the server's own is replaced while it
    // runs, as a killed one leaves it.
    const QString lock = u"/tmp/.X%1-lock"_qs.arg(m_name.mid(1));
    QFile held(lock + u".held"_qs);
    // The 11 bytes are the pid padded to ten columns and a newline, the form of an X lock file.
    // Renaming the finished file over the old lock leaves no moment without one.
    if (held.open(QIODevice::WriteOnly) && held.write(u"%1\n"_qs.arg(getpid(), 10).toLatin1()) == 11) {
        held.close();
        if (std::rename(QFile::encodeName(held.fileName()).constData(), QFile::encodeName(lock).constData()) == 0)
            m_heldLock = lock;
    }
    // SIGKILL gives the server no chance to remove its files, and after the wait its abstract
    // socket name is free to bind.
    kill(m_server, SIGKILL);
    waitpid(m_server, nullptr, 0);
    m_server = 0;
    // And for those that choose their own (-displayfd), which take the first
    // number whose sockets they can bind, checking no lock file: its
    // abstract socket, bound but not listening, which a program connecting
    // to it is refused by.
    const QByteArray name = '\0' + QFile::encodeName(u"/tmp/.X11-unix/X"_qs + m_name.mid(1));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The leading zero byte marks a Linux abstract name, which is not zero-terminated, so bind()
    // is given its exact length: 21 bytes of name for display :1234.
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    m_heldSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_heldSocket >= 0
        && bind(m_heldSocket, reinterpret_cast<const sockaddr *>(&address),
                socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(name.size())))
               != 0) {
        close(m_heldSocket);
        m_heldSocket = -1;
    }
    stop(m_manager);
    m_manager = 0;
}

// Waits until the server has handled the requests sent so far. False keeps the events received
// meanwhile in the queue, where nextMapped() looks for them.
void XSession::sync() const
{
    XSync(m_display, False);
}
