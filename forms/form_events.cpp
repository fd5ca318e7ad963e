#include "form.h"

#include "errors.h"
#include "floatingpoint.h"
#include "seam.h"
#include "surface.h"
#include "twips.h"

#include <QtGui/qevent.h>
#include <QtGui/qpainter.h>
#include <QtGui/qwindow.h>
#include <QtWidgets/qapplication.h>

namespace forms {

namespace {

// Shift-state codes handed to mouse handlers: 1 Shift, 2 Ctrl, 4 Alt.
int shiftState(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
           | (modifiers & Qt::AltModifier ? 4 : 0);
}

} // namespace

Form::~Form() = default;

QString Form::runningHandler() const
{
    return m_running.isValid() ? QString::fromUtf8(m_running.name()) : QString();
}

// Qt reports an arrival as an enter with a position, followed on X11 by a
// motion to the same point and on Wayland by nothing; and before a press at a
// point it has no motion for, Qt makes up a motion there. Here, before Qt
// hands the event to a widget, an arrival over the free surface is the move
// there, and a report of the pointer where it already is is no event.
//
// Where Qt's Wayland plugin draws the window's frame itself (on a compositor
// that draws none), it tells the pointer's coming into the client area first
// by an enter with no position, (0, 0) on the window and on the screen, then
// at once by the enter or the move with the pointer's position. Such an
// enter is the arrival only when nothing follows it before the event loop
// turns: the pointer did come in at the corner.
bool Form::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != windowHandle())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter: {
        const auto &enter = static_cast<const QEnterEvent &>(*event);
        if (enter.position().isNull() && enter.globalPosition().isNull()) {
            if (!std::exchange(m_unplacedArrival, true))
                QMetaObject::invokeMethod(this, &Form::arriveUnplaced, Qt::QueuedConnection);
            break;
        }
        m_unplacedArrival = false;
        arrive(enter.position(), enter.globalPosition());
        break;
    }
    case QEvent::MouseMove: {
        m_unplacedArrival = false;
        const QPointF at = static_cast<const QMouseEvent &>(*event).globalPosition();
        if (at == m_pointer)
            return true;
        m_pointer = at;
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: arriveUnplaced(); break;
    case QEvent::Leave:
        arriveUnplaced();
        m_pointer.reset();
        break;
    default: break;
    }
    return false;
}

void Form::arrive(QPointF at, QPointF onScreen)
{
    if (onScreen == m_pointer)
        return;
    m_pointer = onScreen;
    if (m_handlers.mouseMove.isValid() && !childAt(at.toPoint()))
        deliverMouse(m_handlers.mouseMove, QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers(), at);
}

void Form::arriveUnplaced()
{
    if (std::exchange(m_unplacedArrival, false))
        arrive(QPointF(), QPointF());
}

void Form::showEvent(QShowEvent *event)
{
    // The same filter installed again replaces itself.
    windowHandle()->installEventFilter(this);
    QWidget::showEvent(event);
}

void Form::mousePressEvent(QMouseEvent *event)
{
    if (!m_handlers.mouseDown.isValid())
        return QWidget::mousePressEvent(event);
    deliverMouse(m_handlers.mouseDown, event->button(), event->modifiers(), event->position());
}

void Form::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_handlers.mouseMove.isValid())
        return QWidget::mouseMoveEvent(event);
    deliverMouse(m_handlers.mouseMove, event->buttons(), event->modifiers(), event->position());
}

void Form::deliverMouse(const QMetaMethod &handler, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                        QPointF at)
{
    const int button = int(buttons);
    const int shift = shiftState(modifiers);
    const float x = twipsFromPixels(at.x(), m_twipsPerPixel);
    const float y = twipsFromPixels(at.y(), m_twipsPerPixel);
    deliver(handler, Q_ARG(int, button), Q_ARG(int, shift), Q_ARG(float, x), Q_ARG(float, y));
}

void Form::deliver(const QMetaMethod &handler, QGenericArgument a0, QGenericArgument a1, QGenericArgument a2,
                   QGenericArgument a3)
{
    if (m_ending)
        return;
    detail::clearFloatingPointFlags();
    struct Running {
        Form &window;
        Running(Form &w, const QMetaMethod &handler) : window(w) { window.m_running = handler, s_running = &window; }
        ~Running() { window.m_running = QMetaMethod(), s_running = nullptr; }
    };
    try {
        Running running(*this, handler);
        // Bound with these arguments' types, so the call cannot be refused.
        handler.invoke(this, Qt::DirectConnection, a0, a1, a2, a3);
    } catch (const ProgramEnd &) {
        finish(0);
    } catch (const RuntimeError &error) {
        m_ending = true;
        seam().treat(error, this);
    }
}

void Form::finish(int status)
{
    m_ending = true;
    hide();
    seam().end(status);
}

Surface &Form::surface()
{
    if (!m_surface) {
        m_surface =
            std::make_unique<Surface>(rect(), devicePixelRatioF(), m_background, palette().color(QPalette::WindowText));
        // What is drawn stays where it is when the window is resized, so only
        // newly exposed parts need painting.
        setAttribute(Qt::WA_StaticContents);
    }
    // Checked here rather than on resize: a hidden window is resized without an event.
    m_surface->fit(rect());
    return *m_surface;
}

void Form::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (m_surface) {
        m_surface->fit(rect());
        for (const QRect &damaged : event->region())
            m_surface->paint(painter, damaged);
    } else {
        painter.fillRect(event->rect(), m_background);
    }
}

} // namespace forms
