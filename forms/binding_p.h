#pragma once

#include "description.h"

#include <QtCore/qmetaobject.h>

#include <string_view>
#include <vector>

namespace forms::detail {

// The events forms delivers, and which of the window class's methods
// handle them. An invalid method means no handler.
struct HandlerTable {
    struct Click {
        std::string_view control;
        QMetaMethod method;
    };
    QMetaMethod mouseDown;
    QMetaMethod mouseMove;
    std::vector<Click> clicks;
};

// Binds the invokable methods that `windowClass` declares beyond `base` to
// the events they name: "cmdExit_Click", "Form_MouseDown", "Form_MouseMove".
// A method that names no event of the window, or takes the wrong arguments,
// raises DescriptionError.
HandlerTable bindHandlers(const WindowDescription &window, const QMetaObject &windowClass, const QMetaObject &base);

} // namespace forms::detail
