#pragma once

#include <forms/seam.h>

#include <cstdio>
#include <cstdlib>

// Makes one runtime operation fail, named on the command line, so that the
// runtime's own treatment of a run-time error can be watched on a display.
class FailingSeam : public forms::Seam {
public:
    FailingSeam(int argc, char **argv)
    {
        const QString wanted = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
        for (int op = 0; op <= int(forms::Operation::FloatingPointTest); ++op)
            if (forms::operationName(forms::Operation(op)) == wanted)
                m_failing = forms::Operation(op);
        if (!m_failing) {
            std::fprintf(stderr, "%s: name the operation to fail, such as MoveControl\n", argv[0]);
            std::exit(2);
        }
        forms::setSeam(this);
    }

    std::optional<QString> fault(forms::Operation operation, const QString &, const QString &) override
    {
        if (operation == m_failing)
            return QStringLiteral("injected fault");
        return std::nullopt;
    }

private:
    std::optional<forms::Operation> m_failing;
};
