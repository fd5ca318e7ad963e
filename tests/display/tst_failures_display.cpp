#include "display_test.h"
#include "inheriting.h"

#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <X11/keysym.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

// AtStart needs no input, since the operation fails while the program starts. CentredPress is
// Press with Alt+T before it, which makes Move centre the picture on the pointer.
enum class Trigger { AtStart, Press, CentredPress, Move };
enum class State { Idle, DuringMoves, UnderMessageBox };
enum class Loss { ServerKilled, ConnectionClosed };

const QString movePath = QStringLiteral(MOVE_PROGRAM);
const QString kestranePath = QStringLiteral(KESTRANE_PROGRAM);
const QString faultyMovePath = QStringLiteral(FAULTY_MOVE_PROGRAM);
const QString faultyKestranePath = QStringLiteral(FAULTY_KESTRANE_PROGRAM);
const QStringList staleConnectionsAndMany{u"--stale-x11"_qs, u"--stale-wayland"_qs, u"--descriptors"_qs, u"5000"_qs};

// Looks at the file name alone, so a build folder called kestrane does not turn Move into
// Kestrane. The faulty Kestrane's file name has to contain the word too, or the tests wait for the
// wrong title.
bool isKestrane(const QString &path)
{
    return QFileInfo(path).fileName().contains(u"kestrane"_qs, Qt::CaseInsensitive);
}

QString titleOf(const QString &path)
{
    return isKestrane(path) ? u"Programa MouseMove"_qs : u"Programa Move"_qs;
}

} // namespace

Q_DECLARE_METATYPE(Trigger)
Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(Loss)

class TestFailuresDisplay : public DisplayTest {
    Q_OBJECT

    // Waits for the program's window and does what makes its handler run.
    void trigger(const QString &path, Trigger how)
    {
        // The failure comes without input here, and a wait for the main window could run out.
        if (how == Trigger::AtStart)
            return;
        const XWindow window = session->waitForWindow(titleOf(path));
        QVERIFY2(window, "the window did not appear");
        const QRect client = session->clientGeometry(window);
        waitUntilSettled(*session, *program); // shown and painted
        switch (how) {
        case Trigger::AtStart: break;
        case Trigger::CentredPress:
            // Keys go to the window with the focus, so it is set before Alt+T is sent. The click
            // that follows is the one Press makes.
            session->focus(window);
            session->chord({XK_Alt_L, XK_t});
            Q_FALLTHROUGH();
        // In Move the point (100, 140) lies on the plain yellow surface, clear of pictures, frame
        // and buttons, so the press reaches the window itself.
        case Trigger::Press: session->click(client.topLeft() + QPoint(100, 140)); break;
        case Trigger::Move: session->movePointer(client.topLeft() + QPoint(50, 50)); break;
        }
    }

    // Without Qt's warning that there is no runtime folder, which would come
    // before every other line.
    QProcessEnvironment quietEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_qs, runtime.path());
        return environment;
    }

    // Starts `path` on the session, inheriting what `inherited` gives.
    std::unique_ptr<QProcess> launchInheriting(const QStringList &inherited, const QString &path,
                                               const QStringList &arguments, const QProcessEnvironment &environment)
    {
        const auto [program, programArguments] = inheriting(inherited, path, arguments);
        return session->launch(program, programArguments, environment);
    }

    QTemporaryDir runtime;

