#pragma once

#include "compositor_session.h"
#include "session_bus.h"

#include <QtCore/qtemporarydir.h>

// mutter headless on one virtual monitor, on a private session bus with
// PipeWire beside it; input through one remote-desktop session that lives as
// long as this, tied to a screen cast of the monitor, whose frames are the
// screenshots. mutter asks clients to draw their own frames; Qt draws none
// unless asked, so a window's surface is its client area.
class MutterSession final : public CompositorSession {
public:
    MutterSession();
    ~MutterSession() override;

    bool clientsDrawFrames() const override { return true; }
    bool breaksFloods() const override { return true; }
    // mutter itself, which passes input on from a thread of its own after
    // it has answered the call that brought it.
    std::vector<qint64> processes(Platform) const override;

    std::unique_ptr<QProcess> launch(const QString &program, Platform platform, const QString &protocolLog = {},
                                     ClientFrame frame = ClientFrame::None, const QStringList &arguments = {}) override;
    // mutter puts each window where it likes; this finds it.
    QRect place(const QString &title, QPoint at, int timeoutMs = 10000) override;
    // By Alt+F4, mutter's own key for it.
    void close(const QString &title) override;

    void movePointerThrough(const std::vector<QPoint> &points, int pauseMs = 0) override;
    void button(unsigned code, bool down) override;
    void chord(std::initializer_list<unsigned> codes) override;
    bool sync() override;

    QImage screenshot(const QRect &area) const override;

private:
    QProcessEnvironment environment() const;
    bool startProcess(QProcess &process, const QString &program, const QStringList &arguments);
    QString log(const QString &program) const; // where its output goes
    QString logged(const QString &program) const;
    bool startRemoteDesktop();
    bool callSession(const QString &method, const QVariantList &arguments) const;
    QImage screen() const;

    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    std::unique_ptr<SessionBus> m_bus;
    QProcess m_pipewire, m_wireplumber, m_mutter;
    QString m_session; // the remote desktop's, on the bus
    QString m_stream;  // the screen cast's
    uint m_node = 0;   // the cast's PipeWire node
    QImage m_desktop;  // the screen with no window
};
