#pragma once

#include <QtCore/qpoint.h>

#include <vector>

// What a program's screenshot shows being done in its window: the pointer
// moved or clicked at points in pixels from the client area's top-left
// corner, in order. Each program's folder gives them in its screenshot.cpp.
struct ScreenshotStep {
    enum class Kind { Move, Click };
    Kind kind;
    QPoint at;
};
std::vector<ScreenshotStep> screenshotSteps();
