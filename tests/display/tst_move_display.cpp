#include "decoded_bmp.h"
#include "display_test.h"
#include "picture_comparison.h"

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

QImage yellowArea(QSize size)
{
    QImage area(size, QImage::Format_RGB32);
    area.fill(yellow);
    return area;
}

} // namespace

class TestMoveDisplay : public DisplayTest {
    Q_OBJECT

    QImage shot() const { return session->screenshot(client); }
    QPoint screen(QPoint inClient) const { return client.topLeft() + inClient; }
    // What the window shows of `area`, in client pixels.
    QImage shown(QRect area) const { return session->screenshot(area.translated(client.topLeft())); }
    // What it shows at `at`, as large as `image`.
    QImage shown(QPoint at, const QImage &image) const { return shown(QRect(at, image.size())); }
    void start(const QString &path)
    {
        startProgram(*session, program, window, u"Programa Move"_qs, path);
        if (QTest::currentTestFailed())
            return;
        client = describedClient;
        // Painted once the pictures show.
        const QImage cup = picture(move::cupPicture());
        TRY_COMPARE_PICTURE(shown(cupStart, cup), cup);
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
        for (const auto &[bytes, at] :
             {std::pair{move::cupPicture(), cupStart}, std::pair{move::clubPicture(), clubStart},
              std::pair{move::bellPicture(), bellStart}})
            COMPARE_PICTURE(shown(at, picture(bytes)), picture(bytes));
        COMPARE_PICTURE(shown(QRect(100, 60, 150, 100)), yellowArea(QSize(150, 100)));
    }

    // The frame and its radio buttons stand on the window's own yellow, and
    // the frame's line shows all round it, its top through the caption's
    // middle, above the first radio button.
    void frameIsOneYellowSurface()
    {
        const QRect frame(264, 32, 97, 121);
        for (const QRect area : {QRect(frame.left() + 3, frame.top() + 99, 90, 17), // below "Central"
                                 QRect(frame.left() + 3, frame.top() + 66, 90, 5)}) // between the two
            COMPARE_PICTURE(shown(area), yellowArea(area.size()));
        const QImage frameShown = shown(frame);
        auto lineAlong = [&](QPoint from, QPoint step, int count) {
            for (int i = 0; i < count; ++i)
                if (frameShown.pixelColor(from + step * i) == yellow)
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
        const QImage cup = picture(move::cupPicture()), club = picture(move::clubPicture());
        TRY_COMPARE_PICTURE(shown(QPoint(150, 120), cup), cup);
        COMPARE_PICTURE(shown(QRect(cupStart, cup.size())), yellowArea(cup.size()));
        COMPARE_PICTURE(shown(clubStart, club), club);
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
        COMPARE_PICTURE(shot(), before);
    }

    void accessKeysChooseWhatMoves()
    {
        session->focus(window);
        session->chord({XK_Alt_L, XK_l});
        session->chord({XK_Alt_L, XK_t});
        // The press right after the keys finds both choices made. Centred on
        // (100, 100): the club's top-left at 100 - 12, 100 - 11.
        session->click(screen(QPoint(100, 100)));
        const QImage cup = picture(move::cupPicture()), club = picture(move::clubPicture());
        TRY_COMPARE_PICTURE(shown(QPoint(88, 89), club), club);
        COMPARE_PICTURE(shown(cupStart, cup), cup);
    }

    void pictureHiddenBeneathTheFrame()
    {
        const QRect frame(264, 32, 97, 121);
        const QImage before = shown(frame);
        // Top-left anchoring just left of the frame: the cup reaches 11 pixels beneath it.
        session->click(screen(QPoint(253, 100)));
        TRY_COMPARE_PICTURE(shown(QRect(253, 100, 11, 22)), picture(move::cupPicture()).copy(0, 0, 11, 22));
        COMPARE_PICTURE(shown(frame), before);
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
