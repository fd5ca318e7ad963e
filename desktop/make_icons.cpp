// Draws a program's icons from its 24-pixel drawing (its folder's icon.cpp)
// at every size of the hicolor theme from 16 to 256 pixels. From 24 pixels
// up each size is the drawing scaled up the most whole pixels that fit,
// without smoothing, so that nothing blurs, and centred on a clear margin
// where the size is no multiple of 24. Below 24 no whole scale fits, and the
// drawing is scaled down smoothly.
// Usage: make_icons_<program> <output directory> <icon name>
#include "program_icon.h"

#include <QtCore/qdir.h>
#include <QtGui/qpainter.h>

#include <cstdio>

namespace {

constexpr int base = 24;
constexpr int sizes[] = {16, 22, 24, 32, 36, 48, 64, 72, 96, 128, 192, 256};

QImage atSize(const QImage &icon, int size)
{
    if (size < base)
        return icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int drawn = size / base * base;
    QImage sized(size, size, QImage::Format_ARGB32);
    sized.fill(Qt::transparent);
    const int margin = (size - drawn) / 2;
    QPainter(&sized).drawImage(margin, margin,
                               icon.scaled(drawn, drawn, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    return sized;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output directory> <icon name>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QString name = QString::fromLocal8Bit(argv[2]);
    const QImage icon = programIcon();
    if (icon.size() != QSize(base, base)) {
        std::fprintf(stderr, "make_icons: the drawing of %s is %dx%d pixels, not %dx%d\n", qPrintable(name),
                     icon.width(), icon.height(), base, base);
        return 1;
    }
    for (const int size : sizes) {
        const QString path = out.filePath(u"%1x%1/apps/%2.png"_qs.arg(size).arg(name));
        QDir().mkpath(QFileInfo(path).path());
        if (!atSize(icon, size).save(path, "PNG")) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
