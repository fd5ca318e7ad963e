#pragma once

#include <forms/controls.h>
#include <forms/form.h>

// The Move window: a press on its free surface moves the chosen picture to the pointer.
class frmMove : public forms::Form {
    Q_OBJECT
public:
    static const forms::WindowDescription &description();

private:
    Q_INVOKABLE void cmdExit_Click();
    Q_INVOKABLE void Form_MouseDown(const int &button, const int &shift, const float &x, const float &y);
    void MoveSelectedImage(const float &left, const float &top);

    forms::Control<forms::OptionButton> optSupIzq{this, "optSupIzq"};
    forms::Control<forms::OptionButton> optBell{this, "optBell"};
    forms::Control<forms::OptionButton> optClub{this, "optClub"};
    forms::Control<forms::Picture> imgBell{this, "imgBell"};
    forms::Control<forms::Picture> imgClub{this, "imgClub"};
    forms::Control<forms::Picture> imgCup{this, "imgCup"};
};
