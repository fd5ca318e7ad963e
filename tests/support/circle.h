#pragma once

#include <QtCore/qrect.h>
#include <QtGui/qimage.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <vector>

// Kestrane's circles, as its description gives them.
inline constexpr float kestraneRadius = 40.0f; // twips

// How a window maps twips onto the device pixels of its drawing surface.
struct Scale {
    double twipsPerPixel = 15.0; // per logical pixel: 1440 over the logical DPI
    double devicePixelRatio = 1.0;
};

// The eighth of a ring `radius` device pixels across from its corner, as the
// row of each column: the rule of forms' surface, stated apart from it. The
// eighth is a path of one pixel a column, from the first column to the
// diagonal (it ends at a pixel whose row is at most its column and one), each
// pixel level with the one before or a row below it, onto the diagonal only
// diagonally, through pixels whose centres lie within a pixel of the circle.
// Of all such paths it is the one whose pixels' distances from the corner
// span the narrowest band; of as narrow ones, the one whose nearest pixel is
// nearest; of those, the higher at the first column where they differ.
// Every path is tried, as the surface does not.
inline std::vector<int> ringEighth(double radius)
{
    static std::map<double, std::vector<int>> known;
    if (const auto found = known.find(radius); found != known.end())
        return found->second;
    auto distance = [](int column, int row) { return std::hypot(column + 0.5, row + 0.5); };
    auto near = [&](int column, int row) { return std::abs(distance(column, row) - radius) <= 1; };
    struct Best {
        double spread = INFINITY, nearest = INFINITY;
        std::vector<int> rows;
    } best;
    std::vector<int> rows;
    std::function<void(double, double)> extend = [&](double nearest, double farthest) {
        if (farthest - nearest > best.spread)
            return;
        const int column = int(rows.size()) - 1, row = rows.back();
        if (row <= column + 1) {
            const double spread = farthest - nearest;
            if (spread < best.spread || (spread == best.spread && nearest < best.nearest)
                || (spread == best.spread && nearest == best.nearest && rows > best.rows))
                best = {spread, nearest, rows};
            return;
        }
        for (const int next : {row, row - 1}) {
            if ((next == column + 1 && next == row) || !near(column + 1, next))
                continue;
            const double d = distance(column + 1, next);
            rows.push_back(next);
            extend(std::min(nearest, d), std::max(farthest, d));
            rows.pop_back();
        }
    };
    for (int row = 0; row <= int(std::ceil(radius)) + 2; ++row)
        if (near(0, row)) {
            rows = {row};
            extend(distance(0, row), distance(0, row));
        }
    return known[radius] = best.rows;
}

// Whether the pixel at `offset` from the one below and right of a circle's
// centre is on its ring, `radius` device pixels across from that corner:
// folded into the eighth that runs from the top rightwards, it is the
// eighth's pixel in its column; a ring with no such eighth is the four
// pixels round its centre.
inline bool onRing(QPoint offset, double radius)
{
    const int a = offset.x() >= 0 ? offset.x() : -offset.x() - 1;
    const int b = offset.y() >= 0 ? offset.y() : -offset.y() - 1;
    const int across = std::min(a, b), down = std::max(a, b);
    const std::vector<int> eighth = ringEighth(radius);
    if (eighth.empty())
        return down == 0;
    return across < int(eighth.size()) && eighth[std::size_t(across)] == down;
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
