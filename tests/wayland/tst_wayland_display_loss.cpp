#include "inheriting.h"
#include "program_end.h"
#include "sway_session.h"

#include <QtCore/qthread.h>
#include <QtTest/qtest.h>

#include <memory>
#include <tuple>
#include <vector>

// Each program on Qt's Wayland platform under sway, whose compositor is
// killed while the program runs: the program ends at once with one line on
// stderr that names it, after what it had said before, and status 1. Qt's own
// line comes from each of its threads that notice, and not at all while the
// program starts.
namespace {

// What the program is doing when sway dies. DuringInput means pointer moves for Kestrane and
// clicks for Move; UnderMessageBox needs the programs built with an injected fault.
enum class State { Idle, DuringInput, UnderMessageBox };

const QPoint origin(100, 100);
const QString moveTitle = u"Programa Move"_qs;
const QString kestraneTitle = u"Programa MouseMove"_qs;

} // namespace

Q_DECLARE_METATYPE(State)

class TestWaylandDisplayLoss : public QObject {
    Q_OBJECT

    std::unique_ptr<SwaySession> session;
    std::unique_ptr<QProcess> program;

    // Sway has passed on the input and the program has dealt with it.
    void settle()
    {
        // A failed check returns from settle() alone, so the caller has to ask currentTestFailed()
        // before it goes on.
        QVERIFY2(session->sync(), "sway did not take the input");
        QVERIFY2(waitUntilIdle({program->processId()}, 3, [] { QThread::msleep(10); }), "the program stayed busy");
    }

private Q_SLOTS:
    void init()
    {
        session = std::make_unique<SwaySession>();
        QVERIFY2(session->isReady(), qPrintable(session->failure()));
        // Parks the pointer clear of the window, which goes to 100,100, so that no stray move
        // reaches the program.
        session->movePointer(QPoint(900, 700));
    }
    void cleanup()
    {
        // A row that failed early may have no program, or leave one running.
        if (program && program->state() != QProcess::NotRunning) {
            program->kill();
            program->waitForFinished();
        }
        program.reset();
        session.reset();
    }

    void compositorKilled_data()
    {
        // clang-format off
        QTest::addColumn<QString>("path");
        QTest::addColumn<State>("state");
        QTest::addColumn<QStringList>("inherited"); // tests/support/inheriting.cpp
        QTest::addColumn<QByteArray>("said");
        const QString move = QStringLiteral(MOVE_PROGRAM), kestrane = QStringLiteral(KESTRANE_PROGRAM);
        const QByteArray moveLost = "Move: the Wayland connection broke\n";
        const QByteArray kestraneLost = "Kestrane: the Wayland connection broke\n";
        // A connection to sway that sway has dropped, and so many descriptors
        // that the program's own connection lands above them.
        const QStringList nothing, many{u"--descriptors"_qs, u"5000"_qs},
            staleAndMany{u"--stale-wayland"_qs, u"--descriptors"_qs, u"5000"_qs};
        const std::tuple<const char *, QString, State, QStringList, QByteArray> cases[] = {
            {"Move, idle", move, State::Idle, nothing, moveLost},
            {"Kestrane, idle", kestrane, State::Idle, nothing, kestraneLost},
            {"Kestrane, during a burst of moves", kestrane, State::DuringInput, nothing, kestraneLost},
            {"Move, during presses", move, State::DuringInput, nothing, moveLost},
            {"Kestrane, under a message box", QStringLiteral(FAULTY_KESTRANE_PROGRAM), State::UnderMessageBox, nothing,
             "Kestrane: run-time error in frmKestrane (frmKestrane, DrawCircle): injected fault\n" + kestraneLost},
            {"Move, under a message box", QStringLiteral(FAULTY_MOVE_PROGRAM), State::UnderMessageBox, nothing,
             "Move: run-time error in frmMove (imgCup, MoveControl): injected fault\n" + moveLost},
            {"Kestrane, idle, inheriting 5000 descriptors", kestrane, State::Idle, many, kestraneLost},
            {"Move, during presses, inheriting a stale connection and 5000 descriptors", move, State::DuringInput,
             staleAndMany, moveLost},
        };
        for (const auto &[name, path, state, inherited, said] : cases)
            QTest::newRow(name) << path << state << inherited << said;
        // clang-format on
    }
    void compositorKilled()
    {
        QFETCH(QString, path);
        QFETCH(State, state);
        QFETCH(QStringList, inherited);
        QFETCH(QByteArray, said);
        const bool kestrane = said.startsWith("Kestrane");
        const bool faulty = state == State::UnderMessageBox;
        QStringList arguments;
        if (faulty)
            arguments << (kestrane ? u"DrawCircle"_qs : u"MoveControl"_qs);
        const auto [started, startedArguments] = inheriting(inherited, path, arguments);
        program = session->launch(started, CompositorSession::Platform::Wayland, {},
                                  CompositorSession::ClientFrame::None, startedArguments);
        QVERIFY(program->waitForStarted());
        const QRect window = session->place(kestrane ? kestraneTitle : moveTitle, origin);
        QVERIFY2(!window.isEmpty(), program->readAllStandardError().constData());
        settle();
        if (QTest::currentTestFailed())
            return;
        if (state == State::DuringInput && kestrane) {
            std::vector<QPoint> points;
            for (int i = 0; i < 5000; ++i)
                points.push_back(window.topLeft() + QPoint(5 + i % 300, 5 + (i / 300) % 160));
            session->movePointerThrough(points);
        } else if (state == State::DuringInput) {
            for (int i = 0; i < 50; ++i)
                session->click(window.topLeft() + QPoint(100 + i, 100 + i % 40));
        } else if (faulty) {
            if (kestrane)
                session->movePointer(window.topLeft() + QPoint(50, 50));
            else
                session->click(window.topLeft() + QPoint(100, 140));
            QVERIFY2(!session->place(kestrane ? u"Kestrane"_qs : u"Move"_qs, QPoint(500, 400)).isEmpty(),
                     "no message box");
        }
        session->kill();
        verifyFailure(*program, said);
    }
};

// The test itself needs no display; only the programs it launches do.
QTEST_GUILESS_MAIN(TestWaylandDisplayLoss)
#include "tst_wayland_display_loss.moc"
