// A pointer and a keyboard for the tests on a compositor, driven through a
// wlroots compositor's virtual-pointer and virtual-keyboard interfaces or
// through KWin's fake input. It reads one command a line from stdin:
//   move X Y            the pointer to (X, Y) of the screen, one motion
//   button CODE 1|0     a button (Linux input code) pressed or released
//   key CODE 1|0        a key (Linux input code) pressed or released
//   pause MS            nothing for MS milliseconds
//   sync                answers "synced" once the compositor has all before it
// The devices live as long as this process: the seat has a pointer or a
// keyboard only while some such device exists, and one keyboard with the
// usual keymap throughout means no keymap changes under the clients.
#include "fake-input-client.h"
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
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

struct Globals {
    wl_seat *seat = nullptr;
    zwlr_virtual_pointer_manager_v1 *pointers = nullptr;
    zwp_virtual_keyboard_manager_v1 *keyboards = nullptr;
    org_kde_kwin_fake_input *fakeInput = nullptr;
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
    else if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0)
        globals.fakeInput = static_cast<org_kde_kwin_fake_input *>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4)); // 4: absolute motion, keys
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

class Devices {
public:
    virtual ~Devices() = default;
    virtual void move(uint32_t x, uint32_t y) = 0;
    virtual void button(uint32_t code, bool down) = 0;
    virtual void key(uint32_t code, bool down) = 0;
};

class WlrootsDevices final : public Devices {
public:
    WlrootsDevices(const Globals &globals, uint32_t width, uint32_t height)
        : m_pointer(zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.pointers, globals.seat)),
          m_keyboard(zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.keyboards, globals.seat)),
          m_context(xkb_context_new(XKB_CONTEXT_NO_FLAGS)),
          m_keymap(m_context ? sendKeymap(m_keyboard, m_context) : nullptr),
          m_keys(m_keymap ? xkb_state_new(m_keymap) : nullptr), m_width(width), m_height(height)
    {}
    ~WlrootsDevices() override
    {
        xkb_state_unref(m_keys);
        xkb_keymap_unref(m_keymap);
        xkb_context_unref(m_context);
        zwp_virtual_keyboard_v1_destroy(m_keyboard);
        zwlr_virtual_pointer_v1_destroy(m_pointer);
    }
    bool isReady() const { return m_keys != nullptr; }

    void move(uint32_t x, uint32_t y) override
    {
        zwlr_virtual_pointer_v1_motion_absolute(m_pointer, now(), x, y, m_width, m_height);
        zwlr_virtual_pointer_v1_frame(m_pointer);
    }
    void button(uint32_t code, bool down) override
    {
        zwlr_virtual_pointer_v1_button(m_pointer, now(), code,
                                       down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(m_pointer);
    }
    void key(uint32_t code, bool down) override
    {
        zwp_virtual_keyboard_v1_key(m_keyboard, now(), code,
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        // The modifiers follow the keys, as a real keyboard's do; xkb
        // numbers keys 8 above the input codes.
        xkb_state_update_key(m_keys, code + 8, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        zwp_virtual_keyboard_v1_modifiers(m_keyboard, xkb_state_serialize_mods(m_keys, XKB_STATE_MODS_DEPRESSED),
                                          xkb_state_serialize_mods(m_keys, XKB_STATE_MODS_LATCHED),
                                          xkb_state_serialize_mods(m_keys, XKB_STATE_MODS_LOCKED),
                                          xkb_state_serialize_layout(m_keys, XKB_STATE_LAYOUT_EFFECTIVE));
    }

private:
    zwlr_virtual_pointer_v1 *m_pointer;
    zwp_virtual_keyboard_v1 *m_keyboard;
    xkb_context *m_context;
    xkb_keymap *m_keymap;
    xkb_state *m_keys;
    uint32_t m_width, m_height;
};

// KWin keeps the keymap and the modifiers itself, and takes the motion in
// the screen's own coordinates.
class FakeInputDevices final : public Devices {
public:
    explicit FakeInputDevices(org_kde_kwin_fake_input *fakeInput) : m_fakeInput(fakeInput)
    {
        org_kde_kwin_fake_input_authenticate(m_fakeInput, "virtual_input", "the tests' pointer and keyboard");
    }
    ~FakeInputDevices() override { org_kde_kwin_fake_input_destroy(m_fakeInput); }

    void move(uint32_t x, uint32_t y) override
    {
        org_kde_kwin_fake_input_pointer_motion_absolute(m_fakeInput, wl_fixed_from_int(int(x)),
                                                        wl_fixed_from_int(int(y)));
    }
    void button(uint32_t code, bool down) override
    {
        org_kde_kwin_fake_input_button(m_fakeInput, code,
                                       down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    }
    void key(uint32_t code, bool down) override
    {
        org_kde_kwin_fake_input_keyboard_key(m_fakeInput, code,
                                             down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    }

private:
    org_kde_kwin_fake_input *m_fakeInput;
};

std::unique_ptr<Devices> makeDevices(const Globals &globals, uint32_t width, uint32_t height)
{
    if (globals.seat && globals.pointers && globals.keyboards) {
        auto devices = std::make_unique<WlrootsDevices>(globals, width, height);
        if (devices->isReady())
            return devices;
        std::fprintf(stderr, "virtual_input: cannot make the keymap\n");
        return nullptr;
    }
    if (globals.fakeInput)
        return std::make_unique<FakeInputDevices>(globals.fakeInput);
    std::fprintf(stderr, "virtual_input: the compositor offers neither virtual pointers and keyboards nor fake "
                         "input; KWin offers it only to a program whose menu entry asks for it\n");
    return nullptr;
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
    std::unique_ptr<Devices> devices = makeDevices(globals, width, height);
    if (!devices)
        return 1;
    wl_display_roundtrip(display);

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "move") {
            uint32_t x = 0, y = 0;
            words >> x >> y;
            devices->move(x, y);
        } else if (command == "button") {
            uint32_t code = 0, down = 0;
            words >> code >> down;
            devices->button(code, down != 0);
        } else if (command == "key") {
            uint32_t code = 0, down = 0;
            words >> code >> down;
            devices->key(code, down != 0);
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
    // Where the compositor has gone too, as when a test kills it.
    const int error = wl_display_get_error(display);
    if (error)
        std::fprintf(stderr, "virtual_input: the connection failed: %s\n", std::strerror(error));
    devices.reset();
    // Fake input, where it was bound, went with the devices.
    for (void *global : {static_cast<void *>(globals.seat), static_cast<void *>(globals.pointers),
                         static_cast<void *>(globals.keyboards)})
        if (global)
            wl_proxy_destroy(static_cast<wl_proxy *>(global));
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return error ? 1 : 0;
}
