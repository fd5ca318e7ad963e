#include <kestrane/frmkestrane.h>
#include <move/frmmove.h>
#include <move/pictures.h>

#include <forms/operations.h>

#include "circle.h"
#include "decoded_bmp.h"
#include "marks.h"
#include "picture_comparison.h"
#include "recorder.h"

#include <QtCore/qscopeguard.h>
#include <QtGui/qscreen.h>
#include <QtTest/qtest.h>
#include <QtWidgets/qabstractbutton.h>

#include <cmath>
#include <memory>
#include <set>

namespace {

// Twips to the nearest logical pixel, halves away from zero.
QRect pixels(const QRect &twips, double perPixel)
{
    auto pixel = [&](int value) { return int(std::round(value / perPixel)); };
    return QRect(pixel(twips.x()), pixel(twips.y()), pixel(twips.width()), pixel(twips.height()));
}

} // namespace

// Both windows at the scale the run's environment gives: QT_SCALE_FACTOR the
// device pixel ratio, and QT_FONT_DPI, with Qt's scaling off, the logical
// DPI and so the twips a logical pixel holds. Positions and sizes in twips
// stay what the descriptions give, whatever the scale, and everything is
// drawn at the window's own scale.
class TestHighDpi : public QObject {
    Q_OBJECT

