/*
 * Works out where the selected picture goes when the window is pressed, then moves it; the
 * position option decides whether the pointer marks its top left corner or its centre.
 */
#include "frmmove.h"

#include <forms/operations.h>

using namespace forms;

void frmMove::cmdExit_Click()
{
    EndProgram();
}

void frmMove::Form_MouseDown(const int &, const int &, const float &x, const float &y)
{
    if (IsSelected(*optSupIzq) == True) {
        MoveSelectedImage(x, y);
        return;
    }
    // The cup is measured whichever picture moves; all three are the same size.
    const float width = Width(*imgCup);
    const float height = Height(*imgCup);
    const float top = y - height / 2.0f;
    CheckFloatingPoint(top);
    const float left = x - width / 2.0f;
    CheckFloatingPoint(left);
    MoveSelectedImage(left, top);
}

void frmMove::MoveSelectedImage(const float &left, const float &top)
{
    // The cup is the default: it moves unless the bell or the club is selected.
    Picture *picture = &*imgCup;
    if (IsSelected(*optBell) == True)
        picture = &*imgBell;
    else if (IsSelected(*optClub) == True)
        picture = &*imgClub;
    MoveControl(*picture, left, top);
}
