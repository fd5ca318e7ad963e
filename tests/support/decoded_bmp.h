#pragma once

#include <QtGui/qimage.h>

#include <span>

// A BMP file's bytes decoded by Qt: a null image when they cannot be read.
inline QImage decodedBmp(std::span<const unsigned char> bytes)
{
    QImage image;
    image.loadFromData(bytes.data(), int(bytes.size()), "BMP");
    return image;
}
