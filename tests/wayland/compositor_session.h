#pragma once

#include <QtCore/qprocess.h>
#include <QtCore/qrect.h>
#include <QtGui/qimage.h>

#include <linux/input-event-codes.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A private compositor for one test program, on a headless screen of
// screenSize with real input, whose windows show with nothing drawn round
// them, and screenshots of that screen.
class CompositorSession {
public:
    enum class Platform { Wayland, X11 };
    // What a Wayland client draws round its window where the compositor
    // draws nothing: no frame, or Qt's own.
    enum class ClientFrame { None, Qt };
    static constexpr QSize screenSize{1024, 768};

    virtual ~CompositorSession() = default;

    bool isReady() const { return m_failure.isEmpty(); }
    const QString &failure() const { return m_failure; }
    // Whether Wayland clients draw their own frames here, as mutter asks.
    virtual bool clientsDrawFrames() const { return false; }
    // Whether X11 clients can run here, through the compositor's XWayland.
    virtual bool offersX11() const { return false; }
    // Whether, in a flood of moves, the compositor may send the window a
    // leave of its own accord and hold back the moves until a later enter:
    // mutter does.
    virtual bool breaksFloods() const { return false; }
    // Whether the compositor says it dropped the client with process id
    // `pid` for an error in their communication. libwayland-server 1.21
    // does so, sending no error, when its 4 KB buffer for a client and the
    // socket under it are full, as a flood to a client that a loaded machine
    // holds back can make them; the client's connection then breaks.
    virtual bool droppedClient(qint64) { return false; }
    // Processes besides the compositor that pass input on to clients on
    // `platform`, whose being idle says they have done so.
    virtual std::vector<qint64> processes(Platform) const { return {}; }

    // Runs a program on this compositor, with Qt's platform plugin for
    // `platform` and, where clients draw their frames, `frame`; with a
    // `protocolLog`, its stderr goes to that file, with the Wayland messages
    // it sends and receives.
    virtual std::unique_ptr<QProcess> launch(const QString &program, Platform platform, const QString &protocolLog = {},
                                             ClientFrame frame = ClientFrame::None,
                                             const QStringList &arguments = {}) = 0;
    // Returns the area of the window titled `title` once it shows within
    // `timeoutMs`, with its top-left at `at` where the compositor lets
    // windows be put; an empty one when no such window shows. It is the
    // client area, with the frame round it where the client draws one.
    virtual QRect place(const QString &title, QPoint at, int timeoutMs = 10000) = 0;
    // The app id the window titled `title` gave the compositor, which the
    // compositor matches to a menu entry (empty for an X11 window), once it
    // shows; none where the compositor does not tell it.
    virtual std::optional<QString> appId(const QString &) { return std::nullopt; }
    // Asks the window to close, as a title bar's close box would.
    virtual void close(const QString &title) = 0;

    // One motion for each point; `pauseMs` between them, or as fast as the
    // compositor takes them.
    virtual void movePointerThrough(const std::vector<QPoint> &points, int pauseMs = 0) = 0;
    void movePointer(QPoint at) { movePointerThrough({at}); }
    virtual void button(unsigned code, bool down) = 0; // a Linux input code, such as BTN_LEFT
    void click(QPoint at, unsigned code = BTN_LEFT);
    // Keys (Linux input codes) held in order and released in reverse, as a
    // person types a chord.
    virtual void chord(std::initializer_list<unsigned> codes) = 0;
    // Returns once the compositor has dealt with all the input sent.
    virtual bool sync() = 0;

    virtual QImage screenshot(const QRect &area) const = 0;

protected:
    QString m_failure;
};

// Starts the compositor named by `name` ("sway", "kwin" or "mutter").
std::unique_ptr<CompositorSession> startCompositor(const QString &name);

bool waitFor(const std::function<bool()> &done, int timeoutMs = 10000);

// Asks `process` to end, and ends it when it has not within 3 s.
void stopProcess(QProcess &process);

// The environment of a compositor with a private home (HOME and the XDG
// folders under `home`) and runtime folder, and nothing else of the tests'.
QProcessEnvironment privateEnvironment(const QString &home, const QString &runtime);

// Starts a client with `environment`; with a `protocolLog`, its stderr goes
// to that file, with the Wayland messages it sends and receives.
std::unique_ptr<QProcess> startClient(const QString &program, QProcessEnvironment environment,
                                      const QString &protocolLog, const QStringList &arguments = {});

// The rectangle of `screen` that differs from `desktop`, the same screen
// with no window, by more than dithering: the one window shown, or an
// empty rectangle.
QRect shownWindow(const QImage &screen, const QImage &desktop);

// The tests' pointer and keyboard as a client of the compositor, through
// its virtual-pointer and virtual-keyboard interfaces or KWin's fake input.
class InputClient {
public:
    // Empty when it did not come up, with the cause in `failure`.
    static std::unique_ptr<InputClient> start(const QProcessEnvironment &environment, QString *failure);
    ~InputClient();

    void movePointerThrough(const std::vector<QPoint> &points, int pauseMs);
    void button(unsigned code, bool down);
    void chord(std::initializer_list<unsigned> codes);
    bool sync();

private:
    bool send(const QByteArray &commands);
    QProcess m_process;
};
