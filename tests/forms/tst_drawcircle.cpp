#include <forms/errors.h>
#include <forms/form.h>
#include <forms/operations.h>

#include "circle.h"
#include "marks.h"
#include "picture_comparison.h"

#include <QtTest/qtest.h>

#include <cfenv>
#include <limits>
#include <memory>

using namespace forms;

// A bare window of 200 × 100 pixels to draw on.
class Canvas : public Form {
    Q_OBJECT
public:
    static const WindowDescription &description()
    {
        // 3000 / 15 = 200 and 1500 / 15 = 100 pixels.
        static const WindowDescription window{.name = "frmCanvas",
                                              .caption = "Canvas",
                                              .client = {3000, 1500},
                                              .clientPosition = std::nullopt,
                                              .background = std::nullopt,
                                              .controls = {}};
        return window;
    }
};

namespace {
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
} // namespace

class TestDrawCircle : public QObject {
    Q_OBJECT

    std::unique_ptr<Canvas> canvas;

    QRgb background() const { return canvas->palette().color(QPalette::Window).rgb(); }
    // grab() renders the widget into a picture itself, so the window need not be shown.
    std::vector<QRect> drawn() const { return marks(canvas->grab().toImage(), background()); }
    void draw(float x, float y, float radius, int flags = 0)
    {
        DrawCircle(*canvas, flags, x, y, radius, 0, 0.0f, 0.0f, 0.0f);
    }

private Q_SLOTS:
    void init() { QVERIFY_THROWS_NO_EXCEPTION(canvas = Form::create<Canvas>()); }

    void geometryInTwips_data()
    {
        // clang-format off
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<float>("radius");
        QTest::addColumn<QRect>("box");
        // The centre is at pixel (100, 50) and the radius is 40 / 15 = 2.67 pixels. The circle
        // spans 97.33 to 102.67 across, which touches pixels 97 to 102: six of them.
        QTest::newRow("radius 40") << QPointF(1500, 750) << 40.0f << QRect(97, 47, 6, 6);
        QTest::newRow("radius of a pixel") << QPointF(1500, 750) << 15.0f << QRect(99, 49, 2, 2);
        QTest::newRow("radius of ten pixels") << QPointF(1500, 750) << 150.0f << QRect(90, 40, 20, 20);
        QTest::newRow("radius 0: the pixels around the centre") << QPointF(1500, 750) << 0.0f << QRect(99, 49, 2, 2);
        // 1507.4 / 15 = 100.49 rounds to 100, while 1507.6 / 15 = 100.51 in the next row rounds to
        // 101 and moves the box by one pixel.
        QTest::newRow("centre nearer the last corner") << QPointF(1507.4f, 757.4f) << 40.0f << QRect(97, 47, 6, 6);
        QTest::newRow("centre nearer the next corner") << QPointF(1507.6f, 757.6f) << 40.0f << QRect(98, 48, 6, 6);
        // -0.1 / 15 rounds to 0, so the box runs from -3 to 2 and its three columns from 0 on
        // remain. Rounding down to -1 would leave only two.
        QTest::newRow("centre a hair left of a pixel") << QPointF(-0.1f, 750) << 40.0f << QRect(0, 47, 3, 6);
        // The centre is at (199, 99), so the box from 196 to 201 is cut after column 199, the
        // window's last.
        QTest::newRow("cut at the right and bottom") << QPointF(2985, 1485) << 40.0f << QRect(196, 96, 4, 4);
        // The radius is 200 pixels, but the corners are only about 112 from the centre. The
        // outline passes outside the window, and nothing shows because the inside is not filled.
        QTest::newRow("wider than the window") << QPointF(1500, 750) << 3000.0f << QRect(0, 0, 0, 0);
        // clang-format on
    }
    void geometryInTwips()
    {
        QFETCH(QPointF, centre);
        QFETCH(float, radius);
        QFETCH(QRect, box);
        draw(float(centre.x()), float(centre.y()), radius);
        const auto found = drawn();
        if (box.isEmpty()) {
            QVERIFY(found.empty());
            return;
        }
        // A single rectangle also means that the outline has no gaps that would split it into
        // several marks.
        QCOMPARE(found.size(), size_t(1));
        QCOMPARE(found.front(), box);
    }

    // Every radius draws the ring the tests expect of it, as their own
    // statement of the surface's rule gives it: the boxes above pin that
    // statement down at a few radii, this the whole ring at many.
    void ringAsTheRuleGivesIt_data()
    {
        QTest::addColumn<float>("radius");
        for (const float radius : {0.0f, 7.5f, 8.0f, 15.0f, 20.0f, 40.0f, 45.0f, 60.0f, 100.0f, 150.0f, 217.0f, 700.0f})
            QTest::addRow("radius %g", double(radius)) << radius;
    }
    void ringAsTheRuleGivesIt()
    {
        QFETCH(float, radius);
        const QPoint at(100, 50);
        draw(float(at.x() * 15), float(at.y() * 15), radius);
        const QImage shown = canvas->grab().toImage();
        COMPARE_PICTURE(shown, surfaceWithCircles(shown.size(), background(),
                                                  canvas->palette().color(QPalette::WindowText).rgb(), {at}, radius));
    }

