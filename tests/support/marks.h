#pragma once

#include <QtCore/qrect.h>
#include <QtGui/qimage.h>

#include <vector>

// The marks on a drawing surface: each group of touching pixels (diagonals
// included) that differ from the background, as its bounding box, in the
// order their top-left-most pixels are met. Pixels in `ignore` are skipped.
inline std::vector<QRect> marks(const QImage &image, QRgb background, const QRect &ignore = {})
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const int width = rgb.width(), height = rgb.height();
    auto inked = [&](int x, int y) {
        return !ignore.contains(x, y) && (rgb.pixel(x, y) & 0xffffff) != (background & 0xffffff);
    };
    std::vector<bool> seen(size_t(width) * size_t(height));
    std::vector<QRect> found;
    std::vector<QPoint> pending;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (seen[size_t(y) * width + x] || !inked(x, y))
                continue;
            QRect box(x, y, 1, 1);
            pending.assign(1, QPoint(x, y));
            seen[size_t(y) * width + x] = true;
            while (!pending.empty()) {
                const QPoint p = pending.back();
                pending.pop_back();
                box |= QRect(p, QSize(1, 1));
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = p.x() + dx, ny = p.y() + dy;
                        if (nx < 0 || ny < 0 || nx >= width || ny >= height || seen[size_t(ny) * width + nx]
                            || !inked(nx, ny))
                            continue;
                        seen[size_t(ny) * width + nx] = true;
                        pending.emplace_back(nx, ny);
                    }
            }
            found.push_back(box);
        }
    }
    return found;
}

// The colour of the first pixel, row by row, that differs from the background
// outside `ignore`: what a drawing was made in. Where there is none, a colour
// other than the background, so that a surface expected with a drawing on it
// differs from a bare one.
inline QRgb inkOf(const QImage &image, QRgb background, const QRect &ignore = {})
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (!ignore.contains(x, y) && (rgb.pixel(x, y) & 0xffffff) != (background & 0xffffff))
                return rgb.pixel(x, y);
    return ~background | 0xff000000;
}
