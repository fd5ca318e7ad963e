#pragma once

#include <QtCore/qprocess.h>
#include <QtCore/qrect.h>
#include <QtGui/qimage.h>

#include <memory>
#include <vector>

struct _XDisplay;
using XWindow = unsigned long; // Xlib's Window, kept out of the tests' namespace

// A private X server for one test program: Xvfb, with a window manager when
// asked for, and real input through the XTest extension.
class XSession {
public:
    enum class WindowManager { Bare, Openbox };

    // `depth` is the screen's, in bits a pixel. With an `authority` file,
    // the server lets in only those that hold a cookie from it.
    explicit XSession(WindowManager manager, int depth = 24, QSize screen = {1024, 768}, const QString &authority = {});
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    bool isReady() const { return m_display != nullptr; }
    const QString &displayName() const { return m_name; } // ":1234"
    // The X server's process and the window manager's, where there is one.
    std::vector<qint64> processes() const;
    const QString &failure() const { return m_failure; }

    // The display's resources, as xrdb sets them: "Xft.dpi:\t192\n".
    void setResources(const QByteArray &resources) const;

    // Runs a program on this display; Qt's own platform plugin is the X11 one.
    std::unique_ptr<QProcess> launch(const QString &program, const QStringList &arguments = {},
                                     QProcessEnvironment environment = QProcessEnvironment::systemEnvironment()) const;

    // The mapped client window with this title, or 0 after `timeoutMs`.
    XWindow waitForWindow(const QString &title, int timeoutMs = 10000) const;
    QRect clientGeometry(XWindow window) const; // in screen coordinates
    // With the frame the window manager drew round it (_NET_FRAME_EXTENTS).
    QRect frameGeometry(XWindow window) const;
    // The class half of the window's WM_CLASS, which desktops match to a
    // menu entry's StartupWMClass.
    QString windowClass(XWindow window) const;
    // The largest of the icons the window carries (_NET_WM_ICON); null when none.
    QImage windowIcon(XWindow window) const;
    // From now on the X server reports each window mapped on the root window
    // (with no window manager, each top-level window) to nextMapped.
    void watchMaps() const;
    // The next window mapped since watchMaps, or 0 after `timeoutMs`; 0 at
    // once when none has been reported and `timeoutMs` is 0.
    XWindow nextMapped(int timeoutMs) const;
    QImage screenshot(const QRect &area) const;

    void movePointer(QPoint at) const;
    // One motion event for each point, sent as fast as XTest takes them.
    void movePointerThrough(const std::vector<QPoint> &points) const;
    void button(unsigned number, bool down) const;
    void click(QPoint at, unsigned number = 1) const;
    // Keys held in order and released in reverse, as a person types a chord.
    void chord(const std::vector<unsigned long> &keysyms) const;
    void focus(XWindow window) const;
    void askToClose(XWindow window) const; // what the title bar's close box does
    void resize(XWindow window, QSize size) const;
    // As a program moving its window asks; a window manager puts the frame's
    // corner there instead.
    void move(XWindow window, QPoint topLeft) const;
    // Through the window manager, as its title-bar buttons do.
    void minimise(XWindow window) const;
    void restore(XWindow window) const;
    bool isViewable(XWindow window) const;
    // An unmanaged window of one colour over `area` of the screen.
    XWindow cover(const QRect &area) const;
    void uncover(XWindow cover) const;

    // The X server closes the connection of the client that owns `window`.
    void disconnectClient(XWindow window) const;
    // Kills the window manager and the X server, as a crash would; the session
    // is not ready afterwards. The display's number stays taken until the
    // session goes, so that a program still connecting to it does not reach
    // the next X server given that number, another test's.
    void endServer();

private:
    void sync() const;
    bool managesNewWindows() const;

    _XDisplay *m_display = nullptr;
    pid_t m_server = 0;
    pid_t m_manager = 0;
    QString m_name;
    // What keeps the number taken once the server is killed.
    QString m_heldLock;
    int m_heldSocket = -1;
    QString m_failure;
};
