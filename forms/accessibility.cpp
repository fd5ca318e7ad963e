/*
 * Gives assistive technology a tree that differs from the widget tree: radio buttons hang under a
 * node for their group, and that node takes its first button's place in the container. Qt calls
 * `describe` through the factory that `installAccessibility` registers, and gets an interface or
 * null. Child lists are worked out afresh from the live widgets at every call, so there is no copy
 * to keep up to date. What a container lists as children and what a group or button names as its
 * parent must agree, so change them together.
 */
#include "accessibility_p.h"

#include "controls.h"
#include "form.h"

#include <QtWidgets/qaccessiblewidget.h>
#include <QtWidgets/qbuttongroup.h>

#include <algorithm>
#include <vector>

namespace forms::detail {

namespace {

// "C&lub" reads "Club"; "&&" is an "&".
QString withoutAccessKey(const QString &caption)
{
    QString plain;
    plain.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // The increment inside the condition steps over the marker, so the character after it is
        // added unseen: in "&&" that is the second "&". A lone "&" at the very end has nothing
        // after it and is dropped.
        if (caption[i] == u'&' && ++i == caption.size())
            break;
        plain += caption[i];
    }
    return plain;
}

// The interface of the child at `index` of `children`, or null.
template <class Child>
QAccessibleInterface *interfaceAt(const std::vector<Child *> &children, int index)
{
    return index >= 0 && index < int(children.size()) ? QAccessible::queryAccessibleInterface(children[index])
                                                      : nullptr;
}

// Where `child` stands in `children`, or -1.
template <class Child>
int indexAmong(const std::vector<Child *> &children, const QAccessibleInterface *child)
{
    // A null `child` searches for a null pointer, which neither list built here holds, so it gives
    // -1.
    const auto found = std::find(children.begin(), children.end(), child ? child->object() : nullptr);
    return found == children.end() ? -1 : int(found - children.begin());
}

// A container's children as assistive technology sees them: its controls in
// order, with each radio group once, where its first button stands.
std::vector<QObject *> presentedChildren(const QWidget &container)
{
    std::vector<QObject *> children;
    for (QObject *child : container.children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // Button groups are children too but no widgets, so they are skipped here and enter only
        // through their buttons. A child that is a window of its own is not part of this one.
        if (!widget || widget->isWindow())
            continue;
        auto *button = qobject_cast<QAbstractButton *>(widget);
        QObject *presented = button && button->group() ? static_cast<QObject *>(button->group()) : widget;
        // Two buttons of one group followed by a command button give {group, command button}: the
        // second button finds its group already listed.
        if (std::find(children.begin(), children.end(), presented) == children.end())
            children.push_back(presented);
    }
    return children;
}

// A window or a frame.
class AccessibleContainer : public QAccessibleWidget {
public:
    AccessibleContainer(QWidget *container, QAccessible::Role role) : QAccessibleWidget(container, role) {}

    int childCount() const override { return int(presentedChildren(*widget()).size()); }
    QAccessibleInterface *child(int index) const override { return interfaceAt(presentedChildren(*widget()), index); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return indexAmong(presentedChildren(*widget()), child);
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Later siblings are drawn over earlier ones, so the search runs backwards and the topmost
        // child under the point wins. A group answers for its whole united rectangle, gaps between
        // its buttons included.
        const std::vector<QObject *> children = presentedChildren(*widget());
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            if (QAccessibleInterface *found = QAccessible::queryAccessibleInterface(*child);
                found && found->rect().contains(x, y))
                return found;
        return nullptr;
    }
    QString text(QAccessible::Text which) const override
    {
        // A name set explicitly on the widget goes first; only a frame without one falls back to
        // its title.
        if (which == QAccessible::Name && widget()->accessibleName().isEmpty())
            if (const auto *frame = qobject_cast<const Frame *>(widget()))
                return withoutAccessKey(frame->title());
        return QAccessibleWidget::text(which);
    }
};

// The radio buttons of one container, in tab order.
class AccessibleRadioGroup : public QAccessibleObject {
public:
    explicit AccessibleRadioGroup(QButtonGroup *group) : QAccessibleObject(group) {}

