#include "processend_p.h"

#include "standardstreams_p.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace forms::detail {

void endWithText(const char *text, unsigned long length)
{
    static std::atomic_flag said;
    if (said.test_and_set())
        for (;;)
            pause();
    // The line goes where the program's stderr goes, not where start-up keeps
    // what the libraries say.
    restoreStandardError();
    while (length > 0) {
        const ssize_t written = write(STDERR_FILENO, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        text += written;
        length -= (unsigned long)written;
    }
    _exit(EXIT_FAILURE);
}

} // namespace forms::detail
