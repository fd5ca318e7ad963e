#include <QtCore/qdir.h>
#include <QtCore/qprocess.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/QtTest>

// The Debian package CPack makes: what it holds and what it asks for.
class TestPackage : public QObject {
    Q_OBJECT

    QTemporaryDir out;
    QString package;

    static QByteArray run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
            qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return process.readAllStandardOutput();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(out.isValid());
        run(QStringLiteral(CPACK_COMMAND),
            {u"--config"_qs, QStringLiteral(BUILD_DIR "/CPackConfig.cmake"), u"-B"_qs, out.path()});
        const QStringList made = QDir(out.path()).entryList({u"*.deb"_qs});
        QCOMPARE(made, QStringList{u"mousedemos_1.0.0.0_amd64.deb"_qs});
        package = out.filePath(made.front());
    }

    void contents_data()
    {
        // clang-format off
        QTest::addColumn<QString>("path");
        for (const char *path : {"./usr/bin/Move", "./usr/bin/Kestrane", "./usr/share/applications/mousedemos-move.desktop",
                                 "./usr/share/applications/mousedemos-kestrane.desktop",
                                 "./usr/share/icons/hicolor/48x48/apps/mousedemos-move.png",
                                 "./usr/share/icons/hicolor/48x48/apps/mousedemos-kestrane.png",
                                 "./usr/share/man/man1/Move.1.gz", "./usr/share/man/man1/Kestrane.1.gz",
                                 "./usr/share/doc/mousedemos/copyright"})
            QTest::newRow(path) << QString::fromLatin1(path);
        // clang-format on
    }
    void contents()
    {
        QFETCH(QString, path);
        const QByteArray listing = run(u"dpkg-deb"_qs, {u"--contents"_qs, package});
        QVERIFY2(listing.contains(' ' + path.toLatin1() + '\n'), listing.constData());
    }

    // Stripped: no symbol table and no debug information, the version note kept.
    void programsStripped_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("Move") << u"usr/bin/Move"_qs;
        QTest::newRow("Kestrane") << u"usr/bin/Kestrane"_qs;
    }
    void programsStripped()
    {
        QFETCH(QString, path);
        QTemporaryDir unpacked;
        QVERIFY(unpacked.isValid());
        run(u"dpkg-deb"_qs, {u"--extract"_qs, package, unpacked.path()});
        const QByteArray sections = run(u"readelf"_qs, {u"--section-headers"_qs, unpacked.filePath(path)});
        QVERIFY2(sections.contains(".text"), sections.constData());
        QVERIFY2(!sections.contains(".symtab") && !sections.contains(".debug_"), sections.constData());
        const QByteArray notes = run(u"readelf"_qs, {u"--notes"_qs, unpacked.filePath(path)});
        QVERIFY2(notes.contains("Packaging Metadata"), notes.constData());
    }

    void dependencies_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("dependency");
        for (const char *name : {"libqt6widgets6", "libqt6gui6", "libqt6core6", "libx11-6", "libc6", "qt6-qpa-plugins",
                                 "fonts-dejavu-core"})
            QTest::newRow(name) << QByteArray(name);
        // clang-format on
    }
    void dependencies()
    {
        QFETCH(QByteArray, dependency);
        const QByteArray depends = run(u"dpkg-deb"_qs, {u"--field"_qs, package, u"Depends"_qs});
        QVERIFY2(depends.contains(dependency), depends.constData());
    }
};

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
