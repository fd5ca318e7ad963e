#pragma once

#include <forms/form.h>

// The MouseMove window: every pointer move over its free surface draws a
// circle there, so the trail shows how often the event arrives.
class frmKestrane : public forms::Form {
    Q_OBJECT
public:
    static const forms::WindowDescription &description();

private:
    Q_INVOKABLE void cmdExit_Click();
    Q_INVOKABLE void Form_MouseMove(const int &button, const int &shift, const float &x, const float &y);
};
