#pragma once

#include "description.h"
#include "formevents_p.h"

#include <QtCore/qmetaobject.h>

#include <array>
#include <string_view>
#include <vector>

namespace forms::detail {

// Which of the window class's methods handle the events forms delivers. An
// invalid method means no handler.
struct HandlerTable {
    struct Click {
        std::string_view control;
        QMetaMethod method;
    };
    // The handlers of formEvents, in their order.
    std::array<QMetaMethod, formEvents.size()> events;
    std::vector<Click> clicks;

    const QMetaMethod &handlerOf(const FormEvent &event) const { return events[size_t(&event - formEvents.data())]; }
};

// Binds the invokable methods that `windowClass` declares beyond `base` to
// the events they name: "cmdExit_Click", "Form_MouseDown", "Form_MouseMove".
// A method that names no event of the window, or takes the wrong arguments,
// raises DescriptionError.
HandlerTable bindHandlers(const WindowDescription &window, const QMetaObject &windowClass, const QMetaObject &base);

} // namespace forms::detail
