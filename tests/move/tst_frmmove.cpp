#include <move/frmmove.h>
#include <move/pictures.h>

#include "click_ways.h"
#include "decoded_bmp.h"
#include "picture_comparison.h"
#include "recorder.h"

#include <QtGui/qevent.h>
#include <QtTest/qtest.h>
#include <QtWidgets/qapplication.h>

#include <cfloat>
#include <limits>
#include <memory>

using forms::OptionButton;
using forms::Picture;

namespace {

// Top-left corners in window pixels. They must agree with the geometry rows of
// controlsAsDescribed_data().
const QPoint cupStart(120, 24), clubStart(160, 24), bellStart(200, 24);
// One option is checked in the window and one in the frame. The names are in sorted order, because
// checked() returns them sorted and the lists are compared whole.
const QStringList checkedAtStart{QStringLiteral("optCup"), QStringLiteral("optSupIzq")};

// The expected outcome of a press: the one picture that moved and its new top-left corner in
// pixels. The other two are taken to be at their starts.
struct Placement {
    QString picture;
    QPoint topLeft;
};

} // namespace

// Data rows carry this type through QTest::addColumn and QFETCH, which need it known to the
// meta-type system. The macro has to stand at global scope, outside the namespace above.
Q_DECLARE_METATYPE(Placement)
// Values a test gives the measuring operations instead of the real ones.
using Measured = QMap<QString, float>;
Q_DECLARE_METATYPE(Qt::MouseButton)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

class TestFrmMove : public QObject {
    Q_OBJECT

    std::unique_ptr<frmMove> window;
    // Declared after the window, so member order alone would destroy it first. cleanup() resets
    // the window explicitly before it, so the recorder is still there while the window goes down.
    std::unique_ptr<Recorder> recorder;

    // Never returns null: a name that is not found ends the whole test program through qFatal, so
    // callers use the result unchecked. The search goes through nested children too, which is how
    // the options inside the frame are reached.
    template <class C = QWidget>
    C *control(const QString &name) const
    {
        C *found = window->findChild<C *>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    // Events sent to the QWindow, and not to a widget, let Qt itself find the child under the
    // pointer or the target of a shortcut, as with real input.
    QWindow *handle() const { return window->windowHandle(); }
    QPoint topLeftOf(const QString &picture) const { return control(picture)->pos(); }

    // findChildren() is recursive, so this covers the window's options and the frame's in one
    // list. Sorting makes the result independent of the order in which the controls were created
    // or stacked.
    QStringList checked() const
    {
        QStringList names;
        for (auto *option : window->findChildren<OptionButton *>())
            if (option->isChecked())
                names << option->objectName();
        names.sort();
        return names;
    }

    // A press and release at a point of the window, as the platform delivers them.
    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(handle(), button, modifiers, at);
        QTest::mouseRelease(handle(), button, modifiers, at);
    }
    // The centre is mapped to window coordinates and clicked there, so a control covered at its
    // centre by another would not get the click.
    void clickControl(const QString &name)
    {
        QWidget *target = control(name);
        click(target->mapTo(window.get(), target->rect().center()));
    }

    // A press straight to the window's surface, at any position, even one no pointer can reach.
    void pressAt(QPointF pixels)
    {
        // sendEvent() delivers synchronously and skips the search for a child, so the window gets
        // this press even where a control covers the point. The position keeps its fractions of a
        // pixel, and no release follows.
        QMouseEvent press(QEvent::MouseButtonPress, pixels, window->mapToGlobal(pixels), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &press);
    }

