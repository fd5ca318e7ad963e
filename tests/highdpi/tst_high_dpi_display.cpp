#include "decoded_bmp.h"
#include "display_test.h"
#include "marks.h"

#include <move/pictures.h>

#include <QtTest/qtest.h>

#include <memory>

// Both programs on a real X server at QT_SCALE_FACTOR=2: every logical pixel
// is two by two on the screen, pictures scaled without smoothing, and every
// move still draws its circle.
class TestHighDpiDisplay : public DisplayTest {
    Q_OBJECT

    void start(const QString &path, const QString &title)
    {
        startProgram(*session, program, window, title, path);
        if (QTest::currentTestFailed())
            return;
        client = session->clientGeometry(window);
        waitUntilSettled(*session, *program); // painted
    }
    QPoint screen(QPoint logical) const { return client.topLeft() + logical * 2; }

private Q_SLOTS:
    void initTestCase() { qputenv("QT_SCALE_FACTOR", "2"); }
    void init() { openDisplay(XSession::WindowManager::Bare); }
    void cleanup() { closeDisplay(); }

    void kestraneDrawsEveryMove()
    {
        start(QStringLiteral(KESTRANE_PROGRAM), u"Programa MouseMove"_qs);
        QCOMPARE(client.size(), QSize(624, 426));
        const QRect button(240, 352, 162, 66);
        const QRgb background = session->screenshot(client).pixel(4, 4);
        std::vector<QPoint> points;
        for (int y = 8; y + 6 < 176; y += 12)
            for (int x = 8; x + 6 < 312; x += 12)
                points.push_back(screen(QPoint(x, y)));
        session->movePointerThrough(points);
        QTRY_COMPARE_WITH_TIMEOUT(marks(session->screenshot(client), background, button).size(), points.size(), 10000);
    }

    void movePicturesStaySharp()
    {
        start(QStringLiteral(MOVE_PROGRAM), u"Programa Move"_qs);
        QCOMPARE(client.size(), QSize(744, 334));
        const QImage cup = decodedBmp(move::cupPicture());
        QVERIFY(!cup.isNull());
        const QImage doubled =
            cup.scaled(48, 44, Qt::IgnoreAspectRatio, Qt::FastTransformation).convertToFormat(QImage::Format_RGB32);
        QTRY_COMPARE(session->screenshot(QRect(screen(QPoint(120, 24)), QSize(48, 44))), doubled);
        // A press moves it, in the same logical pixels as at scale 1.
        session->click(screen(QPoint(100, 80)));
        QTRY_COMPARE(session->screenshot(QRect(screen(QPoint(100, 80)), QSize(48, 44))), doubled);
    }
};

QTEST_GUILESS_MAIN(TestHighDpiDisplay)
#include "tst_high_dpi_display.moc"
