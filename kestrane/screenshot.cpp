// Kestrane's screenshot: a trail drawn slowly across the top, so that the
// circles overlap, and fast back lower down, so that they stand apart.
#include <doc/screenshots/screenshot_steps.h>

std::vector<ScreenshotStep> screenshotSteps()
{
    std::vector<ScreenshotStep> steps;
    for (int x = 30; x <= 290; x += 4)
        steps.push_back({ScreenshotStep::Kind::Move, QPoint(x, 40 + (x - 30) / 4)});
    for (int x = 290; x >= 30; x -= 14)
        steps.push_back({ScreenshotStep::Kind::Move, QPoint(x, 150 - (290 - x) / 5)});
    return steps;
}
