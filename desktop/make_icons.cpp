// Draws a program's icons from its 24-pixel drawing (its folder's icon.cpp)
// at every size of the hicolor theme from 16 to 256 pixels. From 24 pixels
// up each size is the drawing scaled up the most whole pixels that fit,
// without smoothing, so that nothing blurs, and centred on a clear margin
// where the size is no multiple of 24. Below 24 no whole scale fits, and the
// drawing is scaled down smoothly.
// Usage: make_icons_<program> <output directory> <icon name>
// or, for Windows, make_icons_<program> --ico <file>: an icon file holding
// the sizes Windows shows, from 16 to 256 pixels.
#include "program_icon.h"

#include <QtCore/qbuffer.h>
#include <QtCore/qdir.h>
#include <QtCore/qendian.h>
#include <QtCore/qfile.h>
#include <QtGui/qpainter.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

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

// An icon file: its directory of images, then each image as a PNG file,
// which Windows reads at every size from Vista on.
QByteArray iconFile(const QImage &icon)
{
    constexpr int windowsSizes[] = {16, 24, 32, 48, 64, 96, 128, 256};
    constexpr int count = int(std::size(windowsSizes));
    std::vector<QByteArray> images;
    for (const int size : windowsSizes) {
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        atSize(icon, size).save(&png, "PNG");
        images.push_back(png.data());
    }
    QByteArray file;
    auto put = [&](auto value) {
        char bytes[sizeof value];
        qToLittleEndian(value, bytes);
        file.append(bytes, sizeof value);
    };
    put(quint16(0));
    put(quint16(1)); // an icon, not a cursor
    put(quint16(count));
    quint32 offset = 6 + 16 * count;
    for (int i = 0; i < count; ++i) {
        put(quint8(windowsSizes[i] % 256)); // 256 is written as 0
        put(quint8(windowsSizes[i] % 256));
        put(quint8(0)); // colours in a palette: none
        put(quint8(0));
        put(quint16(1));  // planes
        put(quint16(32)); // bits a pixel
        put(quint32(images[i].size()));
        put(offset);
        offset += quint32(images[i].size());
    }
    for (const QByteArray &image : images)
        file += image;
    return file;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output directory> <icon name>\n       %s --ico <icon file>\n", argv[0],
                     argv[0]);
        return 2;
    }
    const bool windows = std::strcmp(argv[1], "--ico") == 0;
    const QString name = QString::fromLocal8Bit(argv[2]);
    const QImage icon = programIcon();
    if (icon.size() != QSize(base, base)) {
        std::fprintf(stderr, "make_icons: the drawing of %s is %dx%d pixels, not %dx%d\n", qPrintable(name),
                     icon.width(), icon.height(), base, base);
        return 1;
    }
    if (windows) {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(iconFile(icon)) < 0 || !file.flush()) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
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
