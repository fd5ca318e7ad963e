#include "session_bus.h"

#include "child_process.h"

SessionBus::SessionBus(const QProcessEnvironment &environment)
{
    m_daemon.setProcessEnvironment(environment);
    endWithTheTests(m_daemon);
    m_daemon.start(u"dbus-daemon"_qs, {u"--session"_qs, u"--nofork"_qs, u"--print-address"_qs});
    if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(10000)) {
        m_failure = u"the session bus did not start: "_qs + QString::fromLocal8Bit(m_daemon.readAllStandardError());
        return;
    }
    m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    // One connection name for each bus: Qt shares connections by name.
    m_connection = QDBusConnection::connectToBus(m_address, m_address);
    if (!m_connection.isConnected())
        m_failure = u"no connection to the session bus at "_qs + m_address;
}

SessionBus::~SessionBus()
{
    QDBusConnection::disconnectFromBus(m_address);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }
}
