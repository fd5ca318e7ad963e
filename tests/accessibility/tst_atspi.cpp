#include "atspi_session.h"
#include "display_test.h"

#include <QtTest/qtest.h>

#include <X11/keysym.h>

// Both programs as a screen reader meets them: through AT-SPI's own D-Bus
// interfaces, on a private session bus and accessibility bus, with the
// programs on a private X server and real keys through XTest.

namespace {

struct Program {
    QString path;
    QString application; // the name it registers under
    QString title;
    QString focusedAtStart;
};

const Program move{QStringLiteral(MOVE_PROGRAM), u"Move"_qs, u"Programa Move"_qs, u"Cup"_qs};
const Program kestrane{QStringLiteral(KESTRANE_PROGRAM), u"Kestrane"_qs, u"Programa MouseMove"_qs, u"Salir"_qs};

// The description's twips in the window's client area, at 15 to the pixel.
QRect fromTwips(int left, int top, int width, int height)
{
    return {left / 15, top / 15, width / 15, height / 15};
}

QString describe(const std::set<unsigned> &states)
{
    QStringList numbers;
    for (const unsigned state : states)
        numbers << QString::number(state);
    return numbers.join(u' ');
}

using States = std::set<unsigned>;
using Chords = std::vector<std::vector<unsigned long>>;

} // namespace

Q_DECLARE_METATYPE(Program)
Q_DECLARE_METATYPE(States)
Q_DECLARE_METATYPE(Chords)

class TestAtSpi : public DisplayTest {
    Q_OBJECT

    std::unique_ptr<AtSpiSession> atspi;
    AtSpiObject application;

    // Started once the registry knows it, its first control has the focus and
    // what it told of that is forgotten.
    void start(const Program &which)
    {
        startProgram(*session, program, window, which.title, which.path, {}, 10000,
                     atspi->environment(QProcessEnvironment::systemEnvironment()));
        if (QTest::currentTestFailed())
            return;
        client = session->clientGeometry(window);
        application = atspi->application(which.application);
        QVERIFY2(!application.isNull(), "the program did not register with AT-SPI's registry");
        QVERIFY2(QTest::qWaitFor([&] {
                     return atspi->name(atspi->findWithState(application, atspi::Focused)) == which.focusedAtStart;
                 }),
                 "the first control did not take the focus");
        waitUntilSettled(*session, *program);
        atspi->forgetEvents(application);
        session->focus(window);
    }
    AtSpiObject object(unsigned role, const QString &name) const { return atspi->find(application, role, name); }
    // "Club checked on", "Club focused", in the order told. Where the focus
    // left is not among them: Qt's bridge tells it only when it told where
    // the focus went before, which it misses when the program takes the
    // focus before it has heard of any listener.
    QStringList changesTold() const
    {
        QStringList told;
        for (const AtSpiStateChange &change : atspi->stateChanges()) {
            if (change.state == u"focused" && change.on)
                told << change.name + u" focused"_qs;
            else if (change.state == u"checked")
                told << change.name + (change.on ? u" checked on"_qs : u" checked off"_qs);
        }
        return told;
    }

private Q_SLOTS:
    void initTestCase()
    {
        atspi = std::make_unique<AtSpiSession>();
        QVERIFY2(atspi->isReady(), qPrintable(atspi->failure()));
        // Applications report events only once somebody listens for them.
        atspi->listen(u"object:state-changed:"_qs);
    }
    void cleanupTestCase() { atspi.reset(); }
    void init() { openDisplay(XSession::WindowManager::Bare); }
    void cleanup()
    {
        closeDisplay();
        atspi->forgetEvents({});
    }

