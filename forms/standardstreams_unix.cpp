#include "standardstreams_p.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define FORMS_SANITIZED 1
#endif

namespace forms::detail {

namespace {

// What stderr was while it is kept, and where it is kept: a file in memory,
// which never blocks a writer as a pipe would.
std::atomic<int> programsError = -1;
int keeping = -1;
std::atomic<qint64> passedOn = 0;

bool writeAll(int descriptor, const char *text, qint64 length)
{
    while (length > 0) {
        const ssize_t written = write(descriptor, text, std::size_t(length));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text += written;
        length -= written;
    }
    return true;
}

} // namespace

void openStandardStreams()
{
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is the one just found closed.
        if (open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY) != descriptor)
            std::_Exit(EXIT_FAILURE); // nowhere to say so
    }
}

void keepStandardError()
{
    const int store = memfd_create("stderr kept at start-up", MFD_CLOEXEC);
    if (store < 0)
        return; // said as it comes, then
    const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved < 0 || dup2(store, STDERR_FILENO) != STDERR_FILENO) {
        if (saved >= 0)
            close(saved);
        close(store);
        return;
    }
    keeping = store;
    programsError = saved;
#ifdef FORMS_SANITIZED
    // A sanitizer's report, and the process's end after it, must not be kept.
    __sanitizer_set_death_callback([] {
        restoreStandardError();
        passOnKept();
    });
#endif
}

qint64 keptSoFar()
{
    return keeping < 0 ? 0 : qint64(lseek(keeping, 0, SEEK_CUR));
}

QByteArray kept(qint64 from, qint64 to)
{
    QByteArray text;
    if (keeping < 0 || to <= from)
        return text;
    text.resize(to - from);
    const ssize_t read = pread(keeping, text.data(), std::size_t(text.size()), from);
    text.resize(read < 0 ? 0 : read);
    return text;
}

void passOnKept(qint64 to)
{
    if (keeping < 0)
        return;
    if (struct stat file{}; to < 0)
        to = fstat(keeping, &file) == 0 ? qint64(file.st_size) : 0;
    char buffer[4096];
    for (qint64 at = passedOn; at < to;) {
        const ssize_t read = pread(keeping, buffer, std::size_t(std::min<qint64>(sizeof buffer, to - at)), at);
        if (read <= 0 || !writeAll(STDERR_FILENO, buffer, read))
            break;
        at += read;
        passedOn = at;
    }
}

void restoreStandardError()
{
    const int saved = programsError.exchange(-1);
    if (saved < 0)
        return;
    dup2(saved, STDERR_FILENO);
    close(saved);
}

} // namespace forms::detail
