// Move's icon: its cup picture.
#include "pictures.h"

#include <desktop/program_icon.h>

#include <QtGui/qpainter.h>

QImage programIcon()
{
    QImage cup;
    const auto bytes = move::cupPicture();
    cup.loadFromData(bytes.data(), int(bytes.size()), "BMP");
    QImage icon(24, 24, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter(&icon).drawImage(0, (icon.height() - cup.height()) / 2, cup);
    return icon;
}
