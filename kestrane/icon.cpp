// Kestrane's icon: a short trail of its circles, drawn by the surface of forms.
#include <desktop/program_icon.h>

// Private to forms: the icon is drawn by the surface the windows draw on.
#include <forms/surface_p.h>

#include <QtGui/qpainter.h>

QImage programIcon()
{
    constexpr int size = 24;
    const auto surface =
        forms::detail::Surface::make(QRect(0, 0, size, size), 1.0, QColor(0xef, 0xef, 0xef), Qt::black);
    for (const QPoint centre : {QPoint(4, 19), QPoint(9, 14), QPoint(14, 9), QPoint(19, 4)})
        surface->drawCircle(centre, 3);
    QImage icon(size, size, QImage::Format_ARGB32);
    QPainter painter(&icon);
    surface->paint(painter, icon.rect());
    return icon;
}
