#pragma once

namespace forms::detail {

// On X11, a lost connection to the display ends the program at once with one
// line on stderr and status 1, whichever call finds it lost. Elsewhere it
// does nothing.
void endOnDisplayLoss(const char *program);

} // namespace forms::detail
