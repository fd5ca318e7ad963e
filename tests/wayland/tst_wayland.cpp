#include "child_process.h"
#include "process_stats.h"

#include <QtCore/qprocess.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <memory>

// Both programs on Qt's Wayland platform, under weston's headless backend.
// That backend takes no synthetic input, so this checks that each program
// starts, shows its window and runs without a warning; input is the Qt-level
// tests' business.
class TestWayland : public QObject {
    Q_OBJECT

    QTemporaryDir runtime; // XDG_RUNTIME_DIR, private as Wayland wants it
    std::unique_ptr<QProcess> weston;
    const QString socket = u"tst-wayland"_qs;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_qs, runtime.path());
        environment.remove(u"DISPLAY"_qs);
        return environment;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(runtime.isValid());
        QVERIFY(QFile::setPermissions(runtime.path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        weston = std::make_unique<QProcess>();
        weston->setProcessEnvironment(environment());
        endWithTheTests(*weston);
        weston->setProcessChannelMode(QProcess::MergedChannels);
        weston->start(u"weston"_qs, {u"--backend=headless-backend.so"_qs, u"--socket="_qs + socket, u"--idle-time=0"_qs,
                                     u"--width=1024"_qs, u"--height=768"_qs});
        QVERIFY2(weston->waitForStarted(), "weston did not start; is it installed?");
        QTRY_VERIFY2_WITH_TIMEOUT(
            QFileInfo::exists(runtime.filePath(socket)),
            qPrintable(u"weston did not come up: "_qs + QString::fromLocal8Bit(weston->readAll())), 10000);
    }
    void cleanupTestCase()
    {
        if (weston) {
            weston->terminate();
            weston->waitForFinished();
        }
    }

    void showsItsWindow_data()
    {
        // clang-format off
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("title");
        QTest::newRow("Move") << QStringLiteral(MOVE_PROGRAM) << QByteArray("Programa Move");
        QTest::newRow("Kestrane") << QStringLiteral(KESTRANE_PROGRAM) << QByteArray("Programa MouseMove");
        // clang-format on
    }
    void showsItsWindow()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, title);
        QProcessEnvironment env = environment();
        env.insert(u"WAYLAND_DISPLAY"_qs, socket);
        env.insert(u"QT_QPA_PLATFORM"_qs, u"wayland"_qs);
        env.insert(u"WAYLAND_DEBUG"_qs, u"client"_qs); // the protocol, to see the window go up
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(path, {});
        QVERIFY(program.waitForStarted());
        QByteArray log;
        // Shown: titled, configured by the compositor, then a buffer attached and committed.
        auto shown = [&] {
            log += program.readAllStandardError();
            const qsizetype titled = log.indexOf("set_title(\"" + title + "\")");
            const qsizetype configured = log.indexOf("ack_configure", titled);
            const qsizetype attached = log.indexOf(".attach(wl_buffer", configured);
            return titled >= 0 && configured >= 0 && attached >= 0 && log.indexOf(".commit()", attached) >= 0;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(shown(), log.right(2000).constData(), 10000);
        // Still running once it has dealt with all it was sent, and silent.
        QVERIFY(waitUntilIdle(program.processId(), 3, [] { QThread::msleep(10); }));
        QCOMPARE(program.state(), QProcess::Running);
        program.terminate();
        QVERIFY(program.waitForFinished(hungAfterMs));
        log += program.readAllStandardError();
        // Everything but the protocol trace, which starts with a timestamp in brackets.
        QByteArrayList others;
        for (const QByteArray &line : log.split('\n'))
            if (!line.trimmed().isEmpty() && !line.startsWith('['))
                others << line;
        QVERIFY2(others.isEmpty(), others.join('\n').constData());
    }
};

QTEST_GUILESS_MAIN(TestWayland)
#include "tst_wayland.moc"
