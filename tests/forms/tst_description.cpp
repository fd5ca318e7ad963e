/*
 * Checks that a wrong window description, or a window class that does not match its description,
 * raises DescriptionError with an exact message, and that right ones are accepted. Descriptions
 * are tested by spoiling a fresh copy of sample() and passing it to validateDescription. Classes
 * are tested by deriving them from SampleBase, which supplies the unspoiled sample, and building
 * them with Form::create. Both ways go through descriptionError, which turns the exception into
 * text, so the tables need only compare strings.
 */
#include <forms/controls.h>
#include <forms/form.h>
// Private to forms: a description is checked before any window is built from it.
#include <forms/validation_p.h>

#include <QtTest/qtest.h>

#include <functional>

using namespace forms;
using forms::detail::validateDescription;

namespace {

// Bytes that cannot be read as a picture. They serve as the picture of a Picture control, which
// must fail on reading, and as the picture of a button, which may not have one at all.
constexpr unsigned char notAPicture[] = {'n', 'o', 't', ' ', 'a', ' ', 'B', 'M', 'P'};

// Valid as it stands; each case below spoils one thing.
WindowDescription sample()
{
    // Several rules are met only just, so that one change breaks them. Frame1 stands before optA,
    // which lies in it. Both radio buttons are selected, which is allowed because they are in
    // different containers and so in different groups. The tab indexes 0 to 3 are out of order but
    // each occurs once.
    return {
        .name = "frmSample",
        .caption = "Sample",
        .client = {3000, 2000},
        .clientPosition = std::nullopt,
        .background = std::nullopt,
        .controls =
            {
                {.kind = ControlKind::Frame,
                 .name = "Frame1",
                 .container = "frmSample",
                 .caption = "Box",
                 .geometry = {1500, 0, 1200, 1500},
                 .tabIndex = 2},
                {.kind = ControlKind::OptionButton,
                 .name = "optA",
                 .container = "Frame1",
                 .caption = "&A",
                 .geometry = {120, 240, 900, 300},
                 .tabIndex = 3,
                 .atStart = Selection::Selected},
                {.kind = ControlKind::OptionButton,
                 .name = "optB",
                 .container = "frmSample",
                 .caption = "&B",
                 .geometry = {120, 240, 900, 300},
                 .tabIndex = 1,
                 .atStart = Selection::Selected},
                {.kind = ControlKind::CommandButton,
                 .name = "cmdGo",
                 .container = "frmSample",
                 .caption = "&Go",
                 .geometry = {120, 900, 900, 400},
                 .tabIndex = 0},
            },
    };
}

// The name must be that of a control in the window, since the search result is dereferenced as it
// is. The reference points into the vector and does not outlast an insertion; after a swap it
// refers to whichever control has moved into that place.
ControlDescription &named(WindowDescription &window, std::string_view name)
{
    return *std::find_if(window.controls.begin(), window.controls.end(),
                         [&](const ControlDescription &c) { return c.name == name; });
}

using Spoil = std::function<void(WindowDescription &)>;

// What DescriptionError `act` raises; empty when it raises none.
QString descriptionError(const std::function<void()> &act)
{
    // Other exceptions pass through and fail the test, so an error of the wrong type is not
    // mistaken for the expected one.
    try {
        act();
    } catch (const DescriptionError &error) {
        return error.message();
    }
    return {};
}

// Wraps the building of F in a function without arguments, so that one table column can hold
// different window classes. Nothing is built until the test calls it, inside descriptionError; a
// window that does get built is destroyed at once.
template <class F>
std::function<void()> building()
{
    return [] { Form::create<F>(); };
}

} // namespace

// The macro specialises a Qt template and so has to stand outside every namespace, although Spoil
// itself is declared in the unnamed one.
Q_DECLARE_METATYPE(Spoil)

// Window classes whose handlers or control references are wrong.
class SampleBase : public Form {
    Q_OBJECT
public:
    static const WindowDescription &description()
    {
        // Built on the first call and shared by every class derived from this one. It is const, so
        // no test can spoil it for the next.
        static const WindowDescription window = sample();
        return window;
    }
};

