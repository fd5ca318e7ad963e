// Draws the programs' icons from their own pictures at each size the icon
// theme gets: Move's from the cup, Kestrane's from its circles. Every size is
// a whole multiple of the 24-pixel drawing, scaled without smoothing, so the
// pixels stay sharp. Usage: make_icons <output directory>
#include <move/pictures.h>

#include <forms/surface.h>

#include <QtCore/qdir.h>
#include <QtGui/qimage.h>
#include <QtGui/qpainter.h>

#include <cstdio>

namespace {

constexpr int base = 24;
constexpr int scales[] = {1, 2, 4, 8}; // 24, 48, 96 and 192 pixels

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

// A short trail of Kestrane's circles, drawn by the runtime's own surface.
QImage kestraneIcon()
{
    forms::Surface surface(QRect(0, 0, base, base), 1.0, QColor(0xef, 0xef, 0xef), Qt::black);
    for (const QPoint centre : {QPoint(4, 19), QPoint(9, 14), QPoint(14, 9), QPoint(19, 4)})
        surface.drawCircle(centre, 3);
    QImage icon(base, base, QImage::Format_ARGB32);
    QPainter painter(&icon);
    surface.paint(painter, icon.rect());
    return icon;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons <output directory>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const std::pair<const char *, QImage> icons[] = {{"mousedemos-move", moveIcon()},
                                                     {"mousedemos-kestrane", kestraneIcon()}};
    for (const auto &[name, icon] : icons) {
        for (const int scale : scales) {
            const int size = base * scale;
            const QString path = out.filePath(u"%1x%1/apps/%2.png"_qs.arg(size).arg(QLatin1StringView(name)));
            QDir().mkpath(QFileInfo(path).path());
            if (!icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(path, "PNG")) {
                std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
    }
    return 0;
}
