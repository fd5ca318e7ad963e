/*
 * Filters a window's events so that the pointer's coming in is reported as a move and repeated
 * reports of the same point are dropped. An enter with a position is handled at once; one without
 * waits in m_unplacedArrival until a button event, a leave or the queued call delivers it, or a
 * placed enter or a move cancels it.
 */
#include "pointerarrival_p.h"

#include <QtGui/qevent.h>
#include <QtGui/qwindow.h>

#include <utility>

namespace forms::detail {

PointerArrival::PointerArrival(std::function<void(QPointF at)> arrived) : m_arrived(std::move(arrived)) {}

void PointerArrival::watch(QWindow &window)
{
    // The same filter installed again replaces itself.
    window.installEventFilter(this);
}

bool PointerArrival::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter: {
        const auto &enter = static_cast<const QEnterEvent &>(*event);
        if (enter.position().isNull() && enter.globalPosition().isNull()) {
            if (!std::exchange(m_unplacedArrival, true))
                QMetaObject::invokeMethod(this, &PointerArrival::arriveUnplaced, Qt::QueuedConnection);
            break;
        }
        m_unplacedArrival = false;
        arrive(enter.position(), enter.globalPosition());
        break;
    }
    case QEvent::MouseMove: {
        m_unplacedArrival = false;
        const QPointF at = static_cast<const QMouseEvent &>(*event).globalPosition();
        // After an enter at screen point (500, 300), a motion to that same point stops here and
        // reaches no widget.
        if (at == m_pointer)
            return true;
        m_pointer = at;
        break;
    }
    // A pending arrival is reported first, so the move comes before the press.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: arriveUnplaced(); break;
    case QEvent::Leave:
        arriveUnplaced();
        // Forgotten so that coming back at the same point counts as a new arrival.
        m_pointer.reset();
        break;
    default: break;
    }
    return false;
}

void PointerArrival::arrive(QPointF at, QPointF onScreen)
{
    if (onScreen == m_pointer)
        return;
    m_pointer = onScreen;
    m_arrived(at);
}

void PointerArrival::arriveUnplaced()
{
    if (std::exchange(m_unplacedArrival, false))
        arrive(QPointF(), QPointF());
}

} // namespace forms::detail