    void farAwayDrawsNothing_data()
    {
        // clang-format off
        QTest::addColumn<QPointF>("centre");
        // -61 / 15 rounds to -4, and a radius of 2.67 pixels reaches only to -1.33, just short of
        // column 0.
        QTest::newRow("just beyond the left") << QPointF(-61, 750);
        // Finite but far beyond the range of an int: such a centre is no error, and must not be
        // turned into a pixel number that lands in the window.
        QTest::newRow("far right") << QPointF(1e30, 750);
        QTest::newRow("far above") << QPointF(1500, -std::numeric_limits<float>::max());
        // clang-format on
    }
    void farAwayDrawsNothing()
    {
        QFETCH(QPointF, centre);
        draw(float(centre.x()), float(centre.y()), 40.0f);
        QVERIFY(drawn().empty());
    }

    void badArguments_data()
    {
        // clang-format off
        QTest::addColumn<int>("flags");
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("radius");
        QTest::addColumn<QString>("fault");
        QTest::newRow("flags") << 1 << 1500.0f << 40.0f << "options 1 are not supported";
        QTest::newRow("negative flags") << -1 << 1500.0f << 40.0f << "options -1 are not supported";
        QTest::newRow("centre not a number") << 0 << notANumber << 40.0f << "centre out of range";
        QTest::newRow("infinite centre") << 0 << -infinity << 40.0f << "centre out of range";
        QTest::newRow("negative radius") << 0 << 1500.0f << -1.0f << "radius out of range";
        QTest::newRow("radius not a number") << 0 << 1500.0f << notANumber << "radius out of range";
        QTest::newRow("infinite radius") << 0 << 1500.0f << infinity << "radius out of range";
        // clang-format on
    }
    void badArguments()
    {
        QFETCH(int, flags);
        QFETCH(float, x);
        QFETCH(float, radius);
        QFETCH(QString, fault);
        try {
            draw(x, 750.0f, radius, flags);
            QFAIL("no run-time error");
        } catch (const RuntimeError &error) {
            // Tested first, before other code can touch the flags. Comparing or converting a NaN
            // or an infinity could have raised one, and a refused call must not leave it set.
            QCOMPARE(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0);
            QCOMPARE(error.message(), u"run-time error in frmCanvas (frmCanvas, DrawCircle): "_qs + fault);
        }
        // A refused call draws nothing, not even in part.
        QVERIFY(drawn().empty());
    }

    // The flags a handler tests afterwards reflect only its own arithmetic.
    void leavesNoFloatingPointFlags()
    {
        // volatile makes the multiplication happen at run time; done by the compiler, it would
        // raise no flag.
        volatile float big = std::numeric_limits<float>::max();
        volatile float overflowed = big * 2.0f;
        Q_UNUSED(overflowed);
        QVERIFY(std::fetestexcept(FE_OVERFLOW));
        draw(1500.0f, 750.0f, 40.0f);
        // The overflow was raised before the call, so DrawCircle has to clear older flags too, not
        // just avoid raising new ones. The picture is taken only afterwards, as grabbing might
        // raise flags of its own.
        QCOMPARE(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0);
        QCOMPARE(drawn().size(), size_t(1));
    }

    // Where the memory for the drawing cannot be had, drawing fails as any
    // operation does, and what was drawn before stays.
    void withoutMemoryForTheDrawing_data()
    {
        QTest::addColumn<bool>("drawnBefore");
        QTest::newRow("the first drawing") << false;
        QTest::newRow("a drawing grown with the window") << true;
    }
    void withoutMemoryForTheDrawing()
    {
        QFETCH(bool, drawnBefore);
        const QRect before(97, 47, 6, 6), after(187, 87, 6, 6);
        if (drawnBefore)
            draw(1500, 750, 40.0f);                       // at (100, 50)
        canvas->resize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); // a petabyte of pixels
        try {
            draw(1500, 750, 40.0f);
            QFAIL("no run-time error");
        } catch (const RuntimeError &error) {
            QCOMPARE(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0);
            QCOMPARE(
                error.message(),
                u"run-time error in frmCanvas (frmCanvas, DrawCircle): not enough memory for the window's drawing"_qs);
        }
        canvas->resize(200, 100);
        QCOMPARE(drawn(), drawnBefore ? std::vector<QRect>{before} : std::vector<QRect>{});
        draw(2850, 1350, 40.0f); // at (190, 90)
        QCOMPARE(drawn(), drawnBefore ? (std::vector<QRect>{before, after}) : std::vector<QRect>{after});
    }

    void resizeKeepsTheDrawing()
    {
        draw(2850, 1350, 40.0f); // at (190, 90)
        canvas->resize(400, 300);
        draw(5250, 3750, 40.0f); // at (350, 250), on the new part
        QCOMPARE(drawn(), (std::vector<QRect>{QRect(187, 87, 6, 6), QRect(347, 247, 6, 6)}));
        // Both circles now lie outside the window, but they must not be lost with the part cut
        // off.
        canvas->resize(100, 50);
        QVERIFY(drawn().empty());
        // The same place as the first circle, so the list of marks expected below does not change.
        draw(2850, 1350, 40.0f); // beyond the smaller window's edge
        canvas->resize(400, 300);
        QCOMPARE(drawn(), (std::vector<QRect>{QRect(187, 87, 6, 6), QRect(347, 247, 6, 6)}));
    }
};

QTEST_MAIN(TestDrawCircle)
#include "tst_drawcircle.moc"
