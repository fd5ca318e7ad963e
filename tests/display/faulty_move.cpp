// The Move program with the forms operation named by its argument made to fail.
#include "failing_seam.h"

#include <move/frmmove.h>

#include <forms/program.h>

int main(int argc, char **argv)
{
    static FailingSeam seam(argc, argv);
    forms::RunProgram<frmMove>("Move", MOUSEDEMOS_APP_ID);
}
