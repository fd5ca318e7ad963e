#pragma once

#include <QtCore/qglobal.h>

#include <thread>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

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
// platform that cannot start gives one line with its reason, the first
// platform's that was tried; Qt would print several and abort. Once the
// application stands, `release` passes the held messages on, as the end of
// the process does before it. From the first message on, each one from Qt
// looks whether the display has gone away (displayloss.h).
void holdMessagesWhileStarting(const char *program);
void releaseHeldMessages();

// Reads fontconfig's configuration and caches on a thread of its own while
// the application object is built; otherwise that falls on the building of
// the first window or its first paint (from 2.3 to 14 ms on the machines
// measured). The caller joins it before the first window is built, where Qt
// first asks fontconfig.
[[nodiscard]] std::jthread readFontConfiguration();

// Fills Qt's font database on a thread of its own while the first window is
// built and shown; otherwise its first paint or the building of a frame's
// caption does, after fontconfig. Started once that thread is joined, and
// joined before the application object goes.
[[nodiscard]] std::jthread fillFontDatabase();

// The screen has colours enough for Qt to draw on: 15 bits a pixel at least.
// On fewer its painters cannot start and the window stays black.
void checkScreenDepth(const char *program);

// The window's backing store, at the screen's device pixel ratio, fits in a
// few hundred megabytes: a font resolution of thousands of dots per inch
// makes it take gigabytes, and the program stop answering.
void checkBackingStore(const char *program, const QWidget &window);

} // namespace forms::detail
