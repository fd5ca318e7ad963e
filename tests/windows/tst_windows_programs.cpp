#include "circle.h"
#include "decoded_bmp.h"
#include "display_test.h"
#include "marks.h"
#include "picture_comparison.h"
#include "points.h"
#include "wine.h"

#include <move/pictures.h>

#include <QtTest/qtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <memory>

namespace {

const QRect moveClient(271, 263, 372, 167); // Move's described place and size
const QColor yellow(255, 255, 0);
const QPoint cupStart(120, 24), clubStart(160, 24);
const QSize kestraneSize(312, 213);
const QRect salir(120, 176, 81, 33);
// Windows's first start in a new prefix takes a while.
constexpr int startMs = 120000;

QImage picture(std::span<const unsigned char> bytes)
{
    return decodedBmp(bytes).convertToFormat(QImage::Format_RGB32);
}

} // namespace

// The Windows build's programs under wine, on Xvfb with openbox, driven with
// real input: as on X11, but through Windows's window messages and Qt's
// windows platform.
class TestWindowsPrograms : public DisplayTest {
    Q_OBJECT

    std::unique_ptr<WinePrefix> prefix;
    QRgb background = 0;

    QImage shot() const { return session->screenshot(client); }
    QPoint screen(QPoint inClient) const { return client.topLeft() + inClient; }
    bool shows(const QImage &image, QPoint at) const
    {
        return session->screenshot(QRect(screen(at), image.size())) == image;
    }
    bool isYellow(QRect area) const
    {
        const QImage part = session->screenshot(area.translated(client.topLeft()));
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                if (part.pixelColor(x, y) != yellow)
                    return false;
        return true;
    }
    void start(const QString &exe, const QString &title)
    {
        program = session->launch(u"wine"_qs, {exe}, prefix->environment());
        QVERIFY(program->waitForStarted());
        window = session->waitForWindow(title, startMs);
        QVERIFY2(window,
                 qPrintable(u"no window; stderr: "_qs + QString::fromLocal8Bit(program->readAllStandardError())));
    }
    void startMove()
    {
        start(QStringLiteral(WINDOWS_FOLDER "/Move.exe"), u"Programa Move"_qs);
        if (QTest::currentTestFailed())
            return;
        client = moveClient;
        QTRY_VERIFY_WITH_TIMEOUT(shows(picture(move::cupPicture()), cupStart), startMs);
    }
    size_t circles() const { return marks(shot(), background, salir).size(); }
    void startKestrane()
    {
        start(QStringLiteral(WINDOWS_FOLDER "/Kestrane.exe"), u"Programa MouseMove"_qs);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(session->clientGeometry(window).size(), kestraneSize, startMs);
        client = session->clientGeometry(window);
        // Painted: the surface plain, the button drawn on it.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QImage image = shot();
                background = image.pixel(2, 2);
                return marks(image, background, salir).empty() && !marks(image.copy(salir), background).empty();
            }(),
            startMs);
    }
    // The window as it looks with these circles, the ink taken from a drawn one.
    QImage expected(const std::vector<QPoint> &centres) const
    {
        const QRgb ink = shot().pixel(centres.front() - QPoint(0, 3));
        return surfaceWithCircles(client.size(), background, ink, centres);
    }

