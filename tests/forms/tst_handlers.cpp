#include <forms/controls.h>
#include <forms/form.h>
#include <forms/operations.h>

#include "click_ways.h"
#include "recorder.h"

#include <QtTest/qtest.h>
#include <QtWidgets/qapplication.h>

#include <cfenv>
#include <memory>
#include <optional>
#include <vector>

using namespace forms;

// A window of 200 × 100 pixels whose handlers keep what they are handed and,
// as the programs' handlers do, test the flags after their own arithmetic.
class Panel : public Form {
    Q_OBJECT
public:
    static const WindowDescription &description()
    {
        // Sizes are in twips, 15 to the pixel here: 3000 x 1500 gives 200 x 100 pixels, and the
        // button covers 70 x 30 pixels from (120, 60). The points the tests use on the bare form,
        // (40, 40) and (20, 10), must stay clear of it.
        static const WindowDescription window{
            .name = "frmPanel",
            .caption = "Panel",
            .client = {3000, 1500},
            .clientPosition = std::nullopt,
            .background = std::nullopt,
            .controls = {{.kind = ControlKind::CommandButton,
                          .name = "cmdCount",
                          .container = "frmPanel",
                          .caption = "&Count",
                          .geometry = {1800, 900, 1050, 450},
                          .tabIndex = 0}},
        };
        return window;
    }

    struct Arguments {
        int button, shift;
        float x, y;
    };
    std::vector<Arguments> presses, moves;
    int clicks = 0;

private:
    // Panel makes no connection to the button itself. Q_INVOKABLE puts the method in the
    // meta-object under a name built from the control's name and the event, so keep it in step
    // with the description.
    Q_INVOKABLE void cmdCount_Click()
    {
        const float counted = float(clicks) + 1.0f;
        CheckFloatingPoint(counted);
        // Counted only after the check, so a check that throws leaves the count as it was.
        ++clicks;
    }
    Q_INVOKABLE void Form_MouseDown(const int &button, const int &shift, const float &x, const float &y)
    {
        // The sum is there only to give the check some arithmetic of the handler's own; for (20,
        // 10) it is 300 + 150 = 450, which raises no error flag.
        const float sum = x + y;
        CheckFloatingPoint(sum);
        presses.push_back({button, shift, x, y});
    }
    Q_INVOKABLE void Form_MouseMove(const int &button, const int &shift, const float &x, const float &y)
    {
        const float sum = x + y;
        CheckFloatingPoint(sum);
        moves.push_back({button, shift, x, y});
    }
};

Q_DECLARE_METATYPE(Qt::MouseButton)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

class TestHandlers : public QObject {
    Q_OBJECT

    std::unique_ptr<Recorder> recorder;
    // Declared after the recorder, so it is destroyed first even if cleanup() has not run.
    std::unique_ptr<Panel> window;