    static Scale scale()
    {
        return {1440.0 / qEnvironmentVariable("QT_FONT_DPI", u"96"_qs).toDouble(),
                qEnvironmentVariable("QT_SCALE_FACTOR", u"1"_qs).toDouble()};
    }
    static qreal ratio() { return scale().devicePixelRatio; }
    template <class F>
    static void show(std::unique_ptr<F> &window)
    {
        QVERIFY_THROWS_NO_EXCEPTION(window = forms::Form::create<F>());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(qApp->devicePixelRatio(), ratio());
        QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 1440.0 / scale().twipsPerPixel);
    }

    void moveLayoutInTwips()
    {
        std::unique_ptr<frmMove> window;
        show(window);
        if (QTest::currentTestFailed())
            return;
        const double perPixel = scale().twipsPerPixel;
        QCOMPARE(window->twipsPerPixel(), perPixel);
        QCOMPARE(window->geometry(), pixels(QRect(4065, 3945, 5580, 2505), perPixel));
        QCOMPARE(window->findChild<QWidget *>(u"cmdExit"_qs)->geometry(), pixels(QRect(120, 1920, 975, 495), perPixel));
        QCOMPARE(window->findChild<QWidget *>(u"optSupIzq"_qs)->geometry(),
                 pixels(QRect(120, 240, 1215, 735), perPixel));
        // A picture is as large as its own pixels, wherever its twips put it.
        QCOMPARE(window->findChild<QWidget *>(u"imgCup"_qs)->geometry(),
                 QRect(pixels(QRect(1800, 360, 0, 0), perPixel).topLeft(), QSize(24, 22)));
    }

    // A press lands in twips at the window's own scale, and the picture goes
    // back to the same logical pixel: its top-left corner there, or its
    // centre, half its 24 x 22 pixels away.
    void pressMovesThePictureToThePointer_data()
    {
        QTest::addColumn<bool>("centred");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("top-left") << false << QPoint(250, 150);
        QTest::newRow("centred") << true << QPoint(238, 139);
    }
    void pressMovesThePictureToThePointer()
    {
        QFETCH(bool, centred);
        QFETCH(QPoint, topLeft);
        std::unique_ptr<frmMove> window;
        show(window);
        if (QTest::currentTestFailed())
            return;
        if (centred)
            window->findChild<QAbstractButton *>(u"optCentral"_qs)->click();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(250, 150));
        QCOMPARE(window->findChild<QWidget *>(u"imgCup"_qs)->geometry(), QRect(topLeft, QSize(24, 22)));
    }

    // Scaled without smoothing: every device pixel has one of the picture's own colours.
    void picturesStaySharp()
    {
        std::unique_ptr<frmMove> window;
        show(window);
        if (QTest::currentTestFailed())
            return;
        const QImage source = decodedBmp(move::cupPicture());
        QVERIFY(!source.isNull());
        std::set<QRgb> colours;
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                colours.insert(source.pixel(x, y) | 0xff000000);
        const QImage shown =
            window->findChild<QWidget *>(u"imgCup"_qs)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), (QSizeF(24, 22) * ratio()).toSize());
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (!colours.count(shown.pixel(x, y) | 0xff000000))
                    QFAIL(qPrintable(u"device pixel (%1, %2) is a blend"_qs.arg(x).arg(y)));
    }

    // The frame's etched line, dark with light beside it, is as thick on each
    // of the four sides: a logical pixel in whole device pixels.
    void frameLineEven()
    {
        std::unique_ptr<frmMove> built;
        QVERIFY_THROWS_NO_EXCEPTION(built = forms::Form::create<frmMove>());
        frmMove &window = *built;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget &frame = *window.findChild<QWidget *>(u"Frame1"_qs);
        const QImage shown = frame.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb dark = frame.palette().color(QPalette::Dark).rgb(),
                   light = frame.palette().color(QPalette::Light).rgb();
        // The colours met going from `from` by `step` until the first of them changes, as runs.
        auto runs = [&](QPoint from, QPoint step) {
            QList<std::pair<QRgb, int>> found;
            for (QPoint at = from; shown.rect().contains(at) && found.size() < 3; at += step) {
                const QRgb colour = shown.pixel(at) | 0xff000000;
                if (colour != dark && colour != light) {
                    if (!found.isEmpty())
                        break;
                    continue;
                }
                if (found.isEmpty() || found.back().first != colour)
                    found.append({colour, 0});
                ++found.back().second;
            }
            return found;
        };
        const int w = shown.width(), h = shown.height();
        const int pen = qMax(1, qRound(ratio()));
        const QList<std::pair<QRgb, int>> etched{{dark, pen}, {light, pen}}, reversed{{light, pen}, {dark, pen}};
        QCOMPARE(runs(QPoint(0, h * 2 / 3), QPoint(1, 0)), etched);        // left, from outside
        QCOMPARE(runs(QPoint(w * 3 / 4, 0), QPoint(0, 1)), etched);        // top, right of the caption
        QCOMPARE(runs(QPoint(w - 1, h * 2 / 3), QPoint(-1, 0)), reversed); // right
        QCOMPARE(runs(QPoint(w / 2, h - 1), QPoint(0, -1)), reversed);     // bottom
    }

    // A move at a point of the window arrives in the same twips at any
    // scale, and its circle is as large in twips: at the window's twips a
    // pixel and device pixel ratio, the ring of the surface's rule.
    void circlesKeepTheirSize()
    {
        Recorder recorder;
        QCursor::setPos(-100, -100); // not under the window, which would be an arrival there
        frmKestrane &window = forms::DefaultInstance<frmKestrane>();
        const auto unload = qScopeGuard([] { forms::UnloadDefaultInstance<frmKestrane>(); });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const double perPixel = scale().twipsPerPixel;
        QCOMPARE(window.size(), pixels(QRect(0, 0, 4680, 3195), perPixel).size());
        const QRect button = pixels(QRect(1800, 2640, 1215, 495), perPixel);
        QTest::mouseMove(window.windowHandle(), button.center()); // over the button: nothing
        recorder.calls.clear();
        const QPoint at(100, 50);
        QTest::mouseMove(window.windowHandle(), at);
        QCOMPARE(recorder.calls, QStringList{u"DrawCircle frmKestrane"_qs});
        QCOMPARE(QPointF(recorder.circles.front().x, recorder.circles.front().y), QPointF(at) * perPixel);
        const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb background = window.palette().color(QPalette::Window).rgb();
        const QRgb ink = window.palette().color(QPalette::WindowText).rgb();
        const QRect buttonShown =
            QRectF(QPointF(button.topLeft()) * ratio(), QSizeF(button.size()) * ratio()).toAlignedRect();
        COMPARE_PICTURE(shown, surfaceWithCircles(shown.size(), background, ink, {at}, kestraneRadius, scale()),
                        buttonShown);

        const auto found = marks(shown, background, buttonShown);
        QCOMPARE(found.size(), size_t(1));
        const QRect box = found.front();
        // In device pixels: as wide as the radius on either side and the pen,
        // centred on the pointer within half a device pixel.
        const qreal across = 2 * kestraneRadius / perPixel * ratio() + 1;
        QVERIFY2(qAbs(box.width() - across) <= 1 && box.height() == box.width(),
                 qPrintable(u"%1 x %2 device pixels across, not %3"_qs.arg(box.width()).arg(box.height()).arg(across)));
        const QPointF centre = QRectF(box).center() / ratio();
        QVERIFY2(qAbs(centre.x() - at.x()) <= 0.5 / ratio() && qAbs(centre.y() - at.y()) <= 0.5 / ratio(),
                 qPrintable(u"centred at (%1, %2)"_qs.arg(centre.x()).arg(centre.y())));
        // Round: the same under both mirrors and the diagonal. Of even stroke:
        // one pixel wide everywhere, so no 2 x 2 square holds more than two
        // of its pixels (three are a thick corner).
        const QImage drawn = shown.copy(box);
        auto inked = [&](int x, int y) { return (drawn.pixel(x, y) & 0xffffff) != (background & 0xffffff); };
        const int n = drawn.width();
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                QVERIFY2(inked(x, y) == inked(n - 1 - x, y) && inked(x, y) == inked(x, n - 1 - y)
                             && inked(x, y) == inked(y, x),
                         qPrintable(u"not round at (%1, %2)"_qs.arg(x).arg(y)));
                if (x + 1 < n && y + 1 < n)
                    QVERIFY2(inked(x, y) + inked(x + 1, y) + inked(x, y + 1) + inked(x + 1, y + 1) <= 2,
                             qPrintable(u"a thick stroke at (%1, %2)"_qs.arg(x).arg(y)));
            }
        // Not a square with its corners cut: its top is a straight run of at
        // most half its width and a pixel more.
        int run = 0;
        for (int x = 0; x < n; ++x)
            run += inked(x, 0);
        QVERIFY2(run <= n / 2 + 1, qPrintable(u"a side %1 pixels straight of %2"_qs.arg(run).arg(n)));
    }
};

QTEST_MAIN(TestHighDpi)
#include "tst_high_dpi.moc"
