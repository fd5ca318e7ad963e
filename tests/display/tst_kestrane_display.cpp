#include "circle.h"
#include "display_test.h"
#include "marks.h"
#include "picture_comparison.h"
#include "points.h"

#include <QtCore/qscopeguard.h>
#include <QtTest/qtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <memory>

namespace {

const QSize clientSize(312, 213);
const QRect button(120, 176, 81, 33);

// Distinct points over the free surface, far enough apart that no two circles touch.
std::vector<QPoint> grid(int spacing)
{
    // A circle covers 6 by 6 pixels from 3 left of and above its centre, so starting at 6 leaves a
    // clear edge that keeps pixel (2, 2) plain for painted(). With a spacing of 9 there are 34
    // columns, up to x = 303, and 19 rows, up to y = 168: 646 points.
    std::vector<QPoint> points;
    for (int y = 6; y + 4 < button.top(); y += spacing)
        for (int x = 6; x + 4 < clientSize.width(); x += spacing)
            points.emplace_back(x, y);
    return points;
}

} // namespace

class TestKestraneDisplay : public DisplayTest {
    Q_OBJECT

    QRgb background = 0;

    QImage shot() const { return session->screenshot(client); }
    QPoint screen(QPoint inClient) const { return client.topLeft() + inClient; }
    std::vector<QPoint> onScreen(const std::vector<QPoint> &points) const
    {
        return translated(points, client.topLeft());
    }
    size_t circlesShown() const { return marks(shot(), background, button).size(); }
    // The window as it looks with these circles, in the ink of those drawn.
    QImage expected(const std::vector<QPoint> &centres) const
    {
        const QRgb ink = inkOf(shot(), background, button);
        return surfaceWithCircles(client.size(), background, ink, centres);
    }
    // Keeps the last screenshot of a failed test for a person to look at.
    auto keepOnFailure() const
    {
        return qScopeGuard([this] {
            if (QTest::currentTestFailed())
                qInfo("the window as it was last seen: %s", qPrintable(keepPicture(shot(), u"seen"_qs)));
        });
    }

    // Painted: the surface plain, the button drawn on it.
    bool painted()
    {
        const QImage image = shot();
        background = image.pixel(2, 2);
        // A window not yet painted may be one plain colour and so have no marks outside the
        // button; marks inside it tell that the button has been drawn.
        return marks(image, background, button).empty() && !marks(image.copy(button), background).empty();
    }
    void start(const QString &path)
    {
        startProgram(*session, program, window, u"Programa MouseMove"_qs, path);
        if (QTest::currentTestFailed())
            return;
        client = session->clientGeometry(window);
        QCOMPARE(client.size(), clientSize);
        QTRY_VERIFY(painted());
    }

private Q_SLOTS:
    void init()
    {
        openDisplay(windowManagerOfTest());
        if (!QTest::currentTestFailed())
            start(QStringLiteral(KESTRANE_PROGRAM));
    }
    void cleanup() { closeDisplay(); }

    void burstDrawsEveryMove_data()
    {
        // clang-format off
        QTest::addColumn<int>("spacing");
        QTest::newRow("spaced 9 pixels apart") << 9;
        QTest::newRow("spaced 12 pixels apart") << 12;
        // clang-format on
    }
    void burstDrawsEveryMove()
    {
        QFETCH(int, spacing);
        const std::vector<QPoint> points = grid(spacing);
        const auto keep = keepOnFailure();
        session->movePointerThrough(onScreen(points));
        TRY_COMPARE_PICTURE_WITH_TIMEOUT(shot(), expected(points), button, 10000);
        // Nothing more arrives later.
        waitUntilSettled(*session, *program);
        QCOMPARE(circlesShown(), points.size());
    }

    void movesOverTheButtonDrawNothing()
    {
        // circlesShown() leaves out the button's area, so the points near its edges matter: a
        // circle at (121, 208) would reach down to y = 210, two pixels below the button, and be
        // counted.
        session->movePointerThrough(onScreen({{125, 180}, {140, 185}, {160, 192}, {199, 207}, {121, 208}, {150, 200}}));
        waitUntilSettled(*session, *program);
        QCOMPARE(circlesShown(), size_t(0));
    }

    void dragBeyondTheEdges()
    {
        const QPoint start(300, 100);
        session->movePointer(screen(start));
        QTRY_COMPARE(circlesShown(), size_t(1));
        session->button(1, true);
        // openbox holds the pointer while it deals with a press on a window,
        // and moves in that time never reach the window; a person's drag
        // starts later than that.
        waitUntilSettled(*session, *program);
        // Right and below only: the window may sit at the screen's top-left corner.
        const std::vector<QPoint> beyond{{313, 100}, {340, 140}, {60, 214}, {60, 250}, {400, 300}};
        session->movePointerThrough(onScreen(beyond));
        session->button(1, false);
        std::vector<QPoint> all{start};
        all.insert(all.end(), beyond.begin(), beyond.end());
        TRY_COMPARE_PICTURE(shot(), expected(all), button);
        const QRect area(QPoint(), clientSize);
        const auto reachingIn =
            std::count_if(all.begin(), all.end(), [&](QPoint at) { return circleBox(at).intersects(area); });
        QCOMPARE(circlesShown(), size_t(reachingIn));
    }

