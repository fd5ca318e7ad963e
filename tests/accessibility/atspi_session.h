#pragma once

#include "session_bus.h"

#include <QtCore/qobject.h>
#include <QtCore/qprocess.h>
#include <QtCore/qrect.h>
#include <QtCore/qtemporarydir.h>
#include <QtDBus/qdbusconnection.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

QT_BEGIN_NAMESPACE
class QDBusMessage;
QT_END_NAMESPACE

// An object of an application's accessibility tree, as AT-SPI names it.
struct AtSpiObject {
    QString service; // the application's name on the accessibility bus
    QString path;
    bool isNull() const { return path.isEmpty() || path == u"/org/a11y/atspi/null"; }
    friend bool operator==(const AtSpiObject &, const AtSpiObject &) = default;
};

// A state an application reported as turned on or off: "focused", "checked".
struct AtSpiStateChange {
    AtSpiObject object;
    QString name; // the object's, when the change was told
    QString state;
    bool on;
};

// AT-SPI's numbers for the roles, states and relations the tests look at.
namespace atspi {
enum Role : unsigned { Filler = 20, Frame = 23, Image = 27, Panel = 39, PushButton = 43, RadioButton = 44 };
enum State : unsigned {
    Checked = 4,
    Enabled = 8,
    Focusable = 11,
    Focused = 12,
    Showing = 25,
    Visible = 30,
    Checkable = 41
};
enum Relation : unsigned { LabelFor = 1, LabelledBy = 2, MemberOf = 5 };
} // namespace atspi

// What a screen reader has: a private session bus, the accessibility bus
// that AT-SPI's launcher starts beside it with the registry, and a client of
// both that calls the objects of AT-SPI's D-Bus interfaces.
class AtSpiSession : public QObject {
    Q_OBJECT
public:
    AtSpiSession();
    ~AtSpiSession() override;

    bool isReady() const { return m_failure.isEmpty(); }
    const QString &failure() const { return m_failure; }
    // What a program's environment needs to join these buses.
    QProcessEnvironment environment(QProcessEnvironment base) const;

    // The application registered under this name, or a null object after `timeoutMs`.
    AtSpiObject application(const QString &name, int timeoutMs = 10000) const;
    // The first object below `root`, depth first, of this role and name.
    AtSpiObject find(const AtSpiObject &root, unsigned role, const QString &name) const;
    // The first object below `root`, depth first, that has this state.
    AtSpiObject findWithState(const AtSpiObject &root, unsigned state) const;

    std::vector<AtSpiObject> children(const AtSpiObject &object) const;
    AtSpiObject parent(const AtSpiObject &object) const;
    int indexInParent(const AtSpiObject &object) const;
    QString name(const AtSpiObject &object) const;
    unsigned role(const AtSpiObject &object) const;
    std::set<unsigned> states(const AtSpiObject &object) const;
    QRect extents(const AtSpiObject &object) const; // on the screen
    QStringList actions(const AtSpiObject &object) const;
    QString keyBinding(const AtSpiObject &object, int action) const;
    std::vector<AtSpiObject> related(const AtSpiObject &object, unsigned relation) const;

    // Registers for an event with the registry, as a listener does;
    // applications report it from then on. "object:state-changed:".
    void listen(const QString &event);
    const std::vector<AtSpiStateChange> &stateChanges() const { return m_stateChanges; }
    // Forgets what the application has told so far: a call to it answered
    // comes after the events it sent before.
    void forgetEvents(const AtSpiObject &application);

public Q_SLOTS:
    void receiveStateChange(const QDBusMessage &message);

private:
    QDBusMessage call(const AtSpiObject &object, const QString &interface, const QString &method,
                      const QVariantList &arguments = {}) const;
    QVariant property(const AtSpiObject &object, const QString &interface, const QString &name) const;
    bool startBuses();

    QTemporaryDir m_runtime;
    std::unique_ptr<SessionBus> m_session;
    std::unique_ptr<QProcess> m_launcher;
    QDBusConnection m_bus{QString()};
    std::vector<qint64> m_daemons; // started on the accessibility bus, away from this process
    std::vector<AtSpiStateChange> m_stateChanges;
    QString m_failure;
};
