#pragma once

#include <optional>

namespace forms::detail {

// A display that goes away ends the program at once with one line on stderr,
// "Move: the X11 connection broke" (or Wayland), and status 1: exactly once,
// whichever thread or call finds it gone, from the start of the program on.
// Gone means that the display has closed its end of the program's own
// connection to it: a display that was never reached is not lost, and a
// connection the program inherited is not its own.

enum class DisplayKind { X11, Wayland };

// Notes the descriptors already open, which are not the program's, and where
// the displays that the environment names (DISPLAY, WAYLAND_DISPLAY) listen,
// so that the connection Qt makes to them is known before Qt hands it out;
// has Xlib end the program as below when it finds the connection broken.
// Called before the application object.
void noteDisplays(const char *program);

// Once the application object stands: from now on only the connection Qt
// made is watched, and an X11 connection that Xlib or Qt finds broken is a
// lost display too. Ends the program if the display has gone already.
void watchOwnConnection();

// The display that has gone away, if one has. Safe in a signal handler.
std::optional<DisplayKind> lostDisplay();
[[noreturn]] void endOverLostDisplay(DisplayKind display);
void endIfDisplayLost();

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
