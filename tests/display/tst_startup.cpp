#include "display_test.h"
#include "inheriting.h"
#include "marks.h"

#include <QtCore/qdir.h>
#include <QtCore/qlibraryinfo.h>
#include <QtCore/qprocess.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <unistd.h>

#include <memory>
#include <tuple>
#include <vector>

// What each program does when it cannot start as asked: one line on stderr
// that names it and the cause, and status 1; and that it starts all the same
// with its standard error closed.
class TestStartup : public QObject {
    Q_OBJECT

    QTemporaryDir runtime;

    // Changes as "NAME=value", which sets, and "-NAME", which unsets.
    static QProcessEnvironment changed(QProcessEnvironment environment, const QStringList &changes)
    {
        for (const QString &change : changes) {
            // Only the first equals sign separates name from value, so a value may hold more of
            // them: "DISPLAY=:9999" sets DISPLAY to ":9999". A leading hyphen is tested first and
            // cut off, so "-DISPLAY" removes DISPLAY.
            if (change.startsWith(u'-'))
                environment.remove(change.mid(1));
            else
                environment.insert(change.section(u'=', 0, 0), change.section(u'=', 1));
        }
        // The environment came in by value, so the caller's own is left as it was.
        return environment;
    }

private Q_SLOTS:
    // A failure here keeps Qt Test from running the other slots, which put this directory's path
    // into XDG_RUNTIME_DIR.
    void initTestCase() { QVERIFY(runtime.isValid()); }

