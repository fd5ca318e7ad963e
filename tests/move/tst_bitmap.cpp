/*
 * Checks a bitmap encoder against a 3 by 2 picture drawn in text. The picture is encoded once, at
 * compile time, and every test reads the same constant bytes. The first tests compare fixed
 * offsets in them; the last decodes the whole into a QImage and compares colours.
 */
#include <move/bitmap.h>

#include "decoded_bmp.h"

#include <QtGui/qimage.h>
#include <QtTest/qtest.h>

namespace {
// Three pixels wide: each row's two bytes are padded to four.
constexpr bitmap::Key<3> key{{{'#', 0}, {'r', 9}, {'o', 15}}};
constexpr auto pixels = bitmap::fromText<3, 2>({"#ro", "oo#"}, key);
constexpr auto file = bitmap::encode(pixels);

// Little-endian: the highest byte is taken first, so 7e 00 00 00 at offset 2 gives 126.
unsigned le(std::size_t at, int bytes)
{
    unsigned value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | file[at + std::size_t(i)];
    return value;
}
} // namespace

class TestBitmap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void header()
    {
        // Headers of 14 and 40 bytes and 16 palette entries of 4 make 118; two padded rows of 4
        // follow.
        QCOMPARE(file.size(), std::size_t(118 + 4 * 2));
        QCOMPARE(file[0], 'B');
        QCOMPARE(file[1], 'M');
        QCOMPARE(le(2, 4), unsigned(file.size()));
        QCOMPARE(le(10, 4), 118u);
        QCOMPARE(le(14, 4), 40u);
        QCOMPARE(le(18, 4), 3u);
        QCOMPARE(le(22, 4), 2u);
        QCOMPARE(le(26, 2), 1u);
        QCOMPARE(le(28, 2), 4u);
        QCOMPARE(le(30, 4), 0u);
        QCOMPARE(le(34, 4), 8u);
        QCOMPARE(le(38, 4), 0u);
        QCOMPARE(le(42, 4), 0u);
        QCOMPARE(le(46, 4), 0u);
        QCOMPARE(le(50, 4), 0u);
    }

    void palette()
    {
        for (int i = 0; i < bitmap::paletteSize; ++i) {
            // A palette entry lies in the file as blue, green, red and a zero byte.
            const auto &[red, green, blue] = bitmap::standardPalette[std::size_t(i)];
            const std::size_t at = 54 + std::size_t(i) * 4;
            QCOMPARE(file[at], blue);
            QCOMPARE(file[at + 1], green);
            QCOMPARE(file[at + 2], red);
            QCOMPARE(file[at + 3], 0);
        }
        QCOMPARE(bitmap::standardPalette[9], (std::array<unsigned char, 3>{255, 0, 0}));
        QCOMPARE(bitmap::standardPalette[8], (std::array<unsigned char, 3>{192, 192, 192}));
    }

    // Two pixels share a byte: 0, 9, 15 becomes 09 f0, the last low nibble left zero.
    void rowsBottomUpHighNibbleFirst()
    {
        // Bottom row "oo#" first, then "#ro"; padding bytes zero.
        const std::array<unsigned char, 8> expected{0xff, 0x00, 0, 0, 0x09, 0xf0, 0, 0};
        QVERIFY(std::equal(expected.begin(), expected.end(), file.begin() + 118));
    }

    void decodesInQt()
    {
        const QImage image = decodedBmp(file);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(3, 2));
        QCOMPARE(image.pixelColor(0, 0), QColor(0, 0, 0));
        QCOMPARE(image.pixelColor(1, 0), QColor(255, 0, 0));
        QCOMPARE(image.pixelColor(2, 0), QColor(255, 255, 255));
        QCOMPARE(image.pixelColor(2, 1), QColor(0, 0, 0));
    }
};

QTEST_APPLESS_MAIN(TestBitmap)
#include "tst_bitmap.moc"
