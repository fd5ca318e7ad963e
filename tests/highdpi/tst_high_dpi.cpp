#include <kestrane/frmkestrane.h>
#include <move/frmmove.h>
#include <move/pictures.h>

#include <forms/operations.h>

#include "decoded_bmp.h"
#include "marks.h"
#include "recorder.h"

#include <QtTest/qtest.h>

#include <memory>
#include <set>

// Both windows at the scale factor QT_SCALE_FACTOR gives: positions and
// sizes stay the same in twips and in Qt's device-independent pixels, and
// everything is drawn that much larger.
class TestHighDpi : public QObject {
    Q_OBJECT

    static qreal scale() { return qEnvironmentVariable("QT_SCALE_FACTOR", u"1"_qs).toDouble(); }

private Q_SLOTS:
    void initTestCase() { QCOMPARE(qApp->devicePixelRatio(), scale()); }

    void moveLayoutInTwips()
    {
        std::unique_ptr<frmMove> built;
        QVERIFY_THROWS_NO_EXCEPTION(built = forms::Form::create<frmMove>());
        frmMove &window = *built;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.twipsPerPixel(), 15.0);
        QCOMPARE(window.geometry(), QRect(271, 263, 372, 167));
        QCOMPARE(window.findChild<QWidget *>(u"cmdExit"_qs)->geometry(), QRect(8, 128, 65, 33));
        QCOMPARE(window.findChild<QWidget *>(u"imgCup"_qs)->geometry(), QRect(120, 24, 24, 22));
        QCOMPARE(window.findChild<QWidget *>(u"optSupIzq"_qs)->geometry(), QRect(8, 16, 81, 49));
    }

    // Scaled without smoothing: every device pixel has one of the picture's own colours.
    void picturesStaySharp()
    {
        std::unique_ptr<frmMove> built;
        QVERIFY_THROWS_NO_EXCEPTION(built = forms::Form::create<frmMove>());
        frmMove &window = *built;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage source = decodedBmp(move::cupPicture());
        QVERIFY(!source.isNull());
        std::set<QRgb> colours;
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                colours.insert(source.pixel(x, y) | 0xff000000);
        const QImage shown =
            window.findChild<QWidget *>(u"imgCup"_qs)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), (QSizeF(24, 22) * scale()).toSize());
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
        const int pen = qMax(1, qRound(scale()));
        const QList<std::pair<QRgb, int>> etched{{dark, pen}, {light, pen}}, reversed{{light, pen}, {dark, pen}};
        QCOMPARE(runs(QPoint(0, h * 2 / 3), QPoint(1, 0)), etched);        // left, from outside
        QCOMPARE(runs(QPoint(w * 3 / 4, 0), QPoint(0, 1)), etched);        // top, right of the caption
        QCOMPARE(runs(QPoint(w - 1, h * 2 / 3), QPoint(-1, 0)), reversed); // right
        QCOMPARE(runs(QPoint(w / 2, h - 1), QPoint(0, -1)), reversed);     // bottom
    }

    // A move at a point of the window arrives in the same twips at any scale,
    // and its circle is as large in device-independent pixels.
    void circlesKeepTheirSize()
    {
        Recorder recorder;
        QCursor::setPos(-100, -100); // not under the window, which would be an arrival there
        frmKestrane &window = forms::DefaultInstance<frmKestrane>();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(312, 213));
        QTest::mouseMove(window.windowHandle(), QPoint(160, 192)); // over the button: nothing
        recorder.calls.clear();
        QTest::mouseMove(window.windowHandle(), QPoint(100, 50));
        QCOMPARE(recorder.calls, QStringList{u"DrawCircle frmKestrane"_qs});
        const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb background = window.palette().color(QPalette::Window).rgb();
        const auto found =
            marks(shown, background,
                  QRectF(QRectF(120, 176, 81, 33).topLeft() * scale(), QSizeF(81, 33) * scale()).toAlignedRect());
        QCOMPARE(found.size(), size_t(1));
        const QRect box = found.front();
        // In device pixels: as wide as 40 twips on either side and the pen,
        // centred on (100, 50) within half a device pixel.
        const qreal across = 2 * 40.0 / 15 * scale() + 1;
        QVERIFY2(qAbs(box.width() - across) <= 1 && box.height() == box.width(),
                 qPrintable(u"%1 x %2 device pixels across, not %3"_qs.arg(box.width()).arg(box.height()).arg(across)));
        const QPointF centre = QRectF(box).center() / scale();
        QVERIFY2(qAbs(centre.x() - 100) <= 0.5 / scale() && qAbs(centre.y() - 50) <= 0.5 / scale(),
                 qPrintable(u"centred at (%1, %2)"_qs.arg(centre.x()).arg(centre.y())));
        // Round: the same under both mirrors and the diagonal. Of even stroke:
        // one pixel wide everywhere, so no 2 x 2 square holds more than two
        // of its pixels (three are a thick corner).
        const QImage ring = shown.copy(box);
        auto ink = [&](int x, int y) { return (ring.pixel(x, y) & 0xffffff) != (background & 0xffffff); };
        const int n = ring.width();
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                QVERIFY2(ink(x, y) == ink(n - 1 - x, y) && ink(x, y) == ink(x, n - 1 - y) && ink(x, y) == ink(y, x),
                         qPrintable(u"not round at (%1, %2)"_qs.arg(x).arg(y)));
                if (x + 1 < n && y + 1 < n)
                    QVERIFY2(ink(x, y) + ink(x + 1, y) + ink(x, y + 1) + ink(x + 1, y + 1) <= 2,
                             qPrintable(u"a thick stroke at (%1, %2)"_qs.arg(x).arg(y)));
            }
        // Not a square with its corners cut: its top is a straight run of at
        // most half its width and a pixel more.
        int run = 0;
        for (int x = 0; x < n; ++x)
            run += ink(x, 0);
        QVERIFY2(run <= n / 2 + 1, qPrintable(u"a side %1 pixels straight of %2"_qs.arg(run).arg(n)));
        forms::UnloadDefaultInstance<frmKestrane>();
    }
};

QTEST_MAIN(TestHighDpi)
#include "tst_high_dpi.moc"
