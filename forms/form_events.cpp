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
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
           | (modifiers & Qt::AltModifier ? 4 : 0);
}

} // namespace

Form::~Form() = default;

QString Form::runningHandler() const
{
    return m_running.isValid() ? QString::fromUtf8(m_running.name()) : QString();
}

void Form::arrived(QPointF at)
{
    if (d->handlers.mouseMove.isValid() && !childAt(at.toPoint()))
        deliverMouse(d->handlers.mouseMove, QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers(), at);
}

void Form::showEvent(QShowEvent *event)
{
    d->arrival.watch(*windowHandle());
    QWidget::showEvent(event);
}

void Form::mousePressEvent(QMouseEvent *event)
{
    if (!d->handlers.mouseDown.isValid())
        return QWidget::mousePressEvent(event);
    deliverMouse(d->handlers.mouseDown, event->button(), event->modifiers(), event->position());
}

void Form::mouseMoveEvent(QMouseEvent *event)
{
    if (!d->handlers.mouseMove.isValid())
        return QWidget::mouseMoveEvent(event);
    deliverMouse(d->handlers.mouseMove, event->buttons(), event->modifiers(), event->position());
}

void Form::deliverMouse(const QMetaMethod &handler, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                        QPointF at)
{
    const int button = int(buttons);
    const int shift = shiftState(modifiers);
    const float x = detail::twipsFromPixels(at.x(), m_twipsPerPixel);
    const float y = detail::twipsFromPixels(at.y(), m_twipsPerPixel);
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
        detail::seam().treat(error, this);
    }
}

void Form::finish(int status)
{
    m_ending = true;
    hide();
    detail::seam().end(status);
}

detail::Surface *Form::surface()
{
    std::unique_ptr<detail::Surface> &surface = d->surface;
    if (!surface) {
        surface =
            detail::Surface::make(rect(), devicePixelRatioF(), m_background, palette().color(QPalette::WindowText));
        if (!surface)
            return nullptr;
        // What is drawn stays where it is when the window is resized, so only
        // newly exposed parts need painting.
        setAttribute(Qt::WA_StaticContents);
    }
    // Checked here rather than on resize: a hidden window is resized without an event.
    return surface->fit(rect()) ? surface.get() : nullptr;
}

void Form::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (const std::unique_ptr<detail::Surface> &surface = d->surface) {
        surface->fit(rect());
        for (const QRect &damaged : event->region())
            surface->paint(painter, damaged);
    } else {
        painter.fillRect(event->rect(), m_background);
    }
}

} // namespace forms
