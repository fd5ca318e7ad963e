#include "display_test.h"

#include <QtCore/qprocess.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/QtTest>

#include <memory>
#include <tuple>
#include <vector>

// What each program does when it cannot start as asked: one line on stderr
// that names it and the cause, and status 1; and that it starts all the same
// with its standard error closed.
class TestStartup : public QObject {
    Q_OBJECT

    QTemporaryDir runtime;

private Q_SLOTS:
    void initTestCase() { QVERIFY(runtime.isValid()); }

    // Environments as changes: "NAME=value" sets, "-NAME" unsets.
    void withoutAUsableSetting_data()
    {
        // clang-format off
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QString>("line");
        const QStringList noDisplay{"-DISPLAY", "-WAYLAND_DISPLAY", "-QT_QPA_PLATFORM"};
        std::vector<std::tuple<QByteArray, QStringList, QString>> cases{
            {"no display", noDisplay, "cannot open the window system: could not connect to display"},
            {"a display nobody serves", {"DISPLAY=:9999", "-QT_QPA_PLATFORM"},
             "cannot open the window system: could not connect to display :9999"},
            {"an unknown platform", {"QT_QPA_PLATFORM=bogus"},
             "cannot open the window system: Qt's platform plugin \"bogus\" is not installed"},
            {"Wayland without a compositor",
             {"QT_QPA_PLATFORM=wayland", "-WAYLAND_DISPLAY", "XDG_RUNTIME_DIR=" + runtime.path()},
             "cannot open the window system: Failed to create wl_display (No such file or directory)"},
        };
        // Zero, not a number, infinite, tiny, huge, in words.
        for (const char *factor : {"0", "nan", "inf", "1e-6", "1000", "two"})
            cases.emplace_back(QByteArray("scale factor ") + factor,
                               noDisplay + QStringList{u"QT_SCALE_FACTOR="_qs + QLatin1String(factor)},
                               u"QT_SCALE_FACTOR=%1 is not a scale factor from 0.1 to 10"_qs.arg(QLatin1String(factor)));
        for (const auto &[name, changes, line] : cases) {
            QTest::addRow("Move, %s", name.constData()) << QStringLiteral(MOVE_PROGRAM) << changes << u"Move: "_qs + line;
            QTest::addRow("Kestrane, %s", name.constData()) << QStringLiteral(KESTRANE_PROGRAM) << changes
                                                            << u"Kestrane: "_qs + line;
        }
        // clang-format on
    }
    void withoutAUsableSetting()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, changes);
        QFETCH(QString, line);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &change : changes) {
            if (change.startsWith(u'-'))
                environment.remove(change.mid(1));
            else
                environment.insert(change.section(u'=', 0, 0), change.section(u'=', 1));
        }
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(path, {});
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()), line + u'\n');
        QCOMPARE(program.exitCode(), 1);
    }

    void onAScreenOfTooFewColours_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("Move") << QStringLiteral(MOVE_PROGRAM)
                              << QByteArray("Move: the display has 8 bits a pixel; drawing needs 15 at least");
        QTest::newRow("Kestrane") << QStringLiteral(KESTRANE_PROGRAM)
                                  << QByteArray("Kestrane: the display has 8 bits a pixel; drawing needs 15 at least");
    }
    void onAScreenOfTooFewColours()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, line);
        XSession session(XSession::WindowManager::Bare, 8);
        QVERIFY2(session.isReady(), qPrintable(session.failure()));
        auto program = session.launch(path);
        QVERIFY(program->waitForStarted());
        verifyExit(*program, 1);
        QCOMPARE(program->readAllStandardError().trimmed().split('\n').last(), line);
    }

    // The display's connection must not take descriptor 2, where Qt's
    // warnings would go into it.
    void withStandardErrorClosed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("Move") << QStringLiteral(MOVE_PROGRAM) << u"Programa Move"_qs;
        QTest::newRow("Kestrane") << QStringLiteral(KESTRANE_PROGRAM) << u"Programa MouseMove"_qs;
    }
    void withStandardErrorClosed()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        std::unique_ptr<XSession> session;
        openSession(session, XSession::WindowManager::Bare);
        if (QTest::currentTestFailed())
            return;
        std::unique_ptr<QProcess> program;
        XWindow window = 0;
        startProgram(*session, program, window, title, u"/bin/sh"_qs, {u"-c"_qs, u"exec \"$0\" 2>&-"_qs, path});
        if (QTest::currentTestFailed()) {
            stop(program);
            return;
        }
        closeAndVerifyExit(*session, window, program);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
