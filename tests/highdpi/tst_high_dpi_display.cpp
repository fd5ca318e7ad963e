#include "circle.h"
#include "decoded_bmp.h"
#include "display_test.h"
#include "marks.h"
#include "picture_comparison.h"

#include <move/pictures.h>

#include <QtTest/qtest.h>

#include <cmath>
#include <memory>

namespace {

// A scale the programs run at, and the environment that sets it.
struct Setting {
    QStringList environment;
    Scale scale;
};

} // namespace

Q_DECLARE_METATYPE(Setting)

// Both programs on a real X server at a scale other than 1: at
// QT_SCALE_FACTOR=2, where every logical pixel is two by two on the screen,
// and at a logical DPI of 144 with Qt's scaling off, where a logical pixel
// holds 10 twips. Pictures keep their pixels, scaled without smoothing; every
// move still draws its circle, as large in twips; a press moves the picture
// to the pointer.
class TestHighDpiDisplay : public DisplayTest {
    Q_OBJECT

    Scale scale;

    void start(const QString &path, const QString &title)
    {
        QFETCH(Setting, setting);
        scale = setting.scale;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &variable : setting.environment)
            environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        startProgram(*session, program, window, title, path, {}, 10000, environment);
        if (QTest::currentTestFailed())
            return;
        client = session->clientGeometry(window);
        waitUntilSettled(*session, *program); // painted
    }
    // Twips to the window's logical pixels, to the nearest, and those to the
    // screen's pixels.
    QRect logical(QRect twips) const
    {
        auto pixel = [&](int value) { return int(std::round(value / scale.twipsPerPixel)); };
        return QRect(pixel(twips.x()), pixel(twips.y()), pixel(twips.width()), pixel(twips.height()));
    }
    QRect device(QRect logical) const
    {
        const qreal ratio = scale.devicePixelRatio;
        return QRect(logical.topLeft() * ratio, logical.size() * ratio);
    }
    QPoint screen(QPoint logical) const { return client.topLeft() + logical * scale.devicePixelRatio; }
    QImage shot() const { return session->screenshot(client); }
    void addSettings()
    {
        QTest::addColumn<Setting>("setting");
        QTest::newRow("scale factor 2") << Setting{{u"QT_SCALE_FACTOR=2"_qs}, {15.0, 2.0}};
        QTest::newRow("144 DPI") << Setting{{u"QT_ENABLE_HIGHDPI_SCALING=0"_qs, u"QT_FONT_DPI=144"_qs}, {10.0, 1.0}};
    }

private Q_SLOTS:
    void init() { openDisplay(XSession::WindowManager::Bare); }
    void cleanup() { closeDisplay(); }

    void kestraneDrawsEveryMove_data() { addSettings(); }
    void kestraneDrawsEveryMove()
    {
        start(QStringLiteral(KESTRANE_PROGRAM), u"Programa MouseMove"_qs);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(client.size(), device(logical(QRect(0, 0, 4680, 3195))).size());
        const QRect button = device(logical(QRect(1800, 2640, 1215, 495)));
        const QRgb background = shot().pixel(4, 4);
        std::vector<QPoint> points;
        for (int y = 8; y + 6 < 176; y += 12)
            for (int x = 8; x + 6 < 312; x += 12)
                points.emplace_back(x, y);
        std::vector<QPoint> onScreen;
        for (const QPoint point : points)
            onScreen.push_back(screen(point));
        session->movePointerThrough(onScreen);
        TRY_COMPARE_PICTURE_WITH_TIMEOUT(shot(),
                                         surfaceWithCircles(client.size(), background,
                                                            inkOf(shot(), background, button), points, kestraneRadius,
                                                            scale),
                                         button, 10000);
        QCOMPARE(marks(shot(), background, button).size(), points.size());
    }

    void movePicturesStaySharp_data() { addSettings(); }
    void movePicturesStaySharp()
    {
        start(QStringLiteral(MOVE_PROGRAM), u"Programa Move"_qs);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(client.size(), device(logical(QRect(0, 0, 5580, 2505))).size());
        const QImage cup = decodedBmp(move::cupPicture());
        QVERIFY(!cup.isNull());
        const QSize size = (QSizeF(cup.size()) * scale.devicePixelRatio).toSize();
        const QImage scaled =
            cup.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation).convertToFormat(QImage::Format_RGB32);
        const QPoint cupStart = logical(QRect(1800, 360, 0, 0)).topLeft();
        TRY_COMPARE_PICTURE(session->screenshot(QRect(screen(cupStart), size)), scaled);
        // A press moves it, its top-left to the pointer.
        session->click(screen(QPoint(100, 80)));
        TRY_COMPARE_PICTURE(session->screenshot(QRect(screen(QPoint(100, 80)), size)), scaled);
    }
};

QTEST_GUILESS_MAIN(TestHighDpiDisplay)
#include "tst_high_dpi_display.moc"
