#pragma once

#include <QtGui/qevent.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace forms::detail {

// An event of the window's free surface that a handler takes as
// Form_<name>(button, shift, x, y): the events of Qt's that are it, and the
// mouse buttons it hands on. A new event is one entry in formEvents.
struct FormEvent {
    std::string_view name;
    std::array<QEvent::Type, 2> types;
    Qt::MouseButtons (*buttons)(const QMouseEvent &event);
    // Qt reports the pointer's moves with no button held only to a widget
    // that tracks the mouse.
    bool tracksTheMouse = false;
};

inline constexpr std::array formEvents{
    // Qt hands the widget a double click's second press as the double click.
    FormEvent{"MouseDown",
              {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick},
              [](const QMouseEvent &event) -> Qt::MouseButtons { return event.button(); }},
    FormEvent{
        "MouseMove", {QEvent::MouseMove, QEvent::None}, [](const QMouseEvent &event) { return event.buttons(); }, true},
};

// The event that Qt's event of `type` is; null where it is none of them.
inline const FormEvent *formEvent(QEvent::Type type)
{
    const auto found = std::find_if(formEvents.begin(), formEvents.end(), [&](const FormEvent &event) {
        return std::find(event.types.begin(), event.types.end(), type) != event.types.end();
    });
    return found == formEvents.end() ? nullptr : &*found;
}

} // namespace forms::detail
