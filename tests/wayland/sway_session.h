#pragma once

#include <QtCore/qprocess.h>
#include <QtCore/qrect.h>
#include <QtCore/qtemporarydir.h>
#include <QtGui/qimage.h>

#include <linux/input-event-codes.h>

#include <memory>
#include <vector>

// A private wlroots compositor for one test program: sway on its headless
// backend, with XWayland for X11 clients, one floating window per program
// with no border, and real input: a virtual pointer and keyboard that live as
// long as the session, screenshots through grim.
class SwaySession {
public:
    enum class Platform { Wayland, X11 };

    SwaySession();
    ~SwaySession();
    SwaySession(const SwaySession &) = delete;
    SwaySession &operator=(const SwaySession &) = delete;

    bool isReady() const { return m_input != nullptr; }
    const QString &failure() const { return m_failure; }
    // XWayland's process while it runs for the session's X11 clients, to
    // which it passes input on.
    // sway wakes every few milliseconds with nothing to do, so its CPU time
    // says nothing; sync() says when it has passed input on.
    std::vector<qint64> processes() const;

    // Runs a program on this compositor, with Qt's platform plugin for
    // `platform`; with a `protocolLog`, its stderr goes to that file, with
    // the Wayland messages it sends and receives.
    std::unique_ptr<QProcess> launch(const QString &program, Platform platform, const QString &protocolLog = {});

    // Places the window titled `title` with its client area's top-left at
    // `at` of the screen and returns that area, or an empty one when no such
    // window appears within `timeoutMs`.
    QRect place(const QString &title, QPoint at, int timeoutMs = 10000) const;
    // The app id the window titled `title` gave the compositor (empty for an
    // X11 window), once it shows within `timeoutMs`.
    QString appId(const QString &title, int timeoutMs = 10000) const;
    // Asks the window to close, as a title bar's close box would.
    void close(const QString &title) const;

    // One motion for each point; `pauseMs` between them, or as fast as the
    // compositor takes them.
    void movePointerThrough(const std::vector<QPoint> &points, int pauseMs = 0);
    void movePointer(QPoint at) { movePointerThrough({at}); }
    void button(unsigned code, bool down); // a Linux input code, such as BTN_LEFT
    void click(QPoint at, unsigned code = BTN_LEFT);
    // Keys (Linux input codes) held in order and released in reverse, as a
    // person types a chord.
    void chord(std::initializer_list<unsigned> codes);
    // Returns once the compositor has dealt with all the input sent.
    bool sync();

    QImage screenshot(const QRect &area) const;

private:
    QProcessEnvironment clientEnvironment() const;
    bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) const;
    bool swaymsg(const QStringList &arguments, QByteArray *output = nullptr) const;
    bool send(const QByteArray &commands);
    QString xDisplay();

    QTemporaryDir m_compositorRuntime; // sway's, owned by the user it runs as
    QTemporaryDir m_clientRuntime;     // the clients', owned by the tests' user
    std::unique_ptr<QProcess> m_sway;
    std::unique_ptr<QProcess> m_input; // the virtual pointer and keyboard
    QString m_waylandDisplay;          // an absolute path
    QString m_ipcSocket;
    QString m_xDisplay;
    QString m_failure;
};
