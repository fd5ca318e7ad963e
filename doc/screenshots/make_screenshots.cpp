// Takes the screenshots that the programs' software-centre listings show:
// each window in its frame under openbox on a private X server, Move after
// a press has moved the cup, Kestrane with a trail drawn slowly and then
// fast. scripts/screenshots runs it. Usage: make_screenshots <output directory>
#include "process_stats.h"
#include "xsession.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qthread.h>

#include <cstdio>
#include <functional>

namespace {

bool idle(const XSession &session, const QProcess &program)
{
    std::vector<qint64> pids = session.processes();
    pids.push_back(program.processId());
    return waitUntilIdle(pids, 3, [] { QThread::msleep(10); });
}

// Starts `path`, does `act` in its client area once it is idle, and saves its
// frame once everything is idle again.
bool shoot(const QString &path, const QString &title, const std::function<void(XSession &, QRect)> &act,
           const QString &file)
{
    XSession session(XSession::WindowManager::Openbox);
    if (!session.isReady()) {
        std::fprintf(stderr, "make_screenshots: %s\n", qPrintable(session.failure()));
        return false;
    }
    // Away from where the window opens, so that its arrival draws nothing.
    const QPoint away(1000, 700);
    session.movePointer(away);
    const auto program = session.launch(path);
    const XWindow window = session.waitForWindow(title);
    if (!window || !idle(session, *program)) {
        std::fprintf(stderr, "make_screenshots: %s showed no window titled %s\n", qPrintable(path), qPrintable(title));
        return false;
    }
    act(session, session.clientGeometry(window));
    session.movePointer(away);
    if (!idle(session, *program) || !session.screenshot(session.frameGeometry(window)).save(file, "PNG")) {
        std::fprintf(stderr, "make_screenshots: cannot take %s\n", qPrintable(file));
        return false;
    }
    session.askToClose(window);
    program->waitForFinished(5000);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_screenshots <output directory>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const bool move = shoot(
        QStringLiteral(MOVE_PROGRAM), u"Programa Move"_qs,
        [](XSession &session, QRect client) { session.click(client.topLeft() + QPoint(160, 110)); },
        out.filePath(u"Move.png"_qs));
    const bool kestrane = shoot(
        QStringLiteral(KESTRANE_PROGRAM), u"Programa MouseMove"_qs,
        [](XSession &session, QRect client) {
            // Slow across the top, so that the circles overlap; fast back
            // lower down, so that they stand apart.
            std::vector<QPoint> slow, fast;
            for (int x = 30; x <= 290; x += 4)
                slow.push_back(client.topLeft() + QPoint(x, 40 + (x - 30) / 4));
            for (int x = 290; x >= 30; x -= 14)
                fast.push_back(client.topLeft() + QPoint(x, 150 - (290 - x) / 5));
            session.movePointerThrough(slow);
            session.movePointerThrough(fast);
        },
        out.filePath(u"Kestrane.png"_qs));
    return move && kestrane ? 0 : 1;
}
