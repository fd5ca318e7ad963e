/*
 * Checks the bytes of three small 16-colour bitmaps against a description of what they must
 * contain. The rows of initTestCase_data are global, so the test functions run once for each
 * picture. header establishes the layout that pixel relies on, frame covers the border, and glyph
 * and describedParts cover the drawing inside it. decodesInQt then has the same bytes read by a
 * separate decoder, and glyphsDiffer makes sure that no two pictures share a face.
 */
#include <move/pictures.h>

#include "decoded_bmp.h"

#include <QtGui/qimage.h>
#include <QtTest/qtest.h>

#include <map>
#include <set>
#include <vector>

namespace {

// Indexes into the palette that header checks, where 7 is (128, 128, 128) and 8 is the lighter
// (192, 192, 192).
enum : int { black = 0, darkGrey = 7, lightGrey = 8, white = 15 };

// Reads a little-endian number by starting at its last, most significant byte. The bytes 7E 01 00
// 00 give 0x17E, which is 382. The caller must keep the range inside the file and at most four
// bytes long.
unsigned le(std::span<const unsigned char> file, std::size_t at, int bytes)
{
    unsigned value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | file[at + std::size_t(i)];
    return value;
}

// Palette index of a pixel, columns from the left, rows from the top.
int pixel(std::span<const unsigned char> file, int x, int y)
{
    // The bitmap stores its bottom row first, so y = 21 is row 0. Two pixels share a byte, the
    // left one in the high half, which makes 12 bytes a row with no padding. Pixel (5, 0) is in
    // byte 118 + 21 * 12 + 2 = 372, low half.
    const std::size_t row = std::size_t(21 - y);
    const unsigned char byte = file[118 + row * 12 + std::size_t(x / 2)];
    return x % 2 == 0 ? byte >> 4 : byte & 0x0f;
}

// All four edges are inclusive: left 5 and right 17 span 13 columns.
struct Box {
    int left, top, right, bottom;
};

} // namespace

// Lets the test data table carry both types as columns.
Q_DECLARE_METATYPE(Box)
Q_DECLARE_METATYPE(std::span<const unsigned char>)