private Q_SLOTS:
    void initTestCase()
    {
        openDisplay(XSession::WindowManager::Openbox);
        if (QTest::currentTestFailed())
            return;
        prefix = std::make_unique<WinePrefix>();
        prefix->make();
    }
    void init() { session->movePointer(QPoint(1000, 700)); }
    void cleanup()
    {
        closeAndVerifyExit(*session, window, program);
        window = 0;
    }
    void cleanupTestCase()
    {
        prefix.reset();
        session.reset();
    }

    // Its client area is where the description puts it, as the X server has it.
    void movePlace()
    {
        startMove();
        QCOMPARE(session->clientGeometry(window), moveClient);
    }

    void movePressMovesTheCupExactly()
    {
        startMove();
        session->click(screen(QPoint(150, 120)));
        QTRY_VERIFY(shows(picture(move::cupPicture()), QPoint(150, 120)));
        QVERIFY(isYellow(QRect(cupStart, QSize(24, 22))));
        QVERIFY(shows(picture(move::clubPicture()), clubStart));
    }

    void movePressesOnControlsMoveNothing()
    {
        startMove();
        session->focus(window);
        waitUntilSettled(*session, *program);
        const QImage before = shot();
        for (const QPoint at : {QPoint(132, 35), QPoint(160, 24), QPoint(60, 40), QPoint(312, 140), QPoint(280, 36)}) {
            session->click(screen(at));
            waitUntilSettled(*session, *program);
        }
        session->movePointer(screen(QPoint(200, 150)));
        waitUntilSettled(*session, *program);
        QCOMPARE(shot(), before);
    }

    // Alt+L chooses the club and Alt+T centres it; Alt+E ends the program.
    void moveAccessKeys()
    {
        startMove();
        session->focus(window);
        session->chord({XK_Alt_L, XK_l});
        session->chord({XK_Alt_L, XK_t});
        session->click(screen(QPoint(100, 100)));
        QTRY_VERIFY(shows(picture(move::clubPicture()), QPoint(88, 89)));
        QVERIFY(shows(picture(move::cupPicture()), cupStart));
        session->focus(window);
        session->chord({XK_Alt_L, XK_e});
        verifyExit(*program, 0);
        window = 0;
    }

    // Moved one at a time, each move waited for: the arrival draws one circle
    // and every move after it one more, each at its point; over the button,
    // none.
    void kestraneCirclePerMove()
    {
        startKestrane();
        const std::vector<QPoint> points{{40, 40}, {60, 45}, {80, 60}, {100, 90}, {140, 120}, {200, 60}, {260, 150}};
        std::vector<QPoint> drawn;
        for (const QPoint at : points) {
            session->movePointer(screen(at));
            drawn.push_back(at);
            TRY_COMPARE_PICTURE_WITH_TIMEOUT(shot(), expected(drawn), salir, 30000);
        }
        const QImage buttonBefore = session->screenshot(salir.translated(client.topLeft()));
        for (const QPoint at : {QPoint(125, 180), QPoint(160, 192), QPoint(199, 207)})
            session->movePointer(screen(at));
        // Out again: its circle shows once the moves before it have been dealt with.
        session->movePointer(screen(QPoint(160, 150)));
        drawn.emplace_back(160, 150);
        TRY_COMPARE_PICTURE(shot(), expected(drawn), salir);
        waitUntilSettled(*session, *program);
        COMPARE_PICTURE(shot(), expected(drawn), salir);
        QCOMPARE(circles(), drawn.size());
        QCOMPARE(session->screenshot(salir.translated(client.topLeft())), buttonBefore);
    }

    // Sent as fast as XTest takes them, moves may be merged before Qt sees
    // them (wine's X11 driver and its server merge queued motion, as Windows
    // merges WM_MOUSEMOVE), but none is made up: each circle is at a point
    // sent, and the last point is drawn.
    void kestraneBurstInventsNothing()
    {
        startKestrane();
        std::vector<QPoint> points;
        for (int y = 10; y + 4 < salir.top(); y += 12)
            for (int x = 10; x + 4 < kestraneSize.width(); x += 12)
                points.emplace_back(x, y);
        session->movePointerThrough(translated(points, client.topLeft()));
        const QPoint last = points.back();
        QTRY_VERIFY_WITH_TIMEOUT(std::ranges::count(marks(shot(), background, salir), circleBox(last)) == 1, 30000);
        waitUntilSettled(*session, *program);
        const std::vector<QRect> found = marks(shot(), background, salir);
        for (const QRect &mark : found)
            QVERIFY2(std::ranges::any_of(points, [&](QPoint at) { return circleBox(at) == mark; }),
                     qPrintable(u"a mark at (%1, %2) %3 x %4 where no move went"_qs.arg(mark.x())
                                    .arg(mark.y())
                                    .arg(mark.width())
                                    .arg(mark.height())));
        qInfo("%zu of %zu moves sent in a burst were drawn", found.size(), points.size());
    }

    void kestraneAccessKeyEnds()
    {
        startKestrane();
        session->focus(window);
        session->chord({XK_Alt_L, XK_s});
        verifyExit(*program, 0);
        window = 0;
    }
};

QTEST_GUILESS_MAIN(TestWindowsPrograms)
#include "tst_windows_programs.moc"
