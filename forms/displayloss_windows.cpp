#include "displayloss_p.h"

#include <cstdlib>

// A Windows program's windows belong to the session it runs in, not to a
// connection that can break: there is no display to lose, and nothing to watch.

namespace forms::detail {

void noteDisplays(const char *) {}

void watchOwnConnection() {}

std::optional<DisplayKind> lostDisplay()
{
    return std::nullopt;
}

void endOverLostDisplay(DisplayKind)
{
    std::abort(); // lostDisplay() names none
}

void endIfDisplayLost() {}

FaultGuard::FaultGuard() = default;
FaultGuard::~FaultGuard() = default;

} // namespace forms::detail
