// The Kestrane program with DrawCircle made to fail.
#include "failing_seam.h"

#include <kestrane/frmkestrane.h>

#include <forms/program.h>

int main()
{
    static FailingSeam seam(forms::Operation::DrawCircle);
    forms::RunProgram<frmKestrane>("Kestrane");
}
