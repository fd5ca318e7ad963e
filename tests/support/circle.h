#pragma once

#include <QtCore/qrect.h>
#include <QtGui/qimage.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

// Kestrane's circles, as its description gives them.
inline constexpr float kestraneRadius = 40.0f; // twips

// How a window maps twips onto the device pixels of its drawing surface.
struct Scale {
    double twipsPerPixel = 15.0; // per logical pixel: 1440 over the logical DPI
    double devicePixelRatio = 1.0;
};

// Whether the pixel at `offset` from the one below and right of a circle's
// centre is on its ring, `radius` device pixels across from that corner. The
// rule of forms' surface, stated apart from it: folded into the eighth of the
// circle that runs from the top rightwards, a pixel is ink when its centre
// is, of those in its column, the nearest to the circle; a circle of half a
// pixel or less is the four pixels round its centre.
inline bool onRing(QPoint offset, double radius)
{
    const int a = offset.x() >= 0 ? offset.x() : -offset.x() - 1;
    const int b = offset.y() >= 0 ? offset.y() : -offset.y() - 1;
    const int across = std::min(a, b), down = std::max(a, b);
    if (radius <= 0.5)
        return down == 0;
    const double u = across + 0.5;
    return u <= radius && down == std::lround(std::sqrt(radius * radius - u * u) - 0.5);
}

// The device-pixel corner a circle centred at `pointer`, a position in the
// window's logical pixels, is drawn round: the twips a handler gets for it,
// back in device pixels, to the nearest corner.
inline QPoint ringCorner(QPointF pointer, const Scale &scale)
{
    auto device = [&](qreal pixels) {
        const float twips = float(pixels * scale.twipsPerPixel);
        return int(std::round(twips / scale.twipsPerPixel * scale.devicePixelRatio));
    };
    return QPoint(device(pointer.x()), device(pointer.y()));
}

inline double ringRadius(float radius, const Scale &scale)
{
    return radius / scale.twipsPerPixel * scale.devicePixelRatio;
}

// The ring's pixels as offsets from the pixel below and right of its centre.
inline std::vector<QPoint> ring(float radius = kestraneRadius, const Scale &scale = {})
{
    const double across = ringRadius(radius, scale);
    const int reach = int(std::ceil(across)) + 1;
    std::vector<QPoint> pixels;
    for (int y = -reach; y < reach; ++y)
        for (int x = -reach; x < reach; ++x)
            if (onRing(QPoint(x, y), across))
                pixels.emplace_back(x, y);
    return pixels;
}

// The device pixels a circle centred at `pointer` covers, uncut.
inline QRect circleBox(QPointF pointer, float radius = kestraneRadius, const Scale &scale = {})
{
    QRect box;
    for (const QPoint offset : ring(radius, scale))
        box |= QRect(offset, QSize(1, 1));
    return box.translated(ringCorner(pointer, scale));
}

// A surface of `size` device pixels in `background` with a circle in `ink`
// at each pointer position, cut off at the edges.
template <class Pointers = std::initializer_list<QPoint>>
QImage surfaceWithCircles(QSize size, QRgb background, QRgb ink, const Pointers &pointers,
                          float radius = kestraneRadius, const Scale &scale = {})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    const std::vector<QPoint> pixels = ring(radius, scale);
    for (const QPointF pointer : pointers) {
        const QPoint corner = ringCorner(pointer, scale);
        for (const QPoint offset : pixels)
            if (image.rect().contains(corner + offset))
                image.setPixel(corner + offset, ink);
    }
    return image;
}
