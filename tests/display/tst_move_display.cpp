#include "decoded_bmp.h"
#include "display_test.h"

#include <move/pictures.h>

#include <QtTest/qtest.h>

#include <X11/keysym.h>

#include <memory>

namespace {

const QRect describedClient(271, 263, 372, 167); // from the description, at 15 twips a pixel
const QColor yellow(255, 255, 0);
const QPoint cupStart(120, 24), clubStart(160, 24), bellStart(200, 24);

QImage picture(std::span<const unsigned char> bytes)
{
    return decodedBmp(bytes).convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestMoveDisplay : public DisplayTest {
    Q_OBJECT

    QImage shot() const { return session->screenshot(client); }
    QPoint screen(QPoint inClient) const { return client.topLeft() + inClient; }
    // Whether the window shows `image` with its top-left at `at`, in client pixels.
    bool shows(const QImage &image, QPoint at) const
    {
        const QImage area = session->screenshot(QRect(screen(at), image.size()));
        return area == image;
    }
    bool isYellow(QRect area) const
    {
        const QImage part = session->screenshot(area.translated(client.topLeft()));
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                if (part.pixelColor(x, y) != yellow)
                    return false;
        return true;
    }
    void start(const QString &path)
    {
        startProgram(*session, program, window, u"Programa Move"_qs, path);
        if (QTest::currentTestFailed())
            return;
        client = describedClient;
        // Painted once the pictures show.
        QTRY_VERIFY(shows(picture(move::cupPicture()), cupStart));
    }

private Q_SLOTS:
    void init()
    {
        openDisplay(windowManagerOfTest());
        if (!QTest::currentTestFailed())
            start(QStringLiteral(MOVE_PROGRAM));
    }
    void cleanup() { closeDisplay(); }

    void placeAndSize() { QCOMPARE(session->clientGeometry(window), describedClient); }

    void picturesAtTheirPlaces()
    {
        QVERIFY(shows(picture(move::cupPicture()), cupStart));
        QVERIFY(shows(picture(move::clubPicture()), clubStart));
        QVERIFY(shows(picture(move::bellPicture()), bellStart));
        QVERIFY(isYellow(QRect(100, 60, 150, 100)));
    }

    // The frame and its radio buttons stand on the window's own yellow, and
    // the frame's line shows all round it, its top through the caption's
    // middle, above the first radio button.
    void frameIsOneYellowSurface()
    {
        const QRect frame(264, 32, 97, 121);
        QVERIFY(isYellow(QRect(frame.left() + 3, frame.top() + 99, 90, 17))); // below "Central"
        QVERIFY(isYellow(QRect(frame.left() + 3, frame.top() + 66, 90, 5)));  // between the two
        const QImage shown = session->screenshot(frame.translated(client.topLeft()));
        auto lineAlong = [&](QPoint from, QPoint step, int count) {
            for (int i = 0; i < count; ++i)
                if (shown.pixelColor(from + step * i) == yellow)
                    return false;
            return true;
        };
        int top = -1;
        for (int y = 0; y < 16 && top < 0; ++y)
            if (lineAlong(QPoint(75, y), QPoint(1, 0), 20))
                top = y;
        QVERIFY2(top >= 0, "no top line right of the caption, above the first radio button");
        // Its dark line is two pixels inside the right and bottom edges, with
        // the light one outside it.
        QVERIFY2(lineAlong(QPoint(0, top), QPoint(0, 1), 120 - top), "no left line");
        QVERIFY2(lineAlong(QPoint(95, top), QPoint(0, 1), 120 - top), "no right line");
        QVERIFY2(lineAlong(QPoint(0, 119), QPoint(1, 0), 96), "no bottom line");
    }

    void pressMovesTheCup()
    {
        session->click(screen(QPoint(150, 120)));
        QTRY_VERIFY(shows(picture(move::cupPicture()), QPoint(150, 120)));
        QVERIFY(isYellow(QRect(cupStart, QSize(24, 22))));
        QVERIFY(shows(picture(move::clubPicture()), clubStart));
    }

    void pressesOnControlsMoveNothing()
    {
        session->focus(window);
        waitUntilSettled(*session, *program);
        const QImage before = shot();
        const QPoint presses[] = {
            {132, 35},  // the cup picture
            {160, 24},  // the club picture's corner
            {60, 40},   // the blank right end of "Cup", which is selected already
            {312, 140}, // the frame's empty lower part
            {280, 36},  // the frame's title
        };
        // Paced like a person's clicks: a burst of XTest clicks without pauses under
        // openbox has been seen to deliver one stray press at the pointer's later place.
        for (QPoint at : presses) {
            for (unsigned button : {1u, 2u, 3u}) {
                session->click(screen(at), button);
                waitUntilSettled(*session, *program);
            }
        }
        session->movePointer(screen(QPoint(200, 150)));
        // A wrongly moved picture shows by then.
        waitUntilSettled(*session, *program);
        const QImage after = shot();
        if (after != before) {
            before.save(QDir::temp().filePath(QStringLiteral("move-before.png")));
            after.save(QDir::temp().filePath(QStringLiteral("move-after.png")));
        }
        QCOMPARE(after, before);
    }

    void accessKeysChooseWhatMoves()
    {
        session->focus(window);
        session->chord({XK_Alt_L, XK_l});
        session->chord({XK_Alt_L, XK_t});
        // The press right after the keys finds both choices made. Centred on
        // (100, 100): the club's top-left at 100 - 12, 100 - 11.
        session->click(screen(QPoint(100, 100)));
        QTRY_VERIFY(shows(picture(move::clubPicture()), QPoint(88, 89)));
        QVERIFY(shows(picture(move::cupPicture()), cupStart));
    }

    void pictureHiddenBeneathTheFrame()
    {
        const QRect frame(264, 32, 97, 121);
        const QImage before = session->screenshot(frame.translated(client.topLeft()));
        // Top-left anchoring just left of the frame: the cup reaches 11 pixels beneath it.
        session->click(screen(QPoint(253, 100)));
        QTRY_VERIFY(session->screenshot(QRect(screen(QPoint(253, 100)), QSize(11, 22)))
                    == picture(move::cupPicture()).copy(0, 0, 11, 22));
        QCOMPARE(session->screenshot(frame.translated(client.topLeft())), before);
    }

    void ends_data()
    {
        // clang-format off
        QTest::addColumn<Ending>("ending");
        QTest::newRow("the exit button clicked") << Ending{Ending::Way::Click, QPoint(40, 144)};
        QTest::newRow("Alt+E") << Ending{Ending::Way::Keys, {}, {XK_Alt_L, XK_e}};
        QTest::newRow("the window closed") << Ending{Ending::Way::Close};
        // clang-format on
    }
    void ends()
    {
        QFETCH(Ending, ending);
        verifyEndsBy(*session, window, *program, ending);
    }
};

QTEST_GUILESS_MAIN(TestMoveDisplay)
#include "tst_move_display.moc"
