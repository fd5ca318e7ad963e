// A pointer and a keyboard for the tests on a wlroots compositor, driven
// through its virtual-pointer and virtual-keyboard interfaces. It reads one
// command a line from stdin:
//   move X Y            the pointer to (X, Y) of the screen, one motion
//   button CODE 1|0     a button (Linux input code) pressed or released
//   key CODE 1|0        a key (Linux input code) pressed or released
//   pause MS            nothing for MS milliseconds
//   sync                answers "synced" once the compositor has all before it
// Both devices live as long as this process: the seat has a pointer or a
// keyboard only while some such device exists, and one keyboard with the
// usual keymap throughout means no keymap changes under the clients.
#include "virtual-keyboard-v1-client.h"
#include "virtual-pointer-v1-client.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

struct Globals {
    wl_seat *seat = nullptr;
    zwlr_virtual_pointer_manager_v1 *pointers = nullptr;
    zwp_virtual_keyboard_manager_v1 *keyboards = nullptr;
};

void announce(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto &globals = *static_cast<Globals *>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals.seat)
        globals.seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        globals.pointers = static_cast<zwlr_virtual_pointer_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        globals.keyboards = static_cast<zwp_virtual_keyboard_manager_v1 *>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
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

// The usual US keymap, as the compositor's own keyboards have, handed over
// in a file as the interface wants it.
xkb_keymap *sendKeymap(zwp_virtual_keyboard_v1 *keyboard, xkb_context *context)
{
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap *keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return nullptr;
    char *text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    const size_t size = std::strlen(text) + 1;
    const int file = memfd_create("keymap", MFD_CLOEXEC);
    const bool written = file >= 0 && write(file, text, size) == ssize_t(size);
    std::free(text);
    if (!written) {
        if (file >= 0)
            close(file);
        xkb_keymap_unref(keymap);
        return nullptr;
    }
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, file, uint32_t(size));
    close(file);
    return keymap;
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
        std::fprintf(stderr, "virtual_input: cannot connect to the compositor\n");
        return 1;
    }
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.seat || !globals.pointers || !globals.keyboards) {
        std::fprintf(stderr, "virtual_input: the compositor offers no seat, virtual pointers or virtual keyboards\n");
        return 1;
    }
    zwlr_virtual_pointer_v1 *pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.pointers, globals.seat);
    zwp_virtual_keyboard_v1 *keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.keyboards, globals.seat);
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap *keymap = context ? sendKeymap(keyboard, context) : nullptr;
    if (!keymap) {
        std::fprintf(stderr, "virtual_input: cannot make the keymap\n");
        return 1;
    }
    xkb_state *keys = xkb_state_new(keymap);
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
        } else if (command == "key") {
            uint32_t code = 0, down = 0;
            words >> code >> down;
            zwp_virtual_keyboard_v1_key(keyboard, now(), code,
                                        down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
            // The modifiers follow the keys, as a real keyboard's do; xkb
            // numbers keys 8 above the input codes.
            xkb_state_update_key(keys, code + 8, down ? XKB_KEY_DOWN : XKB_KEY_UP);
            zwp_virtual_keyboard_v1_modifiers(keyboard, xkb_state_serialize_mods(keys, XKB_STATE_MODS_DEPRESSED),
                                              xkb_state_serialize_mods(keys, XKB_STATE_MODS_LATCHED),
                                              xkb_state_serialize_mods(keys, XKB_STATE_MODS_LOCKED),
                                              xkb_state_serialize_layout(keys, XKB_STATE_LAYOUT_EFFECTIVE));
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
            std::fprintf(stderr, "virtual_input: unknown command: %s\n", line.c_str());
            return 2;
        }
        if (!flush(display))
            break;
    }
    if (wl_display_get_error(display)) {
        std::fprintf(stderr, "virtual_input: the connection failed: %s\n",
                     std::strerror(wl_display_get_error(display)));
        return 1;
    }
    xkb_state_unref(keys);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    zwp_virtual_keyboard_v1_destroy(keyboard);
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_disconnect(display);
    return 0;
}
