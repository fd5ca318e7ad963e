/*
 * Runs frmMove as a program with the application name Move.
 */
#include "frmmove.h"

#include <forms/program.h>

int main()
{
    forms::RunProgram<frmMove>("Move", MOUSEDEMOS_APP_ID);
}
