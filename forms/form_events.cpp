#include "form.h"

#include "errors.h"
#include "floatingpoint_p.h"
#include "form_p.h"
#include "seam_p.h"
#include "surface_p.h"
#include "twips_p.h"

#include <QtGui/qevent.h>
#include <QtGui/qpainter.h>
#include <QtGui/qwindow.h>
#include <QtWidgets/qapplication.h>

namespace forms {

namespace {

// Shift-state codes handed to mouse handlers: 1 Shift, 2 Ctrl, 4 Alt.
int shiftState(Qt::KeyboardModifiers modifiers)
{
    // The codes add up: Ctrl with Alt gives 2 | 4 = 6. Other modifiers are dropped.
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
           | (modifiers & Qt::AltModifier ? 4 : 0);
}

// The window whose handler is running.
const Form *runningWindow = nullptr;

} // namespace

Form::~Form() = default;

bool Form::event(QEvent *event)
{
    return d->deliverEvent(*event) || QWidget::event(event);
}

void Form::showEvent(QShowEvent *event)
{
    d->watchArrivals();
    QWidget::showEvent(event);
}

void Form::paintEvent(QPaintEvent *event)
{
    d->paint(*event);
}

namespace detail {

const Form *FormPrivate::running()
{
    return runningWindow;
}

QString FormPrivate::runningHandler() const
{
    return m_running.isValid() ? QString::fromUtf8(m_running.name()) : QString();
}

void FormPrivate::watchArrivals()
{
    m_arrival.watch(*q.windowHandle());
}

void FormPrivate::arrived(QPointF at)
{
    const QMetaMethod &handler = m_handlers.handlerOf(*formEvent(QEvent::MouseMove));
    if (handler.isValid() && !q.childAt(at.toPoint()))
        deliverMouse(handler, QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers(), at);
}

bool FormPrivate::deliverEvent(QEvent &event)
{
    // A disabled widget takes no mouse events, as QWidget::event has it.
    const FormEvent *kind = formEvent(event.type());
    if (!kind || !q.isEnabled())
        return false;
    const QMetaMethod &handler = m_handlers.handlerOf(*kind);
    if (!handler.isValid())
        return false;
    const auto &mouse = static_cast<const QMouseEvent &>(event);
    deliverMouse(handler, kind->buttons(mouse), mouse.modifiers(), mouse.position());
    return true;
}

void FormPrivate::deliverMouse(const QMetaMethod &handler, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                               QPointF at)
{
    const int button = int(buttons);
    const int shift = shiftState(modifiers);
    const float x = twipsFromPixels(at.x(), m_twipsPerPixel);
    const float y = twipsFromPixels(at.y(), m_twipsPerPixel);
    deliver(handler, Q_ARG(int, button), Q_ARG(int, shift), Q_ARG(float, x), Q_ARG(float, y));
}

void FormPrivate::deliver(const QMetaMethod &handler, QGenericArgument a0, QGenericArgument a1, QGenericArgument a2,
                          QGenericArgument a3)
{
    if (m_ending)
        return;
    clearFloatingPointFlags();
    struct Running {
        FormPrivate &window;
        Running(FormPrivate &w, const QMetaMethod &handler) : window(w)
        {
            window.m_running = handler, runningWindow = &window.q;
        }
        ~Running() { window.m_running = QMetaMethod(), runningWindow = nullptr; }
    };
    try {
        Running running(*this, handler);
        // Bound with these arguments' types, so the call cannot be refused.
        handler.invoke(&q, Qt::DirectConnection, a0, a1, a2, a3);
    } catch (const ProgramEnd &) {
        finish(0);
    } catch (const RuntimeError &error) {
        m_ending = true;
        seam().treat(error, &q);
    }
}

void FormPrivate::finish(int status)
{
    m_ending = true;
    q.hide();
    seam().end(status);
}

Surface *FormPrivate::surface()
{
    if (!m_surface) {
        m_surface =
            Surface::make(q.rect(), q.devicePixelRatioF(), m_background, q.palette().color(QPalette::WindowText));
        if (!m_surface)
            return nullptr;
        // What is drawn stays where it is when the window is resized, so only
        // newly exposed parts need painting.
        q.setAttribute(Qt::WA_StaticContents);
    }
    // Checked here rather than on resize: a hidden window is resized without an event.
    return m_surface->fit(q.rect()) ? m_surface.get() : nullptr;
}

void FormPrivate::paint(const QPaintEvent &event)
{
    QPainter painter(&q);
    if (m_surface) {
        m_surface->fit(q.rect());
        for (const QRect &damaged : event.region())
            m_surface->paint(painter, damaged);
    } else {
        painter.fillRect(event.rect(), m_background);
    }
}

} // namespace detail

} // namespace forms
