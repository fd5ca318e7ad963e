/*
 * Gives a test its own session bus and accessibility bus and reads the accessibility trees of
 * programs that join them. The constructor starts the session bus, then the launcher, then
 * connects to the accessibility bus and starts the registry; each step needs the one before, and
 * the first that fails leaves its reason in m_failure, so isReady() comes before other use.
 * Queries are blocking D-Bus calls that go through call(), while state changes arrive as signals
 * and gather in m_stateChanges when Qt's events are processed.
 */
#include "atspi_session.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qfile.h>
#include <QtDBus/qdbusargument.h>
#include <QtDBus/qdbusconnectioninterface.h>
#include <QtDBus/qdbusmessage.h>
#include <QtTest/qtest.h>

#include <signal.h>
#include <unistd.h>

namespace {

const auto accessible = u"org.a11y.atspi.Accessible"_qs;
const auto registryService = u"org.a11y.atspi.Registry"_qs;

// A D-Bus value that is a structure or an array comes as a QDBusArgument.
QDBusArgument argument(const QVariant &value)
{
    // Variants can be nested, so unwrapping goes on until something else is inside.
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return argument(value.value<QDBusVariant>().variant());
    return value.value<QDBusArgument>();
}

// (so)
AtSpiObject readObject(const QDBusArgument &in)
{
    AtSpiObject object;
    QDBusObjectPath path;
    in.beginStructure();
    in >> object.service >> path;
    in.endStructure();
    object.path = path.path();
    return object;
}

// a(so)
std::vector<AtSpiObject> readObjects(const QDBusArgument &in)
{
    std::vector<AtSpiObject> objects;
    in.beginArray();
    while (!in.atEnd())
        objects.push_back(readObject(in));
    in.endArray();
    return objects;
}

} // namespace

AtSpiSession::AtSpiSession()
{
    if (!m_runtime.isValid()) {
        m_failure = u"no private runtime folder"_qs;
        return;
    }
    // The XDG specification asks for a runtime folder that only its owner can enter: mode 0700.
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    startBuses();
}

bool AtSpiSession::startBuses()
{
    // m_session is still null here, so this environment has no address of the new session bus yet;
    // the second call, for the launcher, adds it.
    const QProcessEnvironment base = environment(QProcessEnvironment::systemEnvironment());

    m_session = std::make_unique<SessionBus>(base);
    if (!m_session->isReady()) {
        m_failure = m_session->failure();
        return false;
    }

    m_launcher = std::make_unique<QProcess>();
    m_launcher->setProcessEnvironment(environment(base));
    m_launcher->start(u"/usr/libexec/at-spi-bus-launcher"_qs, {u"--launch-immediately"_qs});
    if (!m_launcher->waitForStarted()) {
        m_failure = u"AT-SPI's bus launcher did not start"_qs;
        return false;
    }
    // A started process may not own its bus name yet, and the calls below are addressed to that
    // name.
    const bool launched = QTest::qWaitFor(
        [&] { return m_session->connection().interface()->isServiceRegistered(u"org.a11y.Bus"_qs).value(); }, 10000);
    if (!launched) {
        m_failure = u"AT-SPI's bus launcher did not take org.a11y.Bus: "_qs
                    + QString::fromLocal8Bit(m_launcher->readAllStandardError());
        return false;
    }
    const AtSpiObject launcher{u"org.a11y.Bus"_qs, u"/org/a11y/bus"_qs};
    const QDBusMessage address = call(launcher, u"org.a11y.Bus"_qs, u"GetAddress"_qs);
    if (address.type() != QDBusMessage::ReplyMessage) {
        m_failure = u"no accessibility bus: "_qs + address.errorMessage();
        return false;
    }
    // As a screen reader does when it starts, so that applications join.
    call(launcher, u"org.freedesktop.DBus.Properties"_qs, u"Set"_qs,
         {u"org.a11y.Status"_qs, u"IsEnabled"_qs, QVariant::fromValue(QDBusVariant(true))});

    // Qt keeps connections by name for the whole process, so two live sessions would clash over
    // this one. The destructor closes it by the same name.
    m_bus = QDBusConnection::connectToBus(address.arguments().value(0).toString(), u"test-a11y"_qs);
    if (!m_bus.isConnected()) {
        m_failure = u"no connection to the accessibility bus"_qs;
        return false;
    }
    // Started by the accessibility bus when first asked for.
    m_bus.interface()->startService(registryService);
    if (!QTest::qWaitFor([&] { return m_bus.interface()->isServiceRegistered(registryService).value(); }, 10000)) {
        m_failure = u"AT-SPI's registry did not start"_qs;
        return false;
    }
    // The accessibility bus and the registry are the launcher's children's
    // children, and are left behind when it ends.
    for (const QString &daemon : {u"org.freedesktop.DBus"_qs, registryService})
        m_daemons.push_back(m_bus.interface()->servicePid(daemon).value());

    // Empty service and path match any sender and object. The slot takes the whole message, as
    // sender and path are what identify the object.
    m_bus.connect(QString(), QString(), u"org.a11y.atspi.Event.Object"_qs, u"StateChanged"_qs, this,
                  SLOT(receiveStateChange(QDBusMessage)));
    return true;
}

