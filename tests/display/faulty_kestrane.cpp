// The Kestrane program with the forms operation named by its argument made to fail.
#include "failing_seam.h"

#include <kestrane/frmkestrane.h>

#include <forms/program.h>

int main(int argc, char **argv)
{
    static FailingSeam seam(argc, argv);
    forms::RunProgram<frmKestrane>("Kestrane", MOUSEDEMOS_APP_ID);
}
