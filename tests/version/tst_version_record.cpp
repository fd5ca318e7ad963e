#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qprocess.h>
#include <QtTest/QtTest>

// Each program's version record, read back from the executable as
// `readelf --notes` shows it.
class TestVersionRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
        QVERIFY2(readelf.waitForFinished(10000), "readelf did not run; binutils should come with the compiler");
        QCOMPARE(readelf.exitCode(), 0);
        const QByteArray output = readelf.readAllStandardOutput();
        QVERIFY2(!output.contains("Corrupt note"), output.constData());
        const qsizetype at = output.indexOf("Packaging Metadata: ");
        QVERIFY2(at >= 0, output.constData());
        const QByteArray text = output.mid(at + 20, output.indexOf('\n', at) - at - 20);
        QJsonParseError error;
        const QJsonObject record = QJsonDocument::fromJson(text, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QCOMPARE(record[u"productName"_qs].toString(), name);
        QCOMPARE(record[u"internalName"_qs].toString(), name);
        QCOMPARE(record[u"fileVersion"_qs].toString(), u"1.0.0.0");
        QCOMPARE(record[u"productVersion"_qs].toString(), u"1.0.0.0");
        QCOMPARE(record[u"versionText"_qs].toString(), u"1.00");
        // From the project's one version, as everything else is.
        QCOMPARE(record[u"version"_qs].toString(), QStringLiteral(PROJECT_VERSION));
    }
};

QTEST_GUILESS_MAIN(TestVersionRecord)
#include "tst_version_record.moc"