    void controls_data()
    {
        // clang-format off
        QTest::addColumn<Program>("which");
        QTest::addColumn<unsigned>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<States>("has");
        QTest::addColumn<States>("lacks");
        QTest::addColumn<QString>("keyBinding"); // of the first action
        QTest::addColumn<QRect>("extents");      // in the client area
        using namespace atspi;
        const States shown{Enabled, Showing, Visible};
        QTest::newRow("Move's window") << move << unsigned(Frame) << "Programa Move" << shown << States{Focusable}
            << "" << fromTwips(0, 0, 5580, 2505);
        QTest::newRow("the cup") << move << unsigned(Image) << "Cup" << shown << States{Focusable}
            << "" << fromTwips(1800, 360, 360, 330);
        QTest::newRow("the club") << move << unsigned(Image) << "Club" << shown << States{Focusable}
            << "" << fromTwips(2400, 360, 360, 330);
        QTest::newRow("the bell") << move << unsigned(Image) << "Bell" << shown << States{Focusable}
            << "" << fromTwips(3000, 360, 360, 330);
        QTest::newRow("Cup") << move << unsigned(RadioButton) << "Cup" << States{Focusable, Focused, Checked}
            << States{} << "Alt+C" << fromTwips(120, 360, 855, 495);
        QTest::newRow("Club") << move << unsigned(RadioButton) << "Club" << States{Focusable} << States{Checked, Focused}
            << "Alt+L" << fromTwips(120, 840, 855, 495);
        QTest::newRow("Bell") << move << unsigned(RadioButton) << "Bell" << States{Focusable} << States{Checked, Focused}
            << "Alt+B" << fromTwips(120, 1320, 855, 495);
        QTest::newRow("Exit") << move << unsigned(PushButton) << "Exit" << States{Focusable} << States{Focused}
            << "Alt+E" << fromTwips(120, 1920, 975, 495);
        QTest::newRow("the frame") << move << unsigned(Panel) << "Posición:" << shown << States{Focusable}
            << "" << fromTwips(3960, 480, 1455, 1815);
        QTest::newRow("Superior - Izquierda") << move << unsigned(RadioButton) << "Superior - Izquierda"
            << States{Focusable, Checked} << States{Focused} << "Alt+S" << fromTwips(3960 + 120, 480 + 240, 1215, 735);
        QTest::newRow("Central") << move << unsigned(RadioButton) << "Central" << States{Focusable}
            << States{Checked, Focused} << "Alt+T" << fromTwips(3960 + 120, 480 + 1080, 1215, 375);
        QTest::newRow("Kestrane's window") << kestrane << unsigned(Frame) << "Programa MouseMove" << shown
            << States{Focusable} << "" << fromTwips(0, 0, 4680, 3195);
        QTest::newRow("Salir") << kestrane << unsigned(PushButton) << "Salir" << States{Focusable, Focused}
            << States{} << "Alt+S" << fromTwips(1800, 2640, 1215, 495);
        // clang-format on
    }
    void controls()
    {
        QFETCH(Program, which);
        QFETCH(unsigned, role);
        QFETCH(QString, name);
        QFETCH(States, has);
        QFETCH(States, lacks);
        QFETCH(QString, keyBinding);
        QFETCH(QRect, extents);
        start(which);
        if (QTest::currentTestFailed())
            return;
        const AtSpiObject found = object(role, name);
        QVERIFY2(!found.isNull(), "not in the tree with that role and name");
        const States states = atspi->states(found);
        for (const unsigned state : has)
            QVERIFY2(states.contains(state), qPrintable(u"lacks state %1; has %2"_qs.arg(state).arg(describe(states))));
        for (const unsigned state : lacks)
            QVERIFY2(!states.contains(state), qPrintable(u"has state %1"_qs.arg(state)));
        QCOMPARE(atspi->actions(found).isEmpty() ? QString() : atspi->keyBinding(found, 0), keyBinding);
        QCOMPARE(atspi->extents(found), extents.translated(client.topLeft()));
    }

    void treeHangsTogether_data()
    {
        QTest::addColumn<Program>("which");
        QTest::newRow("Move") << move;
        QTest::newRow("Kestrane") << kestrane;
    }
    // Each object's parent holds it, at the index it reports.
    void treeHangsTogether()
    {
        QFETCH(Program, which);
        start(which);
        if (QTest::currentTestFailed())
            return;
        int seen = 0;
        std::function<void(const AtSpiObject &)> walk = [&](const AtSpiObject &node) {
            const std::vector<AtSpiObject> children = atspi->children(node);
            for (int index = 0; index < int(children.size()) && !QTest::currentTestFailed(); ++index) {
                ++seen;
                const QString name = atspi->name(children[index]);
                QVERIFY2(atspi->parent(children[index]) == node, qPrintable(name));
                QCOMPARE(atspi->indexInParent(children[index]), index);
                walk(children[index]);
            }
        };
        walk(application);
        QVERIFY(seen > 1);
    }

