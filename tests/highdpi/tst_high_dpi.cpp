#include <kestrane/frmkestrane.h>
#include <move/frmmove.h>
#include <move/pictures.h>

#include <forms/program.h>

#include "decoded_bmp.h"
#include "marks.h"
#include "recorder.h"

#include <QtTest/QtTest>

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
        auto built = forms::Form::create<frmMove>();
        QVERIFY(built);
        frmMove &window = *built.value();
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
        auto built = forms::Form::create<frmMove>();
        QVERIFY(built);
        frmMove &window = *built.value();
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

    // A move at a point of the window arrives in the same twips at any scale,
    // and its circle is as large in device-independent pixels.
    void circlesKeepTheirSize()
    {
        Recorder recorder;
        frmKestrane &window = forms::DefaultInstance<frmKestrane>();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(312, 213));
        QTest::mouseMove(window.windowHandle(), QPoint(160, 192)); // over the button: nothing
        recorder.calls.clear();
        QTest::mouseMove(window.windowHandle(), QPoint(100, 50));
        QCOMPARE(recorder.calls, QStringList{u"DrawCircle frmKestrane"_qs});
        const QImage shown = window.grab().toImage();
        const auto found =
            marks(shown, window.palette().color(QPalette::Window).rgb(),
                  QRectF(QRectF(120, 176, 81, 33).topLeft() * scale(), QSizeF(81, 33) * scale()).toAlignedRect());
        QCOMPARE(found.size(), size_t(1));
        const QRectF logical(QPointF(found.front().topLeft()) / scale(), QSizeF(found.front().size()) / scale());
        // The 7 x 7 ring about (100, 50), within a device pixel's rounding.
        QVERIFY2(qAbs(logical.center().x() - 100.5) <= 1 && qAbs(logical.center().y() - 50.5) <= 1,
                 qPrintable(u"centred at (%1, %2)"_qs.arg(logical.center().x()).arg(logical.center().y())));
        QVERIFY2(qAbs(logical.width() - 7) <= 1 && qAbs(logical.height() - 7) <= 1,
                 qPrintable(u"%1 x %2 across"_qs.arg(logical.width()).arg(logical.height())));
        forms::UnloadDefaultInstance<frmKestrane>();
    }
};

QTEST_MAIN(TestHighDpi)
#include "tst_high_dpi.moc"
