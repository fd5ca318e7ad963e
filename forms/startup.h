#pragma once

#include <thread>

namespace forms::detail {

// What a program checks before it builds its application object. Each fault
// ends it with one line on stderr, naming the program, and status 1.

// Standard input, output and error are open, on /dev/null where they were
// closed: otherwise the display's connection would take descriptor 2 and
// Qt's first warning would go into it.
void openStandardStreams();

// QT_SCALE_FACTOR, where it is set, is a finite number from 0.1 to 10.
void checkScaleFactor(const char *program);

// Until the application object stands, Qt's messages are held back. A
// platform that cannot start gives one line with its own reason; Qt would
// print several and abort. Once the application stands, `release` passes
// the held messages on.
void holdMessagesWhileStarting(const char *program);
void releaseHeldMessages();

// Connects to the session bus on a thread of its own while the application
// object is built. Qt's accessibility bridge asks for the bus at the first
// caption and waits for it there (3 to 10 ms measured where no bus runs and
// libdbus forks to look for one); the connection made here is the one it
// finds. Started before the application object, and joined before the first
// window is built.
[[nodiscard]] std::jthread connectToSessionBus();

// The screen has colours enough for Qt to draw on: 15 bits a pixel at least.
// On fewer its painters cannot start and the window stays black.
void checkScreenDepth(const char *program);

} // namespace forms::detail
