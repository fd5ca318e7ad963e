#include "hardening.h"

#include <listed_programs.h>

#include <algorithm>

#include <QtCore/qdatetime.h>
#include <QtCore/qdir.h>
#include <QtCore/qprocess.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

// The Debian packages that scripts/package made from debian/ (the suite's
// debian_package test, which also has lintian check them): what they hold,
// what they ask for and whether they agree with the build's identity.
class TestPackage : public QObject {
    Q_OBJECT

    QString changes;
    QString package; // the programs' binary package
    QTemporaryDir unpacked;

    static QString packageFile(const char *pattern)
    {
        return QStringLiteral(PACKAGE_DIR "/") + QString::fromLatin1(pattern).arg(QStringLiteral(PROJECT_VERSION));
    }
    // What `program` wrote on its output; a warning with its errors when it failed.
    static QByteArray run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
            qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return process.readAllStandardOutput();
    }
    QByteArray field(const char *name) const
    {
        return run(u"dpkg-deb"_qs, {u"--field"_qs, package, QString::fromLatin1(name)}).trimmed();
    }

private Q_SLOTS:
    void initTestCase()
    {
        changes = packageFile("mousedemos_%1_amd64.changes");
        package = packageFile("mousedemos_%1_amd64.deb");
        QVERIFY2(QFileInfo::exists(changes), qPrintable(changes));
        QVERIFY(unpacked.isValid());
        run(u"dpkg-deb"_qs, {u"--extract"_qs, package, unpacked.path()});
    }

    // Source and binary packages from debian/, nothing else: no other
    // archive formats, no CPack.
    void madeFromDebian()
    {
        QFile file(changes);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList listed;
        bool inFiles = false;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.startsWith(' '))
                inFiles = line.startsWith("Files:");
            else if (inFiles)
                listed << QString::fromUtf8(line.split(' ').last());
        }
        listed.sort();
        const QString version = QStringLiteral(PROJECT_VERSION);
        QStringList expected{u"mousedemos-dbgsym_%1_amd64.deb"_qs.arg(version), u"mousedemos_%1.dsc"_qs.arg(version),
                             u"mousedemos_%1.tar.xz"_qs.arg(version), u"mousedemos_%1_amd64.buildinfo"_qs.arg(version),
                             u"mousedemos_%1_amd64.deb"_qs.arg(version)};
        expected.sort();
        QCOMPARE(listed, expected);
    }

    // The source is what git tracks: all of it, and no build folders or version control.
    void sourceIsTheTrackedTree()
    {
        const QStringList entries =
            QString::fromUtf8(run(u"tar"_qs, {u"--list"_qs, u"--file"_qs, packageFile("mousedemos_%1.tar.xz")}))
                .split(u'\n', Qt::SkipEmptyParts);
        const QString top = u"mousedemos-%1/"_qs.arg(QStringLiteral(PROJECT_VERSION));
        // Every file git tracks, but git's own, which dpkg-source leaves out.
        QProcess git;
        git.setWorkingDirectory(QStringLiteral(SOURCE_DIR));
        git.start(u"git"_qs, {u"ls-files"_qs, u"-z"_qs});
        QVERIFY(git.waitForFinished(30000) && git.exitCode() == 0);
        for (const QByteArray &tracked : git.readAllStandardOutput().split('\0')) {
            const QString path = QString::fromUtf8(tracked);
            if (!path.isEmpty() && path != u".gitignore" && QFileInfo::exists(QStringLiteral(SOURCE_DIR "/") + path))
                QVERIFY2(entries.contains(top + path), qPrintable(path));
        }
        for (const QString &entry : entries) {
            QVERIFY2(entry.startsWith(top), qPrintable(entry));
            const QString first = entry.mid(top.size()).section(u'/', 0, 0);
            QVERIFY2(!first.startsWith(u"build") && !first.startsWith(u"obj-") && first != u".git", qPrintable(entry));
        }
    }

    // Built in a working tree, as `dpkg-buildpackage -S` in a clone does,
    // the source package leaves out the build trees (debian/source/options)
    // and version control, and keeps the rest.
    void sourceLeavesOutBuildTrees()
    {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString tree = work.filePath(u"mousedemos-%1"_qs.arg(QStringLiteral(PROJECT_VERSION)));
        const QString debian = QStringLiteral(SOURCE_DIR "/debian");
        QVERIFY(QDir().mkpath(tree));
        QCOMPARE(QProcess::execute(u"cp"_qs, {u"-R"_qs, debian, tree}), 0);
        const QStringList kept{u"CMakeLists.txt"_qs, u"forms/program.cpp"_qs};
        const QStringList left{u"build/CMakeCache.txt"_qs, u"build-release/bin/Move"_qs,
                               u"obj-x86_64-linux-gnu/CMakeCache.txt"_qs, u".git/HEAD"_qs};
        for (const QString &path : kept + left) {
            QVERIFY(QDir().mkpath(QFileInfo(tree + u'/' + path).path()));
            QFile file(tree + u'/' + path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QProcess source;
        source.setWorkingDirectory(work.path());
        source.start(u"dpkg-source"_qs, {u"--build"_qs, QFileInfo(tree).fileName()});
        QVERIFY(source.waitForFinished(60000));
        QVERIFY2(source.exitCode() == 0, source.readAllStandardError().constData());
        const QString archive = work.filePath(u"mousedemos_%1.tar.xz"_qs.arg(QStringLiteral(PROJECT_VERSION)));
        const QStringList entries =
            QString::fromUtf8(run(u"tar"_qs, {u"--list"_qs, u"--file"_qs, archive})).split(u'\n', Qt::SkipEmptyParts);
        const QString top = QFileInfo(tree).fileName() + u'/';
        for (const QString &path : kept)
            QVERIFY2(entries.contains(top + path), qPrintable(path));
        for (const QString &entry : entries)
            for (const QString &path : left)
                QVERIFY2(!entry.startsWith(top + path.section(u'/', 0, 0) + u'/'), qPrintable(entry));
    }

    void contents_data()
    {
        QTest::addColumn<QString>("path");
        QStringList paths{u"usr/share/doc/mousedemos/copyright"_qs, u"usr/share/doc/mousedemos/changelog.gz"_qs};
        for (const ListedProgram &program : listedPrograms) {
            for (const char *pattern : {"usr/bin/%1", "usr/share/man/man1/%1.1.gz"})
                paths << QString::fromLatin1(pattern).arg(QString::fromUtf8(program.name));
            for (const char *pattern :
                 {"usr/share/applications/%1.desktop", "usr/share/metainfo/%1.metainfo.xml",
                  "usr/share/icons/hicolor/16x16/apps/%1.png", "usr/share/icons/hicolor/256x256/apps/%1.png"})
                paths << QString::fromLatin1(pattern).arg(QString::fromUtf8(program.id));
        }
        for (const QString &path : paths)
            QTest::newRow(qPrintable(path)) << path;
    }
    void contents()
    {
        QFETCH(QString, path);
        QVERIFY(QFileInfo(unpacked.filePath(path)).isFile());
    }

    // Stripped (no symbol table and no debug information, the version note
    // kept) and built with the distribution's hardening.
    void programs_data()
    {
        QTest::addColumn<QString>("path");
        for (const ListedProgram &program : listedPrograms)
            QTest::newRow(program.name) << u"usr/bin/"_qs + QString::fromUtf8(program.name);
    }
    void programs()
    {
        QFETCH(QString, path);
        const QString program = unpacked.filePath(path);
        const QByteArray sections = run(u"readelf"_qs, {u"--section-headers"_qs, program});
        QVERIFY2(sections.contains(".text"), sections.constData());
        QVERIFY2(!sections.contains(".symtab") && !sections.contains(".debug_"), sections.constData());
        const QByteArray notes = run(u"readelf"_qs, {u"--notes"_qs, program});
        QVERIFY2(notes.contains("Packaging Metadata"), notes.constData());
        const QByteArray report = hardeningReport(program);
        QVERIFY2(!report.isEmpty(), "hardening-check did not run");
        for (const auto &[feature, line] : hardeningFeatures)
            QVERIFY2(hardeningSaysYes(report, line), report.constData());
    }

    // debian/control is written by hand: its description tells of every
    // program in programs.list.
    void describesEachProgram_data()
    {
        QTest::addColumn<QByteArray>("name");
        for (const ListedProgram &program : listedPrograms)
            QTest::newRow(program.name) << QByteArray(program.name);
    }
    void describesEachProgram()
    {
        QFETCH(QByteArray, name);
        const QByteArray description = field("Description");
        QVERIFY2(QRegularExpression(u"\\b%1\\b"_qs.arg(QString::fromUtf8(name)))
                     .match(QString::fromUtf8(description))
                     .hasMatch(),
                 description.constData());
    }

    // The libraries from their symbols; the X libraries, which the programs
    // open at run time, and Qt's X11 platform plugin, which Qt loads, by
    // name; the Wayland one recommended. The font comes
    // through Qt's fontconfig, whose configuration depends on a choice of fonts.
    void dependencies_data()
    {
        QTest::addColumn<QByteArray>("dependency");
        for (const char *name :
             {"libqt6widgets6", "libqt6gui6", "libqt6core6", "libx11-6", "libxcb1", "libc6", "qt6-qpa-plugins"})
            QTest::newRow(name) << QByteArray(name);
    }
    void dependencies()
    {
        QFETCH(QByteArray, dependency);
        const QList<QByteArray> depends = field("Depends").split(',');
        const bool found = std::any_of(depends.begin(), depends.end(), [&](const QByteArray &entry) {
            return entry.trimmed().split(' ').front() == dependency;
        });
        QVERIFY2(found, field("Depends").constData());
    }
    void recommendsAndNoFont()
    {
        QCOMPARE(field("Recommends"), QByteArray("qt6-wayland"));
        QVERIFY2(!field("Depends").contains("fonts-"), field("Depends").constData());
    }

    // debian/ says what the build's identity and version say.
    void agreesWithTheBuild()
    {
        QCOMPARE(field("Version"), QByteArray(PROJECT_VERSION));
        QCOMPARE(field("Maintainer"), QByteArray(MAINTAINER));
        QCOMPARE(field("Homepage"), QByteArray(HOMEPAGE));
        const QStringList changelog{u"--file"_qs, QStringLiteral(SOURCE_DIR "/debian/changelog"), u"--show-field"_qs};
        QCOMPARE(run(u"dpkg-parsechangelog"_qs, changelog + QStringList{u"Maintainer"_qs}).trimmed(),
                 QByteArray(MAINTAINER));
        const QDateTime released = QDateTime::fromString(
            QString::fromUtf8(run(u"dpkg-parsechangelog"_qs, changelog + QStringList{u"Date"_qs}).trimmed()),
            Qt::RFC2822Date);
        QCOMPARE(released.date(), QDate::fromString(QStringLiteral(RELEASE_DATE), Qt::ISODate));
    }
};

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
