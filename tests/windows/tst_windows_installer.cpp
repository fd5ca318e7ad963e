#include "wine.h"

#include <QtCore/qdiriterator.h>
#include <QtCore/qfile.h>
#include <QtTest/qtest.h>

#include <set>

namespace {

const QString uninstallKey =
    u"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" MOUSEDEMOS_ID_PREFIX ""_qs;

std::set<QString> filesIn(const QDir &root)
{
    std::set<QString> files;
    QDirIterator it(root.path(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(root.relativeFilePath(it.next()));
    return files;
}

} // namespace

// The installer and its uninstaller, both silent, in a wine prefix of their own.
class TestWindowsInstaller : public QObject {
    Q_OBJECT

    WinePrefix prefix;

    // The value of the uninstall entry, or nothing where there is no such value.
    QString registryValue(const QString &name) const
    {
        const std::unique_ptr<QProcess> query = prefix.start(u"reg"_qs, {u"query"_qs, uninstallKey, u"/v"_qs, name});
        if (!query->waitForFinished(60000) || query->exitCode() != 0)
            return {};
        // "    DisplayName    REG_SZ    Mouse Demos"
        for (const QByteArray &line : query->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.trimmed().split(' ');
            const qsizetype type = parts.indexOf("REG_SZ");
            if (!parts.isEmpty() && parts.front() == name.toUtf8() && type > 0) {
                QByteArray value;
                for (qsizetype i = type + 1; i < parts.size(); ++i)
                    value += parts[i].isEmpty() ? QByteArray() : (value.isEmpty() ? "" : " ") + parts[i];
                return QString::fromUtf8(value);
            }
        }
        return {};
    }
    void runAndWait(const QString &program, const QStringList &arguments)
    {
        const std::unique_ptr<QProcess> run = prefix.start(program, arguments);
        QVERIFY2(run->waitForFinished(300000), "it did not end");
        QCOMPARE(run->exitCode(), 0);
        prefix.waitUntilAllEnded();
    }

private Q_SLOTS:
    void initTestCase() { prefix.make(); }

    void installThenUninstall()
    {
        const std::set<QString> before = filesIn(prefix.driveC());
        runAndWait(QStringLiteral(WINDOWS_SETUP), {u"/S"_qs});

        const QDir installed(prefix.driveC().filePath(u"Program Files/Mouse Demos"_qs));
        std::set<QString> expected;
        QFile list(QStringLiteral(WINDOWS_BUILD "/windows/shipped.txt"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        for (const QByteArray &line : list.readAll().split('\n'))
            if (!line.isEmpty())
                expected.insert(QString::fromUtf8(line));
        expected.insert(u"Uninstall.exe"_qs);
        std::set<QString> files;
        for (const QString &file : filesIn(installed))
            if (QFileInfo(installed.filePath(file)).isFile())
                files.insert(file);
        QCOMPARE(QStringList(files.begin(), files.end()), QStringList(expected.begin(), expected.end()));
        const QDir menu(prefix.driveC().filePath(u"ProgramData/Microsoft/Windows/Start Menu/Programs/Mouse Demos"_qs));
        QCOMPARE(menu.entryList(QDir::Files, QDir::Name), (QStringList{u"Kestrane.lnk"_qs, u"Move.lnk"_qs}));
        QCOMPARE(registryValue(u"DisplayName"_qs), u"Mouse Demos");
        QCOMPARE(registryValue(u"DisplayVersion"_qs), u"" PROJECT_VERSION);
        QCOMPARE(registryValue(u"QuietUninstallString"_qs), u"\"C:\\Program Files\\Mouse Demos\\Uninstall.exe\" /S");

        // The uninstaller goes on from a copy of itself, which the wait includes.
        runAndWait(u"C:\\Program Files\\Mouse Demos\\Uninstall.exe"_qs, {u"/S"_qs});
        QCOMPARE(registryValue(u"DisplayName"_qs), QString());
        const std::set<QString> after = filesIn(prefix.driveC());
        std::set<QString> left;
        for (const QString &file : after)
            if (!before.count(file)
                && (file.contains(u"Mouse Demos"_qs) || file.contains(u"mousedemos"_qs) || file.endsWith(u".exe"_qs)
                    || file.endsWith(u".dll"_qs)))
                left.insert(file);
        QVERIFY2(left.empty(), qPrintable(u"left behind: "_qs + QStringList(left.begin(), left.end()).join(u", ")));
        QVERIFY(!installed.exists());
        QVERIFY(!menu.exists());
    }
};

QTEST_GUILESS_MAIN(TestWindowsInstaller)
#include "tst_windows_installer.moc"
