#include "compositor_session.h"

#include "circle.h"
#include "decoded_bmp.h"
#include "marks.h"
#include "picture_comparison.h"
#include "points.h"
#include "process_stats.h"

#include <move/pictures.h>

#include <QtCore/qregularexpression.h>
#include <QtCore/qtemporaryfile.h>
#include <QtCore/qthread.h>
#include <QtTest/qtest.h>

#include <memory>

// Both programs under a real compositor with real input, on Qt's Wayland
// platform and, where the compositor has XWayland, on X11 through it. The
// compositor is the one COMPOSITOR names: sway, kwin or mutter.
namespace {

using Platform = CompositorSession::Platform;
using ClientFrame = CompositorSession::ClientFrame;

const QPoint origin(100, 100); // where each window is put, in whole pixels

const QString kestraneTitle = u"Programa MouseMove"_qs;
const QSize kestraneClient(312, 213);
const QRect salir(120, 176, 81, 33);
const QPoint overSalir(160, 192);

const QString moveTitle = u"Programa Move"_qs;
const QSize moveClient(372, 167);
const QPoint cupStart(120, 24), clubStart(160, 24);

// Distinct points over Kestrane's free surface, far enough apart that no two circles touch.
std::vector<QPoint> grid(int spacing, size_t count = SIZE_MAX)
{
    std::vector<QPoint> points;
    for (int y = 6; y + 4 < salir.top(); y += spacing)
        for (int x = 6; x + 4 < kestraneClient.width() && points.size() < count; x += spacing)
            points.emplace_back(x, y);
    return points;
}

// Whether `part` is `whole` with none or some of its elements left out.
bool isSubsequence(const std::vector<QPoint> &part, const std::vector<QPoint> &whole)
{
    auto next = whole.begin();
    for (const QPoint point : part) {
        next = std::find(next, whole.end(), point);
        if (next == whole.end())
            return false;
        ++next;
    }
    return true;
}

QString describe(const QRect &rect)
{
    return u"%1 x %2 at %3,%4"_qs.arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

QImage picture(std::span<const unsigned char> bytes)
{
    return decodedBmp(bytes).convertToFormat(QImage::Format_RGB32);
}

} // namespace

Q_DECLARE_METATYPE(CompositorSession::Platform)

class TestWaylandInput : public QObject {
    Q_OBJECT

    std::unique_ptr<CompositorSession> session;
    std::unique_ptr<QProcess> program;
    QString title;
    Platform programPlatform = Platform::Wayland;
    QRect window; // on the screen, with its frame where the program draws one
    QRect client;
    QRgb background = 0;
    QTemporaryFile protocolLog;

    QPoint screen(QPoint inClient) const { return client.topLeft() + inClient; }
    std::vector<QPoint> onScreen(const std::vector<QPoint> &points) const
    {
        return translated(points, client.topLeft());
    }
    QImage shot() const { return session->screenshot(client); }
    std::vector<QRect> circles() const { return marks(shot(), background, salir); }
    // Kestrane's client area as it looks with these circles, in the ink of those drawn.
    QImage expected(const std::vector<QPoint> &centres) const
    {
        return surfaceWithCircles(kestraneClient, background, inkOf(shot(), background, salir), centres);
    }
    // What the window shows at `at` in client pixels, as large as `image`.
    QImage shown(QPoint at, const QImage &image) const { return session->screenshot(QRect(screen(at), image.size())); }

    // The compositor has passed on all input sent so far and the program has
    // dealt with it: what it would draw wrongly, it has drawn by then.
    void settle()
    {
        QVERIFY2(session->sync(), "the compositor did not take the input");
        std::vector<qint64> pids = session->processes(programPlatform);
        pids.push_back(program->processId());
        QVERIFY2(waitUntilIdle(pids, 3, [] { QThread::msleep(10); }), "the program or the compositor stayed busy");
    }
    // The Wayland pointer events the program has received since last asked:
    // where they put the pointer, surface-local, in order (each motion, and
    // each enter that no motion to the same place follows), and how many
    // times the pointer left.
    struct Received {
        std::vector<QPoint> places;
        int leaves = 0;
    };
    Received pointerEventsSince(qint64 from) const
    {
        static const QRegularExpression event(u"wl_pointer@\\d+\\.(?:(enter)\\([^,]*, [^,]*|motion\\([^,]*), "
                                              "(-?[\\d.]+), (-?[\\d.]+)\\)|wl_pointer@\\d+\\.(leave)\\("_qs);
        QFile log(protocolLog.fileName());
        if (!log.open(QIODevice::ReadOnly) || !log.seek(from))
            return {};
        const QByteArray added = log.readAll();
        Received received;
        bool entered = false;
        for (const QRegularExpressionMatch &match : event.globalMatch(QString::fromLatin1(added))) {
            if (!match.captured(4).isEmpty()) {
                ++received.leaves;
                continue;
            }
            const QPoint at(qRound(match.captured(2).toDouble()), qRound(match.captured(3).toDouble()));
            const bool enter = !match.captured(1).isEmpty();
            if (entered && !enter && received.places.back() == at) {
                entered = false;
                continue;
            }
            entered = enter;
            received.places.push_back(at);
        }
        return received;
    }

