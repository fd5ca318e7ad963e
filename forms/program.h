#pragma once

#include "operations.h"

namespace forms {

namespace detail {
[[noreturn]] void runProgram(const char *program, const char *desktopEntry, Form &(*startUp)());
} // namespace detail

// Builds the start-up window of class F as its default instance, shows it
// and runs the event loop; the process ends with the program. Its windows
// carry the icon of `desktopEntry`, the name of its menu entry without
// ".desktop", and say they are that entry's, so that a desktop shows them
// under it.
template <class F>
[[noreturn]] void RunProgram(const char *program, const char *desktopEntry)
{
    detail::runProgram(program, desktopEntry, []() -> Form & { return DefaultInstance<F>(); });
}

} // namespace forms
