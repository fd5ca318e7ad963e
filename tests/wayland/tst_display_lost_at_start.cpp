#include "inheriting.h"
#include "sway_session.h"
#include "xsession.h"

#include <QtCore/qelapsedtimer.h>
#include <QtCore/qprocess.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qthread.h>
#include <QtTest/qtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <memory>
#include <vector>

// Both programs started again and again with their display killed from 0 to
// 150 ms after each start, on X11 (Xvfb) and on Wayland (sway), half of the
// starts with so many descriptors inherited that their own connection to the
// display lands above them. Each start
// ends with one line that names the program and says the display went away,
// or that it could not be reached when it was gone before, and status 1. The
// moments of Qt's set-up where a lost display once made it crash, say nothing
// or give another cause are a few milliseconds wide, and so the starts are
// many: each display takes a batch of them, started so that it dies at the
// delay each one is given.
namespace {

enum class Platform { X11, Wayland };

constexpr int batches = 40, startsABatch = 8, latestMs = 150;

struct Start {
    QString path;
    int delayMs = 0;
    // With 5000 descriptors inherited, so that its own connection lands
    // above them (tests/support/inheriting.cpp).
    bool inheriting = false;
    std::unique_ptr<QProcess> process;
};

// One display for a batch of starts.
class BatchDisplay {
public:
    explicit BatchDisplay(Platform platform)
    {
        if (platform == Platform::X11)
            m_x = std::make_unique<XSession>(XSession::WindowManager::Bare);
        else
            m_sway = std::make_unique<SwaySession>();
    }
    QString failure() const
    {
        if (m_x)
            return m_x->isReady() ? QString() : m_x->failure();
        return m_sway->isReady() ? QString() : m_sway->failure();
    }
    std::unique_ptr<QProcess> launch(const Start &start) const
    {
        const auto [program, arguments] =
            inheriting(start.inheriting ? QStringList{u"--descriptors"_qs, u"5000"_qs} : QStringList{}, start.path);
        if (m_sway)
            return m_sway->launch(program, CompositorSession::Platform::Wayland, {},
                                  CompositorSession::ClientFrame::None, arguments);
        // Without Qt's warning that it has no runtime folder, and without a
        // Wayland display that Qt would prefer.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_qs, m_runtime.path());
        environment.remove(u"WAYLAND_DISPLAY"_qs);
        return m_x->launch(program, arguments, environment);
    }
    void kill()
    {
        if (m_x)
            m_x->endServer();
        else
            m_sway->kill();
    }

private:
    QTemporaryDir m_runtime;
    std::unique_ptr<XSession> m_x;
    std::unique_ptr<SwaySession> m_sway;
};

QString nameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

// How a start ended: lost or not reached, as it should, or otherwise.
struct Outcome {
    QString kind;
    QString said;
    bool right() const { return kind == u"lost" || kind == u"not reached"; }
};

Outcome outcome(QProcess &process, const QString &path, Platform platform)
{
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return {u"running 10 s after"_qs, {}};
    }
    const QString said = QString::fromLocal8Bit(process.readAllStandardError());
    if (process.exitStatus() == QProcess::CrashExit)
        return {u"ended by signal %1"_qs.arg(process.exitCode()), said};
    if (process.exitCode() != 1)
        return {u"status %1"_qs.arg(process.exitCode()), said};
    if (said.isEmpty())
        return {u"silent"_qs, said};
    const QString name = QRegularExpression::escape(nameOf(path));
    const QString lost =
        platform == Platform::X11 ? u"the X11 connection broke"_qs : u"the Wayland connection broke"_qs;
    const QString notReached = platform == Platform::X11 ? u"could not connect to display :\\d+"_qs
                                                         : u"Failed to create wl_display \\([^)]*\\)"_qs;
    if (QRegularExpression(u"^%1: %2\\n$"_qs.arg(name, lost)).match(said).hasMatch())
        return {u"lost"_qs, said};
    if (QRegularExpression(u"^%1: cannot open the window system: %2\\n$"_qs.arg(name, notReached))
            .match(said)
            .hasMatch())
        return {u"not reached"_qs, said};
    return {said.count(u'\n') > 1 ? u"more than one line"_qs : u"another line"_qs, said};
}

void waitUntil(const QElapsedTimer &clock, qint64 ms)
{
    if (const qint64 left = ms - clock.elapsed(); left > 0)
        QThread::msleep(quint64(left));
}

} // namespace

Q_DECLARE_METATYPE(Platform)

class TestDisplayLostAtStart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Eight programs start at once again and again: the rest of the suite,
    // running beside, comes first.
    void initTestCase() { QVERIFY(nice(10) != -1 || errno == 0); }

    void eachStartSaysSo_data()
    {
        QTest::addColumn<Platform>("platform");
        QTest::newRow("X11") << Platform::X11;
        QTest::newRow("Wayland") << Platform::Wayland;
    }
    void eachStartSaysSo()
    {
        QFETCH(Platform, platform);
        const QString paths[] = {QStringLiteral(MOVE_PROGRAM), QStringLiteral(KESTRANE_PROGRAM)};
        constexpr int starts = batches * startsABatch;
        // By outcome, and by the delay's third of the range.
        std::map<QString, std::array<int, 3>> counts;
        QStringList wrong;
        QElapsedTimer took;
        took.start();
        for (int batch = 0; batch < batches; ++batch) {
            // The delays of all starts run evenly from 0 to the latest; each
            // batch takes every one in `batches`, of both programs in turn.
            std::vector<Start> batchStarts;
            // Both programs in turn, and each pair of them with descriptors
            // inherited or without.
            for (int k = batch; k < starts; k += batches)
                batchStarts.push_back(
                    {paths[(k + k / batches) % 2], k * latestMs / (starts - 1), k / batches / 2 % 2 == 1, nullptr});
            std::sort(batchStarts.begin(), batchStarts.end(),
                      [](const Start &a, const Start &b) { return a.delayMs > b.delayMs; });
            BatchDisplay display(platform);
            QVERIFY2(display.failure().isEmpty(), qPrintable(display.failure()));
            QElapsedTimer clock;
            clock.start();
            for (Start &start : batchStarts) {
                waitUntil(clock, latestMs - start.delayMs);
                start.process = display.launch(start);
            }
            waitUntil(clock, latestMs);
            display.kill();
            for (Start &start : batchStarts) {
                const Outcome ended = outcome(*start.process, start.path, platform);
                ++counts[ended.kind][std::min(2, start.delayMs * 3 / (latestMs + 1))];
                if (!ended.right())
                    wrong << u"%1%2, display killed %3 ms after it started: %4: %5"_qs.arg(nameOf(start.path))
                                 .arg(start.inheriting ? u" inheriting 5000 descriptors"_qs : QString())
                                 .arg(start.delayMs)
                                 .arg(ended.kind, ended.said.trimmed());
            }
        }
        qInfo("%d starts in %lld s; at 0-49, 50-99 and 100-150 ms:", starts, took.elapsed() / 1000);
        for (const auto &[kind, byDelay] : counts)
            qInfo("  %s: %d, %d, %d", qPrintable(kind), byDelay[0], byDelay[1], byDelay[2]);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestDisplayLostAtStart)
#include "tst_display_lost_at_start.moc"
