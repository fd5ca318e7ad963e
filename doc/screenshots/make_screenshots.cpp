// Takes the screenshot that a program's software-centre listing shows: its
// window in its frame under openbox on a private X server, after the steps
// that its folder's screenshot.cpp gives. scripts/screenshots runs it for each
// program. Usage: make_screenshot_<program> <program> <window title> <file>
#include "process_stats.h"
#include "screenshot_steps.h"
#include "xsession.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qthread.h>

#include <cstdio>

namespace {

bool idle(const XSession &session, const QProcess &program)
{
    std::vector<qint64> pids = session.processes();
    pids.push_back(program.processId());
    return waitUntilIdle(pids, 3, [] { QThread::msleep(10); });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <program> <window title> <file>\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString title = QString::fromLocal8Bit(argv[2]);
    const QString file = QString::fromLocal8Bit(argv[3]);
    XSession session(XSession::WindowManager::Openbox);
    if (!session.isReady()) {
        std::fprintf(stderr, "make_screenshots: %s\n", qPrintable(session.failure()));
        return 1;
    }
    // Away from where the window opens, so that its arrival draws nothing.
    const QPoint away(1000, 700);
    session.movePointer(away);
    const auto program = session.launch(path);
    const XWindow window = session.waitForWindow(title);
    if (!window || !idle(session, *program)) {
        std::fprintf(stderr, "make_screenshots: %s showed no window titled %s\n", qPrintable(path), qPrintable(title));
        return 1;
    }
    const QPoint origin = session.clientGeometry(window).topLeft();
    std::vector<QPoint> moves;
    for (const auto &[kind, at] : screenshotSteps()) {
        if (kind == ScreenshotStep::Kind::Move) {
            moves.push_back(origin + at);
            continue;
        }
        session.movePointerThrough(moves);
        moves.clear();
        session.click(origin + at);
    }
    session.movePointerThrough(moves);
    session.movePointer(away);
    if (!idle(session, *program) || !session.screenshot(session.frameGeometry(window)).save(file, "PNG")) {
        std::fprintf(stderr, "make_screenshots: cannot take %s\n", qPrintable(file));
        return 1;
    }
    session.askToClose(window);
    program->waitForFinished(5000);
    return 0;
}
