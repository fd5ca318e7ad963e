#include <listed_programs.h>

#include <QtCore/qendian.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qprocess.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <optional>
#include <vector>

namespace {

quint16 word(const QByteArray &data, qsizetype at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}
quint32 dword(const QByteArray &data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}
qsizetype aligned(qsizetype at)
{
    return (at + 3) & ~qsizetype(3);
}

// The data of the first resource of `type` (an ordinal) in a compiled .res
// file; empty where it has none.
QByteArray resourceData(const QByteArray &file, quint16 type)
{
    for (qsizetype at = 0; at + 12 <= file.size();) {
        const quint32 size = dword(file, at), headerSize = dword(file, at + 4);
        if (headerSize < 12)
            break;
        if (word(file, at + 8) == 0xffff && word(file, at + 10) == type)
            return file.mid(at + headerSize, size);
        at = aligned(at + headerSize + size);
    }
    return {};
}

// One block of a version resource: its key, its value as stored (the fixed
// part's bytes, or UTF-16 text) and the blocks it holds.
struct VersionBlock {
    QString key;
    QByteArray value;
    bool text = false;
    std::vector<VersionBlock> children;

    QString textValue() const
    {
        const auto *units = reinterpret_cast<const char16_t *>(value.constData());
        return QString::fromUtf16(units, value.size() / 2).section(QChar(0), 0, 0);
    }
    const VersionBlock *child(const QString &name) const
    {
        for (const VersionBlock &block : children)
            if (block.key == name)
                return &block;
        return nullptr;
    }
};

// The block at `at` in a version resource's data: length, value length,
// type, key, value and the blocks within, each on four bytes; none where
// the data is cut short.
std::optional<VersionBlock> readBlock(const QByteArray &data, qsizetype at)
{
    if (at + 6 > data.size())
        return std::nullopt;
    const qsizetype end = at + word(data, at);
    if (end > data.size() || end <= at + 6)
        return std::nullopt;
    VersionBlock block;
    const quint16 valueLength = word(data, at + 2);
    block.text = word(data, at + 4) == 1;
    qsizetype keyEnd = at + 6;
    while (keyEnd + 2 <= end && word(data, keyEnd) != 0)
        keyEnd += 2;
    if (keyEnd + 2 > end)
        return std::nullopt;
    block.key =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(data.constData() + at + 6), (keyEnd - at - 6) / 2);
    const qsizetype value = aligned(keyEnd + 2);
    const qsizetype valueSize = block.text ? 2 * valueLength : valueLength;
    if (value + valueSize > end)
        return std::nullopt;
    block.value = data.mid(value, valueSize);
    for (qsizetype child = aligned(value + valueSize); child < end; child = aligned(child + word(data, child))) {
        std::optional<VersionBlock> read = readBlock(data, child);
        if (!read)
            return std::nullopt;
        block.children.push_back(std::move(*read));
    }
    return block;
}

} // namespace

// Each program's version record, read back from the executable as
// `readelf --notes` shows it, and its Windows version resource, compiled and
// read back: each value under its own key.
class TestVersionRecord : public QObject {
    Q_OBJECT

    static void addPrograms()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("resource");
        for (const ListedProgram &program : listedPrograms)
            QTest::newRow(program.name) << QString::fromUtf8(program.name) << QString::fromUtf8(program.path)
                                        << QString::fromUtf8(program.resource);
    }

private Q_SLOTS:
    void record_data() { addPrograms(); }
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

    void windowsResource_data() { addPrograms(); }
    void windowsResource()
    {
        QFETCH(QString, name);
        QFETCH(QString, resource);
        QTemporaryDir out;
        const QString compiled = out.filePath(u"version.res"_qs);
        QProcess windres;
        windres.start(QStringLiteral(WINDRES), {u"-O"_qs, u"res"_qs, resource, u"-o"_qs, compiled});
        QVERIFY(windres.waitForFinished(30000));
        QVERIFY2(windres.exitCode() == 0, windres.readAllStandardError().constData());
        QFile file(compiled);
        QVERIFY(file.open(QIODevice::ReadOnly));
        constexpr quint16 versionType = 16;
        const QByteArray data = resourceData(file.readAll(), versionType);
        QVERIFY2(!data.isEmpty(), "the resource holds no version resource");
        const std::optional<VersionBlock> root = readBlock(data, 0);
        QVERIFY2(root, "the version resource is cut short");
        QCOMPARE(root->key, u"VS_VERSION_INFO");

        // The fixed part: its signature, then file and product version
        // 1.0.0.0, each in a high and a low word.
        QCOMPARE(root->value.size(), 52);
        QCOMPARE(dword(root->value, 0), 0xfeef04bdu);
        QCOMPARE(dword(root->value, 8), 0x00010000u);  // file version 1.0
        QCOMPARE(dword(root->value, 12), 0x00000000u); //             .0.0
        QCOMPARE(dword(root->value, 16), 0x00010000u); // product version
        QCOMPARE(dword(root->value, 20), 0x00000000u);

        // The strings, in US English and UTF-16, each under its own key.
        const VersionBlock *strings = root->child(u"StringFileInfo"_qs);
        QVERIFY2(strings, "no StringFileInfo");
        const VersionBlock *table = strings->child(u"040904B0"_qs);
        QVERIFY2(table, "no string table for US English in UTF-16 (040904B0)");
        const std::pair<QString, QString> expected[] = {{u"FileVersion"_qs, u"1.00"_qs},
                                                        {u"ProductVersion"_qs, u"1.00"_qs},
                                                        {u"ProductName"_qs, name},
                                                        {u"InternalName"_qs, name},
                                                        {u"OriginalFilename"_qs, name + u".exe"_qs}};
        QCOMPARE(table->children.size(), std::size(expected));
        for (const auto &[key, value] : expected) {
            const VersionBlock *entry = table->child(key);
            QVERIFY2(entry && entry->text, qPrintable(u"no text under "_qs + key));
            QVERIFY2(entry->textValue() == value,
                     qPrintable(u"%1 is \"%2\", not \"%3\""_qs.arg(key, entry->textValue(), value)));
        }
    }
};

QTEST_GUILESS_MAIN(TestVersionRecord)
#include "tst_version_record.moc"
