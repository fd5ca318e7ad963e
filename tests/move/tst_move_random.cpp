/*
 * Drives a real frmMove window with pseudo-random input and compares it with a small model after a
 * step. init builds a fresh window and notes where the controls that must stay put are; session
 * then draws an action, sends it through the window handle, applies the expected effect to Model
 * and asks disagreement for the first difference. What lies under a press is looked up before the
 * input is sent, because the press may move a picture there. The order and number of random draws
 * decide what a seed replays, so changing either changes the sessions.
 */
#include <move/frmmove.h>

#include <forms/controls.h>

#include "recorder.h"

#include <QtCore/qrandom.h>
#include <QtTest/qtest.h>
#include <QtWidgets/qapplication.h>

#include <map>
#include <memory>

// Random sessions in the Move window, each reproducible from its seed: clicks
// on captions, access keys, presses anywhere, drags and resizes, checked
// after every step against a model of what the window must show.

using forms::OptionButton;

namespace {

const QStringList pictureChoices{u"optCup"_qs, u"optClub"_qs, u"optBell"_qs};
const QStringList anchorings{u"optSupIzq"_qs, u"optCentral"_qs};
const std::map<QString, QString> pictureOf{
    {u"optCup"_qs, u"imgCup"_qs}, {u"optClub"_qs, u"imgClub"_qs}, {u"optBell"_qs, u"imgBell"_qs}};
// A std::map iterates in key order, not in the order written here: B, C, L, S, T. A draw of 0
// therefore gives Alt+B.
const std::map<int, QString> accessKeys{{Qt::Key_C, u"optCup"_qs},
                                        {Qt::Key_L, u"optClub"_qs},
                                        {Qt::Key_B, u"optBell"_qs},
                                        {Qt::Key_S, u"optSupIzq"_qs},
                                        {Qt::Key_T, u"optCentral"_qs}};
const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
const Qt::KeyboardModifiers modifierSets[] = {
    {}, Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::ShiftModifier | Qt::ControlModifier};

// The defaults must equal the state of a newly created window, since session starts from them
// without reading the window first.
struct Model {
    QString picture = u"optCup"_qs;
    QString anchoring = u"optSupIzq"_qs;
    std::map<QString, QPoint> topLeft{
        {u"imgCup"_qs, {120, 24}}, {u"imgClub"_qs, {160, 24}}, {u"imgBell"_qs, {200, 24}}};

    // The conditional yields a reference to one of the two members, so the assignment changes just
    // that one. A name that is not in pictureChoices is stored as the anchoring.
    void select(const QString &option) { (pictureChoices.contains(option) ? picture : anchoring) = option; }
    // A press on the free surface at `at`, in pixels of the window.
    void pressOnSurface(QPoint at)
    {
        // With optSupIzq the press becomes the top left corner; otherwise it becomes the centre,
        // half of 24 x 22 away. A press at (100, 60) under optCentral gives (88, 49).
        topLeft[pictureOf.at(picture)] = anchoring == u"optSupIzq" ? at : at - QPoint(12, 11);
    }
};

} // namespace

class TestMoveRandom : public QObject {
    Q_OBJECT

    std::unique_ptr<frmMove> window;
    std::unique_ptr<Recorder> recorder;
    std::map<QString, QRect> fixedGeometry; // every control but the pictures

