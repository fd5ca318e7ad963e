#pragma once

#include "description.h"
#include "expected.h"

#include <QtCore/qobjectdefs.h>

#include <string_view>
#include <vector>

namespace forms {

// The events the runtime delivers, and which of the window class's methods
// handle them. A method index of -1 means no handler.
struct HandlerTable {
    struct Click {
        std::string_view control;
        int method;
    };
    int mouseDown = -1;
    int mouseMove = -1;
    std::vector<Click> clicks;
};

// Binds the invokable methods that `windowClass` declares beyond `base` to
// the events they name: "cmdExit_Click", "Form_MouseDown", "Form_MouseMove".
Expected<HandlerTable> bindHandlers(const WindowDescription &window, const QMetaObject &windowClass,
                                    const QMetaObject &base);

} // namespace forms
