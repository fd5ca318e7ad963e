#include "binding_p.h"

#include "errors.h"

#include <algorithm>

namespace forms::detail {

namespace {

// The count is compared first, which keeps `i` within the method's parameters.
bool hasParameters(const QMetaMethod &method, std::initializer_list<int> types)
{
    if (method.parameterCount() != int(types.size()))
        return false;
    int i = 0;
    return std::all_of(types.begin(), types.end(), [&](int type) { return method.parameterType(i++) == type; });
}

const ControlDescription *findControl(const WindowDescription &window, std::string_view name)
{
    const auto found = std::find_if(window.controls.begin(), window.controls.end(),
                                    [&](const ControlDescription &c) { return c.name == name; });
    return found == window.controls.end() ? nullptr : &*found;
}

} // namespace

HandlerTable bindHandlers(const WindowDescription &window, const QMetaObject &windowClass, const QMetaObject &base)
{
    const QString windowName = QString::fromUtf8(window.name);
    HandlerTable table;
    for (int index = base.methodCount(); index < windowClass.methodCount(); ++index) {
        const QMetaMethod method = windowClass.method(index);
        if (method.methodType() == QMetaMethod::Signal)
            continue;
        const QByteArray name = method.name();
        auto fail = [&](const QString &what) {
            return DescriptionError(QStringLiteral("%1: handler %2 %3").arg(windowName, QString::fromUtf8(name), what));
        };
        const qsizetype split = name.lastIndexOf('_');
        if (split <= 0)
            throw fail(QStringLiteral("is not named control_Event"));
        const std::string_view object(name.constData(), size_t(split));
        const std::string_view event(name.constData() + split + 1, size_t(name.size() - split - 1));

        if (object == "Form") {
            const auto named = std::find_if(formEvents.begin(), formEvents.end(),
                                            [&](const FormEvent &candidate) { return candidate.name == event; });
            if (named == formEvents.end())
                throw fail(QStringLiteral("names an event the window does not have"));
            if (!hasParameters(method, {QMetaType::Int, QMetaType::Int, QMetaType::Float, QMetaType::Float}))
                throw fail(QStringLiteral("must take (button, shift, x, y) as (int, int, float, float)"));
            QMetaMethod &slot = table.events[size_t(named - formEvents.begin())];
            if (slot.isValid())
                throw fail(QStringLiteral("is declared twice"));
            slot = method;
            continue;
        }

        const ControlDescription *control = findControl(window, object);
        if (!control)
            throw fail(QStringLiteral("names no control of the window"));
        if (event != "Click" || control->kind != ControlKind::CommandButton)
            throw fail(QStringLiteral("names an event the control does not have"));
        if (method.parameterCount() != 0)
            throw fail(QStringLiteral("must take no arguments"));
        if (std::any_of(table.clicks.begin(), table.clicks.end(),
                        [&](const HandlerTable::Click &c) { return c.control == control->name; }))
            throw fail(QStringLiteral("is declared twice"));
        table.clicks.push_back({control->name, method});
    }
    return table;
}

} // namespace forms::detail
