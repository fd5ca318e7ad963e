#include "frmkestrane.h"

#include <forms/program.h>

// Qt's entry point for Windows calls main with the command line, which the
// program takes no notice of.
int main(int, char **)
{
    forms::RunProgram<frmKestrane>("Kestrane", MOUSEDEMOS_APP_ID);
}
