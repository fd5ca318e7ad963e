#pragma once

#include <QtCore/qprocess.h>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

// Makes `process`, a server the tests start (a compositor, a bus), end with
// the test program however that ends: a crash, or QTest's function timeout,
// runs no destructor. The kernel kills it when the thread that started it
// ends. A child that changes its user loses that, and takes it back with
// setpriv's --pdeathsig keep.
inline void endWithTheTests(QProcess &process)
{
    const pid_t tests = getpid();
    process.setChildProcessModifier([tests] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != tests) // the tests ended before that took hold
            _exit(1);
    });
}