class TestPictures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data()
    {
        // clang-format off
        QTest::addColumn<std::span<const unsigned char>>("file");
        QTest::addColumn<Box>("glyph");
        QTest::addColumn<bool>("symmetric");
        QTest::addColumn<QByteArray>("name");
        // A symmetric glyph has edges that add up to 22, as 5 + 17 does here; the cup's 5 + 18
        // does not, because of its handle.
        QTest::newRow("bell") << move::bellPicture() << Box{5, 4, 17, 16} << true << QByteArray("bell");
        QTest::newRow("club") << move::clubPicture() << Box{4, 3, 18, 17} << true << QByteArray("club");
        QTest::newRow("cup") << move::cupPicture() << Box{5, 3, 18, 16} << false << QByteArray("cup");
        // clang-format on
    }

    void header()
    {
        QFETCH_GLOBAL(std::span<const unsigned char>, file);
        // Comes first because a mismatch leaves the function, so the reads below stay within the
        // file. The size is 118 bytes before the pixels plus 22 rows of 12.
        QCOMPARE(file.size(), std::size_t(382));
        QCOMPARE(le(file, 0, 2), unsigned('B' | 'M' << 8));
        QCOMPARE(le(file, 2, 4), 382u);
        // Pixel data starts after the 14-byte file header, the 40-byte info header and 16 palette
        // entries of 4 bytes.
        QCOMPARE(le(file, 10, 4), 118u);
        QCOMPARE(le(file, 14, 4), 40u);
        QCOMPARE(le(file, 18, 4), 24u);
        // A positive height means that rows run from the bottom up, which pixel depends on.
        QCOMPARE(le(file, 22, 4), 22u);
        QCOMPARE(le(file, 26, 2), 1u);
        QCOMPARE(le(file, 28, 2), 4u);
        QCOMPARE(le(file, 30, 4), 0u);
        QCOMPARE(le(file, 38, 4), 0u);
        QCOMPARE(le(file, 42, 4), 0u);
        QCOMPARE(le(file, 46, 4), 0u);
        const unsigned char palette[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                              {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                                              {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                              {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        // The table lists red, green, blue, while the file holds blue, green, red and a zero.
        // Entry 1, (128, 0, 0), is stored as 0, 0, 128, 0.
        for (std::size_t i = 0; i < 16; ++i) {
            QCOMPARE(file[54 + i * 4], palette[i][2]);
            QCOMPARE(file[55 + i * 4], palette[i][1]);
            QCOMPARE(file[56 + i * 4], palette[i][0]);
            QCOMPARE(file[57 + i * 4], 0);
        }
    }

    void frame()
    {
        QFETCH_GLOBAL(std::span<const unsigned char>, file);
        for (int y = 0; y < 22; ++y) {
            for (int x = 0; x < 24; ++x) {
                const bool corner = (x == 0 || x == 23) && (y == 0 || y == 21);
                // Stays -1 for the face inside the border, which glyph examines instead. The order
                // of the branches matters: (0, 1) also meets the condition for white, but must be
                // caught as black edge first.
                int expected = -1;
                if (corner)
                    expected = lightGrey;
                else if (x == 0 || x == 23 || y == 0 || y == 21)
                    expected = black;
                else if ((x == 22 && y >= 1 && y <= 20) || (y == 20 && x >= 1 && x <= 22))
                    expected = darkGrey;
                else if ((y == 1 && x <= 21) || (x == 1 && y <= 19))
                    expected = white;
                else if ((x == 21 && y >= 2 && y <= 19) || (y == 19 && x >= 2 && x <= 21))
                    expected = darkGrey;
                if (expected >= 0)
                    QVERIFY2(pixel(file, x, y) == expected, qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            }
        }
    }

    void glyph()
    {
        QFETCH_GLOBAL(std::span<const unsigned char>, file);
        QFETCH_GLOBAL(Box, glyph);
        QFETCH_GLOBAL(bool, symmetric);
        // Starts inside out, so the first pixel that is not background sets all four edges. A
        // blank face would keep these values and fail the comparisons below.
        Box drawn{24, 22, -1, -1};
        std::set<int> colours;
        // Covers exactly the face that frame leaves out: columns 2 to 20 and rows 2 to 18.
        for (int y = 2; y <= 18; ++y) {
            for (int x = 2; x <= 20; ++x) {
                const int colour = pixel(file, x, y);
                colours.insert(colour);
                if (colour != lightGrey)
                    drawn = {std::min(drawn.left, x), std::min(drawn.top, y), std::max(drawn.right, x),
                             std::max(drawn.bottom, y)};
                // The mirror axis is column 11, so column 2 is compared with column 20 and both
                // stay within the face.
                if (symmetric)
                    QVERIFY2(colour == pixel(file, 22 - x, y),
                             qPrintable(QStringLiteral("asymmetric at %1,%2").arg(x).arg(y)));
            }
        }
        QCOMPARE(drawn.left, glyph.left);
        QCOMPARE(drawn.top, glyph.top);
        QCOMPARE(drawn.right, glyph.right);
        QCOMPARE(drawn.bottom, glyph.bottom);
        // The light grey background counts as one colour, so a glyph drawn in a single colour on
        // it fails.
        QVERIFY(colours.size() > 2);
        for (int colour : colours)
            QVERIFY(colour == black || colour == darkGrey || colour == lightGrey || colour == white);
    }

    // The parts each glyph is described by, as runs of one colour along a row
    // or a column. A bounded run has other colours just beyond both ends, so
    // that a gap in the bell's rim or a narrower club foot shows.
    void describedParts()
    {
        QFETCH_GLOBAL(std::span<const unsigned char>, file);
        QFETCH_GLOBAL(QByteArray, name);
        enum class Along { Row, Column };
        struct Run {
            const char *part;
            Along along;
            // For Along::Row, line is a y and from and to are columns; for Along::Column, line is
            // an x and they are rows. Both ends are inclusive.
            int line, from, to, colour;
            bool bounded;
        };
        // clang-format off
        static const std::map<QByteArray, std::vector<Run>> parts{
            {"bell", {{"knob, three pixels wide", Along::Row, 4, 10, 12, black, true},
                      {"white middle", Along::Column, 11, 5, 13, white, true},
                      {"rim, 13 pixels wide", Along::Row, 14, 5, 17, black, true},
                      {"clapper", Along::Row, 15, 10, 12, black, true},
                      {"clapper's tip", Along::Row, 16, 11, 11, black, true}}},
            {"club", {{"top lobe", Along::Row, 3, 10, 12, black, true},
                      {"lobes side by side", Along::Row, 11, 4, 18, black, true},
                      {"stem", Along::Row, 15, 10, 12, black, true},
                      {"foot, seven pixels wide", Along::Row, 17, 8, 14, black, true}}},
            {"cup", {{"rim", Along::Row, 7, 6, 11, black, true},
                     {"bottom", Along::Row, 16, 6, 11, black, true},
                     {"left wall", Along::Column, 5, 8, 15, black, true},
                     {"right wall", Along::Column, 12, 8, 15, darkGrey, false},
                     {"handle's top", Along::Row, 8, 13, 16, black, true},
                     {"handle's side", Along::Column, 17, 9, 14, black, true}}},
        };
        // clang-format on
        for (const Run &run : parts.at(name)) {
            auto at = [&](int i) {
                return run.along == Along::Row ? pixel(file, i, run.line) : pixel(file, run.line, i);
            };
            for (int i = run.from; i <= run.to; ++i)
                QVERIFY2(at(i) == run.colour, qPrintable(QStringLiteral("%1 broken at %2").arg(run.part).arg(i)));
            // For the bell's rim, columns 5 to 17 of row 14, this looks at columns 4 and 18. The
            // cup's right wall is exempt, so dark grey may continue past its ends.
            if (run.bounded)
                QVERIFY2(at(run.from - 1) != run.colour && at(run.to + 1) != run.colour,
                         qPrintable(QStringLiteral("%1 too long").arg(run.part)));
        }
    }

    void decodesInQt()
    {
        QFETCH_GLOBAL(std::span<const unsigned char>, file);
        const QImage image = decodedBmp(file);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(24, 22));
        QCOMPARE(image.pixelColor(0, 0), QColor(192, 192, 192));
        QCOMPARE(image.pixelColor(1, 0), QColor(0, 0, 0));
        // Also tells whether the rows come out the right way up: upside down, this pixel would be
        // (1, 20) of the border, which is dark grey.
        QCOMPARE(image.pixelColor(1, 1), QColor(255, 255, 255));
        QCOMPARE(image.pixelColor(22, 20), QColor(128, 128, 128));
    }

    void glyphsDiffer()
    {
        // Takes just the 22 * 12 bytes of pixels, leaving out the headers and the palette.
        auto face = [](std::span<const unsigned char> file) {
            return QByteArray(reinterpret_cast<const char *>(file.data()) + 118, 264);
        };
        QVERIFY(face(move::bellPicture()) != face(move::clubPicture()));
        QVERIFY(face(move::clubPicture()) != face(move::cupPicture()));
        QVERIFY(face(move::bellPicture()) != face(move::cupPicture()));
    }
};

QTEST_APPLESS_MAIN(TestPictures)
#include "tst_pictures.moc"
