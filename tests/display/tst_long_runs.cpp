#include "display_test.h"
#include "process_stats.h"

#include <QtCore/qfile.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <memory>
#include <unistd.h>

// Long sessions on a real X server: a million pointer moves into Kestrane and
// thirty thousand presses into Move, watching the program's resident memory;
// and a shorter scripted session of each under valgrind's memcheck.

namespace {

QString series(const std::vector<qint64> &checkpointsKiB)
{
    QStringList values;
    for (const qint64 kib : checkpointsKiB)
        values << QString::number(kib);
    return u"KiB at each checkpoint: "_qs + values.join(u", "_qs);
}

// What a run may show: a leak grows memory at every step, by at least
// `stepKiB` for the smallest leak the check is to find. The allocator keeps
// what a backlog of queued events once took, so the highest backlog so far
// shows as a step at any point of the run and then stays; the total stays
// within `boundKiB`.
struct Limits {
    qint64 stepKiB;
    qint64 boundKiB;
};

// Why the run leaks, or the empty string when it does not: memory grew by at
// least a step across each of the later half of its steps, or beyond the
// bound in all.
QString leakVerdict(const std::vector<qint64> &checkpointsKiB, Limits limits)
{
    const QString seen = u" ("_qs + series(checkpointsKiB) + u')';
    if (checkpointsKiB.size() < 3 || *std::min_element(checkpointsKiB.begin(), checkpointsKiB.end()) <= 0)
        return u"memory could not be read"_qs + seen;
    const size_t later = (checkpointsKiB.size() - 1) / 2;
    bool grewEachTime = true;
    for (size_t i = checkpointsKiB.size() - later; i < checkpointsKiB.size(); ++i)
        grewEachTime = grewEachTime && checkpointsKiB[i] - checkpointsKiB[i - 1] >= limits.stepKiB;
    if (grewEachTime)
        return QStringLiteral("memory grew by %1 KiB or more across each of the last %2 steps")
                   .arg(limits.stepKiB)
                   .arg(later)
               + seen;
    const qint64 highest = *std::max_element(checkpointsKiB.begin(), checkpointsKiB.end());
    if (highest - checkpointsKiB.front() > limits.boundKiB)
        return QStringLiteral("memory grew by more than %1 KiB").arg(limits.boundKiB) + seen;
    return {};
}

// A leak of 10 bytes a move grows Kestrane by 1 MiB a step of 100,000 moves.
// A backlog of the 10,000 moves sent at a time, with the program stopped while
// they were sent, kept up to 5.5 MiB.
const Limits kestraneLimits{.stepKiB = 1024, .boundKiB = 8192};
// Move's memory grows for some 20,000 presses before it settles, by up to 30
// KiB a step of 3,000 on a loaded machine: the allocator's pools filling as
// pictures move and their areas are repainted. The smallest block it hands
// out takes 32 bytes, so a leak of 16 bytes a press grows Move by 96 KiB a
// step. Presses go 100 at a time, so that their backlog stays small.
const Limits moveLimits{.stepKiB = 48, .boundKiB = 1024};

enum class Input { Moves, Presses };

// Memcheck's records (errors and definite leaks) that start in this project's
// own code: the first frame past the allocator that has a source file is ours.
// A record that starts in Qt or another library is theirs, even when our code
// is further down the stack, as main() always is.
QStringList ownRecords(const QString &log)
{
    const QString root = QStringLiteral(PROJECT_SOURCE_DIR);
    const QStringList mine{root + u"/forms/"_qs, root + u"/move/"_qs, root + u"/kestrane/"_qs};
    auto startsInOurCode = [&](const QString &record) {
        for (const QString &line : record.split(u'\n')) {
            const QString frame = line.trimmed();
            if (!frame.startsWith(u"at 0x"_qs) && !frame.startsWith(u"by 0x"_qs))
                continue;
            if (frame.contains(u"/valgrind/"_qs) || frame.contains(u"vg_replace_malloc"_qs)
                || frame.contains(u"libstdc++"_qs) || frame.contains(u"/usr/include/"_qs))
                continue; // the allocator, or a header inlined into whoever called it
            return std::any_of(mine.begin(), mine.end(), [&](const QString &dir) { return frame.contains(dir); });
        }
        return false;
    };
    QStringList own;
    QString record;
    auto finish = [&] {
        if (startsInOurCode(record))
            own << record;
        record.clear();
    };
    for (const QString &line : log.split(u'\n')) {
        const QString text = line.section(u"== "_qs, 1);
        if (text.trimmed().isEmpty())
            finish();
        else
            record += text + u'\n';
    }
    finish();
    return own;
}

} // namespace

Q_DECLARE_METATYPE(Limits)
Q_DECLARE_METATYPE(Input)

class TestLongRuns : public DisplayTest {
    Q_OBJECT