    // A failing QCOMPARE returns from this helper only. The calling test is marked as failed but
    // runs on after the call.
    void verifyPicturesAtStart() const
    {
        QCOMPARE(topLeftOf(u"imgCup"_qs), cupStart);
        QCOMPARE(topLeftOf(u"imgClub"_qs), clubStart);
        QCOMPARE(topLeftOf(u"imgBell"_qs), bellStart);
    }
    // Checks all three pictures, not just the moved one: a press may move a single picture, and
    // may not resize it.
    void verifyPlacement(const Placement &expected) const
    {
        const std::pair<QString, QPoint> starts[] = {
            {u"imgCup"_qs, cupStart}, {u"imgClub"_qs, clubStart}, {u"imgBell"_qs, bellStart}};
        for (const auto &[name, start] : starts) {
            QCOMPARE(control(name)->size(), QSize(24, 22));
            QCOMPARE(topLeftOf(name), name == expected.picture ? expected.topLeft : start);
        }
    }

private Q_SLOTS:
    void init()
    {
        // The recorder is made before the window, so it is in place for whatever the window does
        // while it is created and shown.
        recorder = std::make_unique<Recorder>();
        QVERIFY_THROWS_NO_EXCEPTION(window = forms::Form::create<frmMove>());
        window->show();
        window->activateWindow();
        // Without an active window QApplication::focusWidget() is null and access keys find no
        // target, so the focus and key tests depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void cleanup()
    {
        window.reset();
        recorder.reset();
    }

    void windowAsDescribed()
    {
        QCOMPARE(window->windowTitle(), u"Programa Move");
        QCOMPARE(window->geometry(), QRect(271, 263, 372, 167));
        // The point lies above the frame, which starts at y = 32, and right of the pictures, so it
        // shows the window's own background.
        QCOMPARE(window->grab().toImage().pixelColor(300, 10), QColor(255, 255, 0));
    }

    void controlsAsDescribed_data()
    {
        // clang-format off
        QTest::addColumn<QString>("name");
        // The object name of the parent widget. The geometry column is relative to that parent, so
        // the two options in the frame have positions counted from the frame's corner.
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("yellow");
        QTest::newRow("Frame1") << "Frame1" << "frmMove" << "Posición:" << QRect(264, 32, 97, 121) << true;
        QTest::newRow("optCentral") << "optCentral" << "Frame1" << "Cen&tral" << QRect(8, 72, 81, 25) << true;
        QTest::newRow("optSupIzq") << "optSupIzq" << "Frame1" << "&Superior - Izquierda" << QRect(8, 16, 81, 49)
                                   << true;
        QTest::newRow("cmdExit") << "cmdExit" << "frmMove" << "&Exit" << QRect(8, 128, 65, 33) << false;
        QTest::newRow("optBell") << "optBell" << "frmMove" << "&Bell" << QRect(8, 88, 57, 33) << true;
        QTest::newRow("optClub") << "optClub" << "frmMove" << "C&lub" << QRect(8, 56, 57, 33) << true;
        QTest::newRow("optCup") << "optCup" << "frmMove" << "&Cup" << QRect(8, 24, 57, 33) << true;
        QTest::newRow("imgBell") << "imgBell" << "frmMove" << "" << QRect(200, 24, 24, 22) << false;
        QTest::newRow("imgClub") << "imgClub" << "frmMove" << "" << QRect(160, 24, 24, 22) << false;
        QTest::newRow("imgCup") << "imgCup" << "frmMove" << "" << QRect(120, 24, 24, 22) << false;
        // clang-format on
    }
    void controlsAsDescribed()
    {
        QFETCH(QString, name);
        QFETCH(QString, container);
        QFETCH(QString, caption);
        QFETCH(QRect, geometry);
        QFETCH(bool, yellow);
        QWidget *widget = control(name);
        QCOMPARE(widget->parentWidget()->objectName(), container);
        QCOMPARE(widget->geometry(), geometry);
        QVERIFY(widget->isVisible() && widget->isEnabled());
        // A widget that is neither a button nor a group box has its caption column ignored; the
        // pictures' rows leave it empty. The ampersands in the other rows mark the access keys and
        // are part of the stored text.
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            QCOMPARE(button->text(), caption);
        if (auto *frame = qobject_cast<QGroupBox *>(widget))
            QCOMPARE(frame->title(), caption);
        // Sample away from text and frame lines: the top-left inner corner.
        const QColor inside = widget->grab().toImage().pixelColor(widget->width() - 2, 2);
        // Both sides are booleans, so a row with false passes for any colour but pure yellow. For
        // Frame1, 97 pixels wide, the sample is taken at (95, 2).
        QCOMPARE(inside == QColor(255, 255, 0), yellow);
    }

    void picturesShowTheirBytes()
    {
        const QImage shown = window->grab().toImage();
        const std::pair<QString, std::span<const unsigned char>> pictures[] = {{u"imgCup"_qs, move::cupPicture()},
                                                                               {u"imgClub"_qs, move::clubPicture()},
                                                                               {u"imgBell"_qs, move::bellPicture()}};
        for (const auto &[name, bytes] : pictures) {
            const QImage expected = decodedBmp(bytes);
            QVERIFY(!expected.isNull());
            COMPARE_PICTURE(shown.copy(QRect(topLeftOf(name), expected.size())), expected);
        }
    }

    // Qt keeps child widgets in stacking order in children(), the lowest first, so a smaller index
    // means lying beneath. Three pictures are compared with five controls, 15 pairs in all.
    void picturesBeneathOtherControls()
    {
        const QList<QObject *> children = window->children();
        auto stackIndex = [&](const QString &name) { return children.indexOf(control(name)); };
        for (const QString &picture : {u"imgCup"_qs, u"imgClub"_qs, u"imgBell"_qs})
            for (const QString &other : {u"Frame1"_qs, u"cmdExit"_qs, u"optCup"_qs, u"optClub"_qs, u"optBell"_qs})
                QVERIFY(stackIndex(picture) < stackIndex(other));
    }

    void resizeMovesNoControl()
    {
        std::map<QString, QRect> before;
        for (QWidget *child : window->findChildren<QWidget *>())
            before[child->objectName()] = child->geometry();
        // Larger than the start size, then too small to show every control, then the start size
        // again, so both growing and shrinking are seen.
        for (QSize size : {QSize(600, 400), QSize(120, 80), QSize(372, 167)}) {
            window->resize(size);
            // The window system may apply a resize later, so the size is polled before the
            // geometries are compared.
            QTRY_COMPARE(window->size(), size);
            for (QWidget *child : window->findChildren<QWidget *>())
                QCOMPARE(child->geometry(), before[child->objectName()]);
            QCOMPARE(checked(), checkedAtStart);
        }
        QVERIFY(recorder->calls.isEmpty());
    }

    void startState()
    {
        QCOMPARE(checked(), checkedAtStart);
        QCOMPARE(QApplication::focusWidget(), control(u"optCup"_qs));
    }

    void tabOrder()
    {
        const QStringList expected{u"optCup"_qs,  u"optClub"_qs,   u"optBell"_qs,
                                   u"cmdExit"_qs, u"optSupIzq"_qs, u"optCentral"_qs};
        QStringList chain;
        QWidget *at = control(u"optCup"_qs);
        // The focus chain is a ring, so the walk ends when it comes back to optCup. It also passes
        // widgets that take no focus, and these are left out of the list by the name test.
        do {
            if (expected.contains(at->objectName()))
                chain << at->objectName();
            at = at->nextInFocusChain();
        } while (at != control(u"optCup"_qs));
        QCOMPARE(chain, expected);
        // The chain alone can't show that the frame and the pictures are skipped by Tab, since it
        // holds them too; their focus policy does.
        QCOMPARE(control(u"Frame1"_qs)->focusPolicy(), Qt::NoFocus);
        QCOMPARE(control(u"imgCup"_qs)->focusPolicy(), Qt::NoFocus);
    }

    void radioGroups_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("clicks");
        // All checked options after the clicks, in sorted order: one from the window's group and
        // one from the frame's.
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("club") << QStringList{"optClub"} << QStringList{"optClub", "optSupIzq"};
        QTest::newRow("bell") << QStringList{"optBell"} << QStringList{"optBell", "optSupIzq"};
        QTest::newRow("central") << QStringList{"optCentral"} << QStringList{"optCentral", "optCup"};
        // The two groups are independent: choosing in the frame leaves the choice of picture
        // alone, and the other way round.
        QTest::newRow("club then central") << QStringList{"optClub", "optCentral"}
                                           << QStringList{"optCentral", "optClub"};
        QTest::newRow("central then club then top-left")
            << QStringList{"optCentral", "optClub", "optSupIzq"} << QStringList{"optClub", "optSupIzq"};
        QTest::newRow("bell then cup") << QStringList{"optBell", "optCup"} << QStringList{"optCup", "optSupIzq"};
        QTest::newRow("selected again") << QStringList{"optCup"} << checkedAtStart;
        // clang-format on
    }
    void radioGroups()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, selected);
        for (const QString &name : clicks)
            clickControl(name);
        QCOMPARE(checked(), selected);
        // Choosing an option calls none of the recorded operations; it only sets the state that a
        // later press on the window reads.
        QVERIFY(recorder->calls.isEmpty());
        verifyPicturesAtStart();
    }

    // Central is chosen first so that the click has something to change. optSupIzq is checked from
    // the start, and without this step the test would pass even if the second line ignored
    // presses.
    void wrappedCaptionTakesPresses()
    {
        // The second line of "Superior - Izquierda", far from the indicator.
        clickControl(u"optCentral"_qs);
        QWidget *option = control(u"optSupIzq"_qs);
        click(option->mapTo(window.get(), QPoint(60, 40)));
        QCOMPARE(checked(), checkedAtStart);
    }

    void accessKeys_data()
    {
        // clang-format off
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("focus");
        QTest::newRow("Alt+L") << QList<int>{Qt::Key_L} << QStringList{"optClub", "optSupIzq"} << "optClub";
        QTest::newRow("Alt+B") << QList<int>{Qt::Key_B} << QStringList{"optBell", "optSupIzq"} << "optBell";
        QTest::newRow("Alt+T") << QList<int>{Qt::Key_T} << QStringList{"optCentral", "optCup"} << "optCentral";
        // Two keys are needed here and in the next row, because optSupIzq and optCup are checked
        // from the start and one key alone would prove no change.
        QTest::newRow("Alt+T, Alt+S") << QList<int>{Qt::Key_T, Qt::Key_S} << checkedAtStart << "optSupIzq";
        QTest::newRow("Alt+L, Alt+C") << QList<int>{Qt::Key_L, Qt::Key_C} << checkedAtStart << "optCup";
        // clang-format on
    }
    void accessKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QStringList, selected);
        QFETCH(QString, focus);
        // The key is delivered at once, so each check sees its effect with no
        // event processed in between.
        for (int key : keys) {
            QTest::keyClick(handle(), Qt::Key(key), Qt::AltModifier);
            QVERIFY(QApplication::focusWidget());
            // An access key must both move the focus to its option and check it, so the focused
            // widget is the one examined.
            QVERIFY(qobject_cast<QAbstractButton *>(QApplication::focusWidget())->isChecked());
        }
        QCOMPARE(checked(), selected);
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        // An animated click would hold the button down for a moment after the key. Since no event
        // has been processed, this shows that the choice was made directly.
        QVERIFY(!qobject_cast<QAbstractButton *>(QApplication::focusWidget())->isDown());
        QVERIFY(recorder->calls.isEmpty());
        verifyPicturesAtStart();
    }

    // The next event after an access key already finds the choice made.
    void pressRightAfterAnAccessKey_data()
    {
        // clang-format off
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<Placement>("expected");
        QTest::newRow("Alt+L") << QList<int>{Qt::Key_L} << Placement{"imgClub", {150, 120}};
        // The second key turns on centring, so the bell lands half the cup's size, 12 by 11
        // pixels, up and left of the press: (150 - 12, 120 - 11) is (138, 109).
        QTest::newRow("Alt+B, Alt+T") << QList<int>{Qt::Key_B, Qt::Key_T} << Placement{"imgBell", {138, 109}};
        // clang-format on
    }
    void pressRightAfterAnAccessKey()
    {
        QFETCH(QList<int>, keys);
        QFETCH(Placement, expected);
        for (int key : keys)
            QTest::keyClick(handle(), Qt::Key(key), Qt::AltModifier);
        // Sent straight after the keys, with no wait between, so a choice put off to a later event
        // would make the wrong picture move.
        click(QPoint(150, 120));
        verifyPlacement(expected);
    }

    void exitEndsTheProgram_data() { addClickRows(Qt::Key_E); }
    void exitEndsTheProgram()
    {
        QFETCH(std::optional<QKeyCombination>, key);
        // A row without a key stands for a mouse click on the button.
        if (!key) {
            clickControl(u"cmdExit"_qs);
        } else {
            // An Alt combination works as an access key wherever the focus is. Another key acts on
            // the focused widget, so the button must have the focus first.
            if (key->keyboardModifiers() != Qt::AltModifier)
                control(u"cmdExit"_qs)->setFocus();
            QTest::keyClick(handle(), key->key(), key->keyboardModifiers());
        }
        // At once, with no event processed in between: not after a press animation.
        QCOMPARE(recorder->ends, std::vector<int>{0});
        QVERIFY(!window->isVisible());
        QVERIFY(recorder->errors.empty());
        // Nothing is delivered once the program has ended.
        pressAt(QPointF(100, 100));
        QVERIFY(recorder->calls.isEmpty());
    }

    void pressMovesChosenPicture_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<Placement>("expected");
        QTest::newRow("cup, top-left") << QStringList{} << QPoint(150, 120) << Placement{"imgCup", {150, 120}};
        // The window is 372 by 167, so a picture 24 by 22 at (366, 160) hangs over its right and
        // bottom edges. The position is expected as pressed, not pulled back inside.
        QTest::newRow("club, top-left, beyond the edges")
            << QStringList{"optClub"} << QPoint(366, 160) << Placement{"imgClub", {366, 160}};
        QTest::newRow("bell, top-left") << QStringList{"optBell"} << QPoint(90, 5) << Placement{"imgBell", {90, 5}};
        // (2250, 1800) twips less (180, 165): (2070, 1635), or (138, 109) pixels.
        QTest::newRow("cup, centred") << QStringList{"optCentral"} << QPoint(150, 120)
                                      << Placement{"imgCup", {138, 109}};
        // (10 - 12, 10 - 11) gives (-2, -1): negative positions are kept, not raised to zero.
        QTest::newRow("bell, centred, beyond the top-left")
            << QStringList{"optCentral", "optBell"} << QPoint(10, 10) << Placement{"imgBell", {-2, -1}};
        // The press is blank surface just below the frame, whose lower edge is at 153. Less (12,
        // 11) it gives (288, 149).
        QTest::newRow("club, centred") << QStringList{"optClub", "optCentral"} << QPoint(300, 160)
                                       << Placement{"imgClub", {288, 149}};
        // clang-format on
    }
    void pressMovesChosenPicture()
    {
        QFETCH(QStringList, choices);
        QFETCH(QPoint, press);
        QFETCH(Placement, expected);
        for (const QString &name : choices)
            clickControl(name);
        recorder->calls.clear();
        click(press);
        verifyPlacement(expected);
        // The moved picture covers the pressed point, so a second press is the picture's.
        QCOMPARE(window->childAt(press), control(expected.picture));
        recorder->calls.clear();
        click(press);
        QVERIFY(recorder->calls.isEmpty());
        verifyPlacement(expected);
    }

    void anyButtonAnyModifier_data()
    {
        // clang-format off
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        const std::pair<const char *, Qt::MouseButton> buttons[] = {
            {"left", Qt::LeftButton}, {"right", Qt::RightButton}, {"middle", Qt::MiddleButton},
            {"back", Qt::BackButton}};
        const std::pair<const char *, Qt::KeyboardModifiers> modifiers[] = {
            {"alone", Qt::NoModifier}, {"Shift", Qt::ShiftModifier}, {"Ctrl", Qt::ControlModifier},
            {"Alt", Qt::AltModifier}, {"Shift+Ctrl+Alt", Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier}};
        // Each button is crossed with each modifier, 4 by 5, for 20 rows. All expect the same
        // move, so the handler must look at neither.
        for (const auto &[buttonName, button] : buttons)
            for (const auto &[modifierName, modifier] : modifiers)
                QTest::addRow("%s %s", buttonName, modifierName) << button << modifier;
        // clang-format on
    }
    void anyButtonAnyModifier()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        // The point is blank surface, clear of the Exit button, which ends at x = 73. With
        // top-left chosen the cup's corner lands exactly on it.
        click(QPoint(100, 130), button, modifiers);
        verifyPlacement({u"imgCup"_qs, {100, 130}});
    }

    void pressOnControlMovesNothing_data()
    {
        // clang-format off
        QTest::addColumn<QString>("name");
        // The rows include extreme points, such as (0, 0) and (23, 21), the first and last pixels
        // of a 24 by 22 picture, and blank parts of controls where a press could fall through to
        // the window.
        QTest::addColumn<QPoint>("at"); // in the control's own coordinates
        QTest::newRow("cup picture") << "imgCup" << QPoint(12, 11);
        QTest::newRow("club picture corner") << "imgClub" << QPoint(0, 0);
        QTest::newRow("bell picture") << "imgBell" << QPoint(23, 21);
        QTest::newRow("radio caption") << "optClub" << QPoint(30, 16);
        QTest::newRow("radio blank right end") << "optCup" << QPoint(55, 30);
        QTest::newRow("radio in frame, blank") << "optCentral" << QPoint(78, 2);
        QTest::newRow("frame empty area") << "Frame1" << QPoint(48, 110);
        QTest::newRow("frame title") << "Frame1" << QPoint(10, 4);
        QTest::newRow("frame border") << "Frame1" << QPoint(0, 60);
        // clang-format on
    }
    void pressOnControlMovesNothing()
    {
        QFETCH(QString, name);
        QFETCH(QPoint, at);
        QWidget *target = control(name);
        const QPoint point = target->mapTo(window.get(), at);
        // Confirms that the point belongs to the control or to something inside it, so that the
        // test can't pass by pressing elsewhere.
        QCOMPARE(window->childAt(point) == target || target->isAncestorOf(window->childAt(point)), true);
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            click(point, button);
        QVERIFY(recorder->calls.isEmpty());
        verifyPicturesAtStart();
    }

    // Separates the press from the click: the press on the button must not reach the window
    // beneath, and letting go elsewhere must not end the program.
    void pressOnExitButtonAloneMovesNothing()
    {
        QWidget *exit = control(u"cmdExit"_qs);
        QTest::mousePress(handle(), Qt::LeftButton, {}, exit->geometry().center());
        QTest::mouseRelease(handle(), Qt::LeftButton, {}, QPoint(200, 150)); // released off the button
        QVERIFY(recorder->calls.isEmpty());
        QVERIFY(recorder->ends.empty());
        verifyPicturesAtStart();
    }

    void dragAndReleaseMoveNothingFurther()
    {
        QTest::mousePress(handle(), Qt::LeftButton, {}, QPoint(100, 100));
        // The calls made by the press itself are the yardstick; ten moves and the release must add
        // nothing to them.
        const QStringList afterPress = recorder->calls;
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(handle(), QPoint(100 + 10 * step, 100 + 3 * step));
        QTest::mouseRelease(handle(), Qt::LeftButton, {}, QPoint(200, 130));
        QCOMPARE(recorder->calls, afterPress);
        verifyPlacement({u"imgCup"_qs, {100, 100}});
    }

    void pictureBeneathFrameIsHidden()
    {
        QWidget *frame = control(u"Frame1"_qs);
        const QImage before = window->grab(frame->geometry()).toImage();
        clickControl(u"optCentral"_qs);
        // Centred on (270, 60) pixels: the cup spans 258 to 281, partly under the frame at 264.
        pressAt(QPointF(270, 60));
        recorder->calls.clear();
        click(QPoint(258, 60)); // the picture's visible part is the picture's
        QVERIFY(recorder->calls.isEmpty());
        clickControl(u"optSupIzq"_qs);
        click(QPoint(255, 140)); // top-left anchoring, under the frame's lower left
        QCOMPARE(topLeftOf(u"imgCup"_qs), QPoint(255, 140));
        COMPARE_PICTURE(window->grab(frame->geometry()).toImage(), before);
    }

    void operationsCalledInOrder_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("choices");
        // The exact order matters. The anchoring is asked first, the cup is measured only when
        // centring, then the bell and the club are tried in turn. optCup is never asked, because
        // the cup is what remains when both say no.
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("cup, top-left") << QStringList{}
                                       << QStringList{"IsSelected optSupIzq", "IsSelected optBell",
                                                      "IsSelected optClub", "MoveControl imgCup"};
        QTest::newRow("bell, top-left") << QStringList{"optBell"}
                                        << QStringList{"IsSelected optSupIzq", "IsSelected optBell",
                                                       "MoveControl imgBell"};
        // The width and height are the cup's even when another picture is to move.
        QTest::newRow("club, centred")
            << QStringList{"optClub", "optCentral"}
            << QStringList{"IsSelected optSupIzq", "Width imgCup", "Height imgCup", "IsSelected optBell",
                           "IsSelected optClub", "MoveControl imgClub"};
        QTest::newRow("bell, centred")
            << QStringList{"optBell", "optCentral"}
            << QStringList{"IsSelected optSupIzq", "Width imgCup", "Height imgCup", "IsSelected optBell",
                           "MoveControl imgBell"};
        // clang-format on
    }
    void operationsCalledInOrder()
    {
        QFETCH(QStringList, choices);
        QFETCH(QStringList, calls);
        for (const QString &name : choices)
            clickControl(name);
        // The clicks that make the choices are set-up, so the list is emptied to leave only what
        // the press calls.
        recorder->calls.clear();
        click(QPoint(100, 140));
        QCOMPARE(recorder->calls, calls);
    }

    // Positions given in twips, off the pixel grid, as a press can deliver them.
    void arithmetic_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<QPointF>("twips");
        QTest::addColumn<float>("measuredWidth"); // 0: the cup's own
        QTest::addColumn<Placement>("expected");
        // 2000 / 15 is 133.33 and becomes 133; 1500 / 15 is exactly 100.
        QTest::newRow("start, (2000, 1500)") << QStringList{} << QPointF(2000, 1500) << 0.0f
                                             << Placement{"imgCup", {133, 100}};
        // 5500 / 15 is 366.67 and becomes 367, so positions are rounded to the nearest pixel, not
        // cut off.
        QTest::newRow("club at (5500, 2400)") << QStringList{"optClub"} << QPointF(5500, 2400) << 0.0f
                                              << Placement{"imgClub", {367, 160}};
        // (150 - 180, 150 - 165) is (-30, -15) twips, or (-2, -1) pixels.
        QTest::newRow("centred at (150, 150)") << QStringList{"optCentral"} << QPointF(150, 150) << 0.0f
                                               << Placement{"imgCup", {-2, -1}};
        // With a width of 1200 the left is 3000 - 600 = 2400 twips, or 160 pixels. The height is
        // still the cup's own, so the top is 1500 - 165 = 1335, or 89.
        QTest::newRow("bell centred on the cup's width")
            << QStringList{"optBell", "optCentral"} << QPointF(3000, 1500) << 1200.0f
            << Placement{"imgBell", {160, 89}};
        // clang-format on
    }
    void arithmetic()
    {
        QFETCH(QStringList, choices);
        QFETCH(QPointF, twips);
        QFETCH(float, measuredWidth);
        QFETCH(Placement, expected);
        for (const QString &name : choices)
            clickControl(name);
        if (measuredWidth > 0)
            recorder->replacements[u"Width"_qs] = measuredWidth;
        // The rows are in twips and pressAt() takes pixels. The division is in floating point, so
        // a position between pixels survives it.
        pressAt(twips / 15.0);
        QVERIFY(recorder->errors.empty());
        verifyPlacement(expected);
    }

    void failedOperation_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("choices");
        // Operation and object joined by a space, in the same form as the entries of the call
        // list, so one string both selects the failure and is compared with the last call.
        QTest::addColumn<QString>("failing");
        const QStringList centred{"optCentral"};
        QTest::newRow("IsSelected optSupIzq") << QStringList{} << "IsSelected optSupIzq";
        QTest::newRow("IsSelected optBell") << QStringList{} << "IsSelected optBell";
        QTest::newRow("IsSelected optClub") << QStringList{} << "IsSelected optClub";
        // Width and Height are called only when centring, so their rows must choose optCentral or
        // the failure would never be met.
        QTest::newRow("Width imgCup") << centred << "Width imgCup";
        QTest::newRow("Height imgCup") << centred << "Height imgCup";
        QTest::newRow("MoveControl imgCup") << QStringList{} << "MoveControl imgCup";
        QTest::newRow("MoveControl imgBell, centred") << QStringList{"optBell", "optCentral"} << "MoveControl imgBell";
        // clang-format on
    }
    void failedOperation()
    {
        QFETCH(QStringList, choices);
        QFETCH(QString, failing);
        for (const QString &name : choices)
            clickControl(name);
        recorder->calls.clear();
        recorder->failing = failing;
        click(QPoint(100, 140));
        QCOMPARE(recorder->calls.last(), failing); // the handler went no further
        QCOMPARE(recorder->errors.size(), size_t(1));
        const forms::RuntimeError &error = recorder->errors.front();
        // "Width imgCup" splits into the operation, parts[0], and the object, parts[1]. The
        // message names them the other way round: (imgCup, Width).
        const QStringList parts = failing.split(QLatin1Char(' '));
        QCOMPARE(error.window(), u"frmMove");
        QCOMPARE(error.object(), parts[1]);
        QCOMPARE(forms::operationName(error.operation()), parts[0]);
        QCOMPARE(error.message(),
                 QStringLiteral("run-time error in frmMove (%1, %2): injected fault").arg(parts[1], parts[0]));
        // Holds for every row, including those where MoveControl itself fails: a failed handler
        // leaves no picture moved.
        verifyPicturesAtStart();
        // The program is ending: nothing more reaches a handler.
        recorder->calls.clear();
        click(QPoint(100, 140));
        QVERIFY(recorder->calls.isEmpty());
    }

    void floatingPoint_data()
    {
        // clang-format off
        constexpr float max = std::numeric_limits<float>::max();
        constexpr float infinity = std::numeric_limits<float>::infinity();
        QTest::addColumn<QPointF>("twips");
        QTest::addColumn<Measured>("measured");
        QTest::addColumn<QString>("fault"); // empty: the picture moves
        QTest::addColumn<QStringList>("calls");
        // Where a fault is expected the calls stop here: the test of the arithmetic comes after
        // both measurements and before any picture is chosen.
        const QStringList throughHeight{"IsSelected optSupIzq", "Width imgCup", "Height imgCup"};
        // The left is the press less half the width: -max - max / 2 is beyond the range of float.
        QTest::newRow("overflow in the left") << QPointF(-max, 0) << Measured{{"Width", max}} << "overflow"
                                              << throughHeight;
        QTest::newRow("overflow in the top") << QPointF(0, -max) << Measured{{"Height", max}} << "overflow"
                                             << throughHeight;
        // Infinity less half of infinity has no value, which is an invalid operation and not an
        // overflow.
        QTest::newRow("invalid in the left") << QPointF(infinity, 0) << Measured{{"Width", infinity}}
                                             << "invalid operation" << throughHeight;
        QTest::newRow("invalid in the top") << QPointF(0, infinity) << Measured{{"Height", infinity}}
                                            << "invalid operation" << throughHeight;
        // The top is computed and tested before the left is computed: only
        // the top's fault is reported.
        QTest::newRow("overflow in the top, invalid in the left")
            << QPointF(infinity, -max) << Measured{{"Width", infinity}, {"Height", max}} << "overflow"
            << throughHeight;
        // Half of the smallest denormal can't be held and becomes zero. That must not stop the
        // handler, so the calls run on to MoveControl.
        QTest::newRow("underflow is no fault")
            << QPointF(1500, 0) << Measured{{"Height", std::numeric_limits<float>::denorm_min()}} << ""
            << throughHeight + QStringList{"IsSelected optBell", "IsSelected optClub", "MoveControl imgCup"};
        QTest::newRow("inexact is no fault") << QPointF(1500.1, 1500.1) << Measured{{"Width", 0.3f}} << ""
                                             << throughHeight + QStringList{"IsSelected optBell", "IsSelected optClub",
                                                                            "MoveControl imgCup"};
        // clang-format on
    }
    void floatingPoint()
    {
        QFETCH(QPointF, twips);
        QFETCH(Measured, measured);
        QFETCH(QString, fault);
        QFETCH(QStringList, calls);
        // Without centring the handler doesn't measure the cup, and the replaced values would
        // never enter the arithmetic.
        clickControl(u"optCentral"_qs);
        recorder->calls.clear();
        for (auto value = measured.cbegin(); value != measured.cend(); ++value)
            recorder->replacements[value.key()] = value.value();
        pressAt(twips / 15.0);
        QCOMPARE(recorder->calls, calls);
        if (fault.isEmpty()) {
            QVERIFY(recorder->errors.empty());
            // These rows only show that the move took place; the exact positions are checked in
            // arithmetic().
            QVERIFY(topLeftOf(u"imgCup"_qs) != cupStart);
            return;
        }
        QCOMPARE(recorder->errors.size(), size_t(1));
        // The error names the handler and its floating-point test, where a failed operation names
        // the object and the operation.
        QCOMPARE(recorder->errors.front().message(),
                 QStringLiteral("run-time error in frmMove (Form_MouseDown, floating-point test): ") + fault);
        verifyPicturesAtStart();
    }

    void unreachableTarget_data()
    {
        // clang-format off
        QTest::addColumn<QPointF>("twips");
        // 3e8 / 15 is 20 million pixels. The options are as at the start, so nothing is centred
        // and the value goes on to MoveControl, which refuses it.
        QTest::newRow("beyond widget coordinates") << QPointF(3e8, 0);
        QTest::newRow("not a number") << QPointF(std::numeric_limits<double>::quiet_NaN(), 0);
        // clang-format on
    }
    void unreachableTarget()
    {
        QFETCH(QPointF, twips);
        pressAt(twips / 15.0);
        // One error and no move: the huge position and the NaN are both reported by MoveControl
        // with the same message, instead of being turned into some wrong integer position.
        QCOMPARE(recorder->errors.size(), size_t(1));
        QCOMPARE(recorder->errors.front().message(),
                 u"run-time error in frmMove (imgCup, MoveControl): position out of range");
        verifyPicturesAtStart();
    }
};

// Creates the application object, which must exist before the first widget is made.
QTEST_MAIN(TestFrmMove)
#include "tst_frmmove.moc"
