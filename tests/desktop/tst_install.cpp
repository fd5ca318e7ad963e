#include <move/pictures.h>

#include "decoded_bmp.h"
#include "xsession.h"
#include <QtCore/qprocess.h>
#include <QtCore/qtemporarydir.h>
#include <QtGui/qimage.h>
#include <QtTest/QtTest>

// What `cmake --install` puts on a machine: the programs, their manual pages,
// the licence, their menu entries and their icons.
class TestInstall : public QObject {
    Q_OBJECT

    QTemporaryDir prefix;

    QString installed(const QString &path) const { return prefix.filePath(path); }
    QString entryPath(const QString &entry) const { return installed(u"share/applications/%1.desktop"_qs.arg(entry)); }
    // The value of `key` in the installed menu entry; empty where it has none.
    QString entryValue(const QString &entry, const QByteArray &key) const
    {
        QFile file(entryPath(entry));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        for (const QByteArray &line : file.readAll().split('\n'))
            if (line.startsWith(key + '='))
                return QString::fromUtf8(line.mid(key.size() + 1));
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(prefix.isValid());
        QProcess install;
        install.start(QStringLiteral(CMAKE_COMMAND),
                      {u"--install"_qs, QStringLiteral(BUILD_DIR), u"--prefix"_qs, prefix.path()});
        QVERIFY(install.waitForFinished(60000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
    }

    void programs_data()
    {
        // clang-format off
        QTest::addColumn<QString>("name");
        QTest::newRow("Move") << "Move";
        QTest::newRow("Kestrane") << "Kestrane";
        // clang-format on
    }
    void programs()
    {
        QFETCH(QString, name);
        const QFileInfo program(installed(u"bin/"_qs + name));
        QVERIFY2(program.isFile() && program.isExecutable(), qPrintable(program.filePath()));
    }

    // Compressed as Debian keeps them, each naming its program and its window.
    void manualPages_data()
    {
        // clang-format off
        QTest::addColumn<QString>("page");
        QTest::addColumn<QByteArray>("heading");
        QTest::addColumn<QByteArray>("window");
        QTest::newRow("Move") << "Move.1" << QByteArray(".TH MOVE 1") << QByteArray("Programa Move");
        QTest::newRow("Kestrane") << "Kestrane.1" << QByteArray(".TH KESTRANE 1") << QByteArray("Programa MouseMove");
        // clang-format on
    }
    void manualPages()
    {
        QFETCH(QString, page);
        QFETCH(QByteArray, heading);
        QFETCH(QByteArray, window);
        QProcess gzip;
        gzip.start(u"gzip"_qs,
                   {u"--decompress"_qs, u"--stdout"_qs, installed(u"share/man/man1/"_qs + page + u".gz"_qs)});
        QVERIFY(gzip.waitForFinished(10000));
        QVERIFY2(gzip.exitCode() == 0, gzip.readAllStandardError().constData());
        const QByteArray text = gzip.readAllStandardOutput();
        QVERIFY2(text.startsWith(heading), text.left(80).constData());
        QVERIFY(text.contains(".SH NAME") && text.contains(".SH EXIT STATUS"));
        QVERIFY(text.contains(window));
    }

    void licence()
    {
        QFile copyright(installed(u"share/doc/mousedemos/copyright"_qs));
        QVERIFY(copyright.open(QIODevice::ReadOnly));
        const QByteArray text = copyright.readAll();
        QVERIFY(text.startsWith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"));
        QVERIFY(text.contains("License: Expat"));
    }

    void menuEntries_data()
    {
        // clang-format off
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("exec");
        QTest::newRow("Move") << "mousedemos-move" << "Move";
        QTest::newRow("Kestrane") << "mousedemos-kestrane" << "Kestrane";
        // clang-format on
    }
    void menuEntries()
    {
        QFETCH(QString, entry);
        QFETCH(QString, exec);
        const QString path = entryPath(entry);
        QProcess validate;
        validate.start(u"desktop-file-validate"_qs, {path});
        QVERIFY2(validate.waitForFinished(10000), "desktop-file-validate did not run");
        const QByteArray complaints = validate.readAllStandardOutput() + validate.readAllStandardError();
        QVERIFY2(validate.exitCode() == 0 && complaints.isEmpty(), complaints.constData());
        QCOMPARE(entryValue(entry, "Exec"), exec);
        QCOMPARE(entryValue(entry, "Icon"), entry);
        // The icon it names is installed.
        QVERIFY(QFileInfo::exists(installed(u"share/icons/hicolor/48x48/apps/%1.png"_qs.arg(entry))));
    }

    // Each size is the 24-pixel drawing scaled up whole pixels at a time.
    void iconsAreSharp_data()
    {
        // clang-format off
        QTest::addColumn<QString>("icon");
        QTest::addColumn<int>("size");
        for (const char *icon : {"mousedemos-move", "mousedemos-kestrane"})
            for (int size : {24, 48, 96, 192})
                QTest::addRow("%s %d", icon, size) << QString::fromLatin1(icon) << size;
        // clang-format on
    }
    void windowsAreTheirEntries_data()
    {
        // clang-format off
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("entry");
        QTest::newRow("Move") << "Move" << "Programa Move" << "mousedemos-move";
        QTest::newRow("Kestrane") << "Kestrane" << "Programa MouseMove" << "mousedemos-kestrane";
        // clang-format on
    }
    // Installed, each program's window carries its entry's icon and the
    // class that the entry names as its StartupWMClass.
    void windowsAreTheirEntries()
    {
        QFETCH(QString, program);
        QFETCH(QString, title);
        QFETCH(QString, entry);
        const QString startupClass = entryValue(entry, "StartupWMClass");
        QVERIFY2(!startupClass.isEmpty(), "the entry names no StartupWMClass");

        XSession session(XSession::WindowManager::Bare);
        QVERIFY2(session.isReady(), qPrintable(session.failure()));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_DATA_DIRS"_qs, installed(u"share"_qs) + u":/usr/share"_qs);
        auto running = session.launch(installed(u"bin/"_qs + program), {}, environment);
        const auto stop = qScopeGuard([&] {
            running->kill();
            running->waitForFinished();
        });
        const XWindow window = session.waitForWindow(title);
        QVERIFY2(window, "the window did not appear");
        QCOMPARE(session.windowClass(window), startupClass);
        // The icon comes once the window has been painted.
        const QImage largest(installed(u"share/icons/hicolor/192x192/apps/"_qs + entry + u".png"_qs));
        QVERIFY(!largest.isNull());
        QTRY_COMPARE(session.windowIcon(window).size(), largest.size());
        QCOMPARE(session.windowIcon(window), largest.convertToFormat(QImage::Format_ARGB32));
        session.askToClose(window);
        QVERIFY(running->waitForFinished(5000));
        QCOMPARE(running->exitCode(), 0);
    }

    void iconsAreSharp()
    {
        QFETCH(QString, icon);
        QFETCH(int, size);
        auto load = [&](int pixels) {
            return QImage(installed(u"share/icons/hicolor/%1x%1/apps/%2.png"_qs.arg(pixels).arg(icon)))
                .convertToFormat(QImage::Format_ARGB32);
        };
        const QImage base = load(24), scaled = load(size);
        QCOMPARE(scaled.size(), QSize(size, size));
        const int factor = size / 24;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (scaled.pixel(x, y) != base.pixel(x / factor, y / factor))
                    QFAIL(qPrintable(u"pixel (%1, %2) is not its source pixel's colour"_qs.arg(x).arg(y)));
    }

    void moveIconIsTheCup()
    {
        const QImage icon = QImage(installed(u"share/icons/hicolor/24x24/apps/mousedemos-move.png"_qs))
                                .convertToFormat(QImage::Format_ARGB32);
        const QImage cup = decodedBmp(move::cupPicture());
        QVERIFY(!cup.isNull());
        QCOMPARE(icon.copy(0, 1, 24, 22), cup.convertToFormat(QImage::Format_ARGB32));
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
