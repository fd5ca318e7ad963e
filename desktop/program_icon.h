#pragma once

#include <QtGui/qimage.h>

// The drawing that a program's icons are made from, 24 by 24 pixels: each
// program's folder defines it in its icon.cpp.
QImage programIcon();
