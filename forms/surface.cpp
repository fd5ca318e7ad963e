#include "surface_p.h"

#include <algorithm>
#include <cmath>

namespace forms::detail {

namespace {

QSize deviceSize(QSize logical, qreal ratio)
{
    return QSize(int(std::ceil(logical.width() * ratio)), int(std::ceil(logical.height() * ratio)));
}

// The pixels of a circle of one-pixel pen around a pixel corner, as offsets
// from the pixel below and right of that corner: in each column the pixel
// whose centre lies nearest the circle, in each eighth of it. Centred on a
// corner, the ring is the same under both mirrors and both diagonals, and so
// is its every placement. Qt's own ellipse without antialiasing is lopsided
// at these sizes, by a pixel on one side.
std::vector<QPoint> ringAround(qreal radius)
{
    std::vector<QPoint> ring;
    auto add = [&](int i, int j) {
        for (const int x : {i, -i - 1})
            for (const int y : {j, -j - 1})
                for (const QPoint p : {QPoint(x, y), QPoint(y, x)})
                    if (std::find(ring.begin(), ring.end(), p) == ring.end())
                        ring.push_back(p);
    };
    for (int i = 0;; ++i) {
        const qreal u = i + 0.5;
        if (u > radius)
            break;
        const int j = int(std::lround(std::sqrt(radius * radius - u * u) - 0.5));
        if (j + 0.5 < u)
            break;
        add(i, j);
    }
    if (ring.empty()) // smaller than the pixels around its centre
        add(0, 0);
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
