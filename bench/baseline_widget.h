#pragma once

#include <QtGui/qevent.h>
#include <QtGui/qimage.h>
#include <QtGui/qpainter.h>
#include <QtWidgets/qwidget.h>

#include <cmath>

// What a plain Qt program does for the same trail, in the way of Qt's own
// Scribble example: a QImage painted in the move handler, the changed
// rectangle repainted from it. The yardstick for both programs.
class BaselineWidget : public QWidget {
public:
    BaselineWidget()
    {
        setWindowTitle(QStringLiteral("Baseline"));
        setMouseTracking(true);
        setAttribute(Qt::WA_StaticContents);
        resize(312, 213);
        m_image.fill(palette().color(QPalette::Window));
    }

protected:
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const QPointF at = event->position();
        const QRectF box(std::floor(at.x()) - 3, std::floor(at.y()) - 3, 6, 6);
        QPainter painter(&m_image);
        painter.setPen(QPen(palette().color(QPalette::WindowText), 0));
        painter.drawEllipse(box);
        update(box.toAlignedRect().adjusted(0, 0, 1, 1));
    }
    void paintEvent(QPaintEvent *event) override
    {
        QPainter(this).drawImage(event->rect().topLeft(), m_image, event->rect());
    }

private:
    QImage m_image{312, 213, QImage::Format_RGB32};
};
