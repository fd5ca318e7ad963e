#include <kestrane/frmkestrane.h>

#include <forms/controls.h>
#include <forms/operations.h>

#include "circle.h"
#include "click_ways.h"
#include "marks.h"
#include "picture_comparison.h"
#include "recorder.h"

#include <QtTest/qtest.h>
#include <QtWidgets/qapplication.h>

#include <algorithm>
#include <memory>
#include <vector>

using Points = QList<QPoint>;

namespace {

const QSize client(312, 213);
const QRect button(120, 176, 81, 33);
// Over the button: moves there draw nothing, so each test starts from here.
const QPoint parked(160, 192);
// On the screen, where no window opens.
const QPoint outside(-100, -100);

// Distinct points on a grid far enough apart that no two circles touch.
Points grid(int count)
{
    Points points;
    for (int y = 6; points.size() < count && y < button.top() - 4; y += 9)
        for (int x = 6; points.size() < count && x < client.width() - 4; x += 9)
            points << QPoint(x, y);
    return points;
}

} // namespace

Q_DECLARE_METATYPE(Qt::MouseButton)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

class TestFrmKestrane : public QObject {
    Q_OBJECT

    std::unique_ptr<Recorder> recorder;
    frmKestrane *window = nullptr;

    QWindow *handle() const { return window->windowHandle(); }
    QWidget *exitButton() const { return window->findChild<QWidget *>(u"cmdExit"_qs); }
    QRgb background() const { return window->palette().color(QPalette::Window).rgb(); }
    QRgb ink() const { return window->palette().color(QPalette::WindowText).rgb(); }
    QImage surface() const { return window->grab().toImage(); }
    QImage expected(const Points &centres) const
    {
        return surfaceWithCircles(window->size(), background(), ink(), centres);
    }
    int drawings() const { return int(recorder->calls.count(u"DrawCircle frmKestrane"_qs)); }

    // QTest warns of events past the right or bottom edge, which drags deliver on purpose.
    void expectOutside(QPoint at) const
    {
        if (at.x() >= window->width() || at.y() >= window->height())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"occurs outside target window"_qs));
    }
    // QTest takes (0, 0) to mean the window's centre; no test moves there.
    void moveTo(QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        expectOutside(at);
        QTest::mouseEvent(QTest::MouseMove, handle(), Qt::NoButton, modifiers, at);
    }
    void release(Qt::MouseButton button, QPoint at)
    {
        expectOutside(at);
        QTest::mouseRelease(handle(), button, {}, at);
    }
    void moveThrough(const Points &points)
    {
        for (const QPoint point : points)
            moveTo(point);
    }

