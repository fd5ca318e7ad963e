// The Move program with MoveControl made to fail.
#include "failing_seam.h"

#include <move/frmmove.h>

#include <forms/program.h>

int main()
{
    static FailingSeam seam(forms::Operation::MoveControl);
    forms::RunProgram<frmMove>("Move");
}
