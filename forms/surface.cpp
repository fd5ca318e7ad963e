#include "surface.h"

#include <cmath>

namespace forms {

Surface::Surface(const QRect &clientArea, QColor background, QColor foreground)
    : m_image(clientArea.size(), QImage::Format_RGB32), m_clientArea(clientArea), m_background(background),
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

void Surface::fit(const QRect &clientArea)
{
    if (clientArea == m_clientArea)
        return;
    m_clientArea = clientArea;
    const QSize grown = m_image.size().expandedTo(clientArea.size());
    if (grown == m_image.size()) {
        m_painter.setClipRect(clientArea);
        return;
    }
    m_painter.end();
    QImage larger(grown, QImage::Format_RGB32);
    larger.fill(m_background);
    QPainter(&larger).drawImage(0, 0, m_image);
    m_image = std::move(larger);
    beginPainting();
}

QRect Surface::drawCircle(QPointF centre, qreal radius)
{
    // Centred on the pixel that holds the centre, with the radius rounded to
    // whole pixels, a circle is drawn symmetrically wherever it lies.
    const qreal r = std::round(radius);
    const QPointF pixel(std::floor(centre.x()), std::floor(centre.y()));
    const QRectF box(pixel - QPointF(r, r), pixel + QPointF(r, r));
    // The pen reaches one pixel right of and below the box.
    const QRectF reach = box.adjusted(0, 0, 1, 1);
    // Tested in floating point: a circle far away must not reach the painter
    // as coordinates it cannot hold.
    const QRectF changed = reach & QRectF(m_clientArea);
    if (changed.isEmpty())
        return {};
    // Qt draws nothing for an empty box; the pen still covers the centre.
    if (r == 0)
        m_painter.drawPoint(pixel);
    else
        m_painter.drawEllipse(box);
    // Whole numbers within the client area, so they convert exactly.
    return QRect(QPoint(int(changed.left()), int(changed.top())),
                 QPoint(int(changed.right()) - 1, int(changed.bottom()) - 1));
}

void Surface::paint(QPainter &window, const QRect &area) const
{
    window.drawImage(area.topLeft(), m_image, area);
}

} // namespace forms
