#pragma once

#include <QtCore/qdir.h>
#include <QtCore/qprocess.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <memory>

// A wine prefix of one test program's own, in a temporary folder: made at the
// start, and at the end its wineserver ended, which ends every Windows
// process still running in it, and the folder removed. The checks use
// QtTest's macros; a caller goes on only while QTest::currentTestFailed() is
// false.
class WinePrefix {
public:
    // `display` is the X display its windows go to; none for programs that
    // show no window, such as those on Qt's offscreen platform.
    explicit WinePrefix(const QString &display = {}) : m_display(display) {}
    ~WinePrefix()
    {
        if (m_made) {
            QProcess server;
            server.setProcessEnvironment(environment());
            server.start(u"wineserver"_qs, {u"-k"_qs});
            server.waitForFinished(60000);
        }
    }
    WinePrefix(const WinePrefix &) = delete;
    WinePrefix &operator=(const WinePrefix &) = delete;

    // Makes the prefix: wine's first start there sets up its registry and
    // its C: drive, and takes seconds.
    void make()
    {
        QVERIFY(m_folder.isValid());
        m_made = true;
        std::unique_ptr<QProcess> boot = start(u"wineboot"_qs, {u"--init"_qs}, Wrapped::Not);
        QVERIFY2(boot->waitForFinished(300000), "wineboot did not end");
        waitUntilAllEnded();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"WINEPREFIX"_qs, m_folder.path());
        environment.insert(u"WINEARCH"_qs, u"win64"_qs);
        environment.insert(u"WINEDEBUG"_qs, u"-all"_qs);
        // No offer to install wine's .NET and HTML engines: nothing here needs them.
        environment.insert(u"WINEDLLOVERRIDES"_qs, u"mscoree=;mshtml="_qs);
        environment.remove(u"WAYLAND_DISPLAY"_qs);
        if (m_display.isEmpty())
            environment.remove(u"DISPLAY"_qs);
        else
            environment.insert(u"DISPLAY"_qs, m_display);
        return environment;
    }

    enum class Wrapped { ByWine, Not };
    // Starts a Windows program (through wine) or one of wine's own tools.
    std::unique_ptr<QProcess> start(const QString &program, const QStringList &arguments = {},
                                    Wrapped wrapped = Wrapped::ByWine,
                                    QProcessEnvironment settings = QProcessEnvironment()) const
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = this->environment();
        // wine hands Qt's variables to Windows programs only under a WINE
        // prefix, so that Windows programs do not take a Linux Qt's settings.
        for (const QString &name : settings.keys())
            environment.insert(name.startsWith(u"QT_"_qs) ? u"WINE"_qs + name : name, settings.value(name));
        process->setProcessEnvironment(environment);
        if (wrapped == Wrapped::ByWine)
            process->start(u"wine"_qs, QStringList{program} + arguments);
        else
            process->start(program, arguments);
        return process;
    }

    // Until every Windows process of the prefix has ended, an uninstaller
    // that goes on from a copy of itself included.
    void waitUntilAllEnded() const
    {
        std::unique_ptr<QProcess> server = start(u"wineserver"_qs, {u"-w"_qs}, Wrapped::Not);
        QVERIFY2(server->waitForFinished(300000), "the prefix's programs did not end");
    }

    // The prefix's C: drive, as a folder here.
    QDir driveC() const { return QDir(m_folder.filePath(u"drive_c"_qs)); }
    // A file of this machine as wine's programs name it, on its drive Z:.
    static QString windowsPath(const QString &path)
    {
        return u"Z:"_qs + QDir::toNativeSeparators(path).replace(u'/', u'\\');
    }

private:
    QTemporaryDir m_folder;
    QString m_display;
    bool m_made = false;
};
