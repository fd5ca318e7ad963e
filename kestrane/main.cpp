/*
 * Hands the whole run to forms, with frmKestrane as the window.
 */
#include "frmkestrane.h"

#include <forms/program.h>

int main()
{
    forms::RunProgram<frmKestrane>("Kestrane", MOUSEDEMOS_APP_ID);
}
