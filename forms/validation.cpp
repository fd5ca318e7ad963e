/*
 * Walks a window description once and throws DescriptionError at the first rule broken. The
 * window's own name, size and position come first, then the controls in the order they are
 * declared. Each control is checked against what the earlier ones left behind: their names and
 * kinds, the tab indexes taken, and the containers that already have a selected radio button.
 */
#include "validation_p.h"

#include "errors.h"

#include <QtWidgets/qwidget.h>

#include <algorithm>
#include <map>
#include <set>

namespace forms::detail {

namespace {

// At a twip or more to the pixel, whole twips this size convert to a widget's coordinates.
bool withinReach(int twips)
{
    // Compares both ends instead of taking the absolute value, which would overflow for the
    // smallest int.
    return twips >= -QWIDGETSIZE_MAX && twips <= QWIDGETSIZE_MAX;
}

bool takesTabIndex(ControlKind kind)
{
    return kind != ControlKind::Picture;
}

} // namespace

void validateDescription(const WindowDescription &window)
{
    const QString windowName = QString::fromUtf8(window.name);
    if (windowName.isEmpty())
        throw DescriptionError(QStringLiteral("a window description has no name"));
    if (window.client.width <= 0 || window.client.height <= 0 || !withinReach(window.client.width)
        || !withinReach(window.client.height))
        throw DescriptionError(QStringLiteral("%1: client area of %2 x %3 twips cannot be shown")
                                   .arg(windowName)
                                   .arg(window.client.width)
                                   .arg(window.client.height));

    if (window.clientPosition && (!withinReach(window.clientPosition->x) || !withinReach(window.clientPosition->y)))
        throw DescriptionError(
            QStringLiteral("%1: position lies beyond %2 twips").arg(windowName).arg(QWIDGETSIZE_MAX));

    // The keys are views of the description's own text, so it must stay unchanged during the walk.
    std::map<std::string_view, ControlKind> declared;
    std::set<int> tabIndexes;
    std::set<std::string_view> groupsWithSelection;
    for (const ControlDescription &control : window.controls) {
        const QString name = QString::fromUtf8(control.name);
        // Only builds the exception; the check that calls it does the throwing.
        auto fail = [&](const QString &what) {
            return DescriptionError(
                QStringLiteral("%1: %2 %3").arg(windowName, name.isEmpty() ? QStringLiteral("a control") : name, what));
        };
        if (name.isEmpty())
            throw fail(QStringLiteral("has no name"));
        // The window's name counts as taken because a container of that name means the window
        // itself.
        if (control.name == window.name || control.name == "Form" || declared.contains(control.name))
            throw fail(QStringLiteral("is a duplicate name"));

        // Looked up among earlier controls only: a frame must be declared before what it holds,
        // and a control naming itself is refused as well, so containers cannot form a cycle.
        if (control.container != window.name) {
            const auto container = declared.find(control.container);
            if (container == declared.end())
                throw fail(QStringLiteral("names unknown container %1").arg(QString::fromUtf8(control.container)));
            if (container->second != ControlKind::Frame)
                throw fail(QStringLiteral("names container %1, which is not a frame")
                               .arg(QString::fromUtf8(control.container)));
        }
        const TwipsRect &g = control.geometry;
        if (g.width <= 0 || g.height <= 0)
            throw fail(QStringLiteral("has an empty size"));
        if (!withinReach(g.left) || !withinReach(g.top) || !withinReach(g.width) || !withinReach(g.height))
            throw fail(QStringLiteral("lies beyond %1 twips").arg(QWIDGETSIZE_MAX));

        // A picture with an index gives false != true, a button without one true != false; whether
        // the index is there then picks the message.
        if (takesTabIndex(control.kind) != control.tabIndex.has_value())
            throw fail(control.tabIndex ? QStringLiteral("is a picture and takes no tab index")
                                        : QStringLiteral("has no tab index"));
        // Unique across the whole window, not within each container.
        if (control.tabIndex && !tabIndexes.insert(*control.tabIndex).second)
            throw fail(QStringLiteral("repeats tab index %1").arg(*control.tabIndex));

        if (control.atStart == Selection::Selected) {
            if (control.kind != ControlKind::OptionButton)
                throw fail(QStringLiteral("is selected but is not a radio button"));
            // Grouped by container: one selected button on the window and one in a frame pass, two
            // in the same frame do not.
            if (!groupsWithSelection.insert(control.container).second)
                throw fail(QStringLiteral("is a second selected radio button in %1")
                               .arg(QString::fromUtf8(control.container)));
        }
        // Equal sides mean kind and data disagree: a picture without data gives true == true, a
        // button with data false == false.
        if ((control.kind == ControlKind::Picture) == control.picture.empty())
            throw fail(control.picture.empty() ? QStringLiteral("is a picture without one")
                                               : QStringLiteral("holds a picture but is not one"));

        declared.emplace(control.name, control.kind);
    }
}

} // namespace forms::detail
