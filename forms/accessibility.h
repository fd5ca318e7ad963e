#pragma once

namespace forms::detail {

// Tells assistive technology what the runtime's own kinds of widget are: a
// window is a window, not a bare pane, and a picture is a graphic. The other
// controls are Qt's and speak for themselves. Idempotent.
void installAccessibility();

} // namespace forms::detail
