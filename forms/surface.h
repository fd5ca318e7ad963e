#pragma once

#include <QtGui/qimage.h>
#include <QtGui/qpainter.h>

namespace forms {

// What a window's drawing operations leave on its client area. It outlives
// repaints, so the window shows the same drawing after being covered,
// minimised or resized; nothing on it is ever cleared.
class Surface {
public:
    Surface(const QRect &clientArea, QColor background, QColor foreground);
    ~Surface();
    Surface(const Surface &) = delete;
    Surface &operator=(const Surface &) = delete;

    // Follows the window's client area: grows to hold it, keeping the drawing,
    // and keeps drawing inside it. It never shrinks, so a window made smaller
    // and then larger again gets its drawing back; what was drawn outside the
    // client area at the time leaves no mark, then or later.
    void fit(const QRect &clientArea);

    // A whole circle in the foreground colour, centre and radius in pixels.
    // Returns the rectangle it may have changed: empty when nothing was drawn.
    QRect drawCircle(QPointF centre, qreal radius);

    // Copies `area` of the drawing onto the window.
    void paint(QPainter &window, const QRect &area) const;

private:
    void beginPainting();

    QImage m_image;
    // Kept active between drawings: beginning a painter allocates.
    QPainter m_painter;
    QRect m_clientArea;
    QColor m_background;
    QColor m_foreground;
};

} // namespace forms
