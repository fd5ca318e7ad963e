#pragma once

#include "errors.h"
#include "form.h"
#include "seam.h"

#include <memory>

namespace forms {

namespace detail {
// The runtime owns every window it creates; they go with the application object.
Form &adopt(std::unique_ptr<Form> window);
void discard(Form &window);
[[noreturn]] void runProgram(const char *program, Form &(*startUp)());

template <class F>
struct DefaultReference {
    static inline F *window = nullptr;
};
} // namespace detail

// The one shared window of class F, created on first use.
template <class F>
F &DefaultInstance()
{
    F *&reference = detail::DefaultReference<F>::window;
    if (reference)
        return *reference;
    const QString name = fromUtf8(F::description().name);
    if (auto fault = seam().fault(Operation::DefaultInstance, name, QString()))
        throw RuntimeError(name, QString(), Operation::DefaultInstance, *fault);
    auto created = Form::create<F>();
    if (!created)
        throw RuntimeError(name, QString(), Operation::DefaultInstance, created.error());
    reference = created.value().get();
    reference->setOnDestroyed([] { detail::DefaultReference<F>::window = nullptr; });
    detail::adopt(std::move(created.value()));
    return *reference;
}

// Destroys the default instance of F, if there is one; the next use creates a fresh one.
template <class F>
void UnloadDefaultInstance()
{
    if (F *window = detail::DefaultReference<F>::window)
        detail::discard(*window);
}

// Builds the start-up window of class F as its default instance, shows it
// and runs the event loop; the process ends with the program.
template <class F>
[[noreturn]] void RunProgram(const char *program)
{
    detail::runProgram(program, []() -> Form & { return DefaultInstance<F>(); });
}

} // namespace forms
