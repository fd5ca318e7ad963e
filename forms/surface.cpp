#include "surface_p.h"

#include <QtCore/qnumeric.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace forms::detail {

namespace {

QSize deviceSize(QSize logical, qreal ratio)
{
    return QSize(int(std::ceil(logical.width() * ratio)), int(std::ceil(logical.height() * ratio)));
}

// The pixels of a circle of one-pixel pen around a pixel corner, as offsets
// from the pixel below and right of that corner. The ring is the same under
// both mirrors and both diagonals, so it looks the same wherever it lands; each
// eighth of it is a path of one pixel a column, from the top down to the
// diagonal, through pixels within a pixel of the circle, stepping down at most
// a row at a time. The path whose pixels' centres lie at the most even
// distance from the corner reads as round (the pixel nearest the circle in
// each column makes a square at a radius of 4 pixels and thick corners at
// 3.3): of the narrowest band of distances that holds a path, the one that
// starts nearest the corner, and in it the outermost path. Qt's own ellipse
// without antialiasing is lopsided at these sizes, by a pixel on one side.
qreal fromCorner(QPoint pixel)
{
    return std::hypot(pixel.x() + 0.5, pixel.y() + 0.5);
}

// A step from `row` in a column to `next` in the one after it: level or a row
// down, and onto the diagonal only from the pixel diagonally above it, since
// beside its mirror image's neighbour it would make a thick corner.
bool stepsTo(int column, int row, int next)
{
    const int down = row - next;
    return (down == 0 || down == 1) && !(next == column + 1 && down == 0);
}

// The eighth ends where it meets the diagonal, which its mirror image continues.
bool atDiagonal(int column, int row)
{
    return row <= column + 1;
}

std::vector<QPoint> eighthOfRing(qreal radius)
{
    // The rows within a pixel of the circle, column by column.
    std::vector<std::vector<int>> columns;
    std::vector<qreal> distances;
    for (int column = 0;; ++column) {
        std::vector<int> rows;
        const qreal across = column + 0.5;
        const int height = int(std::sqrt(std::max(0.0, radius * radius - across * across)));
        for (int row = std::max(column, height - 2); row <= height + 2; ++row)
            if (std::abs(fromCorner(QPoint(column, row)) - radius) <= 1) {
                rows.push_back(row);
                distances.push_back(fromCorner(QPoint(column, row)));
            }
        if (rows.empty())
            break;
        columns.push_back(std::move(rows));
    }
    const auto size = columns.size();
    // For each nearest distance allowed, the farthest pixel the best path
    // there needs, column by column; the narrowest band of all.
    std::sort(distances.begin(), distances.end());
    qreal nearest = 0, farthest = 0, narrowest = qInf();
    for (const qreal from : distances) {
        std::vector<std::vector<qreal>> needs(size);
        qreal best = qInf();
        for (std::size_t column = 0; column < size; ++column) {
            needs[column].assign(columns[column].size(), qInf());
            for (std::size_t i = 0; i < columns[column].size(); ++i) {
                const int row = columns[column][i];
                const qreal d = fromCorner(QPoint(int(column), row));
                if (d < from)
                    continue;
                if (column == 0)
                    needs[column][i] = d;
                else
                    for (std::size_t j = 0; j < columns[column - 1].size(); ++j) {
                        const int before = columns[column - 1][j];
                        if (!atDiagonal(int(column) - 1, before) && stepsTo(int(column) - 1, before, row))
                            needs[column][i] = std::min(needs[column][i], std::max(needs[column - 1][j], d));
                    }
                if (atDiagonal(int(column), row))
                    best = std::min(best, needs[column][i]);
            }
        }
        if (best - from < narrowest) {
            narrowest = best - from;
            nearest = from;
            farthest = best;
        }
    }
    if (narrowest == qInf())
        return {};
    // Within the band, the pixels from which the diagonal can be reached...
    auto inBand = [&](std::size_t column, int row) {
        const qreal d = fromCorner(QPoint(int(column), row));
        return d >= nearest && d <= farthest;
    };
    std::vector<std::vector<bool>> reaches(size);
    for (std::size_t column = size; column-- > 0;) {
        reaches[column].assign(columns[column].size(), false);
        for (std::size_t i = 0; i < columns[column].size(); ++i) {
            const int row = columns[column][i];
            if (!inBand(column, row))
                continue;
            bool onward = atDiagonal(int(column), row);
            for (std::size_t j = 0; !onward && column + 1 < size && j < columns[column + 1].size(); ++j)
                onward = reaches[column + 1][j] && stepsTo(int(column), row, columns[column + 1][j]);
            reaches[column][i] = onward;
        }
    }
    // ...and the outermost path through them: the highest row at each column.
    std::vector<QPoint> eighth;
    std::optional<int> row;
    for (std::size_t column = 0; column < size; ++column) {
        std::optional<int> next;
        for (std::size_t i = 0; i < columns[column].size(); ++i)
            if (reaches[column][i] && (!row || stepsTo(int(column) - 1, *row, columns[column][i])))
                next = std::max(next.value_or(columns[column][i]), columns[column][i]);
        row = next;
        eighth.emplace_back(int(column), *row);
        if (atDiagonal(int(column), *row))
            break;
    }
    return eighth;
}

std::vector<QPoint> ringAround(qreal radius)
{
    std::vector<QPoint> ring;
    auto add = [&](QPoint pixel) {
        for (const int x : {pixel.x(), -pixel.x() - 1})
            for (const int y : {pixel.y(), -pixel.y() - 1})
                for (const QPoint p : {QPoint(x, y), QPoint(y, x)})
                    if (std::find(ring.begin(), ring.end(), p) == ring.end())
                        ring.push_back(p);
    };
    for (const QPoint pixel : eighthOfRing(radius))
        add(pixel);
    if (ring.empty()) // smaller than the pixels around its centre
        add(QPoint(0, 0));
    return ring;
}

// Null where the memory cannot be had; Qt says so too.
QImage blank(QSize device, qreal ratio, QColor background)
{
    QImage image(device, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    return image;
}

} // namespace

std::unique_ptr<Surface> Surface::make(const QRect &clientArea, qreal devicePixelRatio, QColor background,
                                       QColor foreground)
{
    QImage image = blank(deviceSize(clientArea.size(), devicePixelRatio), devicePixelRatio, background);
    if (image.isNull())
        return nullptr;
    return std::unique_ptr<Surface>(
        new Surface(std::move(image), devicePixelRatio, clientArea, background, foreground));
}

Surface::Surface(QImage image, qreal devicePixelRatio, const QRect &clientArea, QColor background, QColor foreground)
    : m_image(std::move(image)), m_ratio(devicePixelRatio), m_clientArea(clientArea), m_background(background),
      m_ink(foreground.rgb())
{}

bool Surface::fit(const QRect &clientArea)
{
    if (clientArea == m_clientArea)
        return true;
    const QSize grown = m_image.size().expandedTo(deviceSize(clientArea.size(), m_ratio));
    if (grown != m_image.size()) {
        QImage larger = blank(grown, m_ratio, m_background);
        if (larger.isNull())
            return false;
        QPainter copy(&larger);
        copy.drawImage(QRectF(QPointF(0, 0), m_image.deviceIndependentSize()), m_image);
        copy.end();
        m_image = std::move(larger);
    }
    m_clientArea = clientArea;
    return true;
}

QRect Surface::deviceClip() const
{
    const QRectF area(QPointF(m_clientArea.topLeft()) * m_ratio, QSizeF(m_clientArea.size()) * m_ratio);
    return area.toAlignedRect() & m_image.rect();
}

QRect Surface::drawCircle(QPointF centre, qreal radius)
{
    const qreal ringRadius = radius * m_ratio;
    const QPointF corner(std::round(centre.x() * m_ratio), std::round(centre.y() * m_ratio));
    // Tested in floating point: a circle far away must not reach the integer
    // arithmetic below as coordinates it cannot hold.
    const QRect clip = deviceClip();
    const QRectF reach(corner - QPointF(ringRadius + 1, ringRadius + 1),
                       corner + QPointF(ringRadius + 1, ringRadius + 1));
    if (!reach.intersects(QRectF(clip)))
        return {};
    if (ringRadius != m_ringRadius) {
        m_ring = ringAround(ringRadius);
        m_ringRadius = ringRadius;
        m_ringBox = {};
        for (const QPoint offset : m_ring)
            m_ringBox |= QRect(offset, QSize(1, 1));
    }
    const QPoint origin(int(corner.x()), int(corner.y()));
    const QRect box = m_ringBox.translated(origin);
    const QRect changed = box & clip;
    if (changed.isEmpty())
        return {};
    uchar *const pixels = m_image.bits();
    const qsizetype stride = m_image.bytesPerLine();
    const bool whole = changed == box;
    for (const QPoint offset : m_ring) {
        const QPoint at = origin + offset;
        if (whole || clip.contains(at))
            reinterpret_cast<QRgb *>(pixels + at.y() * stride)[at.x()] = m_ink;
    }
    const QRectF logical(QPointF(changed.topLeft()) / m_ratio, QSizeF(changed.size()) / m_ratio);
    return logical.toAlignedRect() & m_clientArea;
}

void Surface::paint(QPainter &window, const QRect &area) const
{
    const QRect held = area & QRectF(QPointF(0, 0), m_image.deviceIndependentSize()).toAlignedRect();
    if (held != area)
        window.fillRect(area, m_background);
    const QRectF source(QPointF(held.topLeft()) * m_ratio, QSizeF(held.size()) * m_ratio);
    window.drawImage(QRectF(held), m_image, source);
}

} // namespace forms::detail
