#pragma once

#include "compositor_session.h"

#include <QtCore/qtemporarydir.h>

// sway on its headless backend, with XWayland for X11 clients and one
// floating window per program; screenshots through grim.
class SwaySession final : public CompositorSession {
public:
    SwaySession();
    ~SwaySession() override;

    bool offersX11() const override { return true; }
    // XWayland's process while it runs, for X11 clients, to which it passes
    // input on; for Wayland clients none (XWayland, once started, has been
    // seen to wake 200 times a second for minutes with none of the tests' X11
    // clients running).
    // sway wakes every few milliseconds with nothing to do, so its CPU time
    // says nothing; sync() says when it has passed input on.
    std::vector<qint64> processes(Platform platform) const override;

    std::unique_ptr<QProcess> launch(const QString &program, Platform platform, const QString &protocolLog = {},
                                     ClientFrame frame = ClientFrame::None, const QStringList &arguments = {}) override;
    QRect place(const QString &title, QPoint at, int timeoutMs = 10000) override;
    std::optional<QString> appId(const QString &title) override;
    void close(const QString &title) override;

    void movePointerThrough(const std::vector<QPoint> &points, int pauseMs = 0) override
    {
        m_input->movePointerThrough(points, pauseMs);
    }
    void button(unsigned code, bool down) override { m_input->button(code, down); }
    void chord(std::initializer_list<unsigned> codes) override { m_input->chord(codes); }
    bool sync() override { return m_input->sync(); }

    QImage screenshot(const QRect &area) const override;

    // Kills sway as a crash would: its clients lose their display.
    void kill();

private:
    QProcessEnvironment clientEnvironment() const;
    QString cursorThemes() const { return m_compositorRuntime.filePath(u"icons"_qs); }
    bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) const;
    bool swaymsg(const QStringList &arguments, QByteArray *output = nullptr) const;
    QString xDisplay();

    QTemporaryDir m_compositorRuntime; // sway's, owned by the user it runs as
    QTemporaryDir m_clientRuntime;     // the clients', owned by the tests' user
    std::unique_ptr<QProcess> m_sway;
    std::unique_ptr<InputClient> m_input; // the virtual pointer and keyboard
    QString m_waylandDisplay;             // an absolute path
    QString m_ipcSocket;
    QString m_xDisplay;
};
