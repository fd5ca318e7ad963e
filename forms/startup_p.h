#pragma once

#include <QtCore/qglobal.h>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace forms::detail {

// What a program checks before it builds its application object. Each fault
// ends it with one line on stderr, naming the program, and status 1.

// QT_SCALE_FACTOR, where it is set, is a finite number from 0.1 to 10.
void checkScaleFactor(const char *program);

// Until the program has started, Qt's messages are held back. A platform
// that cannot start gives one line with its reason, the first platform's
// that was tried; Qt would print several and abort. A check after the
// platform has started that fails gives its own one line, and what Qt said
// while starting (such as that XDG_RUNTIME_DIR is not set) goes unsaid.
// `platformStarted` says that the application object stands; once the
// checks have passed, `release` passes the held messages on, among what the
// libraries wrote to stderr meanwhile (standardstreams_p.h), as the end of
// the process does before it. From the first message on, each one from Qt
// looks whether the display has gone away (displayloss_p.h).
void holdMessagesWhileStarting(const char *program);
void platformStarted();
void releaseHeldMessages();

// Whether a session bus may be found: one is named, the user's bus socket
// is there, or dbus-launch is there to start one.
bool sessionBusMayBeFound();

// Qt's accessibility bridge asks for the session bus at the first caption,
// and the window's build waits for the answer. Where none may be found,
// libdbus forks a child that tries to run dbus-launch all the same (2.9 to
// 3.7 ms measured); pointed instead at an address where no bus answers, it
// fails at once, as the search would have. Called before the application
// object.
void avoidFutileBusSearch();

// The screen has colours enough for Qt to draw on: 15 bits a pixel at least.
// On fewer its painters cannot start and the window stays black.
void checkScreenDepth(const char *program);

// The window's backing store, at the screen's device pixel ratio, fits in a
// few hundred megabytes: a font resolution of thousands of dots per inch
// makes it take gigabytes, and the program stop answering.
void checkBackingStore(const char *program, const QWidget &window);

} // namespace forms::detail
