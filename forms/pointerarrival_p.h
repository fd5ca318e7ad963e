#pragma once

#include <QtCore/qobject.h>
#include <QtCore/qpoint.h>

#include <functional>
#include <optional>

QT_BEGIN_NAMESPACE
class QWindow;
QT_END_NAMESPACE

namespace forms::detail {

// When the pointer's coming over a window is a move there, and when Qt's
// report of a move is none.
//
// Qt reports an arrival as an enter with a position, followed on X11 by a
// motion to the same point and on Wayland by nothing; and before a press at a
// point it has no motion for, Qt makes up a motion there. Here, before Qt
// hands the event to a widget, an arrival is the move there, and a report of
// the pointer where it already is is no event.
//
// Where Qt's Wayland plugin draws the window's frame itself (on a compositor
// that draws none), it tells the pointer's coming into the client area first
// by an enter with no position, (0, 0) on the window and on the screen, then
// at once by the enter or the move with the pointer's position. Such an
// enter is the arrival only when nothing follows it before the event loop
// turns: the pointer did come in at the corner.
class PointerArrival : public QObject {
public:
    // `arrived` takes the point of the window where the pointer arrived.
    explicit PointerArrival(std::function<void(QPointF at)> arrived);

    // Watches the window's events before its widgets get them. Watching the
    // same window again keeps one watch.
    void watch(QWindow &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void arrive(QPointF at, QPointF onScreen);
    void arriveUnplaced();

    std::function<void(QPointF at)> m_arrived;
    // Where the window system last put the pointer over the window, on the screen.
    std::optional<QPointF> m_pointer;
    // An enter with no position came, and nothing after it yet.
    bool m_unplacedArrival = false;
};

} // namespace forms::detail