// Also runs after a start that failed halfway, when m_daemons may be empty and m_launcher null.
// The members then go in reverse order, so the runtime folder is removed last, after the launcher
// and the session bus.
AtSpiSession::~AtSpiSession()
{
    // A pid query that failed stored 0, and kill() with 0 would signal this process's whole group.
    for (const qint64 pid : m_daemons)
        if (pid > 0)
            ::kill(pid_t(pid), SIGTERM);
    if (m_launcher) {
        m_launcher->terminate();
        if (!m_launcher->waitForFinished(5000))
            m_launcher->kill();
    }
    QDBusConnection::disconnectFromBus(u"test-a11y"_qs);
}

QProcessEnvironment AtSpiSession::environment(QProcessEnvironment base) const
{
    base.insert(u"XDG_RUNTIME_DIR"_qs, m_runtime.path());
    if (m_session)
        base.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, m_session->address());
    // An inherited address would lead programs straight to the desktop's accessibility bus instead
    // of asking org.a11y.Bus for the private one.
    base.remove(u"AT_SPI_BUS_ADDRESS"_qs);
    return base;
}

QDBusMessage AtSpiSession::call(const AtSpiObject &object, const QString &interface, const QString &method,
                                const QVariantList &arguments) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(object.service, object.path, interface, method);
    message.setArguments(arguments);
    // The launcher is reached on the session bus, the registry and the applications on the
    // accessibility bus. startBuses() depends on this choice, as it calls the launcher before
    // m_bus is connected.
    const QDBusConnection connection = object.service == u"org.a11y.Bus" ? m_session->connection() : m_bus;
    return connection.call(message, QDBus::Block, 5000);
}

