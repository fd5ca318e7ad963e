#include "display_test.h"

#include <QtTest/qtest.h>

#include <memory>

// Where Move's window opens on screens of several sizes and scales: at the
// place its description gives, (271, 263) with a client area of 372 x 167,
// where that fits on the screen; otherwise moved the least that brings it
// wholly onto the screen, and to the screen's top-left corner along a side
// where it is larger than the screen. Sizes are the screen's own pixels.
class TestMovePlacement : public DisplayTest {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { closeDisplay(); }

    void opensOnTheScreen_data()
    {
        // clang-format off
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QByteArray>("scale");
        QTest::addColumn<QRect>("client");
        QTest::newRow("1024 x 768: where described") << QSize(1024, 768) << QByteArray("1")
                                                     << QRect(271, 263, 372, 167);
        QTest::newRow("640 x 480: 3 pixels to the left") << QSize(640, 480) << QByteArray("1")
                                                         << QRect(268, 263, 372, 167);
        QTest::newRow("643 x 430: just fits") << QSize(643, 430) << QByteArray("1") << QRect(271, 263, 372, 167);
        QTest::newRow("500 x 300: up and to the left") << QSize(500, 300) << QByteArray("1")
                                                       << QRect(128, 133, 372, 167);
        QTest::newRow("300 x 768: narrower, at the left edge") << QSize(300, 768) << QByteArray("1")
                                                               << QRect(0, 263, 372, 167);
        QTest::newRow("200 x 150: smaller, at the top-left") << QSize(200, 150) << QByteArray("1")
                                                             << QRect(0, 0, 372, 167);
        // The screen is 512 x 384 in the window's pixels.
        QTest::newRow("1024 x 768 at scale 2: moved in") << QSize(1024, 768) << QByteArray("2")
                                                         << QRect(280, 434, 744, 334);
        QTest::newRow("1024 x 768 at scale 10: at the top-left") << QSize(1024, 768) << QByteArray("10")
                                                                 << QRect(0, 0, 3720, 1670);
        // clang-format on
    }
    void opensOnTheScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(QByteArray, scale);
        QFETCH(QRect, client);
        session = std::make_unique<XSession>(windowManagerOfTest(), 24, screen);
        QVERIFY2(session->isReady(), qPrintable(session->failure()));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_SCALE_FACTOR"_qs, QString::fromLatin1(scale));
        startProgram(*session, program, window, u"Programa Move"_qs, QStringLiteral(MOVE_PROGRAM), {}, 10000,
                     environment);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(session->clientGeometry(window), client);
        // Shown there: the window's yellow at its top-left corner.
        waitUntilSettled(*session, *program);
        const QPoint corner = client.topLeft() + QPoint(2, 2);
        QTRY_COMPARE(session->screenshot(QRect(corner, QSize(1, 1))).pixel(0, 0), qRgb(255, 255, 0));
    }
};

QTEST_GUILESS_MAIN(TestMovePlacement)
#include "tst_move_placement.moc"
