#pragma once

#include <QtCore/qrect.h>
#include <QtGui/qimage.h>

#include <array>

// How a circle of radius 40 twips looks at 15 twips to the pixel: a ring of
// one-pixel pen 6 pixels across, centred on the pointer's position, which is
// the top-left corner of the pixel at row 3, column 3.
inline constexpr std::array<const char *, 6> circleStamp{
    ".####.", "#....#", "#....#", "#....#", "#....#", ".####.",
};

// A surface of `size` in `background` with a circle in `ink` at each centre,
// cut off at the edges.
template <class Centres>
QImage surfaceWithCircles(QSize size, QRgb background, QRgb ink, const Centres &centres)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    for (const QPoint centre : centres)
        for (int row = 0; row < 6; ++row)
            for (int column = 0; column < 6; ++column) {
                const QPoint at = centre + QPoint(column - 3, row - 3);
                if (circleStamp[row][column] == '#' && image.rect().contains(at))
                    image.setPixel(at, ink);
            }
    return image;
}

// Whether two surfaces agree everywhere outside `ignore`.
inline bool sameOutside(const QImage &actual, const QImage &expected, const QRect &ignore)
{
    const QImage a = actual.convertToFormat(QImage::Format_RGB32);
    const QImage e = expected.convertToFormat(QImage::Format_RGB32);
    if (a.size() != e.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!ignore.contains(x, y) && (a.pixel(x, y) & 0xffffff) != (e.pixel(x, y) & 0xffffff))
                return false;
    return true;
}