// The handler names consist of a control's name, or Form for the window itself, an underscore and
// an event. Q_INVOKABLE is what makes them visible to Qt's meta-object system.
class GoodHandlers : public SampleBase {
    Q_OBJECT
public:
    Q_INVOKABLE void cmdGo_Click() {}
    // Qt's meta-object system drops const and the reference from such parameters, so this counts
    // as (int, int, float, float), the signature that the error for WrongArguments asks for.
    Q_INVOKABLE void Form_MouseDown(const int &, const int &, const float &, const float &) {}
    Q_INVOKABLE void Form_MouseMove(const int &, const int &, const float &, const float &) {}
    Control<OptionButton> optA{this, "optA"};
    // The control is found by the string; the member may have another name.
    Control<Frame> frame{this, "Frame1"};
};

// The sample has a cmdGo but no cmdStop.
class NoSuchControl : public SampleBase {
    Q_OBJECT
public:
    Q_INVOKABLE void cmdStop_Click() {}
};

class NoSuchEvent : public SampleBase {
    Q_OBJECT
public:
    Q_INVOKABLE void Form_Load() {}
};

// optB exists and Click is an event of cmdGo, so only the pairing of the two is wrong.
class EventTheControlLacks : public SampleBase {
    Q_OBJECT
public:
    Q_INVOKABLE void optB_Click() {}
};

// The control and event are right, but the button and shift arguments are left out.
class WrongArguments : public SampleBase {
    Q_OBJECT
public:
    Q_INVOKABLE void Form_MouseDown(const float &, const float &) {}
};

// Without an underscore the name cannot be split into control and event. An invokable method of a
// window class is thus refused, not ignored, when it is no handler.
class NotAHandlerName : public SampleBase {
    Q_OBJECT
public:
    Q_INVOKABLE void refresh() {}
};

class MissingReference : public SampleBase {
    Q_OBJECT
public:
    Control<Picture> imgNone{this, "imgNone"};
};

// The name is found, but it belongs to a radio button.
class WrongKindReference : public SampleBase {
    Q_OBJECT
public:
    Control<Picture> optA{this, "optA"};
};