    // The group's QObject parent is the form or frame holding it, since `describe` makes this
    // interface for no other parent.
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(group()->parent()); }
    int childCount() const override { return int(inTabOrder().size()); }
    QAccessibleInterface *child(int index) const override { return interfaceAt(inTabOrder(), index); }
    int indexOfChild(const QAccessibleInterface *child) const override { return indexAmong(inTabOrder(), child); }
    QAccessible::Role role() const override { return QAccessible::Grouping; }
    QAccessible::State state() const override { return {}; }
    QString text(QAccessible::Text) const override { return {}; }
    QRect rect() const override
    {
        // Uniting with a null rectangle gives the other one, so the first button sets the extent,
        // and a group without buttons has a null rectangle.
        QRect united;
        for (QAbstractButton *button : inTabOrder())
            united |= QAccessible::queryAccessibleInterface(button)->rect();
        return united;
    }

private:
    QButtonGroup *group() const { return static_cast<QButtonGroup *>(object()); }
    // Filters the form's tab order down to the group's members, since the group's own list need
    // not follow it. The window is found through the first member. The result is empty when there
    // is no member or the window is no Form, and a button absent from the tab order is left out.
    std::vector<QAbstractButton *> inTabOrder() const
    {
        const QList<QAbstractButton *> members = group()->buttons();
        std::vector<QAbstractButton *> ordered;
        if (const auto *window = members.isEmpty() ? nullptr : qobject_cast<const Form *>(members.front()->window()))
            for (QWidget *control : window->tabOrder())
                if (auto *button = qobject_cast<QAbstractButton *>(control); button && members.contains(button))
                    ordered.push_back(button);
        return ordered;
    }
};

// Qt's own radio button reports the letter of its access key as the caption
// writes it ("Alt+l") and its extents as the indicator and text only; this
// one reports the key as a command button does ("Alt+L") and the whole
// rectangle that takes a press. Its group, not its frame, tells where it belongs.
class AccessibleOption : public QAccessibleWidget {
public:
    explicit AccessibleOption(OptionButton *option) : QAccessibleWidget(option, QAccessible::RadioButton) {}

    QAccessibleInterface *parent() const override
    {
        // Mirrors `presentedChildren`, which lists the group instead of the button; without a
        // group the button belongs to its parent widget.
        QObject *group = option()->group();
        return QAccessible::queryAccessibleInterface(group ? group : option()->parent());
    }
    QString text(QAccessible::Text which) const override
    {
        switch (which) {
        case QAccessible::Name:
            return option()->accessibleName().isEmpty() ? withoutAccessKey(option()->text())
                                                        : option()->accessibleName();
        // Taken from the shortcut itself, not from the caption, so the letter's case there does
        // not matter.
        case QAccessible::Accelerator: return option()->shortcut().toString(QKeySequence::NativeText);
        default: return QAccessibleWidget::text(which);
        }
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = option()->isChecked();
        state.pressed = option()->isDown();
        return state;
    }
    // The frame that holds the group names it as the group's parent; as a
    // label of each button it would be read again at every button.
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        // The bit is cleared before Qt gathers relations, so a request for labels alone asks it
        // for none.
        return QAccessibleWidget::relations(match & ~QAccessible::Relation(QAccessible::Label));
    }
    QStringList actionNames() const override { return QStringList{toggleAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString &action) override
    {
        // Goes through `click()`, so the button's signals fire as for a press, and a disabled
        // button ignores it.
        if (action == toggleAction())
            option()->click();
        else
            QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString &action) const override
    {
        if (action == toggleAction())
            return {text(QAccessible::Accelerator)};
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    OptionButton *option() const { return static_cast<OptionButton *>(widget()); }
};

// Qt offers the object's own class name first and then each base's, until an interface comes back.
// A window class derived from Form is thus matched when its base's name arrives, and null passes
// the object on.
QAccessibleInterface *describe(const QString &className, QObject *object)
{
    if (!object)
        return nullptr;
    // Must come before the widget test below, as a button group is a plain QObject. Groups whose
    // parent is neither a Form nor a Frame are left to Qt.
    if (className == QLatin1StringView(QButtonGroup::staticMetaObject.className())) {
        auto *group = static_cast<QButtonGroup *>(object);
        const bool ours = qobject_cast<Form *>(group->parent()) || qobject_cast<Frame *>(group->parent());
        return ours ? new AccessibleRadioGroup(group) : nullptr;
    }
    if (!object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // A Form embedded in another widget is no window and reports itself as a client area.
    if (className == QLatin1StringView(Form::staticMetaObject.className()))
        return new AccessibleContainer(widget, widget->isWindow() ? QAccessible::Window : QAccessible::Client);
    if (className == QLatin1StringView(Frame::staticMetaObject.className()))
        return new AccessibleContainer(widget, QAccessible::Grouping);
    if (className == QLatin1StringView(OptionButton::staticMetaObject.className()))
        return new AccessibleOption(static_cast<OptionButton *>(widget));
    if (className == QLatin1StringView(Picture::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    // A local static is initialised once, so later calls do not register the factory again; the
    // comma expression merely gives it a value.
    static const bool installed = (QAccessible::installFactory(describe), true);
    Q_UNUSED(installed);
}

} // namespace forms::detail
