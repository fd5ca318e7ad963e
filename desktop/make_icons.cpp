// Draws the programs' icons from their own pictures at every size of the
// hicolor theme from 16 to 256 pixels: Move's from the cup, Kestrane's from
// its circles. From 24 pixels up each size is the 24-pixel drawing scaled up
// the most whole pixels that fit, without smoothing, so that nothing blurs,
// and centred on a clear margin where the size is no multiple of 24. Below
// 24 no whole scale fits, and the drawing is scaled down smoothly.
// Usage: make_icons <output directory> <Move's icon name> <Kestrane's icon name>
#include <move/pictures.h>

// Private to forms: the icon is drawn by the surface the windows draw on.
#include <forms/surface_p.h>

#include <QtCore/qdir.h>
#include <QtGui/qimage.h>
#include <QtGui/qpainter.h>

#include <cstdio>

namespace {

constexpr int base = 24;
constexpr int sizes[] = {16, 22, 24, 32, 36, 48, 64, 72, 96, 128, 192, 256};

QImage moveIcon()
{
    QImage cup;
    const auto bytes = move::cupPicture();
    cup.loadFromData(bytes.data(), int(bytes.size()), "BMP");
    QImage icon(base, base, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter(&icon).drawImage(0, (base - cup.height()) / 2, cup);
    return icon;
}

// A short trail of Kestrane's circles, drawn by the surface of forms.
QImage kestraneIcon()
{
    const auto surface =
        forms::detail::Surface::make(QRect(0, 0, base, base), 1.0, QColor(0xef, 0xef, 0xef), Qt::black);
    for (const QPoint centre : {QPoint(4, 19), QPoint(9, 14), QPoint(14, 9), QPoint(19, 4)})
        surface->drawCircle(centre, 3);
    QImage icon(base, base, QImage::Format_ARGB32);
    QPainter painter(&icon);
    surface->paint(painter, icon.rect());
    return icon;
}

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
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_icons <output directory> <Move's icon name> <Kestrane's icon name>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const std::pair<const char *, QImage> icons[] = {{argv[2], moveIcon()}, {argv[3], kestraneIcon()}};
    for (const auto &[name, icon] : icons) {
        for (const int size : sizes) {
            const QString path = out.filePath(u"%1x%1/apps/%2.png"_qs.arg(size).arg(QString::fromLocal8Bit(name)));
            QDir().mkpath(QFileInfo(path).path());
            if (!atSize(icon, size).save(path, "PNG")) {
                std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
    }
    return 0;
}