QVariant AtSpiSession::property(const AtSpiObject &object, const QString &interface, const QString &name) const
{
    const QDBusMessage reply = call(object, u"org.freedesktop.DBus.Properties"_qs, u"Get"_qs, {interface, name});
    // Get answers with a variant, unwrapped here. A failed call gives an invalid QVariant, so
    // name() then returns an empty string.
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

AtSpiObject AtSpiSession::application(const QString &name, int timeoutMs) const
{
    const AtSpiObject root{registryService, u"/org/a11y/atspi/accessible/root"_qs};
    AtSpiObject found;
    (void)QTest::qWaitFor(
        [&] {
            // The loop runs on after a match, so of several applications with the same name the
            // last one counts.
            for (const AtSpiObject &app : children(root))
                if (this->name(app) == name)
                    found = app;
            return !found.isNull();
        },
        timeoutMs);
    return found;
}

// The root itself is not tested. A child is tested before what lies below it, and its whole
// subtree before the next sibling. The role is asked first, which saves the call for the name
// where it differs.
AtSpiObject AtSpiSession::find(const AtSpiObject &root, unsigned wantedRole, const QString &wantedName) const
{
    for (const AtSpiObject &child : children(root)) {
        if (role(child) == wantedRole && name(child) == wantedName)
            return child;
        if (AtSpiObject below = find(child, wantedRole, wantedName); !below.isNull())
            return below;
    }
    return {};
}

AtSpiObject AtSpiSession::findWithState(const AtSpiObject &root, unsigned state) const
{
    for (const AtSpiObject &child : children(root)) {
        if (states(child).contains(state))
            return child;
        if (AtSpiObject below = findWithState(child, state); !below.isNull())
            return below;
    }
    return {};
}

void AtSpiSession::forgetEvents(const AtSpiObject &application)
{
    // The role itself is not used, only the wait for the answer. A null application skips the
    // wait; what has already arrived is still delivered and cleared.
    if (!application.isNull())
        role(application);
    // Delivers the events that came before the answer.
    QCoreApplication::processEvents();
    m_stateChanges.clear();
}

std::vector<AtSpiObject> AtSpiSession::children(const AtSpiObject &object) const
{
    const QDBusMessage reply = call(object, accessible, u"GetChildren"_qs);
    // An error reply holds no array to read and counts as no children, so application() can go on
    // polling.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    return readObjects(argument(reply.arguments().value(0)));
}

AtSpiObject AtSpiSession::parent(const AtSpiObject &object) const
{
    return readObject(argument(property(object, accessible, u"Parent"_qs)));
}

int AtSpiSession::indexInParent(const AtSpiObject &object) const
{
    // A reply without arguments gives -1, as 0 is a real index.
    return call(object, accessible, u"GetIndexInParent"_qs).arguments().value(0, -1).toInt();
}

QString AtSpiSession::name(const AtSpiObject &object) const
{
    return property(object, accessible, u"Name"_qs).toString();
}

unsigned AtSpiSession::role(const AtSpiObject &object) const
{
    return call(object, accessible, u"GetRole"_qs).arguments().value(0).toUInt();
}

std::set<unsigned> AtSpiSession::states(const AtSpiObject &object) const
{
    // Two words of bits, the states' numbers counted from the first word's lowest bit.
    QList<uint> words;
    const QDBusArgument in = argument(call(object, accessible, u"GetState"_qs).arguments().value(0));
    in >> words;
    std::set<unsigned> states;
    // Bit 9 of the second word, for example, gives 1 * 32 + 9 = 41, which is Checkable.
    for (qsizetype word = 0; word < words.size(); ++word)
        for (unsigned bit = 0; bit < 32; ++bit)
            if (words[word] & (1u << bit))
                states.insert(unsigned(word) * 32 + bit);
    return states;
}

QRect AtSpiSession::extents(const AtSpiObject &object) const
{
    // The literal is unsigned because Qt picks the D-Bus type from the C++ type: a plain 0 would
    // go out as a signed integer.
    const QDBusMessage reply = call(object, u"org.a11y.atspi.Component"_qs, u"GetExtents"_qs, {0u}); // screen
    const QDBusArgument in = argument(reply.arguments().value(0));
    int x = 0, y = 0, width = 0, height = 0;
    in.beginStructure();
    in >> x >> y >> width >> height;
    in.endStructure();
    return {x, y, width, height};
}

QStringList AtSpiSession::actions(const AtSpiObject &object) const
{
    const QDBusArgument in = argument(call(object, u"org.a11y.atspi.Action"_qs, u"GetActions"_qs).arguments().value(0));
    QStringList names;
    in.beginArray();
    while (!in.atEnd()) {
        QString name, description, keyBinding;
        in.beginStructure();
        in >> name >> description >> keyBinding;
        in.endStructure();
        names << name;
    }
    in.endArray();
    return names;
}

QString AtSpiSession::keyBinding(const AtSpiObject &object, int action) const
{
    return call(object, u"org.a11y.atspi.Action"_qs, u"GetKeyBinding"_qs, {action}).arguments().value(0).toString();
}

std::vector<AtSpiObject> AtSpiSession::related(const AtSpiObject &object, unsigned relation) const
{
    // a(ua(so)): each relation's type and its targets.
    const QDBusArgument in = argument(call(object, accessible, u"GetRelationSet"_qs).arguments().value(0));
    std::vector<AtSpiObject> targets;
    in.beginArray();
    while (!in.atEnd()) {
        unsigned type = 0;
        in.beginStructure();
        in >> type;
        const std::vector<AtSpiObject> objects = readObjects(in);
        in.endStructure();
        // Several entries of the wanted type are joined into one list.
        if (type == relation)
            targets.insert(targets.end(), objects.begin(), objects.end());
    }
    in.endArray();
    return targets;
}

void AtSpiSession::listen(const QString &event)
{
    const AtSpiObject registry{registryService, u"/org/a11y/atspi/registry"_qs};
    call(registry, u"org.a11y.atspi.Registry"_qs, u"RegisterEvent"_qs, {event, QStringList(), QString()});
}

// Asks the sender for the object's name with a blocking call while the event is handled, so the
// name is stored as it was then. The first argument is the state's name, the second its new value,
// with nonzero meaning on.
void AtSpiSession::receiveStateChange(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    const AtSpiObject object{message.service(), message.path()};
    m_stateChanges.push_back({object, name(object), arguments.value(0).toString(), arguments.value(1).toInt() != 0});
}