    // Null until the window has been shown, so use it only after init().
    QWindow *handle() const { return window->windowHandle(); }
    QAbstractButton *button() const { return window->findChild<QAbstractButton *>(u"cmdCount"_qs); }

private Q_SLOTS:
    void init()
    {
        recorder = std::make_unique<Recorder>();
        // Not shown under the pointer, which would be an arrival to deliver.
        QCursor::setPos(-100, -100);
        QVERIFY_THROWS_NO_EXCEPTION(window = Form::create<Panel>());
        window->show();
        // The key rows need the keyboard focus, which only an active window has.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void cleanup()
    {
        window.reset();
        recorder.reset();
    }

    // Buttons 1 left, 2 right, 4 middle; shift state 1 Shift, 2 Ctrl, 4 Alt.
    void handlerArguments_data()
    {
        // clang-format off
        QTest::addColumn<QEvent::Type>("event");
        QTest::addColumn<Qt::MouseButton>("held");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("buttonCode");
        QTest::addColumn<int>("shiftCode");
        const auto press = QEvent::MouseButtonPress, move = QEvent::MouseMove;
        QTest::newRow("press, left") << press << Qt::LeftButton << Qt::KeyboardModifiers() << 1 << 0;
        QTest::newRow("press, right") << press << Qt::RightButton << Qt::KeyboardModifiers() << 2 << 0;
        QTest::newRow("press, middle") << press << Qt::MiddleButton << Qt::KeyboardModifiers() << 4 << 0;
        QTest::newRow("press, Shift") << press << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << 1 << 1;
        QTest::newRow("press, Ctrl") << press << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier) << 1
                                     << 2;
        QTest::newRow("press, Alt") << press << Qt::LeftButton << Qt::KeyboardModifiers(Qt::AltModifier) << 1 << 4;
        // The states add up: 1 + 2 + 4 = 7.
        QTest::newRow("press, Shift+Ctrl+Alt")
            << press << Qt::RightButton << (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier) << 2 << 7;
        QTest::newRow("press, Meta and keypad count for nothing")
            << press << Qt::LeftButton << (Qt::MetaModifier | Qt::KeypadModifier) << 1 << 0;
        QTest::newRow("move") << move << Qt::NoButton << Qt::KeyboardModifiers() << 0 << 0;
        QTest::newRow("move, left held") << move << Qt::LeftButton << Qt::KeyboardModifiers() << 1 << 0;
        QTest::newRow("move, Ctrl") << move << Qt::NoButton << Qt::KeyboardModifiers(Qt::ControlModifier) << 0 << 2;
        QTest::newRow("move, middle held, Shift+Alt")
            << move << Qt::MiddleButton << (Qt::ShiftModifier | Qt::AltModifier) << 4 << 5;
        // clang-format on
    }
    void handlerArguments()
    {
        QFETCH(QEvent::Type, event);
        QFETCH(Qt::MouseButton, held);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, buttonCode);
        QFETCH(int, shiftCode);
        const QPoint from(40, 40), at(20, 10);
        // Arriving at a point other than the tested one makes the later move a real change of
        // position.
        QTest::mouseMove(handle(), from);
        if (event == QEvent::MouseButtonPress) {
            QTest::mousePress(handle(), held, modifiers, at);
            QTest::mouseRelease(handle(), held, modifiers, at);
        } else {
            // The button goes down where the pointer already is, so that the move that follows is
            // made with it held.
            if (held != Qt::NoButton)
                QTest::mousePress(handle(), held, {}, from);
            // QTest::mouseMove takes no modifiers, hence mouseEvent. The button argument stays
            // NoButton because QTest remembers which button is down from the press before.
            QTest::mouseEvent(QTest::MouseMove, handle(), Qt::NoButton, modifiers, at);
            if (held != Qt::NoButton)
                QTest::mouseRelease(handle(), held, {}, at);
        }
        const std::vector<Panel::Arguments> &handed =
            event == QEvent::MouseButtonPress ? window->presses : window->moves;
        // Must come before back(), which is undefined on an empty vector.
        QVERIFY(!handed.empty());
        // The arrival at (40, 40) can be logged among the moves as well, so only the last entry is
        // the tested one.
        const Panel::Arguments &last = handed.back();
        QCOMPARE(last.button, buttonCode);
        QCOMPARE(last.shift, shiftCode);
        // 20 pixels x 15 = 300 twips across, and 10 x 15 = 150 down.
        QCOMPARE(last.x, 300.0f);
        QCOMPARE(last.y, 150.0f);
        QVERIFY(recorder->errors.empty());
    }

    // Qt clicks a button for its access key after a press animation of its
    // own; the key has clicked already, and Qt's click must not follow.
    // The button has the focus.
    // Qt hands the widget a double click's second press as the double click
    // itself: a press all the same.
    void doubleClickIsTwoPresses()
    {
        QTest::mouseDClick(handle(), Qt::RightButton, Qt::ShiftModifier, QPoint(20, 10));
        QCOMPARE(window->presses.size(), size_t(2));
        for (const Panel::Arguments &press : window->presses) {
            QCOMPARE(press.button, 2);
            QCOMPARE(press.shift, 1);
            QCOMPARE(QPointF(press.x, press.y), QPointF(300, 150));
        }
    }

    // Qt clicks a button for its access key after a press animation of its
    // own; the key has clicked already, and Qt's click must not follow.
    // The button has the focus.
    void oneClickEachWay_data() { addClickRows(Qt::Key_C); }
    void oneClickEachWay()
    {
        QFETCH(std::optional<QKeyCombination>, key);
        QCOMPARE(QApplication::focusWidget(), button());
        // An empty key marks the row that clicks with the mouse.
        if (!key)
            QTest::mouseClick(handle(), Qt::LeftButton, {}, button()->geometry().center());
        else
            QTest::keyClick(handle(), key->key(), key->keyboardModifiers());
        // Compared before waiting for the animation, so a click that came only at its end would
        // fail here; the second comparison catches one that came twice.
        QCOMPARE(window->clicks, 1);
        // Down is the state of Qt's animation; it ends with Qt's own click.
        QTRY_VERIFY(!button()->isDown());
        QCOMPARE(window->clicks, 1);
        QVERIFY(recorder->errors.empty());
    }

    // Flags that other code left raised are not the handler's own.
    void flagsRaisedBeforeAnEvent_data()
    {
        QTest::addColumn<QString>("event");
        QTest::newRow("press") << u"press"_qs;
        QTest::newRow("move") << u"move"_qs;
        QTest::newRow("click by the access key") << u"click"_qs;
    }
    void flagsRaisedBeforeAnEvent()
    {
        QFETCH(QString, event);
        // Counts runs of the row's own handler only, so a move that accompanies a press does not
        // disturb the press row.
        auto ran = [&] {
            return event == u"press"  ? window->presses.size()
                   : event == u"move" ? window->moves.size()
                                      : size_t(window->clicks);
        };
        // The arrival is delivered before the count is taken and before the flags are raised.
        QTest::mouseMove(handle(), QPoint(40, 40));
        const size_t before = ran();
        const QPoint at(20, 10);
        // Raised last before the event, so that the handler's check would see them unless they
        // were cleared on the way to it.
        std::feraiseexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
        if (event == u"press")
            QTest::mouseClick(handle(), Qt::LeftButton, {}, at);
        else if (event == u"move")
            QTest::mouseMove(handle(), at);
        else
            QTest::keyClick(handle(), Qt::Key_C, Qt::AltModifier);
        QVERIFY(recorder->errors.empty());
        // No errors would also be the result if the handler had never run, so exactly one more run
        // is required.
        QCOMPARE(ran(), before + 1);
    }
};

QTEST_MAIN(TestHandlers)
#include "tst_handlers.moc"
