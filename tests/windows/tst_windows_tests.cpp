#include "wine.h"

#include <QtCore/qfile.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

// The forms layer's and the windows' own tests that need no display, built
// for Windows and run under wine on Qt's offscreen platform.
class TestWindowsTests : public QObject {
    Q_OBJECT

    WinePrefix prefix;

private Q_SLOTS:
    void initTestCase() { prefix.make(); }

    void test_data()
    {
        QTest::addColumn<QString>("file");
        QFile list(QStringLiteral(WINDOWS_BUILD "/windows/tests.txt"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        for (const QByteArray &line : list.readAll().split('\n'))
            if (!line.isEmpty())
                QTest::newRow(line.constData()) << QString::fromUtf8(line);
    }
    void test()
    {
        QFETCH(QString, file);
        QProcessEnvironment settings;
        settings.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
        // Qt's libraries and the C++ runtime, its plugins, and fonts for the
        // offscreen platform, which draws text with FreeType.
        settings.insert(u"WINEPATH"_qs, WinePrefix::windowsPath(QStringLiteral(WINDOWS_QT "/bin")) + u';'
                                            + WinePrefix::windowsPath(QStringLiteral(WINDOWS_FOLDER)));
        settings.insert(u"QT_PLUGIN_PATH"_qs, WinePrefix::windowsPath(QStringLiteral(WINDOWS_QT "/plugins")));
        settings.insert(u"QT_QPA_FONTDIR"_qs, WinePrefix::windowsPath(u"/usr/share/fonts/truetype/dejavu"_qs));
        // QtTest's report, into a file: a console program's output does not
        // come through wine's console to a pipe.
        const QTemporaryDir out;
        const QString report = out.filePath(u"report.txt"_qs);
        const std::unique_ptr<QProcess> test = prefix.start(QStringLiteral(WINDOWS_BUILD "/bin/") + file,
                                                            {u"-o"_qs, WinePrefix::windowsPath(report) + u",txt"_qs},
                                                            WinePrefix::Wrapped::ByWine, settings);
        QVERIFY2(test->waitForFinished(240000), "the test did not end");
        QFile reported(report);
        QVERIFY2(reported.open(QIODevice::ReadOnly), "no report");
        const QByteArray output = reported.readAll();
        QVERIFY2(test->exitStatus() == QProcess::NormalExit && test->exitCode() == 0, output.constData());
        QVERIFY2(output.contains("\nTotals: ") && output.contains(" passed, 0 failed, "), output.constData());
    }
};

QTEST_GUILESS_MAIN(TestWindowsTests)
#include "tst_windows_tests.moc"