private Q_SLOTS:
    void init()
    {
        recorder = std::make_unique<Recorder>();
        // Shown under the pointer, a window has an arrival to draw; these
        // tests start with none.
        QCursor::setPos(outside);
        window = &forms::DefaultInstance<frmKestrane>();
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        moveTo(parked);
        recorder->calls.clear();
    }
    void cleanup()
    {
        forms::UnloadDefaultInstance<frmKestrane>();
        recorder.reset();
    }

    void windowAsDescribed()
    {
        QCOMPARE(window->windowTitle(), u"Programa MouseMove");
        QCOMPARE(window->size(), client);
        const auto controls = window->findChildren<QWidget *>();
        QCOMPARE(controls.size(), 1);
        QCOMPARE(controls.front(), exitButton());
        QCOMPARE(exitButton()->geometry(), button);
        QCOMPARE(static_cast<QAbstractButton *>(exitButton())->text(), u"&Salir");
        QCOMPARE(QApplication::focusWidget(), exitButton());
        QVERIFY(marks(surface(), background(), button).empty());
    }

    void circleLooksRight()
    {
        moveTo(QPoint(100, 50));
        QCOMPARE(drawings(), 1);
        COMPARE_PICTURE(surface(), expected({QPoint(100, 50)}), button);
        const auto found = marks(surface(), background(), button);
        QCOMPARE(found.size(), size_t(1));
        QCOMPARE(found.front(), circleBox(QPoint(100, 50)));
    }

    void circleAtPointer_data()
    {
        // clang-format off
        QTest::addColumn<QPoint>("at");
        QTest::newRow("inside") << QPoint(200, 100);
        QTest::newRow("top-left corner") << QPoint(0, 1);
        QTest::newRow("near the left edge") << QPoint(1, 100);
        QTest::newRow("near the top edge") << QPoint(100, 2);
        QTest::newRow("bottom-right corner") << QPoint(311, 212);
        QTest::newRow("near the right edge") << QPoint(310, 60);
        QTest::newRow("near the bottom edge") << QPoint(60, 211);
        QTest::newRow("beside the button") << QPoint(118, 190);
        QTest::newRow("above the button") << QPoint(150, 174);
        // clang-format on
    }
    void circleAtPointer()
    {
        QFETCH(QPoint, at);
        moveTo(QPoint(30, 30));
        const QImage buttonBefore = surface().copy(button);
        moveTo(at);
        QCOMPARE(drawings(), 2);
        COMPARE_PICTURE(surface(), expected({QPoint(30, 30), at}), button);
        // Drawn beneath the button, which stays whole on top: as the window
        // shows it, not only as the button paints itself.
        COMPARE_PICTURE(surface().copy(button), buttonBefore);
    }

    // The radius as asked for, in twips: at 1x one more or less looks the same.
    void handlerAsksOnlyToDraw()
    {
        moveTo(QPoint(40, 40));
        QCOMPARE(recorder->calls, QStringList{u"DrawCircle frmKestrane"_qs});
        QCOMPARE(recorder->circles.size(), size_t(1));
        const Recorder::Circle &circle = recorder->circles.front();
        QCOMPARE(QPointF(circle.x, circle.y), QPointF(600, 600));
        QCOMPARE(circle.radius, kestraneRadius);
        QVERIFY(recorder->errors.empty());
    }

    void oneCirclePerEvent_data()
    {
        // clang-format off
        QTest::addColumn<bool>("repaintBetween");
        QTest::newRow("no repaint until the end") << false;
        QTest::newRow("a repaint after each") << true;
        // clang-format on
    }
    void oneCirclePerEvent()
    {
        QFETCH(bool, repaintBetween);
        const Points points = grid(400);
        QCOMPARE(points.size(), 400);
        for (const QPoint point : points) {
            moveTo(point);
            if (repaintBetween)
                QCoreApplication::processEvents();
        }
        QCOMPARE(drawings(), 400);
        COMPARE_PICTURE(surface(), expected(points), button);
    }

    // The window system reports an arrival as an enter with a position: alone
    // (Wayland, or a window shown under the pointer) or with a motion to the
    // same point (X11). Either way it is one move, also back at the point the
    // pointer left from; and what follows it is a move, also back to it.
    void arrivalIsOneMove_data()
    {
        // clang-format off
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("shownUnderThePointer");
        QTest::addColumn<Points>("before"); // on the window, then out of it
        QTest::addColumn<Points>("after");  // moves after the arrival
        QTest::addColumn<Points>("circles"); // from the arrival on
        const QPoint free(60, 70), overButton(140, 185), away(90, 70);
        QTest::newRow("moved in over the surface") << free << false << Points{} << Points{} << Points{free};
        QTest::newRow("shown under the pointer") << free << true << Points{} << Points{} << Points{free};
        QTest::newRow("moved in over the button") << overButton << false << Points{} << Points{} << Points{};
        QTest::newRow("shown with the pointer over the button") << overButton << true << Points{} << Points{}
                                                                << Points{};
        QTest::newRow("back in at the point it left") << free << false << Points{free} << Points{}
                                                      << Points{free};
        QTest::newRow("then away and back to it") << free << false << Points{} << Points{away, free}
                                                  << Points{free, away, free};
        // clang-format on
    }
    void arrivalIsOneMove()
    {
        QFETCH(QPoint, at);
        QFETCH(bool, shownUnderThePointer);
        QFETCH(Points, before);
        QFETCH(Points, after);
        QFETCH(Points, circles);
        if (!before.isEmpty()) {
            for (const QPoint point : before) {
                QCursor::setPos(window->mapToGlobal(point));
                QCoreApplication::processEvents();
            }
            QCursor::setPos(outside);
            QCoreApplication::processEvents();
            recorder->calls.clear();
        }
        if (shownUnderThePointer) {
            // A new window opens where the last one was, and the platform
            // reports the pointer it opens under by an enter alone.
            const QPoint origin = window->mapToGlobal(QPoint());
            forms::UnloadDefaultInstance<frmKestrane>();
            QCursor::setPos(origin + at);
            QCoreApplication::processEvents(); // that move, before there is a window to take it
            window = &forms::DefaultInstance<frmKestrane>();
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QCOMPARE(window->mapToGlobal(QPoint()), origin);
        } else {
            QCursor::setPos(window->mapToGlobal(at));
        }
        QCoreApplication::processEvents(); // the window system's queue
        moveThrough(after);
        QCOMPARE(drawings(), int(circles.size()));
        COMPARE_PICTURE(surface(), expected(before + circles), button);
    }

    // Where Qt draws the window's frame itself (Wayland, on a compositor that
    // draws none), the pointer's coming in from the frame is an enter with no
    // position, then at once the enter or the move with its position.
    void enterFromTheFrameIsOneMove_data()
    {
        QTest::addColumn<QEvent::Type>("then");
        QTest::addColumn<Points>("circles");
        QTest::newRow("then the move") << QEvent::MouseMove << Points{QPoint(60, 70)};
        QTest::newRow("then the enter with its position") << QEvent::Enter << Points{QPoint(60, 70)};
        // Nothing follows when the pointer did come in at the window's corner.
        QTest::newRow("alone") << QEvent::None << Points{QPoint(0, 0)};
    }
    void enterFromTheFrameIsOneMove()
    {
        QFETCH(QEvent::Type, then);
        QFETCH(Points, circles);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(handle(), &leave);
        QEnterEvent unplaced{QPointF(), QPointF(), QPointF()};
        QCoreApplication::sendEvent(handle(), &unplaced);
        const QPoint at(60, 70);
        if (then == QEvent::MouseMove) {
            moveTo(at);
        } else if (then == QEvent::Enter) {
            QEnterEvent placed(at, at, window->mapToGlobal(at));
            QCoreApplication::sendEvent(handle(), &placed);
        }
        QCoreApplication::processEvents();
        QCOMPARE(drawings(), int(circles.size()));
        COMPARE_PICTURE(surface(), expected(circles), button);
    }

    // Before a press at a point Qt has no motion for, Qt makes one up. After
    // an arrival there, as when the window moves under a resting pointer,
    // the press adds no circle.
    void pressAfterAnArrivalDrawsNothing()
    {
        moveTo(QPoint(30, 30));
        const QPoint at(200, 90);
        QEnterEvent arrival(at, at, window->mapToGlobal(at));
        QCoreApplication::sendEvent(handle(), &arrival);
        QCOMPARE(drawings(), 2);
        QTest::mousePress(handle(), Qt::LeftButton, {}, at);
        release(Qt::LeftButton, at);
        QCOMPARE(drawings(), 2);
        COMPARE_PICTURE(surface(), expected({QPoint(30, 30), at}), button);
    }

    void slowMovementOverlaps()
    {
        Points path;
        for (int x = 20; x < 70; ++x)
            path << QPoint(x, 80);
        moveThrough(path);
        QCOMPARE(drawings(), 50);
        COMPARE_PICTURE(surface(), expected(path), button);
        const auto found = marks(surface(), background(), button);
        QCOMPARE(found.size(), size_t(1));
        QCOMPARE(found.front(), circleBox(path.front()) | circleBox(path.back()));
    }

    void movesOverTheButtonDrawNothing_data()
    {
        // clang-format off
        QTest::addColumn<Points>("path");
        QTest::newRow("corners") << Points{button.topLeft(), button.topRight(), button.bottomRight(),
                                           button.bottomLeft()};
        QTest::newRow("across") << Points{{125, 180}, {140, 185}, {170, 200}, {195, 205}};
        // clang-format on
    }
    void movesOverTheButtonDrawNothing()
    {
        QFETCH(Points, path);
        moveThrough(path);
        QCOMPARE(drawings(), 0);
        COMPARE_PICTURE(surface(), expected({}), button);
    }

    // The button that took the press takes the moves that follow, over the surface too.
    void dragFromTheButtonDrawsNothing_data()
    {
        // clang-format off
        QTest::addColumn<Qt::MouseButton>("held");
        QTest::newRow("left") << Qt::LeftButton;
        QTest::newRow("right") << Qt::RightButton;
        QTest::newRow("middle") << Qt::MiddleButton;
        // clang-format on
    }
    void dragFromTheButtonDrawsNothing()
    {
        QFETCH(Qt::MouseButton, held);
        QTest::mousePress(handle(), held, {}, parked);
        moveThrough({{150, 150}, {100, 100}, {50, 50}});
        release(held, QPoint(50, 50));
        QCOMPARE(drawings(), 0);
        COMPARE_PICTURE(surface(), expected({}), button);
        QVERIFY(recorder->ends.empty());
    }

    void anyButtonsAnyModifiers_data()
    {
        // clang-format off
        QTest::addColumn<Qt::MouseButton>("held");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        const std::pair<const char *, Qt::MouseButton> buttons[] = {
            {"none", Qt::NoButton}, {"left", Qt::LeftButton}, {"right", Qt::RightButton}, {"middle", Qt::MiddleButton}};
        const std::pair<const char *, Qt::KeyboardModifiers> modifierSets[] = {
            {"plain", {}},
            {"Shift", Qt::ShiftModifier},
            {"Ctrl", Qt::ControlModifier},
            {"Alt", Qt::AltModifier},
            {"Shift+Ctrl+Alt", Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier}};
        for (const auto &[buttonName, held] : buttons)
            for (const auto &[modifierName, modifiers] : modifierSets)
                QTest::addRow("%s %s", buttonName, modifierName) << held << modifiers;
        // clang-format on
    }
    void anyButtonsAnyModifiers()
    {
        QFETCH(Qt::MouseButton, held);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        const QPoint start(50, 50), end(90, 70);
        moveTo(start);
        if (held != Qt::NoButton)
            QTest::mousePress(handle(), held, {}, start);
        moveTo(end, modifiers);
        if (held != Qt::NoButton)
            release(held, end);
        QCOMPARE(drawings(), 2);
        COMPARE_PICTURE(surface(), expected({start, end}), button);
    }

    void dragBeyondTheEdges()
    {
        const QPoint start(300, 100);
        moveTo(start);
        QTest::mousePress(handle(), Qt::LeftButton, {}, start);
        const Points beyond{{313, 100}, {340, 120}, {-50, -50}, {100, -2}, {-2, 150}, {60, 214}, {60, 240}};
        moveThrough(beyond);
        release(Qt::LeftButton, QPoint(60, 240));
        // Every move is drawn; only the circles that reach into the client area show.
        QCOMPARE(drawings(), 1 + int(beyond.size()));
        const Points all = Points{start} + beyond;
        COMPARE_PICTURE(surface(), expected(all), button);
        const QRect area(QPoint(), window->size());
        const auto reachingIn =
            std::count_if(all.begin(), all.end(), [&](QPoint at) { return circleBox(at).intersects(area); });
        QCOMPARE(marks(surface(), background(), button).size(), size_t(reachingIn));
    }

    void trailSurvivesRepaints()
    {
        const Points points = grid(30);
        moveThrough(points);
        window->repaint();
        COMPARE_PICTURE(surface(), expected(points), button);
        window->hide();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        COMPARE_PICTURE(surface(), expected(points), button);
        window->showMinimized();
        window->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        COMPARE_PICTURE(surface(), expected(points), button);
    }

    void resizeKeepsTrailAndButton()
    {
        moveTo(QPoint(300, 200));
        window->resize(500, 400);
        QTRY_COMPARE(window->size(), QSize(500, 400));
        QCOMPARE(exitButton()->geometry(), button);
        moveTo(QPoint(450, 350));
        COMPARE_PICTURE(surface(), expected({QPoint(300, 200), QPoint(450, 350)}), button);

        // Made smaller, a drag past the new edge leaves no mark; made larger
        // again, the trail is back and that drag still shows nothing.
        window->resize(200, 150);
        QTRY_COMPARE(window->size(), QSize(200, 150));
        moveTo(QPoint(100, 100));
        QTest::mousePress(handle(), Qt::LeftButton, {}, QPoint(100, 100));
        moveTo(QPoint(250, 120));
        release(Qt::LeftButton, QPoint(250, 120));
        window->resize(500, 400);
        QTRY_COMPARE(window->size(), QSize(500, 400));
        QCOMPARE(drawings(), 4);
        COMPARE_PICTURE(surface(), expected({QPoint(300, 200), QPoint(450, 350), QPoint(100, 100)}), button);
    }

    void drawsOnTheDefaultInstance()
    {
        std::unique_ptr<frmKestrane> built;
        QVERIFY_THROWS_NO_EXCEPTION(built = forms::Form::create<frmKestrane>());
        frmKestrane &other = *built;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QTest::mouseMove(other.windowHandle(), QPoint(40, 40));
        QCOMPARE(drawings(), 1);
        COMPARE_PICTURE(surface(), expected({QPoint(40, 40)}), button);
        QVERIFY(marks(other.grab().toImage(), background(), button).empty());
    }

    void emptyDefaultInstanceIsCreated()
    {
        forms::UnloadDefaultInstance<frmKestrane>();
        std::unique_ptr<frmKestrane> built;
        QVERIFY_THROWS_NO_EXCEPTION(built = forms::Form::create<frmKestrane>());
        frmKestrane &other = *built;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        recorder->calls.clear();
        QTest::mouseMove(other.windowHandle(), QPoint(40, 40));
        QCOMPARE(recorder->calls, (QStringList{u"DefaultInstance "_qs, u"DrawCircle frmKestrane"_qs}));
        window = &forms::DefaultInstance<frmKestrane>();
        QVERIFY(window != &other);
        QVERIFY(!window->isVisible());
        COMPARE_PICTURE(surface(), expected({QPoint(40, 40)}), button);
        QVERIFY(marks(other.grab().toImage(), background(), button).empty());
    }

    void failures_data()
    {
        // clang-format off
        QTest::addColumn<bool>("unloaded");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("message");
        QTest::newRow("drawing") << false << "DrawCircle frmKestrane"
                                 << "run-time error in frmKestrane (frmKestrane, DrawCircle): injected fault";
        QTest::newRow("creating the default instance")
            << true << "DefaultInstance " << "run-time error in frmKestrane (DefaultInstance): injected fault";
        // clang-format on
    }
    void failures()
    {
        QFETCH(bool, unloaded);
        QFETCH(QString, failing);
        QFETCH(QString, message);
        std::unique_ptr<frmKestrane> other;
        QWindow *target = handle();
        if (unloaded) {
            forms::UnloadDefaultInstance<frmKestrane>();
            QVERIFY_THROWS_NO_EXCEPTION(other = forms::Form::create<frmKestrane>());
            other->show();
            QVERIFY(QTest::qWaitForWindowExposed(other.get()));
            target = other->windowHandle();
        }
        recorder->failing = failing;
        QTest::mouseMove(target, QPoint(40, 40));
        QCOMPARE(recorder->errors.size(), size_t(1));
        QCOMPARE(recorder->errors.front().message(), message);
        // The handler went no further, and nothing reaches it after the error.
        recorder->failing.clear();
        recorder->calls.clear();
        QTest::mouseMove(target, QPoint(60, 60));
        QVERIFY(recorder->calls.isEmpty());
        if (unloaded) {
            window = nullptr;
            return;
        }
        COMPARE_PICTURE(surface(), expected({}), button);
    }

    // The button has the focus.
    void exitEndsTheProgram_data() { addClickRows(Qt::Key_S); }
    void exitEndsTheProgram()
    {
        QFETCH(std::optional<QKeyCombination>, key);
        if (!key)
            QTest::mouseClick(handle(), Qt::LeftButton, {}, button.center());
        else
            QTest::keyClick(handle(), key->key(), key->keyboardModifiers());
        // At once, with no event processed in between: not after a press animation.
        QCOMPARE(recorder->ends, std::vector<int>{0});
        QVERIFY(!window->isVisible());
        QVERIFY(recorder->errors.empty());
        // Nothing is delivered once the program has ended.
        QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), window->mapToGlobal(QPointF(50, 50)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        QVERIFY(recorder->calls.isEmpty());
    }
};

QTEST_MAIN(TestFrmKestrane)
#include "tst_frmkestrane.moc"
