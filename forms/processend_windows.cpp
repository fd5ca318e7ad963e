#include "processend_p.h"

#include <atomic>
#include <cstdlib>
#include <windows.h>

namespace forms::detail {

void endWithText(const char *text, unsigned long length)
{
    static std::atomic_flag said;
    if (said.test_and_set())
        for (;;)
            Sleep(INFINITE);
    // A window program's stderr is what its starter gave it, or nothing.
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    while (length > 0 && error != nullptr && error != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        if (!WriteFile(error, text, DWORD(length), &written, nullptr) || written == 0)
            break;
        text += written;
        length -= written;
    }
    std::_Exit(EXIT_FAILURE);
}

} // namespace forms::detail
