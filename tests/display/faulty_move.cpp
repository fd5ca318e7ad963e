// The Move program with one runtime operation made to fail, so that the
// runtime's own treatment of a run-time error can be watched on a display.
#include <move/frmmove.h>

#include <forms/program.h>

namespace {
class FailingMove : public forms::Seam {
public:
    std::optional<QString> fault(forms::Operation operation, const QString &, const QString &) override
    {
        if (operation == forms::Operation::MoveControl)
            return QStringLiteral("injected fault");
        return std::nullopt;
    }
};
} // namespace

int main()
{
    static FailingMove seam;
    forms::setSeam(&seam);
    forms::RunProgram<frmMove>("Move");
}
