#pragma once

namespace forms::detail {

// Ends the process with `text` on stderr and status 1, once: another thread
// that comes here waits for the first to end it. Safe in a signal handler.
[[noreturn]] void endWithText(const char *text, unsigned long length);

} // namespace forms::detail
