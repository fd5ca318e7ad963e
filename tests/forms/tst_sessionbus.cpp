// Private to forms: whether a bus may be found is decided before Qt starts.
#include <forms/startup_p.h>

#include <QtCore/qfile.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

// Where a session bus may be found, the program leaves libdbus to find it;
// only where none may be is libdbus pointed at an address where none answers.
class TestSessionBus : public QObject {
    Q_OBJECT

    QTemporaryDir scratch;
    QByteArray path;

    void writeFile(const QString &name, QFileDevice::Permissions permissions)
    {
        QFile file(scratch.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        QVERIFY(file.setPermissions(permissions));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        QVERIFY(QDir(scratch.path()).mkpath(u"runtime"_qs));
        QVERIFY(QDir(scratch.path()).mkpath(u"bin"_qs));
        QVERIFY(QDir(scratch.path()).mkpath(u"norun"_qs));
        writeFile(u"runtime/bus"_qs, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        writeFile(u"bin/dbus-launch"_qs, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        writeFile(u"norun/dbus-launch"_qs, QFileDevice::ReadOwner);
        path = qgetenv("PATH");
    }
    void cleanup() { qputenv("PATH", path); }

    // Each setting "" unsets the variable; a directory is below the scratch one.
    void mayBeFound_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<QString>("bin");
        QTest::addColumn<bool>("found");
        QTest::newRow("a bus named") << QByteArray("unix:path=/run/user/1000/bus") << QString() << u"norun"_qs << true;
        QTest::newRow("the user's bus socket") << QByteArray() << u"runtime"_qs << u"norun"_qs << true;
        QTest::newRow("dbus-launch on the PATH") << QByteArray() << u"bin"_qs << u"bin"_qs << true;
        QTest::newRow("a dbus-launch that cannot run") << QByteArray() << u"bin"_qs << u"norun"_qs << false;
        QTest::newRow("none") << QByteArray() << QString() << u"norun"_qs << false;
        // clang-format on
    }
    void mayBeFound()
    {
        QFETCH(QByteArray, address);
        QFETCH(QString, runtime);
        QFETCH(QString, bin);
        QFETCH(bool, found);
        if (!found && QFileInfo::exists(u"/usr/bin/dbus-launch"_qs))
            QSKIP("dbus-launch is installed here, so a bus may always be found");
        address.isEmpty() ? qunsetenv("DBUS_SESSION_BUS_ADDRESS") : qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        runtime.isEmpty() ? qunsetenv("XDG_RUNTIME_DIR")
                          : qputenv("XDG_RUNTIME_DIR", scratch.filePath(runtime).toLocal8Bit());
        qputenv("PATH", scratch.filePath(bin).toLocal8Bit());
        QCOMPARE(forms::detail::sessionBusMayBeFound(), found);

        forms::detail::avoidFutileBusSearch();
        QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), found ? address : QByteArray("unix:path=/dev/null"));
    }
};

QTEST_GUILESS_MAIN(TestSessionBus)
#include "tst_sessionbus.moc"