    // The pointer never moves: the window comes to it. The X server reports
    // that arrival with an enter alone, which draws its circle, and the press
    // that follows, where Qt makes up a motion, adds none.
    void windowMovedUnderTheRestingPointer()
    {
        const auto keep = keepOnFailure();
        const QPoint resting = screen(QPoint(clientSize.width() + 30, 60));
        session->movePointer(resting);
        waitUntilSettled(*session, *program);
        QCOMPARE(circlesShown(), size_t(0));
        const QRect before = client;
        session->move(window, client.topLeft() + QPoint(60, 0));
        QTRY_VERIFY(session->clientGeometry(window) != before);
        client = session->clientGeometry(window);
        const QPoint at = resting - client.topLeft();
        QVERIFY2(QRect(QPoint(), clientSize).contains(at) && !button.contains(at),
                 qPrintable(u"the pointer is at (%1, %2) of the window"_qs.arg(at.x()).arg(at.y())));
        QTRY_COMPARE(circlesShown(), size_t(1));
        COMPARE_PICTURE(shot(), expected({at}), button);
        QCOMPARE(marks(shot(), background, button).front(), circleBox(at));
        session->button(1, true);
        session->button(1, false);
        waitUntilSettled(*session, *program);
        QCOMPARE(circlesShown(), size_t(1));
    }

    void trailSurvivesCovering()
    {
        session->movePointerThrough(onScreen(grid(20)));
        QTRY_COMPARE(circlesShown(), grid(20).size());
        const QImage before = shot();
        session->movePointer(QPoint(1000, 700));
        const XWindow cover = session->cover(client.adjusted(-10, -10, 10, 10));
        QTRY_VERIFY(shot() != before);
        session->uncover(cover);
        TRY_COMPARE_PICTURE(shot(), before);
    }

    void trailSurvivesMinimising()
    {
        if (windowManagerOfTest() == XSession::WindowManager::Bare)
            QSKIP("minimising needs a window manager");
        session->movePointerThrough(onScreen(grid(20)));
        QTRY_COMPARE(circlesShown(), grid(20).size());
        const QImage before = shot();
        session->movePointer(QPoint(1000, 700));
        session->minimise(window);
        QTRY_VERIFY(!session->isViewable(window));
        session->restore(window);
        QTRY_VERIFY(session->isViewable(window));
        TRY_COMPARE_PICTURE(shot(), before);
    }

    void resizingKeepsTrailAndButton()
    {
        const std::vector<QPoint> points = grid(20);
        session->movePointerThrough(onScreen(points));
        QTRY_COMPARE(circlesShown(), points.size());
        const QImage buttonBefore = session->screenshot(button.translated(client.topLeft()));
        session->movePointer(QPoint(1000, 700));
        session->resize(window, QSize(450, 320));
        QTRY_COMPARE(session->clientGeometry(window).size(), QSize(450, 320));
        client = session->clientGeometry(window);
        const QPoint inNewPart(400, 280);
        session->movePointer(screen(inNewPart));
        std::vector<QPoint> all = points;
        all.push_back(inNewPart);
        TRY_COMPARE_PICTURE(shot(), expected(all), button);
        COMPARE_PICTURE(session->screenshot(button.translated(client.topLeft())), buttonBefore);
    }

    void ends_data()
    {
        // clang-format off
        QTest::addColumn<Ending>("ending");
        // Only this row carries a point, the button's centre (160, 192); the key rows leave it
        // empty and give the keys, and closing needs neither.
        QTest::newRow("the exit button clicked") << Ending{Ending::Way::Click, button.center()};
        QTest::newRow("Alt+S") << Ending{Ending::Way::Keys, {}, {XK_Alt_L, XK_s}};
        QTest::newRow("Space on the button") << Ending{Ending::Way::Keys, {}, {XK_space}};
        QTest::newRow("Return on the button") << Ending{Ending::Way::Keys, {}, {XK_Return}};
        QTest::newRow("keypad Enter on the button") << Ending{Ending::Way::Keys, {}, {XK_KP_Enter}};
        QTest::newRow("the window closed") << Ending{Ending::Way::Close};
        // clang-format on
    }
    void ends()
    {
        QFETCH(Ending, ending);
        verifyEndsBy(*session, window, *program, ending);
    }
};

QTEST_GUILESS_MAIN(TestKestraneDisplay)
#include "tst_kestrane_display.moc"
