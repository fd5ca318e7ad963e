#include <listed_programs.h>
#include <move/pictures.h>

#include "decoded_bmp.h"
#include "hardening.h"
#include "process_stats.h"
#include "xsession.h"

#include <QtCore/qprocess.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qxmlstream.h>
#include <QtGui/qimage.h>
#include <QtTest/qtest.h>

// What `cmake --install` puts on a machine: the programs, their manual pages,
// the licence, their menu entries, their software-centre listings and their
// icons, the last three named by the program's id.
class TestInstall : public QObject {
    Q_OBJECT

    QTemporaryDir prefix;

    QString installed(const QString &path) const { return prefix.filePath(path); }
    QString entryPath(const QString &entry) const { return installed(u"share/applications/%1.desktop"_qs.arg(entry)); }
    QString iconPath(const QString &icon, int size) const
    {
        return installed(u"share/icons/hicolor/%1x%1/apps/%2.png"_qs.arg(size).arg(icon));
    }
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
    // The listed programs, for the tables: name, id and window title.
    static void addPrograms()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        for (const ListedProgram &listed : listedPrograms)
            QTest::newRow(listed.name) << QString::fromUtf8(listed.name) << QString::fromUtf8(listed.id)
                                       << QString::fromUtf8(listed.title);
    }
    static QList<int> hicolorSizes() { return {16, 22, 24, 32, 36, 48, 64, 72, 96, 128, 192, 256}; }
    // The names of the files in `folder` of the installation.
    QStringList installedFiles(const QString &folder) const
    {
        return QDir(installed(folder)).entryList(QDir::Files, QDir::Name);
    }
    // A name for each listed program, as `pattern` makes it of its name or its id.
    static QStringList listed(const char *pattern, const char *ListedProgram::*field)
    {
        QStringList names;
        for (const ListedProgram &program : listedPrograms)
            names << QString::fromLatin1(pattern).arg(QString::fromUtf8(program.*field));
        names.sort();
        return names;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(prefix.isValid());
        QProcess install;
        // The build tree must already be built, as this only copies from it. The given prefix
        // overrides the one chosen at configure time.
        install.start(QStringLiteral(CMAKE_COMMAND),
                      {u"--install"_qs, QStringLiteral(BUILD_DIR), u"--prefix"_qs, prefix.path()});
        // This is also false when the process cannot start, so the exit code is read only once
        // there is one.
        QVERIFY(install.waitForFinished(60000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
    }

    void programs_data() { addPrograms(); }
    void programs()
    {
        QFETCH(QString, program);
        // Directories can carry the executable bit as well, hence the check for a regular file.
        const QFileInfo file(installed(u"bin/"_qs + program));
        QVERIFY2(file.isFile() && file.isExecutable(), qPrintable(file.filePath()));
    }

    // The listed programs and nothing besides: no program, page, entry or
    // listing that programs.list does not name.
    void nothingUnlisted()
    {
        QCOMPARE(installedFiles(u"bin"_qs), listed("%1", &ListedProgram::name));
        QCOMPARE(installedFiles(u"share/man/man1"_qs), listed("%1.1.gz", &ListedProgram::name));
        QCOMPARE(installedFiles(u"share/applications"_qs), listed("%1.desktop", &ListedProgram::id));
        QCOMPARE(installedFiles(u"share/metainfo"_qs), listed("%1.metainfo.xml", &ListedProgram::id));
        QCOMPARE(installedFiles(u"share/icons/hicolor/256x256/apps"_qs), listed("%1.png", &ListedProgram::id));
    }

    // Built with the distribution's hardening, as the README's build is:
    // each feature that dpkg-buildflags gave this build. An unoptimised
    // build (Debug) has no _FORTIFY_SOURCE, a sanitized one no hardening.
    void hardened_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("feature");
        QTest::addColumn<QByteArray>("line");
        for (const ListedProgram &listed : listedPrograms)
            for (const auto &[feature, line] : hardeningFeatures)
                QTest::addRow("%s %s", listed.name, feature)
                    << QString::fromUtf8(listed.name) << QByteArray(feature) << QByteArray(line);
    }
    void hardened()
    {
        QFETCH(QString, program);
        QFETCH(QByteArray, feature);
        QFETCH(QByteArray, line);
        if (!QByteArray(HARDENED_FEATURES).split(' ').contains(feature))
            QSKIP(qPrintable(u"dpkg-buildflags gave the build no %1: "_qs.arg(QString::fromLatin1(feature))
                             + QStringLiteral(HARDENING_DECIDED)));
        const QByteArray report = hardeningReport(installed(u"bin/"_qs + program));
        QVERIFY2(!report.isEmpty(), "hardening-check did not run");
        QVERIFY2(hardeningSaysYes(report, line), report.constData());
    }

    // Compressed as Debian keeps them, each naming its program and its
    // window, dated on the release's day, pointing to the other programs'
    // pages, and found by a search for "mouse" (whatis, apropos).
    void manualPages_data() { addPrograms(); }
    void manualPages()
    {
        QFETCH(QString, program);
        QFETCH(QString, title);
        const QString page = installed(u"share/man/man1/%1.1.gz"_qs.arg(program));
        QProcess gzip;
        gzip.start(u"gzip"_qs, {u"--decompress"_qs, u"--stdout"_qs, page});
        QVERIFY(gzip.waitForFinished(10000));
        QVERIFY2(gzip.exitCode() == 0, gzip.readAllStandardError().constData());
        const QByteArray text = gzip.readAllStandardOutput();
        const QByteArray heading = ".TH " + program.toUpper().toUtf8() + " 1 " RELEASE_DATE " ";
        QVERIFY2(text.startsWith(heading), text.left(80).constData());
        QVERIFY(text.contains(".SH NAME") && text.contains(".SH EXIT STATUS"));
        QVERIFY(text.contains(title.toUtf8()));
        const QByteArray seeAlso = text.mid(text.indexOf(".SH SEE ALSO"));
        for (const ListedProgram &other : listedPrograms)
            if (QString::fromUtf8(other.name) != program)
                QVERIFY2(seeAlso.contains(".BR " + QByteArray(other.name) + " (1)"), seeAlso.constData());

        QProcess lexgrog;
        lexgrog.start(u"lexgrog"_qs, {page});
        QVERIFY(lexgrog.waitForFinished(10000));
        const QByteArray whatis = lexgrog.readAllStandardOutput();
        QVERIFY2(lexgrog.exitCode() == 0, lexgrog.readAllStandardError().constData());
        QVERIFY2(whatis.contains(": \"" + program.toUtf8() + " - ") && whatis.contains("mouse"), whatis.constData());
    }

    void licence()
    {
        QFile copyright(installed(u"share/doc/mousedemos/copyright"_qs));
        QVERIFY(copyright.open(QIODevice::ReadOnly));
        const QByteArray text = copyright.readAll();
        QVERIFY(text.startsWith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"));
        QVERIFY(text.contains("License: Expat"));
    }

    void menuEntries_data() { addPrograms(); }
    void menuEntries()
    {
        QFETCH(QString, program);
        QFETCH(QString, id);
        const QString path = entryPath(id);
        QProcess validate;
        validate.start(u"desktop-file-validate"_qs, {path});
        QVERIFY2(validate.waitForFinished(10000), "desktop-file-validate did not run");
        const QByteArray complaints = validate.readAllStandardOutput() + validate.readAllStandardError();
        // Any output fails the row, even with exit code 0, so remarks that the validator does not
        // count as errors are caught too.
        QVERIFY2(validate.exitCode() == 0 && complaints.isEmpty(), complaints.constData());
        // The value must be the bare program name, with no directory, arguments or field codes.
        QCOMPARE(entryValue(id, "Exec"), program);
        QCOMPARE(entryValue(id, "Icon"), id);
        // The X11 class of the program's window is its name.
        QCOMPARE(entryValue(id, "StartupWMClass"), program);
        // A missing or empty key fails here too, because entryValue then returns an empty string.
        QVERIFY(entryValue(id, "Keywords").endsWith(u';'));
    }

    // What a software centre lists: valid at the validator's most exacting,
    // and naming the installed entry and program, this version and
    // screenshots kept in doc/screenshots. The ids carry capitals, which the
    // validator only hints against: they are the project's decided identity.
    void listings_data() { addPrograms(); }
    void listings()
    {
        QFETCH(QString, program);
        QFETCH(QString, id);
        const QString path = installed(u"share/metainfo/%1.metainfo.xml"_qs.arg(id));
        QProcess validate;
        validate.start(u"appstreamcli"_qs, {u"validate"_qs, u"--pedantic"_qs, u"--no-net"_qs, u"--no-color"_qs, path});
        QVERIFY2(validate.waitForFinished(60000), "appstreamcli did not run");
        const QByteArray report = validate.readAllStandardOutput() + validate.readAllStandardError();
        QVERIFY2(validate.exitCode() == 0, report.constData());
        for (const QByteArray &line : report.split('\n')) {
            const bool issue = line.size() > 2 && line[1] == ':' && QByteArray("EWIP").contains(line[0]);
            if (issue && !line.contains(": cid-contains-uppercase-letter "))
                QFAIL(line.constData());
        }

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QString componentId, launchable, release;
        QStringList images, binaries;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"id")
                componentId = xml.readElementText();
            else if (xml.name() == u"launchable")
                launchable = xml.readElementText();
            else if (xml.name() == u"binary")
                binaries << xml.readElementText();
            else if (xml.name() == u"image")
                images << xml.readElementText();
            else if (xml.name() == u"release")
                release = xml.attributes().value(QStringLiteral("version")).toString();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(componentId, id);
        QCOMPARE(launchable, id + u".desktop"_qs);
        QVERIFY(QFileInfo::exists(entryPath(id)));
        QCOMPARE(release, QStringLiteral(PROJECT_VERSION));
        // The command it provides is the installed program.
        QCOMPARE(binaries, QStringList{program});
        QVERIFY(QFileInfo(installed(u"bin/"_qs + binaries.front())).isExecutable());
        QVERIFY(!images.isEmpty());
        for (const QString &image : images) {
            const QString prefix = QStringLiteral(SCREENSHOTS_URL "/");
            QVERIFY2(image.startsWith(prefix), qPrintable(image));
            const QImage shot(QStringLiteral(SOURCE_DIR "/doc/screenshots/") + image.mid(prefix.size()));
            QVERIFY2(!shot.isNull(), qPrintable(image + u" is not in doc/screenshots"_qs));
        }
    }

    // Every size of the hicolor theme a launcher may ask for.
    void iconSizes_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("size");
        for (const ListedProgram &program : listedPrograms)
            for (const int size : hicolorSizes())
                QTest::addRow("%s %d", program.id, size) << QString::fromUtf8(program.id) << size;
    }
    void iconSizes()
    {
        QFETCH(QString, id);
        QFETCH(int, size);
        const QImage icon = QImage(iconPath(id, size)).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(icon.size(), QSize(size, size));
        int opaque = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                opaque += qAlpha(icon.pixel(x, y)) == 255;
        QVERIFY2(opaque >= size * size / 4, "the icon is mostly clear");
    }

    // From 24 pixels up each size is the 24-pixel drawing scaled up the most
    // whole pixels that fit, centred on a clear margin.
    void iconsAreSharp_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("size");
        for (const ListedProgram &program : listedPrograms)
            for (const int size : hicolorSizes())
                if (size >= 24)
                    QTest::addRow("%s %d", program.id, size) << QString::fromUtf8(program.id) << size;
    }
    void iconsAreSharp()
    {
        QFETCH(QString, id);
        QFETCH(int, size);
        const QImage base = QImage(iconPath(id, 24)).convertToFormat(QImage::Format_ARGB32);
        const QImage scaled = QImage(iconPath(id, size)).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(scaled.size(), QSize(size, size));
        const int factor = size / 24;
        const int margin = (size - 24 * factor) / 2;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QPoint source((x - margin) / factor, (y - margin) / factor);
                const bool inside = x >= margin && y >= margin && source.x() < 24 && source.y() < 24;
                const QRgb expected = inside ? base.pixel(source) : qRgba(0, 0, 0, 0);
                if (scaled.pixel(x, y) != expected)
                    QFAIL(qPrintable(u"pixel (%1, %2) is not its source pixel's colour"_qs.arg(x).arg(y)));
            }
    }

    // Installed, each program's window carries its entry's icon and the
    // class that the entry names as its StartupWMClass.
    void windowsAreTheirEntries_data() { addPrograms(); }
    void windowsAreTheirEntries()
    {
        QFETCH(QString, program);
        QFETCH(QString, id);
        QFETCH(QString, title);
        const QString startupClass = entryValue(id, "StartupWMClass");
        QVERIFY2(!startupClass.isEmpty(), "the entry names no StartupWMClass");

        XSession session(XSession::WindowManager::Bare);
        QVERIFY2(session.isReady(), qPrintable(session.failure()));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The installed share folder comes first, so its entries and icons are found ahead of the
        // system's, which stay available for everything else.
        environment.insert(u"XDG_DATA_DIRS"_qs, installed(u"share"_qs) + u":/usr/share"_qs);
        auto running = session.launch(installed(u"bin/"_qs + program), {}, environment);
        // A failing check returns from the function at once, so the guard is set up straight after
        // the launch to end the program on every path. Declared last, it runs before the process
        // object and the session are destroyed.
        const auto stop = qScopeGuard([&] {
            running->kill();
            running->waitForFinished();
        });
        const XWindow window = session.waitForWindow(title);
        QVERIFY2(window, "the window did not appear");
        QCOMPARE(session.windowClass(window), startupClass);
        // The icon comes once the window has been painted.
        const QImage largest(iconPath(id, hicolorSizes().back()));
        QVERIFY(!largest.isNull());
        // Only the size is polled; once it matches, the pixels are compared a single time.
        QTRY_COMPARE(session.windowIcon(window).size(), largest.size());
        QCOMPARE(session.windowIcon(window), largest.convertToFormat(QImage::Format_ARGB32));
        // The program has to leave by itself with code 0 after a polite request. The wait comes
        // first because the exit code means nothing until then.
        session.askToClose(window);
        QVERIFY(running->waitForFinished(hungAfterMs));
        QCOMPARE(running->exitCode(), 0);
    }

    void moveIconIsTheCup()
    {
        const QImage icon = QImage(iconPath(QStringLiteral(MOVE_ID), 24)).convertToFormat(QImage::Format_ARGB32);
        const QImage cup = decodedBmp(move::cupPicture());
        QVERIFY(!cup.isNull());
        // The copy takes rows 1 to 22 of the 24-pixel icon, leaving out the top and bottom rows.
        // Image equality includes the dimensions, so the cup must be exactly 24 by 22, and both
        // sides need the same pixel format.
        QCOMPARE(icon.copy(0, 1, 24, 22), cup.convertToFormat(QImage::Format_ARGB32));
    }
};

// The test process gets no GUI application object: QImage works without one, and the programs
// under test are launched through XSession.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
