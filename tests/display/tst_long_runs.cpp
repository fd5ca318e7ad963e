#include "display_test.h"
#include "process_stats.h"

#include <QtCore/qfile.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/QtTest>

#include <memory>
#include <unistd.h>

// Long sessions on a real X server: a million pointer moves into Kestrane and
// ten thousand presses into Move, watching the program's resident memory;
// and a shorter scripted session of each under valgrind's memcheck.

namespace {

// A backlog in the program's queue would otherwise count as memory in use.
void waitUntilIdle(qint64 pid)
{
    ::waitUntilIdle(pid, 3, [] { QTest::qWait(20); });
}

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

class TestLongRuns : public QObject {
    Q_OBJECT

    std::unique_ptr<XSession> session;
    std::unique_ptr<QProcess> program;
    XWindow window = 0;
    QRect client;

    void start(const QString &path, const QString &title, const QStringList &underTool = {}, int timeoutMs = 10000)
    {
        if (underTool.isEmpty())
            startProgram(*session, program, window, title, path, {}, timeoutMs);
        else
            startProgram(*session, program, window, title, underTool.front(), underTool.mid(1) << path, timeoutMs);
        if (QTest::currentTestFailed())
            return;
        client = session->clientGeometry(window);
        QTest::qWait(300);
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
            waitUntilIdle(program->processId());
        }
    }
    void sendPresses(int count, int &sent)
    {
        for (int i = 0; i < count; ++i, ++sent)
            session->click(client.topLeft() + QPoint(70 + sent % 180, 60 + (sent / 180) % 100));
    }

private Q_SLOTS:
    void init() { openSession(session, XSession::WindowManager::Bare); }
    void cleanup()
    {
        closeAndVerifyExit(*session, window, program);
        window = 0;
        session.reset();
    }

    void millionMovesIntoKestrane()
    {
        start(QStringLiteral(KESTRANE_PROGRAM), u"Programa MouseMove"_qs);
        int sent = 0;
        sendMoves(100000, sent);
        waitUntilIdle(program->processId());
        const qint64 warm = residentKiB(program->processId());
        qint64 highest = warm;
        while (sent < 1000000) {
            sendMoves(100000, sent);
            waitUntilIdle(program->processId());
            highest = std::max(highest, residentKiB(program->processId()));
        }
        QCOMPARE(program->state(), QProcess::Running);
        qInfo("resident after 100,000 moves %lld KiB, highest after up to 1,000,000 %lld KiB", warm, highest);
        QVERIFY2(warm > 0 && highest - warm <= 1024, "resident memory grew by more than 1 MiB");
    }

    void tenThousandPressesIntoMove()
    {
        start(QStringLiteral(MOVE_PROGRAM), u"Programa Move"_qs);
        int sent = 0;
        sendPresses(1000, sent);
        waitUntilIdle(program->processId());
        const qint64 warm = residentKiB(program->processId());
        qint64 highest = warm;
        while (sent < 10000) {
            sendPresses(1000, sent);
            waitUntilIdle(program->processId());
            highest = std::max(highest, residentKiB(program->processId()));
        }
        QCOMPARE(program->state(), QProcess::Running);
        qInfo("resident after 1,000 presses %lld KiB, highest after up to 10,000 %lld KiB", warm, highest);
        QVERIFY2(warm > 0 && highest - warm <= 1024, "resident memory grew by more than 1 MiB");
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
        start(path, title,
              {u"valgrind"_qs, u"--tool=memcheck"_qs, u"--leak-check=full"_qs, u"--show-leak-kinds=definite"_qs,
               u"--fullpath-after="_qs, u"--num-callers=40"_qs, u"--log-file="_qs + log},
              120000);
        if (QTest::currentTestFailed())
            return;
        int sent = 0;
        sendMoves(2000, sent);
        sendPresses(50, sent);
        session->resize(window, QSize(400, 300));
        sendMoves(500, sent);
        waitUntilIdle(program->processId());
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
