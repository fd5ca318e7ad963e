/*
 * Runs Move and Kestrane on an X display and checks how they end when something goes wrong: a
 * forms operation made to fail, a segmentation fault while starting, or the loss of the display.
 * Each test launches a program with the arguments for its data row, brings it to the state wanted,
 * causes the failure and compares what the program wrote and how it exited with the row. init()
 * opens the session before each row, and cleanup() stops the program before it drops that session.
 * A QVERIFY inside a helper leaves only the helper, so callers look at currentTestFailed().
 */
#include "display_test.h"

#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <X11/keysym.h>

#include <csignal>
#include <memory>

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
    void faultWhileStarting_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("displayGone");
        QTest::addColumn<QByteArray>("said");
        QTest::newRow("Move, display gone") << faultyMovePath << true << QByteArray("Move: the X11 connection broke\n");
        QTest::newRow("Kestrane, display gone")
            << faultyKestranePath << true << QByteArray("Kestrane: the X11 connection broke\n");
        // With the display there the program is killed by the signal and `said` is not compared,
        // so it stays empty.
        QTest::newRow("Move, display there") << faultyMovePath << false << QByteArray();
        QTest::newRow("Kestrane, display there") << faultyKestranePath << false << QByteArray();
    }
    void faultWhileStarting()
    {
        QFETCH(QString, path);
        QFETCH(bool, displayGone);
        QFETCH(QByteArray, said);
        QProcessEnvironment environment = quietEnvironment();
        // So that AddressSanitizer leaves a fault to the program and then to
        // the system, as without it.
        if (environment.contains(u"ASAN_OPTIONS"_qs))
            environment.insert(u"ASAN_OPTIONS"_qs, environment.value(u"ASAN_OPTIONS"_qs) + u":handle_segv=0"_qs);
        // The second argument asks for a segmentation fault in place of a reported error. The
        // program writes a line and then waits for one, which lets the test end the server in
        // between.
        program = session->launch(path, {u"DefaultInstance"_qs, u"fault"_qs}, environment);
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
            // Compared whole, so one extra line from Qt or Xlib fails the row. As it comes before
            // the exit code, the message shows the text when both differ.
            QCOMPARE(errors, said);
            QCOMPARE(program->exitCode(), 1);
        } else {
            QVERIFY2(program->exitStatus() == QProcess::CrashExit, errors.constData());
            // After a crash on Unix QProcess gives the signal's number as the exit code, so a
            // program that turned the fault into an abort() would fail here, with SIGABRT.
            QCOMPARE(program->exitCode(), SIGSEGV);
        }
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
        QTest::addColumn<QByteArray>("said");
        const QByteArray moveLost = "Move: the X11 connection broke\n";
        const QByteArray kestraneLost = "Kestrane: the X11 connection broke\n";
        const std::tuple<const char *, QString, State, QByteArray> cases[] = {
            {"Move, idle", movePath, State::Idle, moveLost},
            {"Kestrane, idle", kestranePath, State::Idle, kestraneLost},
            {"Kestrane, during a burst of moves", kestranePath, State::DuringMoves, kestraneLost},
            {"Move, during presses", movePath, State::DuringMoves, moveLost},
            {"Kestrane, under a message box", faultyKestranePath, State::UnderMessageBox,
             "Kestrane: run-time error in frmKestrane (frmKestrane, DrawCircle): injected fault\n" + kestraneLost},
            {"Move, under a message box", faultyMovePath, State::UnderMessageBox,
             "Move: run-time error in frmMove (imgCup, MoveControl): injected fault\n" + moveLost},
        };
        for (const auto &[name, path, state, said] : cases) {
            QTest::addRow("%s, server killed", name) << path << state << Loss::ServerKilled << said;
            QTest::addRow("%s, connection closed", name) << path << state << Loss::ConnectionClosed << said;
        }
        // clang-format on
    }
    void displayLoss()
    {
        QFETCH(QString, path);
        QFETCH(State, state);
        QFETCH(Loss, loss);
        QFETCH(QByteArray, said);
        const bool faulty = state == State::UnderMessageBox;
        const bool kestrane = isKestrane(path);
        const QStringList arguments =
            faulty ? QStringList{kestrane ? u"DrawCircle"_qs : u"MoveControl"_qs} : QStringList{};
        XWindow window = 0;
        startProgram(*session, program, window, titleOf(path), path, arguments, 10000, quietEnvironment());
        if (QTest::currentTestFailed())
            return;
        const QRect client = session->clientGeometry(window);
        waitUntilSettled(*session, *program);
        if (state == State::DuringMoves && kestrane) {
            std::vector<QPoint> points;
            // x runs from 5 to 304 and y goes down one pixel every 300 points: the last, i = 4999,
            // is (5 + 199, 5 + 16) = (204, 21). All lie above the button, so each is a move over
            // the free surface.
            for (int i = 0; i < 5000; ++i)
                points.push_back(client.topLeft() + QPoint(5 + i % 300, 5 + (i / 300) % 160));
            // There is no wait for the program to settle after this, so the loss can strike while
            // moves are still queued.
            session->movePointerThrough(points);
        } else if (state == State::DuringMoves) {
            // The clicks go right one pixel at a time and start again at the top after 40 rows: i
            // = 49 gives (149, 109). All stay on the part of the window that is plain yellow at
            // the start.
            for (int i = 0; i < 50; ++i)
                session->click(client.topLeft() + QPoint(100 + i, 100 + i % 40));
        } else if (faulty) {
            trigger(path, kestrane ? Trigger::Move : Trigger::Press);
            // The box has to be up before the display goes, since its report is expected on stderr
            // ahead of the line about the connection.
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
