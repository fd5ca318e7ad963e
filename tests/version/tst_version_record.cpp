/*
 * Checks the version details of two programs twice over: in the ELF executable, whose packaging
 * note readelf prints and which is parsed as JSON, and in the Windows resource, which windres
 * compiles and which is searched as raw bytes. Qt Test runs each `_data` function before the test
 * of the same name, which then runs once for each row. The program paths, resource scripts,
 * windres and the project's version come in as macros, so the build has to define them.
 */
#include <QtCore/qendian.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qprocess.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

// Each program's version record, read back from the executable as
// `readelf --notes` shows it.
class TestVersionRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // `name` is the expected value of both productName and internalName, so the two have to be
    // equal in a program's record.
    void record_data()
    {
        // clang-format off
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("Move") << QStringLiteral(MOVE_PROGRAM) << "Move";
        QTest::newRow("Kestrane") << QStringLiteral(KESTRANE_PROGRAM) << "Kestrane";
        // clang-format on
    }
    void record()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QProcess readelf;
        readelf.start(u"readelf"_qs, {u"--notes"_qs, u"--wide"_qs, path});
        // This is false too when readelf cannot be started at all, hence the message about
        // binutils.
        QVERIFY2(readelf.waitForFinished(10000), "readelf did not run; binutils should come with the compiler");
        QCOMPARE(readelf.exitCode(), 0);
        const QByteArray output = readelf.readAllStandardOutput();
        QVERIFY2(!output.contains("Corrupt note"), output.constData());
        const qsizetype at = output.indexOf("Packaging Metadata: ");
        QVERIFY2(at >= 0, output.constData());
        // The label is 20 characters long, and the record runs from there to the end of its line.
        // With the label at 100 and the newline at 250, that is 130 bytes from 120.
        const QByteArray text = output.mid(at + 20, output.indexOf('\n', at) - at - 20);
        QJsonParseError error;
        const QJsonObject record = QJsonDocument::fromJson(text, &error).object();
        // Text that does not parse gives an empty object, so the parse error is reported before
        // the fields are compared.
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QCOMPARE(record[u"productName"_qs].toString(), name);
        QCOMPARE(record[u"internalName"_qs].toString(), name);
        QCOMPARE(record[u"fileVersion"_qs].toString(), u"1.0.0.0");
        QCOMPARE(record[u"productVersion"_qs].toString(), u"1.0.0.0");
        QCOMPARE(record[u"versionText"_qs].toString(), u"1.00");
        // From the project's one version, as everything else is.
        QCOMPARE(record[u"version"_qs].toString(), QStringLiteral(PROJECT_VERSION));
    }

    // The Windows build's version resource, compiled and read back.
    void windowsResource_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("name");
        QTest::newRow("Move") << QStringLiteral(MOVE_RESOURCE) << "Move";
        QTest::newRow("Kestrane") << QStringLiteral(KESTRANE_RESOURCE) << "Kestrane";
    }
    void windowsResource()
    {
        QFETCH(QString, script);
        QFETCH(QString, name);
        QTemporaryDir out;
        const QString compiled = out.filePath(u"version.res"_qs);
        QProcess windres;
        // `-O res` asks for a .res file, not an object file to link.
        windres.start(QStringLiteral(WINDRES), {u"-O"_qs, u"res"_qs, script, u"-o"_qs, compiled});
        QVERIFY(windres.waitForFinished(30000));
        QVERIFY2(windres.exitCode() == 0, windres.readAllStandardError().constData());
        QFile file(compiled);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray resource = file.readAll();
        // The fixed part: file and product version 1.0.0.0, high and low words.
        const char signature[] = {'\xbd', '\x04', '\xef', '\xfe'};
        const qsizetype fixed = resource.indexOf(QByteArray(signature, 4));
        QVERIFY(fixed >= 0);
        // Counts 32-bit words from the signature, which is word 0: word(3) reads bytes 12 to 15.
        // The offset found need not be aligned, which qFromLittleEndian allows for.
        auto word = [&](int i) { return qFromLittleEndian<quint32>(resource.constData() + fixed + 4 * i); };
        QCOMPARE(word(2), 0x00010000u); // file version 1.0
        QCOMPARE(word(3), 0x00000000u); //              .0.0
        QCOMPARE(word(4), 0x00010000u); // product version
        QCOMPARE(word(5), 0x00000000u);
        // The strings, in UTF-16 as Windows keeps them.
        auto utf16 = [](const QString &text) {
            // Two bytes for each UTF-16 unit, without the terminator: "1.00" gives 8 bytes. They
            // are in the host's byte order, so a match relies on a little-endian host.
            return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        };
        // Each string is looked for by itself anywhere in the file; which value belongs to which
        // key is not compared.
        for (const QString &expected : {u"FileVersion"_qs, u"ProductVersion"_qs, u"1.00"_qs, u"ProductName"_qs,
                                        u"InternalName"_qs, name, name + u".exe"_qs})
            QVERIFY2(resource.contains(utf16(expected)), qPrintable(expected));
    }
};

QTEST_GUILESS_MAIN(TestVersionRecord)
#include "tst_version_record.moc"
