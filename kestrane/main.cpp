#include "frmkestrane.h"

#include <forms/program.h>

int main()
{
    forms::RunProgram<frmKestrane>("Kestrane", "mousedemos-kestrane");
}