    void start(const QString &path, const QString &title, const QStringList &underTool = {}, int timeoutMs = 10000)
    {
        if (underTool.isEmpty())
            startProgram(*session, program, window, title, path, {}, timeoutMs);
        else
            startProgram(*session, program, window, title, underTool.front(), underTool.mid(1) << path, timeoutMs);
        if (QTest::currentTestFailed())
            return;
        client = session->clientGeometry(window);
        waitUntilSettled(*session, *program);
    }
    void sendMoves(int count, int &sent)
    {
        std::vector<QPoint> points;
        points.reserve(10000);
        for (int done = 0; done < count; done += int(points.size())) {
            points.clear();
            for (int i = 0; i < 10000 && done + i < count; ++i, ++sent)
                points.push_back(client.topLeft() + QPoint(5 + sent % 300, 5 + (sent / 300) % 165));
            session->movePointerThrough(points);
            // A backlog of queued moves would raise the memory's high-water
            // mark, which a slow machine reaches and a fast one does not.
            waitUntilSettled(*session, *program);
            if (QTest::currentTestFailed())
                return;
        }
    }
    void sendPresses(int count, int &sent)
    {
        for (int i = 0; i < count && !QTest::currentTestFailed(); ++i, ++sent) {
            // Each press 37 pixels right of the last, so that none lands on
            // the picture the last one moved: every press is the window's.
            session->click(client.topLeft() + QPoint(80 + sent * 37 % 170, 60 + sent * 23 % 100));
            if (sent % 100 == 99)
                waitUntilSettled(*session, *program); // as for moves, a few at a time
        }
    }

    // Ten checkpoints, the first after as much input as each step sends to warm up.
    template <class Send>
    void verifyNoLeak(Send send, Limits limits)
    {
        std::vector<qint64> checkpoints;
        while (checkpoints.size() < 10 && !QTest::currentTestFailed()) {
            send();
            checkpoints.push_back(growableKiB(program->processId()));
        }
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(program->state(), QProcess::Running);
        qInfo("%s", qPrintable(series(checkpoints)));
        const QString verdict = leakVerdict(checkpoints, limits);
        QVERIFY2(verdict.isEmpty(), qPrintable(verdict));
    }

private Q_SLOTS:
    void init() { openDisplay(XSession::WindowManager::Bare); }
    void cleanup() { closeDisplay(); }

    void noSteadyGrowth_data()
    {
        // clang-format off
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::addColumn<Input>("input");
        QTest::addColumn<int>("step");
        QTest::addColumn<Limits>("limits");
        QTest::newRow("a million moves into Kestrane")
            << QStringLiteral(KESTRANE_PROGRAM) << "Programa MouseMove" << Input::Moves << 100000 << kestraneLimits;
        QTest::newRow("thirty thousand presses into Move")
            << QStringLiteral(MOVE_PROGRAM) << "Programa Move" << Input::Presses << 3000 << moveLimits;
        // clang-format on
    }
    void noSteadyGrowth()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QFETCH(Input, input);
        QFETCH(int, step);
        QFETCH(Limits, limits);
        start(path, title);
        int sent = 0;
        verifyNoLeak([&] { input == Input::Moves ? sendMoves(step, sent) : sendPresses(step, sent); }, limits);
    }

    void underMemcheck_data()
    {
        // clang-format off
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("Kestrane") << QStringLiteral(KESTRANE_PROGRAM) << "Programa MouseMove";
        QTest::newRow("Move") << QStringLiteral(MOVE_PROGRAM) << "Programa Move";
        // clang-format on
    }
    void underMemcheck()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QTemporaryDir directory;
        QVERIFY(directory.isValid());
        const QString log = directory.filePath(u"memcheck.log"_qs);
        // Qt's session-bus start forks, and the child, before it execs,
        // would write its own report into the log: a copy of the program
        // without its other threads, whose memory then reads as lost.
        start(path, title,
              {u"valgrind"_qs, u"--tool=memcheck"_qs, u"--leak-check=full"_qs, u"--show-leak-kinds=definite"_qs,
               u"--child-silent-after-fork=yes"_qs, u"--fullpath-after="_qs, u"--num-callers=40"_qs,
               u"--log-file="_qs + log},
              120000);
        if (QTest::currentTestFailed())
            return;
        int sent = 0;
        sendMoves(2000, sent);
        sendPresses(50, sent);
        session->resize(window, QSize(400, 300));
        sendMoves(500, sent);
        waitUntilSettled(*session, *program);
        session->askToClose(window);
        QVERIFY(program->waitForFinished(60000));
        window = 0;
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains(u"LEAK SUMMARY"_qs) || text.contains(u"All heap blocks were freed"_qs),
                 "memcheck did not finish its report");
        const QStringList own = ownRecords(text);
        QVERIFY2(own.isEmpty(), qPrintable(own.join(u'\n')));
        QCOMPARE(program->exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLongRuns)
#include "tst_long_runs.moc"
