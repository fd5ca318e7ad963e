/*
 * Ties the life of a D-Bus daemon to one object: after construction, check isReady(), and read
 * failure() when it is false.
 */
#pragma once

#include <QtCore/qprocess.h>
#include <QtDBus/qdbusconnection.h>

// A private D-Bus session bus, and the tests' own connection to it.
class SessionBus {
public:
    explicit SessionBus(const QProcessEnvironment &environment);
    ~SessionBus();
    // Not copyable: one object owns the daemon and ends it.
    SessionBus(const SessionBus &) = delete;
    SessionBus &operator=(const SessionBus &) = delete;

    bool isReady() const { return m_connection.isConnected(); }
    const QString &failure() const { return m_failure; }
    const QString &address() const { return m_address; }
    QDBusConnection connection() const { return m_connection; }

private:
    QProcess m_daemon;
    QString m_address;
    QString m_failure;
    QDBusConnection m_connection{QString()};
};
