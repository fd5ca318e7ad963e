// Move's screenshot: the cup moved by a press.
#include <doc/screenshots/screenshot_steps.h>

std::vector<ScreenshotStep> screenshotSteps()
{
    return {{ScreenshotStep::Kind::Click, QPoint(160, 110)}};
}
