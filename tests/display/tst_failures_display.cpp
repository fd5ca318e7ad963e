#include "display_test.h"

#include <QtTest/QtTest>

#include <X11/keysym.h>

#include <memory>

namespace {

enum class Trigger { AtStart, Press, CentredPress, Move };
enum class State { Idle, DuringMoves, UnderMessageBox };
enum class Loss { ServerKilled, ConnectionClosed };

const QString movePath = QStringLiteral(MOVE_PROGRAM);
const QString kestranePath = QStringLiteral(KESTRANE_PROGRAM);
const QString faultyMovePath = QStringLiteral(FAULTY_MOVE_PROGRAM);
const QString faultyKestranePath = QStringLiteral(FAULTY_KESTRANE_PROGRAM);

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
        if (how == Trigger::AtStart)
            return;
        const XWindow window = session->waitForWindow(titleOf(path));
        QVERIFY2(window, "the window did not appear");
        const QRect client = session->clientGeometry(window);
        waitUntilSettled(*session, *program); // shown and painted
        switch (how) {
        case Trigger::AtStart: break;
        case Trigger::CentredPress:
            session->focus(window);
            session->chord({XK_Alt_L, XK_t});
            Q_FALLTHROUGH();
        case Trigger::Press: session->click(client.topLeft() + QPoint(100, 140)); break;
        case Trigger::Move: session->movePointer(client.topLeft() + QPoint(50, 50)); break;
        }
    }

private Q_SLOTS:
    void init() { openDisplay(windowManagerOfTest()); }
    void cleanup()
    {
        stop(program);
        session.reset();
    }

    // The runtime's own treatment: the report on stderr and in a message box
    // that waits for the user, then exit status 1.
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

    // Losing the display ends the program at once with the platform's line on
    // stderr and status 1: no hang, no crash signal.
    void displayLoss_data()
    {
        // clang-format off
        QTest::addColumn<QString>("path");
        QTest::addColumn<State>("state");
        QTest::addColumn<Loss>("loss");
        const std::tuple<const char *, QString, State> cases[] = {
            {"Move, idle", movePath, State::Idle},
            {"Kestrane, idle", kestranePath, State::Idle},
            {"Kestrane, during a burst of moves", kestranePath, State::DuringMoves},
            {"Move, during presses", movePath, State::DuringMoves},
            {"Kestrane, under a message box", faultyKestranePath, State::UnderMessageBox},
            {"Move, under a message box", faultyMovePath, State::UnderMessageBox},
        };
        for (const auto &[name, path, state] : cases) {
            QTest::addRow("%s, server killed", name) << path << state << Loss::ServerKilled;
            QTest::addRow("%s, connection closed", name) << path << state << Loss::ConnectionClosed;
        }
        // clang-format on
    }
    void displayLoss()
    {
        QFETCH(QString, path);
        QFETCH(State, state);
        QFETCH(Loss, loss);
        const bool faulty = state == State::UnderMessageBox;
        const bool kestrane = isKestrane(path);
        const QStringList arguments =
            faulty ? QStringList{kestrane ? u"DrawCircle"_qs : u"MoveControl"_qs} : QStringList{};
        XWindow window = 0;
        startProgram(*session, program, window, titleOf(path), path, arguments);
        if (QTest::currentTestFailed())
            return;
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
        QVERIFY2(program->waitForFinished(2000), "the program did not end within 2 s");
        const QByteArray errors = program->readAllStandardError();
        // On a crash Qt gives the signal's number as the exit code.
        QVERIFY2(program->exitStatus() == QProcess::NormalExit,
                 qPrintable(u"ended by signal %1"_qs.arg(program->exitCode())));
        QVERIFY2(program->exitCode() == 1, errors.constData());
        // One line says so, the last; Xlib's own report of the loss is not printed.
        QVERIFY2(errors.trimmed().split('\n').last().contains("X11 connection broke"), errors.constData());
        QVERIFY2(errors.count("X11 connection") == 1 && !errors.contains("XIO:"), errors.constData());
    }
};

QTEST_GUILESS_MAIN(TestFailuresDisplay)
#include "tst_failures_display.moc"
