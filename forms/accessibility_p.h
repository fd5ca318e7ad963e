#pragma once

namespace forms::detail {

// Tells assistive technology what the kinds of widget forms makes are: a
// window is a window, not a bare pane, and a picture is a graphic. Each
// group of radio buttons is a node of its own, holding its buttons in tab
// order, so that a screen reader counts a button's place among them. A
// command button is Qt's and speaks for itself. Idempotent.
void installAccessibility();

} // namespace forms::detail
