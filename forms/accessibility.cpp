#include "accessibility.h"

#include "controls.h"
#include "form.h"

#include <QtWidgets/qaccessiblewidget.h>

namespace forms::detail {

namespace {

QAccessibleInterface *describe(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1StringView(Form::staticMetaObject.className()))
        return new QAccessibleWidget(widget, widget->isWindow() ? QAccessible::Window : QAccessible::Client);
    if (className == QLatin1StringView(Picture::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    static const bool installed = (QAccessible::installFactory(describe), true);
    Q_UNUSED(installed);
}

} // namespace forms::detail
