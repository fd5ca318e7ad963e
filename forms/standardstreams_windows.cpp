#include "standardstreams_p.h"

// A Windows program's standard streams are handles its starter gave it, or
// none; no connection of the window system can take their place, so they are
// left as they are, and nothing that the libraries write is kept aside.

namespace forms::detail {

void openStandardStreams() {}

void keepStandardError() {}

qint64 keptSoFar()
{
    return 0;
}

QByteArray kept(qint64, qint64)
{
    return {};
}

void passOnKept(qint64) {}

void restoreStandardError() {}

} // namespace forms::detail
