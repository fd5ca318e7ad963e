#pragma once

#include <optional>

namespace forms::detail {

// A display that goes away ends the program at once with one line on stderr,
// "Move: the X11 connection broke" (or Wayland), and status 1: exactly once,
// whichever thread or call finds it gone, from the start of the program on.
// Gone means that the display has closed its end of the program's connection
// to it: a display that was never reached is not lost.

enum class DisplayKind { X11, Wayland };

// Notes where the displays that the environment names (DISPLAY,
// WAYLAND_DISPLAY) listen, so that the program's connection to them is
// known before Qt hands it out, and has Xlib end the program as below when
// it finds the connection broken. Called before the application object.
void noteDisplays(const char *program);

// The display that has gone away, if one has. Safe in a signal handler.
std::optional<DisplayKind> lostDisplay();
[[noreturn]] void endOverLostDisplay(DisplayKind display);
void endIfDisplayLost();

// Once the application object stands: an X11 connection that Xlib or Qt
// finds broken is a lost display too.
void endOnDisplayLoss();

// Ends the process with `text` on stderr and status 1, once: another thread
// that comes here waits for the first to end it. Safe in a signal handler.
[[noreturn]] void endWithText(const char *text, unsigned long length);

// While it stands, a segmentation fault or a bus error ends the program as a
// lost display does where the display has gone, and happens again as it came
// otherwise. Qt's platforms read replies that a display which has just gone
// never sent, and follow null pointers, while they set up and while they
// make the first window.
class FaultGuard {
public:
    FaultGuard();
    ~FaultGuard();
    FaultGuard(const FaultGuard &) = delete;
    FaultGuard &operator=(const FaultGuard &) = delete;
};

} // namespace forms::detail