    // Null until the window has been shown. Sending input here rather than to a child widget lets
    // Qt find the control under the point itself, as with real input.
    QWindow *handle() const { return window->windowHandle(); }
    QWidget *control(const QString &name) const { return window->findChild<QWidget *>(name); }
    QRect inWindow(const QWidget *widget) const
    {
        return QRect(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
    }
    // Climbs from the deepest child at the point, so a widget nested in an option button still
    // counts as that button. Returns an empty name when the point hits no option button.
    QString optionAt(QPoint at) const
    {
        for (QWidget *w = window->childAt(at); w && w != window.get(); w = w->parentWidget())
            if (qobject_cast<OptionButton *>(w))
                return w->objectName();
        return {};
    }
    // What the window shows agrees with the model.
    QString disagreement(const Model &model) const
    {
        for (const QStringList &group : {pictureChoices, anchorings}) {
            QStringList selected;
            for (const QString &name : group)
                if (static_cast<OptionButton *>(control(name))->isChecked())
                    selected << name;
            // The two groups are told apart by content. Comparing the whole list means that no
            // selection, or two at once, fails just as a wrong one does.
            const QString &expected = group == pictureChoices ? model.picture : model.anchoring;
            if (selected != QStringList{expected})
                return u"selected %1, expected %2"_qs.arg(selected.join(u", "_qs), expected);
        }
        for (const auto &[name, topLeft] : model.topLeft) {
            const QWidget *picture = control(name);
            if (picture->size() != QSize(24, 22))
                return u"%1 is %2 x %3"_qs.arg(name).arg(picture->width()).arg(picture->height());
            if (picture->pos() != topLeft)
                return u"%1 at (%2, %3), expected (%4, %5)"_qs.arg(name)
                    .arg(picture->x())
                    .arg(picture->y())
                    .arg(topLeft.x())
                    .arg(topLeft.y());
        }
        // Resizes are among the actions, so this also checks that a new window size leaves these
        // controls where they were.
        for (const auto &[name, geometry] : fixedGeometry)
            if (control(name)->geometry() != geometry)
                return name + u" moved"_qs;
        if (!recorder->errors.empty() || !recorder->ends.empty())
            return u"a run-time error or an end"_qs;
        return {};
    }

private Q_SLOTS:
    void init()
    {
        // The recorder is made before the window so that it is already there while the form is
        // being created.
        recorder = std::make_unique<Recorder>();
        QVERIFY_THROWS_NO_EXCEPTION(window = forms::Form::create<frmMove>());
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        fixedGeometry.clear();
        for (QWidget *widget : window->findChildren<QWidget *>())
            if (!qobject_cast<forms::Picture *>(widget))
                fixedGeometry[widget->objectName()] = widget->geometry();
    }
    void cleanup()
    {
        // The window goes first so that the recorder outlives it. Left to the destructor, the
        // members would go in reverse order of declaration, recorder first.
        window.reset();
        recorder.reset();
    }

    void session_data()
    {
        // clang-format off
        QTest::addColumn<quint32>("seed");
        // TEST_SEED replays one session that failed.
        if (const QByteArray seed = qgetenv("TEST_SEED"); !seed.isEmpty()) {
            // The row name keeps the text as given; text that is not a number is converted to seed
            // 0.
            QTest::addRow("seed %s", seed.constData()) << quint32(seed.toUInt());
            return;
        }
        for (quint32 seed = 1; seed <= 8; ++seed)
            QTest::addRow("seed %u", seed) << seed;
        // clang-format on
    }
    void session()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        Model model;
        // Returns a reference to the chosen element, for string lists and plain arrays alike. The
        // bound is exclusive, so the index stays below the size.
        auto pick = [&](auto &list) -> decltype(auto) { return list[random.bounded(int(std::size(list)))]; };
        auto pointIn = [&](QRect area) {
            return QPoint(area.left() + random.bounded(area.width()), area.top() + random.bounded(area.height()));
        };
        for (int step = 0; step < 150; ++step) {
            QString action;
            // Percentages for the cases below; they must add up to 100, or the loop could run past
            // the array. A roll of 37 loses 30, then 5, and stops with 2 at kind 2, a press.
            const int weights[] = {30, 5, 30, 20, 15};
            int kind = 0;
            for (int roll = random.bounded(100); roll >= weights[kind]; ++kind)
                roll -= weights[kind];
            switch (kind) {
            case 0: { // a click on a radio button's caption or anywhere in its rectangle that shows
                const QString option = random.bounded(2) ? pick(pictureChoices) : pick(anchorings);
                // A small window can cut an option button off, wholly or in part. With nothing
                // left to click, the step ends without a check, though its draws have been used
                // up.
                const QRect shown = inWindow(control(option)) & window->rect();
                if (shown.isEmpty())
                    continue;
                const QPoint at = pointIn(shown);
                action = u"click on %1 at (%2, %3)"_qs.arg(option).arg(at.x()).arg(at.y());
                // Neighbouring rectangles may share a row; the one on top takes the click.
                const QString target = optionAt(at);
                QTest::mouseClick(handle(), Qt::LeftButton, {}, at);
                model.select(target);
                break;
            }
            case 1: { // an access key
                const auto key = std::next(accessKeys.begin(), random.bounded(int(accessKeys.size())));
                action = u"Alt+%1"_qs.arg(QKeySequence(key->first).toString());
                QTest::keyClick(handle(), Qt::Key(key->first), Qt::AltModifier);
                model.select(key->second);
                break;
            }
            case 2: { // a press anywhere but on the exit button, with any button and modifiers
                const Qt::MouseButton button = pick(buttons);
                const Qt::KeyboardModifiers modifiers = pick(modifierSets);
                QPoint at = pointIn(window->rect());
                while (inWindow(control(u"cmdExit"_qs)).contains(at))
                    at = pointIn(window->rect());
                action = u"press %1 at (%2, %3)"_qs.arg(int(button)).arg(at.x()).arg(at.y());
                const QString option = optionAt(at);
                // Must be read before the click: a press on the free surface can put a picture at
                // this very point, and childAt would then find it.
                const bool free = !window->childAt(at);
                QTest::mouseClick(handle(), button, modifiers, at);
                // On the free surface the button and modifiers make no difference to the expected
                // result, while an option button reacts to the left button alone. A press on
                // anything else, such as a picture, must change nothing.
                if (free)
                    model.pressOnSurface(at);
                else if (!option.isEmpty() && button == Qt::LeftButton)
                    model.select(option);
                break;
            }
            case 3: { // a drag that starts and ends anywhere but on the exit button
                const Qt::MouseButton button = pick(buttons);
                QPoint from = pointIn(window->rect()), to = pointIn(window->rect());
                while (inWindow(control(u"cmdExit"_qs)).contains(from) || inWindow(control(u"cmdExit"_qs)).contains(to))
                    from = pointIn(window->rect()), to = pointIn(window->rect());
                action = u"drag %1 from (%2, %3) to (%4, %5)"_qs.arg(int(button))
                             .arg(from.x())
                             .arg(from.y())
                             .arg(to.x())
                             .arg(to.y());
                const QString option = optionAt(from);
                const bool free = !window->childAt(from);
                QTest::mousePress(handle(), button, {}, from);
                QTest::mouseMove(handle(), (from + to) / 2);
                QTest::mouseMove(handle(), to);
                QTest::mouseRelease(handle(), button, {}, to);
                // Only the starting point counts on the free surface: the moves and the release
                // must not shift the picture further. An option button is selected only if the
                // release falls on the same button as the press.
                if (free)
                    model.pressOnSurface(from);
                else if (!option.isEmpty() && button == Qt::LeftButton && optionAt(to) == option)
                    model.select(option);
                break;
            }
            case 4: { // a resize
                // Gives widths from 200 to 599 and heights from 100 to 399.
                const QSize size(200 + random.bounded(400), 100 + random.bounded(300));
                action = u"resize to %1 x %2"_qs.arg(size.width()).arg(size.height());
                window->resize(size);
                // The window system may apply the size later, so this waits; the following steps
                // draw their points from the window's current rectangle.
                QTRY_COMPARE(window->size(), size);
                break;
            }
            }
            const QString wrong = disagreement(model);
            // Stops the session at the first difference, as later steps would build on a model
            // that no longer fits. The message carries the seed to replay.
            QVERIFY2(wrong.isEmpty(),
                     qPrintable(u"seed %1, step %2, %3: %4"_qs.arg(seed).arg(step).arg(action, wrong)));
        }
    }
};

QTEST_MAIN(TestMoveRandom)
#include "tst_move_random.moc"
