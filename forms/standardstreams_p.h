#pragma once

#include <QtCore/qbytearray.h>

namespace forms::detail {

// Standard input, output and error are open, on /dev/null where they were
// closed: otherwise the display's connection would take descriptor 2 and
// Qt's first warning would go into it.
void openStandardStreams();

// While the application object is built, what the libraries under Qt write
// straight to stderr (an X server's refusal, libwayland's complaint) is kept
// aside, so that a start-up that fails can say it in its one line, and one
// that goes on says it afterwards, in its place among Qt's messages.
void keepStandardError();
// How much has been kept so far: where a message that comes now stands.
qint64 keptSoFar();
// What was kept from `from` to `to`.
QByteArray kept(qint64 from, qint64 to);
// Writes what was kept up to `to` (all of it at -1) and not yet written to
// the program's stderr, which must have been restored. Safe in a signal handler.
void passOnKept(qint64 to = -1);
// Points stderr where it pointed before; what stays kept is not written.
// Safe in a signal handler.
void restoreStandardError();

} // namespace forms::detail