private Q_SLOTS:
    void init() { openDisplay(windowManagerOfTest()); }
    void cleanup()
    {
        stop(program);
        session.reset();
    }

    // forms' own treatment of a RuntimeError: the report on stderr and in a
    // message box that waits for the user, then exit status 1.
    void runtimeErrorTreatment_data()
    {
        // clang-format off
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<Trigger>("how");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("report");
        QTest::newRow("IsSelected") << faultyMovePath << "IsSelected" << Trigger::Press << "Move"
                                    << QByteArray("Move: run-time error in frmMove (optSupIzq, IsSelected): injected fault");
        // Width and Height need the centred press: to centre the 24 by 22 cup on the pointer, its
        // top-left goes 12 left and 11 up, half of each, while a plain press puts the top-left on
        // the pointer itself.
        QTest::newRow("Width") << faultyMovePath << "Width" << Trigger::CentredPress << "Move"
                               << QByteArray("Move: run-time error in frmMove (imgCup, Width): injected fault");
        QTest::newRow("Height") << faultyMovePath << "Height" << Trigger::CentredPress << "Move"
                                << QByteArray("Move: run-time error in frmMove (imgCup, Height): injected fault");
        QTest::newRow("MoveControl") << faultyMovePath << "MoveControl" << Trigger::Press << "Move"
                                     << QByteArray("Move: run-time error in frmMove (imgCup, MoveControl): injected fault");
        QTest::newRow("DrawCircle") << faultyKestranePath << "DrawCircle" << Trigger::Move << "Kestrane"
                                    << QByteArray("Kestrane: run-time error in frmKestrane (frmKestrane, DrawCircle): "
                                                  "injected fault");
        QTest::newRow("Move's default instance")
            << faultyMovePath << "DefaultInstance" << Trigger::AtStart << "Move"
            << QByteArray("Move: run-time error in frmMove (DefaultInstance): injected fault");
        QTest::newRow("Kestrane's default instance")
            << faultyKestranePath << "DefaultInstance" << Trigger::AtStart << "Kestrane"
            << QByteArray("Kestrane: run-time error in frmKestrane (DefaultInstance): injected fault");
        // clang-format on
    }
    void runtimeErrorTreatment()
    {
        QFETCH(QString, path);
        QFETCH(QString, operation);
        QFETCH(Trigger, how);
        QFETCH(QString, title);
        QFETCH(QByteArray, report);
        program = session->launch(path, {operation});
        QVERIFY(program->waitForStarted());
        trigger(path, how);
        if (QTest::currentTestFailed())
            return;
        verifyErrorTreatment(*session, *program, title, report);
    }

    // A segmentation fault while the program starts, where Qt's platforms
    // have made them on a display that had just gone: with the display gone
    // it is the loss, said in one line; with the display there it is a
    // fault, and stays one.
    // With stale connections to where the displays listen inherited, and so
    // many descriptors that the program's own connection lands above them,
    // it is still the program's own connection that tells.
    void faultWhileStarting_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("displayGone");
        QTest::addColumn<QStringList>("inherited");
        QTest::addColumn<QByteArray>("said");
        const QStringList nothing, staleAndMany = staleConnectionsAndMany;
        for (const auto &[inheriting, inherited] : {std::pair{"", nothing}, std::pair{", inheriting", staleAndMany}}) {
            QTest::addRow("Move, display gone%s", inheriting)
                << faultyMovePath << true << inherited << QByteArray("Move: the X11 connection broke\n");
            QTest::addRow("Kestrane, display gone%s", inheriting)
                << faultyKestranePath << true << inherited << QByteArray("Kestrane: the X11 connection broke\n");
            QTest::addRow("Move, display there%s", inheriting) << faultyMovePath << false << inherited << QByteArray();
            QTest::addRow("Kestrane, display there%s", inheriting)
                << faultyKestranePath << false << inherited << QByteArray();
        }
    }
    void faultWhileStarting()
    {
        QFETCH(QString, path);
        QFETCH(bool, displayGone);
        QFETCH(QStringList, inherited);
        QFETCH(QByteArray, said);
        QProcessEnvironment environment = quietEnvironment();
        // So that AddressSanitizer leaves a fault to the program and then to
        // the system, as without it.
        if (environment.contains(u"ASAN_OPTIONS"_qs))
            environment.insert(u"ASAN_OPTIONS"_qs, environment.value(u"ASAN_OPTIONS"_qs) + u":handle_segv=0"_qs);
        program = launchInheriting(inherited, path, {u"DefaultInstance"_qs, u"fault"_qs}, environment);
        QVERIFY(program->waitForStarted());
        QVERIFY2(program->waitForReadyRead(10000), program->readAllStandardError().constData());
        QCOMPARE(program->readLine(), QByteArray("faulting\n"));
        if (displayGone)
            session->endServer();
        program->write("\n");
        QVERIFY(program->waitForFinished(hungAfterMs));
        const QByteArray errors = program->readAllStandardError();
        if (displayGone) {
            QCOMPARE(program->exitStatus(), QProcess::NormalExit);
            QCOMPARE(errors, said);
            QCOMPARE(program->exitCode(), 1);
        } else {
            QVERIFY2(program->exitStatus() == QProcess::CrashExit, errors.constData());
            QCOMPARE(program->exitCode(), SIGSEGV);
        }
    }

    // A drawing that cannot have the memory it needs is a run-time error of
    // the drawing, said on stderr, and the program ends with status 1; the
    // message box is left out, since it would need memory too. The program
    // is held to the address space it has, and a little more, once it runs.
    void drawingWithoutMemory()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer reserves terabytes of address space");
