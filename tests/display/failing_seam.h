#pragma once

#include <forms/seam.h>

// Makes one runtime operation fail, so that the runtime's own treatment of a
// run-time error can be watched on a display.
class FailingSeam : public forms::Seam {
public:
    explicit FailingSeam(forms::Operation failing) : m_failing(failing) { forms::setSeam(this); }

    std::optional<QString> fault(forms::Operation operation, const QString &, const QString &) override
    {
        if (operation == m_failing)
            return QStringLiteral("injected fault");
        return std::nullopt;
    }

private:
    forms::Operation m_failing;
};
