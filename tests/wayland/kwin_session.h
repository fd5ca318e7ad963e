#pragma once

#include "compositor_session.h"
#include "session_bus.h"

#include <QtCore/qtemporarydir.h>

// KWin on its virtual backend, on a private session bus with its own home,
// every window without a frame; input through its fake input, screenshots
// and closing windows through its D-Bus interfaces.
class KWinSession final : public CompositorSession {
public:
    KWinSession();
    ~KWinSession() override;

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
    bool droppedClient(qint64 pid) override;

private:
    QImage capture(const QRect &area) const;
    QProcessEnvironment environment() const;
    bool writeFiles();
    // Runs a script on KWin's scripting interface, on `title`'s window.
    bool runOnWindow(const QString &title, const QString &action);

    QTemporaryDir m_home;    // its configuration, caches and menu entries
    QTemporaryDir m_runtime; // its sockets, and its clients'
    std::unique_ptr<SessionBus> m_bus;
    std::unique_ptr<QProcess> m_kwin;
    std::unique_ptr<InputClient> m_input;
    int m_scripts = 0;
    QByteArray m_printed; // what KWin has printed, scripts' print() among it
    QImage m_desktop;     // the screen with no window
};