    void withoutAUsableSetting_data()
    {
        // clang-format off
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QString>("line");
        // QT_QPA_PLATFORM goes too, since a value inherited from the tester's shell would pick the
        // platform whatever displays are named.
        const QStringList noDisplay{"-DISPLAY", "-WAYLAND_DISPLAY", "-QT_QPA_PLATFORM"};
        // Each case holds a row name, the changes to the environment and the expected line without
        // the program's name, which the loop at the end puts in front. The Wayland case points
        // XDG_RUNTIME_DIR at the test's own directory, where no compositor has a socket, hence the
        // "No such file or directory".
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
        // Zero, not a number, infinite, tiny, huge, in words, just outside either end.
        for (const char *factor : {"0", "nan", "inf", "1e-6", "1000", "two", "0.0999", "10.001"})
            cases.emplace_back(QByteArray("scale factor ") + factor,
                               noDisplay + QStringList{u"QT_SCALE_FACTOR="_qs + QLatin1String(factor)},
                               u"QT_SCALE_FACTOR=%1 is not a scale factor from 0.1 to 10"_qs.arg(QLatin1String(factor)));
        // Either end is accepted: the program goes on to look for a display.
        for (const char *factor : {"0.1", "10"})
            cases.emplace_back(QByteArray("scale factor ") + factor,
                               noDisplay + QStringList{u"QT_SCALE_FACTOR="_qs + QLatin1String(factor)},
                               u"cannot open the window system: could not connect to display"_qs);
        // Four cases from the list, eight refused factors and two accepted ones make 14, and each
        // is run with both programs, giving 28 rows.
        for (const auto &[name, changes, line] : cases) {
            // For the factor 0 the row is "Move, scale factor 0" and the line "Move:
            // QT_SCALE_FACTOR=0 is not a scale factor from 0.1 to 10".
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
        QProcess program;
        // The changes are laid over the test's own environment, so variables a row does not
        // mention keep the tester's values.
        program.setProcessEnvironment(changed(QProcessEnvironment::systemEnvironment(), changes));
        program.start(path, {});
        // The rows leave out the newline that ends the line on standard error; it is added here.
        verifyFailure(program, (line + u'\n').toLocal8Bit());
    }

    // Qt draws on 15 bits a pixel; Xvfb offers 8 as the next depth below.
    void onAScreenOfEachDepth_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("depth");
        QTest::addColumn<QByteArray>("line"); // empty: the program starts
        struct Program {
            const char *name;
            QString path, title;
        };
        const Program programs[] = {{"Move", QStringLiteral(MOVE_PROGRAM), u"Programa Move"_qs},
                                    {"Kestrane", QStringLiteral(KESTRANE_PROGRAM), u"Programa MouseMove"_qs}};
        for (const auto &[name, path, title] : programs) {
            QTest::addRow("%s, 8 bits", name)
                << path << title << 8
                << QByteArray(name) + ": the display has 8 bits a pixel; drawing needs 15 at least";
            QTest::addRow("%s, 15 bits", name) << path << title << 15 << QByteArray();
        }
    }
    void onAScreenOfEachDepth()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QFETCH(int, depth);
        QFETCH(QByteArray, line);
        XSession session(XSession::WindowManager::Bare, depth);
        QVERIFY2(session.isReady(), qPrintable(session.failure()));
        if (line.isEmpty()) {
            std::unique_ptr<QProcess> program;
            const auto stopAnyway = qScopeGuard([&] { stop(program); });
            XWindow window = 0;
            startProgram(session, program, window, title, path);
            if (QTest::currentTestFailed())
                return;
            // Drawn: a window Qt cannot paint stays one colour.
            auto drawn = [&] {
                const QImage shown = session.screenshot(session.clientGeometry(window));
                return !marks(shown, shown.pixel(0, 0)).empty();
            };
            QTRY_VERIFY(drawn());
            closeAndVerifyExit(session, window, program);
            return;
        }
        // Without XDG_RUNTIME_DIR, as in a chroot or over ssh: Qt's warning
        // of it, said as the platform starts, must not join the one line.
        auto program =
            session.launch(path, {}, changed(QProcessEnvironment::systemEnvironment(), {"-XDG_RUNTIME_DIR"}));
        QVERIFY(program->waitForStarted());
        verifyExit(*program, 1);
        QCOMPARE(program->readAllStandardError(), line + '\n');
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
        // The shell takes the first argument after its script as $0, here the program's path, and
        // the quotes keep a path with spaces whole. "2>&-" closes descriptor 2, and exec puts the
        // program in the shell's place, so the process watched, closed and checked for its exit
        // status is the program itself.
        startProgram(*session, program, window, title, u"/bin/sh"_qs, {u"-c"_qs, u"exec \"$0\" 2>&-"_qs, path});
        if (QTest::currentTestFailed()) {
            // There is no scope guard in this slot, so the process is stopped by hand before the
            // early return.
            stop(program);
            return;
        }
        closeAndVerifyExit(*session, window, program);
    }

    // Descriptors a program inherits are not its own, whatever they are
    // connected to: stale connections to where its displays listen, or so
    // many that its own connection lands above a thousand. It starts, goes
    // on while Qt speaks at every move it reports, and ends as a user ends it.
    void withInheritedDescriptors_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("inherited");
        const std::pair<const char *, QStringList> inheritances[] = {
            {"a stale X11 connection", {u"--stale-x11"_qs}},
            {"a stale Wayland connection", {u"--stale-wayland"_qs}},
            {"5000 descriptors", {u"--descriptors"_qs, u"5000"_qs}},
            {"all of them", {u"--stale-x11"_qs, u"--stale-wayland"_qs, u"--descriptors"_qs, u"5000"_qs}},
        };
        for (const auto &[name, inherited] : inheritances) {
            QTest::addRow("Move, %s", name) << QStringLiteral(MOVE_PROGRAM) << u"Programa Move"_qs << inherited;
            QTest::addRow("Kestrane, %s", name)
                << QStringLiteral(KESTRANE_PROGRAM) << u"Programa MouseMove"_qs << inherited;
        }
    }
    void withInheritedDescriptors()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QFETCH(QStringList, inherited);
        std::unique_ptr<XSession> session;
        openSession(session, XSession::WindowManager::Bare);
        if (QTest::currentTestFailed())
            return;
        // A runtime folder of the test's own, where the stale Wayland
        // connection's listener was.
        QTemporaryDir runtimeFolder;
        QVERIFY(runtimeFolder.isValid());
        const QProcessEnvironment environment = changed(QProcessEnvironment::systemEnvironment(),
                                                        {"XDG_RUNTIME_DIR=" + runtimeFolder.path(), "-WAYLAND_DISPLAY",
                                                         "QT_LOGGING_RULES=qt.qpa.input.events=true"});
        std::unique_ptr<QProcess> program;
        XWindow window = 0;
        const auto [started, arguments] = inheriting(inherited, path);
        startProgram(*session, program, window, title, started, arguments, 10000, environment);
        if (QTest::currentTestFailed()) {
            stop(program);
            return;
        }
        const QRect client = session->clientGeometry(window);
        std::vector<QPoint> points;
        for (int i = 0; i < 20; ++i)
            points.push_back(client.topLeft() + QPoint(20 + 5 * i, 20));
        session->movePointerThrough(points);
        waitUntilSettled(*session, *program);
        QVERIFY2(program->state() == QProcess::Running, program->readAllStandardError().constData());
        closeAndVerifyExit(*session, window, program);
    }

    // An X server that lets in only those with its cookie, refusing a
    // program: one line that says so and names the authority file.
    void refusedByTheXServer_data()
    {
        QTest::addColumn<QString>("authority"); // a file name in the test's folder, or none
        QTest::addColumn<QString>("line");      // with %1 for the folder
        const QString refused = u"cannot open the window system: the X server of display %2 refused the connection"_qs;
        const QString noCookie = refused + u" (Authorization required, but no authorization protocol specified)"_qs;
        const std::tuple<const char *, QString, QString> cases[] = {
            {"a wrong cookie", u"wrong"_qs,
             refused + u" (Invalid MIT-MAGIC-COOKIE-1 key) with the authority file %1/wrong"_qs},
            {"garbage", u"garbage"_qs, noCookie + u" with the authority file %1/garbage"_qs},
            {"a missing file", u"missing"_qs, noCookie + u"; the authority file %1/missing does not exist"_qs},
            {"a directory", u"folder"_qs, noCookie + u"; the authority file %1/folder is not a file"_qs},
            {"none, and none at home", QString(), noCookie + u"; the authority file %1/.Xauthority does not exist"_qs},
        };
        for (const auto &[name, authority, line] : cases) {
            QTest::addRow("Move, %s", name) << authority << u"Move: "_qs + line;
            QTest::addRow("Kestrane, %s", name) << authority << u"Kestrane: "_qs + line;
        }
        // Root reads any file.
        if (geteuid() != 0) {
            const QString line = noCookie + u"; the authority file %1/unreadable cannot be read"_qs;
            QTest::newRow("Move, an unreadable file") << u"unreadable"_qs << u"Move: "_qs + line;
            QTest::newRow("Kestrane, an unreadable file") << u"unreadable"_qs << u"Kestrane: "_qs + line;
        }
    }
    void refusedByTheXServer()
    {
        QFETCH(QString, authority);
        QFETCH(QString, line);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        auto cookieFile = [&](const QString &name, const QByteArray &contents) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(contents), contents.size());
        };
        // Entries for any display (FamilyWild), as xauth writes them.
        auto entry = [](const QByteArray &cookie) {
            const QByteArray name = "MIT-MAGIC-COOKIE-1";
            auto counted = [](const QByteArray &bytes) {
                return QByteArray(1, char(bytes.size() >> 8)) + char(bytes.size() & 0xff) + bytes;
            };
            return QByteArray("\xff\xff") + counted({}) + counted({}) + counted(name) + counted(cookie);
        };
        cookieFile(u"good"_qs, entry(QByteArray(16, 'g')));
        cookieFile(u"wrong"_qs, entry(QByteArray(16, 'w')));
        cookieFile(u"garbage"_qs, QByteArray("not an authority file\n").repeated(4));
        cookieFile(u"unreadable"_qs, entry(QByteArray(16, 'g')));
        QVERIFY(QFile::setPermissions(folder.filePath(u"unreadable"_qs), {}));
        QVERIFY(QDir(folder.path()).mkdir(u"folder"_qs));
        const auto path = QString::fromUtf8(line.startsWith(u"Move") ? MOVE_PROGRAM : KESTRANE_PROGRAM);
        XSession session(XSession::WindowManager::Bare, 24, {1024, 768}, folder.filePath(u"good"_qs));
        QVERIFY2(session.isReady(), qPrintable(session.failure()));
        QStringList changes{"HOME=" + folder.path(), "XDG_RUNTIME_DIR=" + runtime.path()};
        changes << (authority.isEmpty() ? u"-XAUTHORITY"_qs : u"XAUTHORITY="_qs + folder.filePath(authority));
        auto program = session.launch(path, {}, changed(QProcessEnvironment::systemEnvironment(), changes));
        QVERIFY(program->waitForStarted());
        verifyFailure(*program, (line.arg(folder.path(), session.displayName()) + u'\n').toLocal8Bit());
    }

    // At a font resolution of thousands of dots per inch Qt scales the
    // window to tens of thousands of pixels a side, and its backing store to
    // gigabytes. Empty lines start.
    void atAnAbsurdFontResolution_data()
    {
        // clang-format off
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QByteArray>("line");
        const QString move = QStringLiteral(MOVE_PROGRAM), kestrane = QStringLiteral(KESTRANE_PROGRAM);
        QTest::newRow("Move at 20000") << move << u"Programa Move"_qs << 20000 << QByteArray(
            "Move: the window would take 10786 MB of memory at a device pixel ratio of 208.333, from the screen's dots "
            "per inch or QT_SCALE_FACTOR; 256 MB at most");
        QTest::newRow("Kestrane at 20000") << kestrane << u"Programa MouseMove"_qs << 20000 << QByteArray(
            "Kestrane: the window would take 11538 MB of memory at a device pixel ratio of 208.333, from the screen's "
            "dots per inch or QT_SCALE_FACTOR; 256 MB at most");
        // 9984 x 6816 pixels.
        QTest::newRow("Kestrane at 3072") << kestrane << u"Programa MouseMove"_qs << 3072 << QByteArray(
            "Kestrane: the window would take 273 MB of memory at a device pixel ratio of 32, from the screen's dots "
            "per inch or QT_SCALE_FACTOR; 256 MB at most");
        QTest::newRow("Move at 960") << move << u"Programa Move"_qs << 960 << QByteArray();
        QTest::newRow("Kestrane at 960") << kestrane << u"Programa MouseMove"_qs << 960 << QByteArray();
        // clang-format on
    }
    void atAnAbsurdFontResolution()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QFETCH(int, dpi);
        QFETCH(QByteArray, line);
        std::unique_ptr<XSession> session;
        openSession(session, XSession::WindowManager::Bare);
        if (QTest::currentTestFailed())
            return;
        session->setResources("Xft.dpi:\t" + QByteArray::number(dpi) + '\n');
        // Failing, without XDG_RUNTIME_DIR: Qt's warning of it must not join the one line.
        const QProcessEnvironment environment =
            changed(QProcessEnvironment::systemEnvironment(),
                    {line.isEmpty() ? u"XDG_RUNTIME_DIR="_qs + runtime.path() : u"-XDG_RUNTIME_DIR"_qs});
        if (line.isEmpty()) {
            std::unique_ptr<QProcess> program;
            XWindow window = 0;
            startProgram(*session, program, window, title, path, {}, 10000, environment);
            closeAndVerifyExit(*session, window, program);
            return;
        }
        auto program = session->launch(path, {}, environment);
        QVERIFY(program->waitForStarted());
        verifyExit(*program, 1);
        QCOMPARE(program->readAllStandardError(), line + '\n');
    }

    // Where Qt's Wayland plugin is not installed: a copy of the program
    // beside a qt.conf that gives it a plugin folder with the X11 plugin
    // alone. Qt's own plugin paths (QT_PLUGIN_PATH,
    // QT_QPA_PLATFORM_PLUGIN_PATH) only add folders to those it searches.
    void withoutTheWaylandPlugin_data()
    {
        QTest::addColumn<QStringList>("changes");
        // With DISPLAY unset there is no X server to fall back on, though the X11 plugin is the
        // one that is present.
        const QStringList noX{"-DISPLAY", "XDG_RUNTIME_DIR=" + runtime.path()};
        QTest::newRow("Wayland display named") << noX + QStringList{"WAYLAND_DISPLAY=wayland-0", "-QT_QPA_PLATFORM"};
        QTest::newRow("Wayland session") << noX
                                                + QStringList{"XDG_SESSION_TYPE=wayland", "-WAYLAND_DISPLAY",
                                                              "-QT_QPA_PLATFORM"};
        QTest::newRow("Wayland platform asked for") << noX + QStringList{"QT_QPA_PLATFORM=wayland"};
    }
    void withoutTheWaylandPlugin()
    {
        QFETCH(QStringList, changes);
        // Each row gets a fresh folder, removed with its contents when the slot returns.
        QTemporaryDir installed;
        QVERIFY(installed.isValid());
        const QString platforms = installed.filePath(u"plugins/platforms"_qs);
        QVERIFY(QDir().mkpath(platforms));
        // The plugin is taken from the Qt this test runs with, and linked, not copied, into the
        // folder.
        const QString x11 = QLibraryInfo::path(QLibraryInfo::PluginsPath) + u"/platforms/libqxcb.so"_qs;
        QVERIFY2(QFile::link(x11, platforms + u"/libqxcb.so"_qs), qPrintable(x11));
        QFile configuration(installed.filePath(u"qt.conf"_qs));
        QVERIFY(configuration.open(QIODevice::WriteOnly));
        configuration.write("[Paths]\nPlugins=" + QFile::encodeName(installed.filePath(u"plugins"_qs)) + '\n');
        // Closing writes out what is still buffered; the programs started below must find the
        // whole file.
        configuration.close();
        for (const auto &[name, path] : {std::pair{"Move", MOVE_PROGRAM}, std::pair{"Kestrane", KESTRANE_PROGRAM}}) {
            const QString copy = installed.filePath(QLatin1String(name));
            // It has to be a real copy: Qt looks for qt.conf in the folder of the executable, and
            // a symbolic link would be resolved to the original's folder, where this qt.conf is
            // not.
            QVERIFY(QFile::copy(QString::fromUtf8(path), copy));
            QProcess program;
            program.setProcessEnvironment(changed(QProcessEnvironment::systemEnvironment(), changes));
            program.start(copy, {});
            // All three ways of asking for Wayland must end in this same message, which names the
            // plugin and not the display.
            verifyFailure(program, QByteArray(name)
                                       + ": cannot open the window system: Qt's platform plugin \"wayland\" is not "
                                         "installed\n");
        }
    }
};

// The test itself runs without a GUI application, so it needs no display of its own; only the
// programs it starts do.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
