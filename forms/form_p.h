#pragma once

#include "binding_p.h"
#include "pointerarrival_p.h"
#include "surface_p.h"

#include <functional>
#include <memory>

namespace forms::detail {

// The parts of a Form that its window classes do not see.
struct FormPrivate {
    explicit FormPrivate(std::function<void(QPointF at)> arrived) : arrival(std::move(arrived)) {}

    HandlerTable handlers;
    PointerArrival arrival;
    // What the window's drawing operations draw on; made on first use.
    std::unique_ptr<Surface> surface;
};

} // namespace forms::detail
