#include <QtCore/qdiriterator.h>
#include <QtCore/qfile.h>
#include <QtCore/qprocess.h>
#include <QtCore/qregularexpression.h>
#include <QtTest/qtest.h>

#include <map>
#include <set>

namespace {

const QString folder = QStringLiteral(WINDOWS_FOLDER);

QByteArray run(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

// The files of the folder, as paths within it.
std::set<QString> filesIn(const QString &root)
{
    std::set<QString> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(QDir(root).relativeFilePath(it.next()));
    return files;
}

std::set<QString> shipped()
{
    QFile list(QStringLiteral(WINDOWS_BUILD "/windows/shipped.txt"));
    std::set<QString> files;
    if (list.open(QIODevice::ReadOnly))
        for (const QByteArray &line : list.readAll().split('\n'))
            if (!line.isEmpty())
                files.insert(QString::fromUtf8(line));
    return files;
}

// An executable's or library's headers and imports, as objdump reads them.
QByteArray headers(const QString &path)
{
    return run(QStringLiteral(OBJDUMP), {u"-p"_qs, u"-h"_qs, path});
}

} // namespace

// What the Windows build made, read back from the files: the folder and its
// zip, and each program's version record, icon and executable's flags.
class TestWindowsBuild : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void programs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Move") << u"Move"_qs;
        QTest::newRow("Kestrane") << u"Kestrane"_qs;
    }

    // A 64-bit window program, no console, placed anywhere in the address
    // space (ASLR, with the relocations that needs) with data that never runs (DEP).
    void flags_data() { programs_data(); }
    void flags()
    {
        QFETCH(QString, name);
        const QByteArray output = headers(folder + u'/' + name + u".exe"_qs);
        QVERIFY(!output.isEmpty());
        std::map<QByteArray, QByteArray> fields;
        for (const QByteArray &line : output.split('\n')) {
            const QList<QByteArray> words = line.simplified().split(' ');
            if (words.size() >= 2)
                fields.try_emplace(words[0], words[1]);
        }
        QCOMPARE(fields["Magic"], "020b");
        QCOMPARE(fields["Subsystem"], "00000002"); // Windows GUI
        bool number = false;
        const uint characteristics = fields["DllCharacteristics"].toUInt(&number, 16);
        QVERIFY(number);
        QVERIFY2(characteristics & 0x40, "no DYNAMIC_BASE");
        QVERIFY2(characteristics & 0x20, "no HIGH_ENTROPY_VA");
        QVERIFY2(characteristics & 0x100, "no NX_COMPAT");
        QVERIFY2(output.contains(" .reloc "), "no relocations");
    }

    // The version record: each value under its own name.
    void versionRecord_data() { programs_data(); }
    void versionRecord()
    {
        QFETCH(QString, name);
        const QString script = QString::fromUtf8(
            run(QStringLiteral(WINDRES), {u"-i"_qs, folder + u'/' + name + u".exe"_qs, u"-O"_qs, u"rc"_qs}));
        QVERIFY(!script.isEmpty());
        auto field = [&](const QString &key) {
            const QRegularExpressionMatch match =
                QRegularExpression(u"^\\s*"_qs + key + u"\\s+(.*)$"_qs, QRegularExpression::MultilineOption)
                    .match(script);
            return match.hasMatch() ? match.captured(1).trimmed() : QString();
        };
        QCOMPARE(field(u"FILEVERSION"_qs), u"1, 0, 0, 0");
        QCOMPARE(field(u"PRODUCTVERSION"_qs), u"1, 0, 0, 0");
        QCOMPARE(field(u"FILETYPE"_qs), u"0x1"); // an application
        std::map<QString, QString> values;
        const QRegularExpression value(u"VALUE \"([^\"]+)\", \"([^\"]*)\""_qs);
        for (auto it = value.globalMatch(script); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            values[match.captured(1)] = match.captured(2);
        }
        QCOMPARE(values[u"FileVersion"_qs], u"1.00");
        QCOMPARE(values[u"ProductVersion"_qs], u"1.00");
        QCOMPARE(values[u"ProductName"_qs], name);
        QCOMPARE(values[u"InternalName"_qs], name);
        QCOMPARE(values[u"OriginalFilename"_qs], name + u".exe"_qs);
    }

    // The icon Qt gives the program's windows and Explorer shows: the group
    // IDI_ICON1 of 32-bit images from 16 to 256 pixels.
    void icon_data() { programs_data(); }
    void icon()
    {
        QFETCH(QString, name);
        const QString script = QString::fromUtf8(
            run(QStringLiteral(WINDRES), {u"-i"_qs, folder + u'/' + name + u".exe"_qs, u"-O"_qs, u"rc"_qs}));
        const qsizetype group = script.indexOf(u"\"IDI_ICON1\" 14 /* RT_GROUP_ICON */"_qs);
        QVERIFY2(group >= 0, "no icon group IDI_ICON1");
        // "\020\020\000\000", 1, 32, 0x178L, 1,	/* Element no 1.  */
        const QRegularExpression element(u"\"\\\\([0-7]{3})\\\\([0-7]{3})\\\\000\\\\000\", 1, 32,"_qs);
        QList<int> sizes;
        for (auto it = element.globalMatch(script.mid(group, script.indexOf(u"\nEND"_qs, group) - group));
             it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            QCOMPARE(match.captured(1), match.captured(2)); // square
            const int size = match.captured(1).toInt(nullptr, 8);
            sizes.append(size == 0 ? 256 : size);
        }
        QCOMPARE(sizes, (QList<int>{16, 24, 32, 48, 64, 96, 128, 256}));
    }

    // Just what the installer puts and takes away; every library that a file
    // of it loads is either beside it or Windows's own.
    void folderHoldsWhatShips()
    {
        const std::set<QString> files = filesIn(folder), ships = shipped();
        QVERIFY(!ships.empty());
        QCOMPARE(QStringList(files.begin(), files.end()), QStringList(ships.begin(), ships.end()));
        std::set<QString> beside;
        for (const QString &file : files)
            beside.insert(QFileInfo(file).fileName().toLower());
        const std::set<QString> windows{
            u"kernel32.dll"_qs, u"user32.dll"_qs,   u"gdi32.dll"_qs,   u"advapi32.dll"_qs, u"shell32.dll"_qs,
            u"ole32.dll"_qs,    u"oleaut32.dll"_qs, u"msvcrt.dll"_qs,  u"winmm.dll"_qs,    u"imm32.dll"_qs,
            u"dwmapi.dll"_qs,   u"uxtheme.dll"_qs,  u"version.dll"_qs, u"ws2_32.dll"_qs,   u"shlwapi.dll"_qs,
            u"comdlg32.dll"_qs, u"netapi32.dll"_qs, u"userenv.dll"_qs, u"authz.dll"_qs,    u"mpr.dll"_qs,
            u"d3d9.dll"_qs,     u"d3d11.dll"_qs,    u"dxgi.dll"_qs,    u"opengl32.dll"_qs, u"wtsapi32.dll"_qs,
            u"setupapi.dll"_qs, u"shcore.dll"_qs,   u"dwrite.dll"_qs,  u"comctl32.dll"_qs};
        for (const QString &file : files) {
            if (!file.endsWith(u".exe"_qs) && !file.endsWith(u".dll"_qs))
                continue;
            const QByteArray output = headers(folder + u'/' + file);
            QVERIFY(!output.isEmpty());
            for (const QByteArray &line : output.split('\n')) {
                const qsizetype at = line.indexOf("DLL Name: ");
                if (at < 0)
                    continue;
                const QString library = QString::fromLatin1(line.mid(at + 10).trimmed()).toLower();
                QVERIFY2(beside.count(library) || windows.count(library) || library.startsWith(u"api-ms-win-"_qs),
                         qPrintable(file + u" loads "_qs + library + u", which is neither shipped nor Windows's"_qs));
            }
        }
    }

    // The zip holds the same folder.
    void zipHoldsTheFolder()
    {
        const QByteArray listing = run(u"unzip"_qs, {u"-Z1"_qs, QStringLiteral(WINDOWS_ZIP)});
        QVERIFY(!listing.isEmpty());
        const QString name = QFileInfo(folder).fileName();
        QStringList inZip;
        for (const QByteArray &line : listing.split('\n'))
            if (!line.isEmpty() && !line.endsWith('/'))
                inZip.append(QString::fromUtf8(line));
        inZip.sort();
        QStringList expected;
        for (const QString &file : shipped())
            expected.append(name + u'/' + file);
        expected.sort();
        QCOMPARE(inZip, expected);
    }

    // The installer carries the version and name of what it installs.
    void installerVersion()
    {
        const QString script = QString::fromUtf8(
            run(QStringLiteral(WINDRES), {u"-i"_qs, QStringLiteral(WINDOWS_SETUP), u"-O"_qs, u"rc"_qs}));
        QVERIFY(script.contains(u"VALUE \"ProductName\", \"Mouse Demos\""_qs));
        QVERIFY(script.contains(u"VALUE \"ProductVersion\", \"" PROJECT_VERSION "\""_qs));
    }
};

QTEST_GUILESS_MAIN(TestWindowsBuild)
#include "tst_windows_build.moc"
