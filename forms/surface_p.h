#pragma once

#include <QtGui/qimage.h>
#include <QtGui/qpainter.h>

#include <memory>
#include <vector>

namespace forms::detail {

// What a window's drawing operations leave on its client area. It outlives
// repaints, so the window shows the same drawing after being covered,
// minimised or resized; nothing on it is ever cleared. It holds device
// pixels, so that a drawing keeps its size in twips and its one-pixel pen at
// any scale factor.
class Surface {
public:
    // Null where the memory for the drawing cannot be had.
    static std::unique_ptr<Surface> make(const QRect &clientArea, qreal devicePixelRatio, QColor background,
                                         QColor foreground);

    // Follows the window's client area: grows to hold it, keeping the drawing,
    // and keeps drawing inside it. It never shrinks, so a window made smaller
    // and then larger again gets its drawing back; what was drawn outside the
    // client area at the time leaves no mark, then or later. False where the
    // memory for a larger drawing cannot be had: the drawing stays as it was,
    // and so does the part of the window it covers.
    bool fit(const QRect &clientArea);

    // A whole circle in the foreground colour, centre and radius in the
    // window's pixels. Returns the rectangle of the window it may have
    // changed: empty when the circle lies wholly outside the client area.
    QRect drawCircle(QPointF centre, qreal radius);

    // Copies `area` of the drawing onto the window; the background where the
    // drawing does not reach.
    void paint(QPainter &window, const QRect &area) const;

private:
    Surface(QImage image, qreal devicePixelRatio, const QRect &clientArea, QColor background, QColor foreground);
    QRect deviceClip() const;

    QImage m_image;
    qreal m_ratio;
    QRect m_clientArea;
    QColor m_background;
    QRgb m_ink;
    // The ring of the last radius drawn, as offsets from the pixel below and
    // right of its centre: every move draws the same one.
    qreal m_ringRadius = -1;
    std::vector<QPoint> m_ring;
    QRect m_ringBox; // the offsets' bounding box
};

} // namespace forms::detail
