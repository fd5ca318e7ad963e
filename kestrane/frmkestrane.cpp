#include "frmkestrane.h"

#include <forms/operations.h>

using namespace forms;

void frmKestrane::cmdExit_Click()
{
    EndProgram();
}

void frmKestrane::Form_MouseMove(const int &, const int &, const float &x, const float &y)
{
    // Drawn on the shared window, not on the one the event came through; while
    // the program runs they are the same.
    DrawCircle(DefaultInstance<frmKestrane>(), 0, x, y, 40.0f, 0, 0.0f, 0.0f, 0.0f);
}
