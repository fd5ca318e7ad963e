#pragma once

// Private to forms: the seam is where tests reach into it.
#include <forms/seam_p.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

// Makes one operation of forms fail, named on the command line, so that the
// own treatment of a run-time error in forms can be watched on a display.
// With "fault" after the name, the operation instead says "faulting" on
// stdout, waits for a line on stdin and then makes a segmentation fault.
class FailingSeam : public forms::detail::Seam {
public:
    FailingSeam(int argc, char **argv)
    {
        const QString wanted = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
        m_faulting = argc > 2 && std::strcmp(argv[2], "fault") == 0;
        for (int op = 0; op <= int(forms::Operation::FloatingPointTest); ++op)
            if (forms::operationName(forms::Operation(op)) == wanted)
                m_failing = forms::Operation(op);
        if (!m_failing) {
            std::fprintf(stderr, "%s: name the operation to fail, such as MoveControl\n", argv[0]);
            std::exit(2);
        }
        forms::detail::setSeam(this);
    }

    std::optional<QString> fault(forms::Operation operation, const QString &, const QString &) override
    {
        if (operation != m_failing)
            return std::nullopt;
        if (m_faulting) {
            std::puts("faulting");
            std::fflush(stdout);
            char cue[2];
            if (std::fgets(cue, sizeof cue, stdin)) {
                // A page that cannot be touched: a fault as the processor makes it.
                void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                *static_cast<volatile char *>(page) = 1;
            }
        }
        return QStringLiteral("injected fault");
    }

private:
    std::optional<forms::Operation> m_failing;
    bool m_faulting = false;
};
