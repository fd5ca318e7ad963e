// A pointer for the tests on a wlroots compositor, driven through its
// virtual-pointer interface. It reads one command a line from stdin:
//   move X Y            the pointer to (X, Y) of the screen, one motion
//   button CODE 1|0     a button (Linux input code) pressed or released
//   pause MS            nothing for MS milliseconds
//   sync                answers "synced" once the compositor has all before it
// The pointer lives as long as this process, since the seat has a pointer
// only while some pointer device exists.
#include "virtual-pointer-v1-client.h"

#include <wayland-client.h>

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

struct Globals {
    wl_seat *seat = nullptr;
    zwlr_virtual_pointer_manager_v1 *manager = nullptr;
};

void announce(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto &globals = *static_cast<Globals *>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals.seat)
        globals.seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        globals.manager = static_cast<zwlr_virtual_pointer_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void withdraw(void *, wl_registry *, uint32_t) {}

const wl_registry_listener registryListener{announce, withdraw};

// Sends what is queued, waiting while the compositor's socket is full, as it
// is in a burst sent faster than the compositor reads.
bool flush(wl_display *display)
{
    while (wl_display_flush(display) < 0) {
        if (errno != EAGAIN)
            return false;
        pollfd socket{wl_display_get_fd(display), POLLOUT, 0};
        if (poll(&socket, 1, -1) < 0 && errno != EINTR)
            return false;
    }
    return true;
}

uint32_t now()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT (of the screen)\n", argv[0]);
        return 2;
    }
    const uint32_t width = uint32_t(std::stoul(argv[1])), height = uint32_t(std::stoul(argv[2]));
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "virtual_pointer: cannot connect to the compositor\n");
        return 1;
    }
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.manager) {
        std::fprintf(stderr, "virtual_pointer: the compositor offers no virtual pointers\n");
        return 1;
    }
    zwlr_virtual_pointer_v1 *pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, globals.seat);
    wl_display_roundtrip(display);

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "move") {
            uint32_t x = 0, y = 0;
            words >> x >> y;
            zwlr_virtual_pointer_v1_motion_absolute(pointer, now(), x, y, width, height);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (command == "button") {
            uint32_t code = 0, down = 0;
            words >> code >> down;
            zwlr_virtual_pointer_v1_button(pointer, now(), code,
                                           down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (command == "pause") {
            int ms = 0;
            words >> ms;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        } else if (command == "sync") {
            if (wl_display_roundtrip(display) < 0)
                break;
            std::cout << "synced" << std::endl;
            continue;
        } else {
            std::fprintf(stderr, "virtual_pointer: unknown command: %s\n", line.c_str());
            return 2;
        }
        if (!flush(display))
            break;
    }
    if (wl_display_get_error(display)) {
        std::fprintf(stderr, "virtual_pointer: the connection failed: %s\n",
                     std::strerror(wl_display_get_error(display)));
        return 1;
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_disconnect(display);
    return 0;
}
