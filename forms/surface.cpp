#include "surface.h"

#include <cmath>

namespace forms {

Surface::Surface(QSize size, QColor background, QColor foreground)
    : m_image(size, QImage::Format_RGB32), m_clientArea(QPoint(0, 0), size), m_background(background),
      m_foreground(foreground)
{
    m_image.fill(m_background);
    beginPainting();
}

Surface::~Surface() = default;

void Surface::beginPainting()
{
    m_painter.begin(&m_image);
    // The window's default pen: one pixel wide whatever the transform, no fill.
    m_painter.setPen(QPen(m_foreground, 0));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.setClipRect(m_clientArea);
}

void Surface::cover(QSize size)
{
    const QSize grown = m_image.size().expandedTo(size);
    if (grown == m_image.size())
        return;
    m_painter.end();
    QImage larger(grown, QImage::Format_RGB32);
    larger.fill(m_background);
    QPainter(&larger).drawImage(0, 0, m_image);
    m_image = std::move(larger);
    beginPainting();
}

void Surface::setClientArea(QRect area)
{
    m_clientArea = area;
    m_painter.setClipRect(area);
}

QRect Surface::drawCircle(QPointF centre, qreal radius)
{
    // The bounding box lies on whole pixels, so that a circle about a pixel
    // is drawn symmetrically about it.
    const QRectF box(QPointF(std::round(centre.x() - radius), std::round(centre.y() - radius)),
                     QPointF(std::round(centre.x() + radius), std::round(centre.y() + radius)));
    // The pen reaches one pixel right of and below the box.
    const QRectF reach = box.adjusted(0, 0, 1, 1);
    // Tested in floating point: a circle far away must not reach the painter
    // as coordinates it cannot hold.
    if (!reach.intersects(QRectF(m_clientArea)))
        return {};
    m_painter.drawEllipse(box);
    return reach.toAlignedRect() & m_clientArea;
}

void Surface::paint(QPainter &window, const QRect &area) const
{
    window.drawImage(area.topLeft(), m_image, area);
}

} // namespace forms