#endif
        XWindow window = 0;
        startProgram(*session, program, window, titleOf(kestranePath), kestranePath, {}, 10000, quietEnvironment());
        if (QTest::currentTestFailed())
            return;
        waitUntilSettled(*session, *program);
        // Less than the drawing of the window's 312 x 213 pixels takes.
        const qint64 room = 200 * 1024;
        const rlimit limit{rlim_t(statusKiB(statusOf(program->processId()), "VmSize") * 1024 + room), RLIM_INFINITY};
        QVERIFY(prlimit(pid_t(program->processId()), RLIMIT_AS, &limit, nullptr) == 0);
        session->movePointer(session->clientGeometry(window).topLeft() + QPoint(50, 50));
        verifyFailure(*program, "Kestrane: run-time error in frmKestrane (frmKestrane, DrawCircle): not enough memory "
                                "for the window's drawing\n");
    }

    // Losing the display ends the program at once with one line on stderr
    // that names it, after what it had said before, and status 1: no hang,
    // no crash signal, no line of Qt's or Xlib's.
    void displayLoss_data()
    {
        // clang-format off
        QTest::addColumn<QString>("path");
        QTest::addColumn<State>("state");
        QTest::addColumn<Loss>("loss");
        QTest::addColumn<QStringList>("inherited");
        QTest::addColumn<QByteArray>("said");
        const QByteArray moveLost = "Move: the X11 connection broke\n";
        const QByteArray kestraneLost = "Kestrane: the X11 connection broke\n";
        const QStringList nothing, staleAndMany = staleConnectionsAndMany;
        const QStringList many{u"--descriptors"_qs, u"5000"_qs};
        const std::tuple<const char *, QString, State, QStringList, QByteArray> cases[] = {
            {"Move, idle", movePath, State::Idle, nothing, moveLost},
            {"Kestrane, idle", kestranePath, State::Idle, nothing, kestraneLost},
            {"Kestrane, during a burst of moves", kestranePath, State::DuringMoves, nothing, kestraneLost},
            {"Move, during presses", movePath, State::DuringMoves, nothing, moveLost},
            {"Kestrane, under a message box", faultyKestranePath, State::UnderMessageBox, nothing,
             "Kestrane: run-time error in frmKestrane (frmKestrane, DrawCircle): injected fault\n" + kestraneLost},
            {"Move, under a message box", faultyMovePath, State::UnderMessageBox, nothing,
             "Move: run-time error in frmMove (imgCup, MoveControl): injected fault\n" + moveLost},
            {"Kestrane, idle, inheriting 5000 descriptors", kestranePath, State::Idle, many, kestraneLost},
            {"Move, during presses, inheriting stale connections and 5000 descriptors", movePath,
             State::DuringMoves, staleAndMany, moveLost},
        };
        for (const auto &[name, path, state, inherited, said] : cases) {
            QTest::addRow("%s, server killed", name) << path << state << Loss::ServerKilled << inherited << said;
            QTest::addRow("%s, connection closed", name)
                << path << state << Loss::ConnectionClosed << inherited << said;
        }
        // clang-format on
    }
    void displayLoss()
    {
        QFETCH(QString, path);
        QFETCH(State, state);
        QFETCH(Loss, loss);
        QFETCH(QStringList, inherited);
        QFETCH(QByteArray, said);
        const bool faulty = state == State::UnderMessageBox;
        const bool kestrane = isKestrane(path);
        const QStringList arguments =
            faulty ? QStringList{kestrane ? u"DrawCircle"_qs : u"MoveControl"_qs} : QStringList{};
        program = launchInheriting(inherited, path, arguments, quietEnvironment());
        QVERIFY(program->waitForStarted());
        const XWindow window = session->waitForWindow(titleOf(path));
        QVERIFY2(window, program->readAllStandardError().constData());
        const QRect client = session->clientGeometry(window);
        waitUntilSettled(*session, *program);
        if (state == State::DuringMoves && kestrane) {
            std::vector<QPoint> points;
            for (int i = 0; i < 5000; ++i)
                points.push_back(client.topLeft() + QPoint(5 + i % 300, 5 + (i / 300) % 160));
            session->movePointerThrough(points);
        } else if (state == State::DuringMoves) {
            for (int i = 0; i < 50; ++i)
                session->click(client.topLeft() + QPoint(100 + i, 100 + i % 40));
        } else if (faulty) {
            trigger(path, kestrane ? Trigger::Move : Trigger::Press);
            QVERIFY2(session->waitForWindow(kestrane ? u"Kestrane"_qs : u"Move"_qs), "no message box");
        }
        if (loss == Loss::ServerKilled)
            session->endServer();
        else
            session->disconnectClient(window);
        verifyFailure(*program, said);
    }
};

// A guiless main makes a QCoreApplication, so the test process itself needs no display; the
// sessions are opened in init().
QTEST_GUILESS_MAIN(TestFailuresDisplay)
#include "tst_failures_display.moc"
