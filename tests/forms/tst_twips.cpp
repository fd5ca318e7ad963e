// Private to forms: the conversions are its own, under every operation.
#include <forms/twips_p.h>

#include <QtTest/qtest.h>
#include <QtWidgets/qwidget.h>

#include <cmath>
#include <limits>

using forms::detail::pixelsFromTwips;

// Pure arithmetic on the conversions between twips and pixels, needing neither a window nor an
// application object. Lengths that do not fit must come back as an empty optional, not as a
// clamped or wrapped number.
class TestTwips : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void perPixel_data()
    {
        // clang-format off
        QTest::addColumn<double>("dpi");
        QTest::addColumn<double>("twips");
        // An inch has 1440 twips, so the expected value is 1440 / dpi: 1440 / 96 = 15.
        QTest::newRow("96") << 96.0 << 15.0;
        QTest::newRow("120") << 120.0 << 12.0;
        QTest::newRow("144") << 144.0 << 10.0;
        // 1440 / 192 = 7.5, so the ratio must not be cut to a whole number.
        QTest::newRow("192") << 192.0 << 7.5;
        // clang-format on
    }
    void perPixel()
    {
        QFETCH(double, dpi);
        QFETCH(double, twips);
        QCOMPARE(forms::detail::twipsPerPixel(dpi), twips);
    }

    void toPixels_data()
    {
        // clang-format off
        QTest::addColumn<double>("twips");
        QTest::addColumn<int>("pixels");
        QTest::newRow("zero") << 0.0 << 0;
        QTest::newRow("one pixel") << 15.0 << 1;
        QTest::newRow("below half") << 7.0 << 0;
        QTest::newRow("half rounds away from zero") << 7.5 << 1;
        QTest::newRow("negative half") << -7.5 << -1;
        QTest::newRow("negative below half") << -7.0 << 0;
        QTest::newRow("negative") << -30.0 << -2;
        QTest::newRow("picture width") << 360.0 << 24;
        // 2000 / 15 = 133.33 goes down to 133, while 5500 / 15 = 366.67 in the next row goes up to
        // 367.
        QTest::newRow("fraction") << 2000.0 << 133;
        QTest::newRow("fraction up") << 5500.0 << 367;
        // The limit itself is still accepted, on both sides of zero; unrepresentable_data() starts
        // one pixel further out.
        QTest::newRow("widest") << 15.0 * QWIDGETSIZE_MAX << QWIDGETSIZE_MAX;
        QTest::newRow("most negative") << -15.0 * QWIDGETSIZE_MAX << -QWIDGETSIZE_MAX;
        // clang-format on
    }
    void toPixels()
    {
        QFETCH(double, twips);
        QFETCH(int, pixels);
        QCOMPARE(pixelsFromTwips(twips, 15.0), std::optional<int>(pixels));
    }

    void unrepresentable_data()
    {
        // clang-format off
        QTest::addColumn<double>("twips");
        QTest::newRow("past the widest") << 15.0 * (QWIDGETSIZE_MAX + 1.0);
        QTest::newRow("past the most negative") << -15.0 * (QWIDGETSIZE_MAX + 1.0);
        // Converting a double outside int's range to int is undefined in C++, so the range has to
        // be tested while the value is still a double.
        QTest::newRow("huge") << 1e30;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
        // Every ordered comparison with NaN is false, so a test written as "too small or too
        // large" would let it through.
        QTest::newRow("not a number") << std::nan("");
        // clang-format on
    }
    void unrepresentable()
    {
        QFETCH(double, twips);
        QCOMPARE(pixelsFromTwips(twips, 15.0), std::nullopt);
    }

    void fromPixels()
    {
        QCOMPARE(forms::detail::twipsFromPixels(24, 15.0), 360.0f);
        QCOMPARE(forms::detail::twipsFromPixels(-2, 15.0), -30.0f);
        // Pixels may be fractional on the way back: 10.5 x 15 = 157.5, with no rounding.
        QCOMPARE(forms::detail::twipsFromPixels(10.5, 15.0), 157.5f);
        QCOMPARE(forms::detail::twipsFromPixels(24, 12.0), 288.0f);
    }
};

QTEST_APPLESS_MAIN(TestTwips)
#include "tst_twips.moc"