class TestDescription : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Shows that the errors in the mistakes table come from the spoiling and not from the sample.
    void sampleIsValid()
    {
        QCOMPARE(descriptionError([] { validateDescription(sample()); }), QString());
    }

    void mistakes_data()
    {
        // clang-format off
        QTest::addColumn<Spoil>("spoil");
        QTest::addColumn<QString>("error");
        QTest::newRow("unnamed window") << Spoil([](auto &w) { w.name = ""; })
                                        << "a window description has no name";
        QTest::newRow("empty client") << Spoil([](auto &w) { w.client.height = 0; })
                                      << "frmSample: client area of 3000 x 0 twips cannot be shown";
        // optB comes after optA in the list, so the second holder of the name is the one reported.
        QTest::newRow("duplicate name") << Spoil([](auto &w) { named(w, "optB").name = "optA"; })
                                        << "frmSample: optA is a duplicate name";
        // The window and its controls share one set of names.
        QTest::newRow("named as the window") << Spoil([](auto &w) { named(w, "optB").name = "frmSample"; })
                                             << "frmSample: frmSample is a duplicate name";
        QTest::newRow("unknown container") << Spoil([](auto &w) { named(w, "optA").container = "Frame2"; })
                                           << "frmSample: optA names unknown container Frame2";
        // Frame1 is still in the window, but after the swap optA comes first, and a container has
        // to be declared before what it holds.
        QTest::newRow("container declared later")
            << Spoil([](auto &w) { std::swap(w.controls[0], w.controls[1]); })
            << "frmSample: optA names unknown container Frame1";
        QTest::newRow("container a button") << Spoil([](auto &w) {
            named(w, "optA").container = "optB";
            // optB is moved ahead of optA; otherwise the error would be an unknown container, as
            // in the row above, and not one of the wrong kind.
            std::swap(w.controls[1], w.controls[2]);
        }) << "frmSample: optA names container optB, which is not a frame";
        QTest::newRow("empty size") << Spoil([](auto &w) { named(w, "cmdGo").geometry.width = 0; })
                                    << "frmSample: cmdGo has an empty size";
        QTest::newRow("out of reach") << Spoil([](auto &w) { named(w, "cmdGo").geometry.left = 20'000'000; })
                                      << "frmSample: cmdGo lies beyond 16777215 twips";
        QTest::newRow("no tab index") << Spoil([](auto &w) { named(w, "cmdGo").tabIndex.reset(); })
                                      << "frmSample: cmdGo has no tab index";
        // Index 3 belongs to optA inside Frame1, while cmdGo lies directly in the window: the
        // indexes are unique across the whole window, not within one container.
        QTest::newRow("repeated tab index") << Spoil([](auto &w) { named(w, "cmdGo").tabIndex = 3; })
                                            << "frmSample: cmdGo repeats tab index 3";
        // Taking optA out of Frame1 puts both selected buttons into the window's own group. optB
        // is later in the list and so is the one named.
        QTest::newRow("two selected in a group")
            << Spoil([](auto &w) { named(w, "optA").container = "frmSample"; })
            << "frmSample: optB is a second selected radio button in frmSample";
        QTest::newRow("selected button") << Spoil([](auto &w) { named(w, "cmdGo").atStart = Selection::Selected; })
                                         << "frmSample: cmdGo is selected but is not a radio button";
        QTest::newRow("picture without one") << Spoil([](auto &w) {
            w.controls.push_back({.kind = ControlKind::Picture, .name = "imgX", .container = "frmSample",
                                  .geometry = {0, 0, 360, 330}});
        }) << "frmSample: imgX is a picture without one";
        QTest::newRow("picture on a button")
            << Spoil([](auto &w) { named(w, "cmdGo").picture = notAPicture; })
            << "frmSample: cmdGo holds a picture but is not one";
        // clang-format on
    }
    void mistakes()
    {
        QFETCH(Spoil, spoil);
        QFETCH(QString, error);
        // A new copy for each row, so the mistakes do not add up.
        WindowDescription window = sample();
        spoil(window);
        QCOMPARE(descriptionError([&] { validateDescription(window); }), error);
    }

    void unreadablePicture()
    {
        // A class local to a function cannot have Q_OBJECT; this one needs none, as it has no
        // handlers.
        struct Unreadable : Form {
            static const WindowDescription &description()
            {
                // The function literal is called on the spot, so the picture is added once, before
                // the description becomes const.
                static const WindowDescription window = [] {
                    WindowDescription w = sample();
                    w.controls.push_back({.kind = ControlKind::Picture,
                                          .name = "imgX",
                                          .container = "frmSample",
                                          .geometry = {0, 0, 360, 330},
                                          .picture = notAPicture});
                    return w;
                }();
                return window;
            }
        };
        QCOMPARE(descriptionError([] { Form::create<Unreadable>(); }),
                 u"frmSample: imgX holds a picture that cannot be read");
    }

    void goodHandlersBind()
    {
        // Declared outside the macro, whose block would otherwise end the window's life before the
        // checks below.
        std::unique_ptr<GoodHandlers> built;
        QVERIFY_THROWS_NO_EXCEPTION(built = Form::create<GoodHandlers>());
        GoodHandlers &window = *built;
        QCOMPARE(window.optA->objectName(), u"optA");
        QCOMPARE(window.frame->title(), u"Box");
        // Without tracking Qt reports mouse movement only while a button is held, and
        // Form_MouseMove would miss the rest.
        QVERIFY(window.hasMouseTracking());
    }

    void badHandlers_data()
    {
        // clang-format off
        QTest::addColumn<std::function<void()>>("build");
        QTest::addColumn<QString>("error");
        QTest::newRow("no such control") << building<NoSuchControl>()
            << "frmSample: handler cmdStop_Click names no control of the window";
        QTest::newRow("no such event") << building<NoSuchEvent>()
            << "frmSample: handler Form_Load names an event the window does not have";
        QTest::newRow("event the control lacks") << building<EventTheControlLacks>()
            << "frmSample: handler optB_Click names an event the control does not have";
        QTest::newRow("wrong arguments") << building<WrongArguments>()
            << "frmSample: handler Form_MouseDown must take (button, shift, x, y) as (int, int, float, float)";
        QTest::newRow("not a handler name") << building<NotAHandlerName>()
            << "frmSample: handler refresh is not named control_Event";
        // Errors about control references name the control first and the window after it, unlike
        // those about handlers.
        QTest::newRow("missing reference") << building<MissingReference>()
            << "no control named imgNone in frmSample";
        QTest::newRow("wrong kind") << building<WrongKindReference>()
            << "optA in frmSample is a forms::OptionButton, not a forms::Picture";
        // clang-format on
    }
    void badHandlers()
    {
        QFETCH(std::function<void()>, build);
        QFETCH(QString, error);
        QCOMPARE(descriptionError(build), error);
    }
};

// Form::create builds real widgets, which need a QApplication; this macro provides one.
QTEST_MAIN(TestDescription)
#include "tst_description.moc"
