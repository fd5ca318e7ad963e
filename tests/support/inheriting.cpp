// inheriting [--stale-x11] [--stale-wayland] [--descriptors N] PROGRAM [ARGUMENT...]
//
// Runs PROGRAM with descriptors it inherits and that are not its own, as a
// program started from a long-lived shell or service may: connections to the
// sockets where the displays named in the environment listen, which the
// other end has closed (an X server restarted on the same number, a
// compositor gone), and N more open on /dev/null, so that PROGRAM's own
// connection lands above them.

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void fail(const std::string &why)
{
    std::fprintf(stderr, "inheriting: %s\n", why.c_str());
    std::exit(2);
}

sockaddr_un addressOf(const std::string &name)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= sizeof address.sun_path)
        fail("socket name too long: " + name);
    std::memcpy(address.sun_path, name.data(), name.size());
    return address;
}

socklen_t lengthOf(const std::string &name)
{
    return socklen_t(offsetof(sockaddr_un, sun_path) + name.size());
}

int connectTo(const std::string &name)
{
    const int connection = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(name);
    if (connection < 0 || connect(connection, reinterpret_cast<const sockaddr *>(&address), lengthOf(name)) != 0) {
        if (connection >= 0)
            close(connection);
        return -1;
    }
    return connection;
}

// Waits until the peer has closed its end.
void awaitClose(int connection, const std::string &name)
{
    pollfd closed{connection, POLLRDHUP, 0};
    if (poll(&closed, 1, 10000) != 1 || !(closed.revents & (POLLRDHUP | POLLHUP)))
        fail("the other end of " + name + " stayed open");
}

// A connection to a display that talks nonsense to it: the display drops it.
int refusedBy(const std::string &name)
{
    const int connection = connectTo(name);
    if (connection < 0)
        return -1;
    // No byte order an X server knows; no message a compositor knows.
    const char nonsense[16] = {'?', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (write(connection, nonsense, sizeof nonsense) != sizeof nonsense)
        fail("could not write to " + name);
    awaitClose(connection, name);
    return connection;
}

// A connection to `path` whose listener is gone, where no display listens.
int orphanedAt(const std::string &path)
{
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(path);
    if (listener < 0 || bind(listener, reinterpret_cast<const sockaddr *>(&address), lengthOf(path)) != 0
        || listen(listener, 1) != 0)
        fail("could not listen at " + path + ": " + std::strerror(errno));
    const int connection = connectTo(path);
    const int accepted = connection < 0 ? -1 : accept(listener, nullptr, nullptr);
    if (accepted < 0)
        fail("could not connect to " + path);
    close(accepted);
    close(listener);
    unlink(path.c_str());
    awaitClose(connection, path);
    return connection;
}

void staleX11()
{
    const char *display = std::getenv("DISPLAY");
    if (!display || display[0] != ':')
        fail("DISPLAY names no local display");
    const std::string number = std::string(display + 1).substr(0, std::strcspn(display + 1, "."));
    if (refusedBy(std::string(1, '\0') + "/tmp/.X11-unix/X" + number) < 0)
        fail(std::string("no X server listens at display ") + display);
}

void staleWayland()
{
    // Where the Wayland library looks.
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    const char *named = std::getenv("WAYLAND_DISPLAY");
    const std::string name = named && *named ? named : "wayland-0";
    if (!runtime && name[0] != '/')
        fail("XDG_RUNTIME_DIR is not set");
    const std::string path = name[0] == '/' ? name : std::string(runtime) + "/" + name;
    if (refusedBy(path) < 0)
        orphanedAt(path);
}

void descriptors(long count)
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t wanted = rlim_t(count) + 256;
    if (limit.rlim_cur < wanted) {
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
            fail("the limit of open files is below " + std::to_string(wanted));
        limit.rlim_cur = wanted;
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            fail("could not raise the limit of open files");
    }
    for (long i = 0; i < count; ++i)
        if (open("/dev/null", O_RDONLY) < 0)
            fail(std::string("could not open /dev/null: ") + std::strerror(errno));
}

} // namespace

int main(int argc, char **argv)
{
    int at = 1;
    for (; at < argc && argv[at][0] == '-'; ++at) {
        const std::string option = argv[at];
        if (option == "--stale-x11")
            staleX11();
        else if (option == "--stale-wayland")
            staleWayland();
        else if (option == "--descriptors" && at + 1 < argc)
            descriptors(std::strtol(argv[++at], nullptr, 10));
        else
            fail("unknown option " + option);
    }
    if (at == argc)
        fail("name the program to run");
    execvp(argv[at], argv + at);
    fail(std::string("could not run ") + argv[at] + ": " + std::strerror(errno));
}
