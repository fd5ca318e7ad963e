#pragma once

#include <QtCore/qpoint.h>

#include <vector>

// Points in a window's client area as they lie on the screen, with the
// client area's top-left at `origin`.
inline std::vector<QPoint> translated(const std::vector<QPoint> &points, QPoint origin)
{
    std::vector<QPoint> moved;
    moved.reserve(points.size());
    for (const QPoint point : points)
        moved.push_back(origin + point);
    return moved;
}
