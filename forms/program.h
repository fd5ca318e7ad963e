#pragma once

#include "operations.h"

namespace forms {

namespace detail {
[[noreturn]] void runProgram(const char *program, Form &(*startUp)());
} // namespace detail

// Builds the start-up window of class F as its default instance, shows it
// and runs the event loop; the process ends with the program.
template <class F>
[[noreturn]] void RunProgram(const char *program)
{
    detail::runProgram(program, []() -> Form & { return DefaultInstance<F>(); });
}

} // namespace forms
