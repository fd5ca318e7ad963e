#pragma once

#include "process_stats.h"
#include "program_end.h"
#include "xsession.h"

#include <QtCore/qprocess.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qthread.h>
#include <QtTest/qtest.h>

#include <X11/keysym.h>

#include <memory>
#include <vector>

// What the real-display tests of both programs share. The checks use QtTest's
// macros; a caller goes on only while QTest::currentTestFailed() is false.

// Bare Xvfb, or openbox when TEST_WINDOW_MANAGER says so.
inline XSession::WindowManager windowManagerOfTest()
{
    return qgetenv("TEST_WINDOW_MANAGER") == "openbox" ? XSession::WindowManager::Openbox
                                                       : XSession::WindowManager::Bare;
}

// A private X server for one test, with the pointer well away from where new
// windows open.
inline void openSession(std::unique_ptr<XSession> &session, XSession::WindowManager manager)
{
    session = std::make_unique<XSession>(manager);
    QVERIFY2(session->isReady(), qPrintable(session->failure()));
    session->movePointer(QPoint(1000, 700));
}

// Starts a program on the session and waits for its window titled `title`;
// `window` stays 0 when it does not appear.
inline void startProgram(const XSession &session, std::unique_ptr<QProcess> &program, XWindow &window,
                         const QString &title, const QString &path, const QStringList &arguments = {},
                         int timeoutMs = 10000,
                         const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    program = session.launch(path, arguments, environment);
    QVERIFY(program->waitForStarted());
    window = session.waitForWindow(title, timeoutMs);
    QVERIFY2(window, qPrintable(u"the window did not appear; the program is "_qs
                                + (program->state() == QProcess::Running ? u"running"_qs : u"gone"_qs)
                                + u", its stderr: "_qs + QString::fromLocal8Bit(program->readAllStandardError())));
}

// Waits until the program, the X server and the window manager have dealt
// with everything sent to them so far, however busy the machine is: what the
// test looks at next has settled. What a program would do wrongly, such as
// drawing a circle for a move that is not its own, it has done by then.
inline void waitUntilSettled(const XSession &session, const QProcess &program)
{
    std::vector<qint64> pids = session.processes();
    pids.push_back(program.processId());
    QVERIFY2(waitUntilIdle(pids, 3, [] { QThread::msleep(10); }),
             "the program or the X server stayed busy for a minute");
}

// A way for a user to end a program, as a row of a table.
struct Ending {
    enum class Way { Click, Keys, Close };
    Way way;
    QPoint inClient = {};                 // Click: where, in the window's client area
    std::vector<unsigned long> keys = {}; // Keys: a chord, typed with the window focused
};
Q_DECLARE_METATYPE(Ending)

// Ends the program that shows `window` as `ending` says; it exits with status 0.
inline void verifyEndsBy(XSession &session, XWindow window, QProcess &program, const Ending &ending)
{
    switch (ending.way) {
    case Ending::Way::Click: session.click(session.clientGeometry(window).topLeft() + ending.inClient); break;
    case Ending::Way::Keys:
        session.focus(window);
        session.chord(ending.keys);
        break;
    case Ending::Way::Close: session.askToClose(window); break;
    }
    verifyExit(program, 0);
}

inline void stop(std::unique_ptr<QProcess> &program)
{
    if (program && program->state() != QProcess::NotRunning) {
        program->kill();
        program->waitForFinished();
    }
    program.reset();
}

// Ends a program that is still running as a person would, by closing its
// window, and checks that it ends cleanly; a sanitized build reports leaks
// there. A program that could not be ended so is killed.
inline void closeAndVerifyExit(const XSession &session, XWindow window, std::unique_ptr<QProcess> &program)
{
    const auto stopAnyway = qScopeGuard([&] { stop(program); });
    if (session.isReady() && window && program && program->state() != QProcess::NotRunning) {
        session.askToClose(window);
        verifyExit(*program, 0);
    }
}

// After a run-time error: the message box titled after the program stays
// until it is answered, then the program exits 1, with `report` the last
// line on stderr.
inline void verifyErrorTreatment(const XSession &session, QProcess &program, const QString &title,
                                 const QByteArray &report)
{
    const XWindow box = session.waitForWindow(title);
    QVERIFY2(box, "no message box");
    QCOMPARE(program.state(), QProcess::Running);
    session.focus(box);
    session.chord({XK_Return});
    verifyExit(program, 1);
    QCOMPARE(program.readAllStandardError().trimmed().split('\n').last(), report);
}

// What each real-display test holds: a private X server for each test
// function, the program under test there, its window and client area.
class DisplayTest : public QObject {
protected:
    void openDisplay(XSession::WindowManager manager) { openSession(session, manager); }
    // Closes the program's window, as a user would; it must end with status 0.
    void closeDisplay()
    {
        closeAndVerifyExit(*session, window, program);
        window = 0;
        session.reset();
    }

    std::unique_ptr<XSession> session;
    std::unique_ptr<QProcess> program;
    XWindow window = 0;
    QRect client; // on the screen
};