    void radioGroups_data()
    {
        // clang-format off
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("group");  // in tab order
        QTest::addColumn<QString>("container"); // what holds the group
        QTest::newRow("Cup") << "Cup" << QStringList{"Cup", "Club", "Bell"} << "Programa Move";
        QTest::newRow("Club") << "Club" << QStringList{"Cup", "Club", "Bell"} << "Programa Move";
        QTest::newRow("Bell") << "Bell" << QStringList{"Cup", "Club", "Bell"} << "Programa Move";
        QTest::newRow("Superior - Izquierda") << "Superior - Izquierda"
                                              << QStringList{"Superior - Izquierda", "Central"} << "Posición:";
        QTest::newRow("Central") << "Central" << QStringList{"Superior - Izquierda", "Central"} << "Posición:";
        // clang-format on
    }
    // A screen reader counts a button's place among its parent's children:
    // Qt's bridge carries no member-of relation and no position attributes.
    void radioGroups()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, group);
        QFETCH(QString, container);
        start(move);
        if (QTest::currentTestFailed())
            return;
        const AtSpiObject radio = object(atspi::RadioButton, button);
        QVERIFY(!radio.isNull());
        const AtSpiObject parent = atspi->parent(radio);
        QCOMPARE(atspi->role(parent), unsigned(atspi::Panel));
        QStringList members;
        for (const AtSpiObject &child : atspi->children(parent))
            members << atspi->name(child);
        QCOMPARE(members, group);
        QCOMPARE(atspi->indexInParent(radio), group.indexOf(button));
        QCOMPARE(atspi->name(atspi->parent(parent)), container);
        // Its frame names it once, as an ancestor, not at every button.
        QVERIFY(atspi->related(radio, atspi::LabelledBy).empty());
    }

    void keys_data()
    {
        // clang-format off
        QTest::addColumn<Program>("which");
        QTest::addColumn<Chords>("chords");
        QTest::addColumn<QStringList>("told"); // focus and checked changes, in order
        QTest::addColumn<bool>("ends");
        // Qt's Tab stops at the chosen button of a group; an arrow chooses the
        // next button of the group, before it takes the focus.
        QTest::newRow("Tab through Move") << move << Chords(3, {XK_Tab})
            << QStringList{"Exit focused", "Superior - Izquierda focused", "Cup focused"} << false;
        QTest::newRow("Down within a group") << move << Chords(2, {XK_Down})
            << QStringList{"Cup checked off", "Club checked on", "Club focused", "Club checked off", "Bell checked on",
                           "Bell focused"}
            << false;
        // Chosen before it takes the focus, so that the focus finds it chosen.
        QTest::newRow("Alt+L") << move << Chords{{XK_Alt_L, XK_l}}
            << QStringList{"Cup checked off", "Club checked on", "Club focused"} << false;
        QTest::newRow("Alt+T") << move << Chords{{XK_Alt_L, XK_t}}
            << QStringList{"Superior - Izquierda checked off", "Central checked on", "Central focused"} << false;
        QTest::newRow("Space on Exit") << move << Chords{{XK_Tab}, {XK_space}}
            << QStringList{"Exit focused"} << true;
        QTest::newRow("Space on Salir") << kestrane << Chords{{XK_space}} << QStringList{} << true;
        // clang-format on
    }
    void keys()
    {
        QFETCH(Program, which);
        QFETCH(Chords, chords);
        QFETCH(QStringList, told);
        QFETCH(bool, ends);
        start(which);
        if (QTest::currentTestFailed())
            return;
        // A program that ends cannot be asked about what it told before.
        const size_t sent = ends ? chords.size() - 1 : chords.size();
        for (size_t chord = 0; chord < sent; ++chord)
            session->chord(chords[chord]);
        waitUntilSettled(*session, *program);
        QTRY_VERIFY2(changesTold() == told, qPrintable(u"told: "_qs + changesTold().join(u", ")));
        if (ends) {
            session->chord(chords.back());
            verifyExit(*program, 0);
            window = 0;
        }
    }

    // Asked again, a moved picture reports where it went; the bridge tells no
    // listener that it moved, as it drops Qt's location changes.
    void movedPictureReportsItsPlace()
    {
        start(move);
        if (QTest::currentTestFailed())
            return;
        session->click(client.topLeft() + QPoint(150, 120));
        waitUntilSettled(*session, *program);
        QCOMPARE(atspi->extents(object(atspi::Image, u"Cup"_qs)),
                 QRect(client.topLeft() + QPoint(150, 120), QSize(24, 22)));
    }
};

QTEST_GUILESS_MAIN(TestAtSpi)
#include "tst_atspi.moc"
