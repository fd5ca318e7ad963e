#pragma once

#include <cfenv>

namespace forms::detail {

// The flags a handler's floating-point test looks at.
inline constexpr int faultFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// So that those flags reflect only the handler's own arithmetic. Reading the
// flags is far cheaper than clearing them, and drawing leaves the inexact
// flag, which no test looks at, set nearly every time.
inline void clearFloatingPointFlags()
{
    if (std::fetestexcept(faultFlags))
        std::feclearexcept(FE_ALL_EXCEPT);
}

} // namespace forms::detail