    // Starts the program and waits for its window with a client area of
    // `clientSize`: where a compositor is watched through screenshots, they
    // may catch the window still growing into place.
    void start(const QString &path, const QString &windowTitle, QSize clientSize, Platform platform,
               bool logProtocol = false, ClientFrame frame = ClientFrame::None)
    {
        title = windowTitle;
        programPlatform = platform;
        if (logProtocol) {
            QVERIFY(protocolLog.open());
        }
        program = session->launch(path, platform, logProtocol ? protocolLog.fileName() : QString(), frame);
        QVERIFY2(program->waitForStarted(), "the program did not start");
        auto placed = [&] {
            client = window = session->place(title, origin);
            return frame == ClientFrame::None
                       ? window.size() == clientSize
                       : window.width() > clientSize.width() && window.height() > clientSize.height();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(placed(),
                                  qPrintable(u"no window with a client area of %1 x %2 (found %3 x %4); "
                                             "the program's stderr: "_qs.arg(clientSize.width())
                                                 .arg(clientSize.height())
                                                 .arg(window.width())
                                                 .arg(window.height())
                                             + QString::fromLocal8Bit(program->readAllStandardError())),
                                  20000);
    }
    void startKestrane(Platform platform, bool logProtocol = false, ClientFrame frame = ClientFrame::None)
    {
        // The pointer waits over the button, where moves draw nothing.
        session->movePointer(origin + overSalir);
        start(QStringLiteral(KESTRANE_PROGRAM), kestraneTitle, kestraneClient, platform, logProtocol, frame);
        if (QTest::currentTestFailed())
            return;
        if (frame == ClientFrame::Qt) {
            // Qt's frame is as wide on the left, the right and the bottom,
            // with the title bar above.
            const int side = (window.width() - kestraneClient.width()) / 2;
            client = QRect(QPoint(window.left() + side, window.bottom() + 1 - side - kestraneClient.height()),
                           kestraneClient);
            QVERIFY2(side > 0 && client.top() > window.top() + side, "no frame round the window");
        }
        QCOMPARE(client.size(), kestraneClient);
        // Painted: the surface plain, the button drawn on it.
        std::vector<QRect> stray;
        bool buttonDrawn = false;
        auto painted = [&] {
            const QImage image = shot();
            background = image.pixel(2, 2);
            stray = marks(image, background, salir);
            buttonDrawn = !marks(image.copy(salir), background).empty();
            return stray.empty() && buttonDrawn;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(
            painted(),
            qPrintable(u"the button %1; %2 marks beside it%3"_qs.arg(buttonDrawn ? u"drawn"_qs : u"not drawn"_qs)
                           .arg(stray.size())
                           .arg(stray.empty() ? QString() : u", the first "_qs + describe(stray.front()))),
            10000);
        settle();
        QCOMPARE(circles().size(), size_t(0));
    }
    void startMove(Platform platform)
    {
        session->movePointer(QPoint(900, 700));
        start(QStringLiteral(MOVE_PROGRAM), moveTitle, moveClient, platform);
        if (QTest::currentTestFailed())
            return;
        const QImage cup = picture(move::cupPicture());
        TRY_COMPARE_PICTURE_WITH_TIMEOUT(shown(cupStart, cup), cup, QRect(), 10000);
        settle();
    }
    // The program's connection broke, and the compositor says it dropped the
    // program without telling it why: no protocol error reached the program.
    bool droppedByTheCompositor(qint64 pid) const
    {
        QFile log(protocolLog.fileName());
        if (!log.open(QIODevice::ReadOnly))
            return false;
        const QByteArray said = log.readAll();
        return said.endsWith(" connection broke\n") && !said.contains("wl_display@1.error(") && ends()
               && program->exitCode() == 1 && session->droppedClient(pid);
    }
    // Whether the program still runs, and if not how it ended, with the last
    // line it wrote where its stderr is the protocol log.
    QString programState() const
    {
        if (program->state() != QProcess::NotRunning)
            return u"the program runs"_qs;
        QString last;
        QFile log(protocolLog.fileName());
        if (log.open(QIODevice::ReadOnly))
            last = QString::fromLocal8Bit(log.readAll().trimmed().split('\n').last());
        return u"the program ended with status %1: %2"_qs.arg(program->exitCode()).arg(last);
    }
    // The session's own helpers run processes of their own, and waiting for
    // those can already have seen the program end.
    bool ends() const { return program->state() == QProcess::NotRunning || program->waitForFinished(hungAfterMs); }
    void verifyExit(int status)
    {
        QVERIFY(ends());
        QCOMPARE(program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program->exitCode(), status);
    }

    // Through XWayland, the first click on a window that is not the session's
    // first has been seen to come with a leave between its press and its
    // release, and a button then does not click; a click on the free surface
    // goes first there.
    void clickControl(Platform platform, QPoint at)
    {
        if (platform == Platform::X11) {
            session->click(screen(QPoint(20, 120)));
            settle();
        }
        session->click(screen(at));
    }

    void addPlatforms() const
    {
        QTest::addColumn<Platform>("platform");
        QTest::newRow("Wayland") << Platform::Wayland;
        if (session->offersX11())
            QTest::newRow("X11 through XWayland") << Platform::X11;
    }

private Q_SLOTS:
    void initTestCase()
    {
        session = startCompositor(qEnvironmentVariable("COMPOSITOR"));
        QVERIFY2(session->isReady(), qPrintable(session->failure()));
    }
    void cleanupTestCase() { session.reset(); }
    void cleanup()
    {
        if (program && program->state() != QProcess::NotRunning) {
            session->close(title);
            if (!ends()) {
                program->kill();
                program->waitForFinished();
                QFAIL(qPrintable(u"the program did not end when the compositor closed it; its stderr: "_qs
                                 + QString::fromLocal8Bit(program->readAllStandardError())));
            }
        }
        program.reset();
    }

    void burstDrawsEveryMove_data()
    {
        QTest::addColumn<Platform>("platform");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("pauseMs");
        // clang-format off
        QTest::newRow("Wayland, 646 as fast as they go") << Platform::Wayland << 9 << 646 << 0;
        QTest::newRow("Wayland, 300 paced 1 ms apart") << Platform::Wayland << 12 << 300 << 1;
        if (session->offersX11()) {
            QTest::newRow("X11, 646 as fast as they go") << Platform::X11 << 9 << 646 << 0;
            QTest::newRow("X11, 300 paced 1 ms apart") << Platform::X11 << 12 << 300 << 1;
        }
        // clang-format on
    }
    void burstDrawsEveryMove()
    {
        QFETCH(Platform, platform);
        QFETCH(int, spacing);
        QFETCH(int, count);
        QFETCH(int, pauseMs);
        const bool wayland = platform == Platform::Wayland;
        const std::vector<QPoint> points = grid(spacing, size_t(count));
        QCOMPARE(points.size(), size_t(count));
        qint64 burstStart = 0;
        // A compositor that drops the program for falling behind the flood
        // (droppedClient) is the compositor's doing: the flood goes again to
        // a program started afresh, three times at most.
        for (int attempt = 1;; ++attempt) {
            startKestrane(platform, wayland);
            if (QTest::currentTestFailed())
                return;
            const qint64 pid = program->processId();
            burstStart = QFileInfo(protocolLog.fileName()).size();
            session->movePointerThrough(onScreen(points), pauseMs);
            settle();
            if (QTest::currentTestFailed() || attempt == 3 || !droppedByTheCompositor(pid))
                break;
            qInfo("attempt %d: the compositor dropped the program for an error in their communication, with no "
                  "error sent, after it had received %zu moves",
                  attempt, pointerEventsSince(burstStart).places.size());
        }
        if (QTest::currentTestFailed())
            return;
        // The program's part: a circle for each place the pointer was said
        // to be, each there, awaited whole, as places may still be arriving.
        // Through XWayland the program's own protocol is not logged; there
        // every move sent counts.
        Received events;
        const PictureComparison drawn =
            awaitPicture([&] { return shot(); },
                         [&] {
                             events = wayland ? pointerEventsSince(burstStart) : Received{points};
                             return expected(events.places);
                         },
                         salir, 20000);
        // Only a failure keeps the pictures: QVERIFY2 would make its message either way.
        if (!drawn.same())
            QFAIL(qPrintable(drawn.report()
                             + u"; %1 places received; %2"_qs.arg(events.places.size()).arg(programState())));
        const std::vector<QPoint> &received = events.places;
        // The compositor's part: every move sent reached the program, or, in a
        // flood that the compositor breaks, the others in their order.
        const QString passedOn =
            u"the compositor passed on %1 of the %2 moves"_qs.arg(received.size()).arg(points.size());
        if (pauseMs == 0 && session->breaksFloods() && events.leaves > 0 && received.size() < points.size()
            && isSubsequence(received, points)) {
            qInfo("%s: it sent the window a leave of its own", qPrintable(passedOn));
            return;
        }
        QVERIFY2(received == points, qPrintable(passedOn));
    }

    void movesOverTheButtonDrawNothing_data() { addPlatforms(); }
    void movesOverTheButtonDrawNothing()
    {
        QFETCH(Platform, platform);
        startKestrane(platform);
        if (QTest::currentTestFailed())
            return;
        session->movePointerThrough(onScreen({{125, 180}, {140, 185}, {170, 200}, {199, 207}, {121, 208}}));
        settle();
        QCOMPARE(circles().size(), size_t(0));
    }

    // From outside the window to a point of its free surface: on Wayland an
    // enter alone, on X11 an enter and a motion there. One circle either
    // way, and a press where the pointer rests adds none.
    void arrivalDrawsOneCircle_data() { addPlatforms(); }
    void arrivalDrawsOneCircle()
    {
        QFETCH(Platform, platform);
        startKestrane(platform);
        if (QTest::currentTestFailed())
            return;
        session->movePointer(QPoint(900, 700));
        settle();
        const QPoint at(60, 70);
        session->movePointer(screen(at));
        settle();
        TRY_COMPARE_PICTURE(shot(), expected({at}), salir);
        session->button(BTN_LEFT, true);
        session->button(BTN_LEFT, false);
        settle();
        QCOMPARE(circles().size(), size_t(1));
        COMPARE_PICTURE(shot(), expected({at}), salir);
    }

    // Where Qt draws the window's frame, the pointer coming into the client
    // area draws one circle, where it came in: down from the title bar, or
    // from outside the window.
    void arrivalThroughTheFrameDrawsOneCircle_data()
    {
        QTest::addColumn<bool>("overTheTitleBar");
        QTest::newRow("down from the title bar") << true;
        QTest::newRow("from outside the window") << false;
    }
    void arrivalThroughTheFrameDrawsOneCircle()
    {
        QFETCH(bool, overTheTitleBar);
        if (!session->clientsDrawFrames())
            QSKIP("Qt draws no frame on this compositor");
        startKestrane(Platform::Wayland, false, ClientFrame::Qt);
        if (QTest::currentTestFailed())
            return;
        session->movePointer(QPoint(900, 700));
        const QPoint at(client.width() / 2, 9);
        if (overTheTitleBar)
            session->movePointer(QPoint(screen(at).x(), (window.top() + client.top()) / 2));
        settle();
        session->movePointer(screen(at));
        settle();
        TRY_COMPARE_PICTURE(shot(), expected({at}), salir);
        QCOMPARE(circles().size(), size_t(1));
    }

    void clickMovesTheCup_data() { addPlatforms(); }
    void clickMovesTheCup()
    {
        QFETCH(Platform, platform);
        startMove(platform);
        if (QTest::currentTestFailed())
            return;
        session->click(screen(QPoint(150, 120)));
        const QImage cup = picture(move::cupPicture()), club = picture(move::clubPicture());
        TRY_COMPARE_PICTURE(shown(QPoint(150, 120), cup), cup);
        COMPARE_PICTURE(shown(clubStart, club), club);
    }

    // Alt+L chooses the club and Alt+T the centred anchoring, both before the
    // press that follows at once.
    void accessKeysChooseWhatMoves_data() { addPlatforms(); }
    void accessKeysChooseWhatMoves()
    {
        QFETCH(Platform, platform);
        startMove(platform);
        if (QTest::currentTestFailed())
            return;
        session->chord({KEY_LEFTALT, KEY_L});
        session->chord({KEY_LEFTALT, KEY_T});
        session->click(screen(QPoint(100, 100)));
        const QImage cup = picture(move::cupPicture()), club = picture(move::clubPicture());
        TRY_COMPARE_PICTURE(shown(QPoint(88, 89), club), club);
        COMPARE_PICTURE(shown(cupStart, cup), cup);
    }

    void pressesOnControlsMoveNothing_data() { addPlatforms(); }
    void pressesOnControlsMoveNothing()
    {
        QFETCH(Platform, platform);
        startMove(platform);
        if (QTest::currentTestFailed())
            return;
        const QImage before = shot();
        // The cup, the club's corner, the blank end of the selected "Cup",
        // the frame's empty lower part and its title.
        for (const QPoint at : {QPoint(132, 35), QPoint(160, 24), QPoint(60, 40), QPoint(312, 140), QPoint(280, 36)}) {
            session->click(screen(at));
            settle();
        }
        session->movePointer(QPoint(900, 700));
        settle();
        COMPARE_PICTURE(shot(), before);
    }

    // The compositor shows each window under its menu entry: the app id is
    // the entry's name.
    void appIdIsTheMenuEntry_data()
    {
        QTest::addColumn<bool>("kestrane");
        QTest::addColumn<QString>("entry");
        QTest::newRow("Kestrane") << true << QStringLiteral(KESTRANE_ID);
        QTest::newRow("Move") << false << QStringLiteral(MOVE_ID);
    }
    void appIdIsTheMenuEntry()
    {
        QFETCH(bool, kestrane);
        QFETCH(QString, entry);
        if (kestrane)
            startKestrane(Platform::Wayland);
        else
            startMove(Platform::Wayland);
        if (QTest::currentTestFailed())
            return;
        const std::optional<QString> appId = session->appId(title);
        if (!appId)
            QSKIP("this compositor does not tell the tests a window's app id");
        QCOMPARE(*appId, entry);
        QVERIFY(QFile::exists(QStringLiteral(DESKTOP_ENTRY_DIR "/") + entry + u".desktop"_qs));
        session->close(title);
        verifyExit(0);
    }

    // Each program by its access key, by a click on its exit button and by
    // the compositor's close, each with status 0.
    void programEnds_data()
    {
        QTest::addColumn<Platform>("platform");
        QTest::addColumn<bool>("kestrane");
        QTest::addColumn<unsigned>("accessKey"); // with Alt; 0 for none
        QTest::addColumn<QPoint>("exitButton");  // where to click; null for no click
        std::vector<std::pair<const char *, Platform>> platforms{{"Wayland", Platform::Wayland}};
        if (session->offersX11())
            platforms.emplace_back("X11", Platform::X11);
        for (const auto &[name, platform] : platforms) {
            // clang-format off
            QTest::addRow("%s, Kestrane by Alt+S", name) << platform << true << unsigned(KEY_S) << QPoint();
            QTest::addRow("%s, Kestrane by a click on Salir", name) << platform << true << 0u << salir.center();
            QTest::addRow("%s, Kestrane closed by the compositor", name) << platform << true << 0u << QPoint();
            QTest::addRow("%s, Move by Alt+E", name) << platform << false << unsigned(KEY_E) << QPoint();
            QTest::addRow("%s, Move by a click on Exit", name) << platform << false << 0u << QPoint(40, 144);
            QTest::addRow("%s, Move closed by the compositor", name) << platform << false << 0u << QPoint();
            // clang-format on
        }
    }
    void programEnds()
    {
        QFETCH(Platform, platform);
        QFETCH(bool, kestrane);
        QFETCH(unsigned, accessKey);
        QFETCH(QPoint, exitButton);
        if (kestrane)
            startKestrane(platform);
        else
            startMove(platform);
        if (QTest::currentTestFailed())
            return;
        if (accessKey)
            session->chord({KEY_LEFTALT, accessKey});
        else if (!exitButton.isNull())
            clickControl(platform, exitButton);
        else
            session->close(title);
        verifyExit(0);
    }
};

QTEST_GUILESS_MAIN(TestWaylandInput)
#include "tst_wayland_input.moc"
