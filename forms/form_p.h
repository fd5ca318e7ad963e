#pragma once

#include "binding_p.h"
#include "form.h"
#include "pointerarrival_p.h"
#include "surface_p.h"

#include <QtCore/qmetaobject.h>
#include <QtGui/qcolor.h>

#include <memory>
#include <string_view>
#include <vector>

namespace forms::detail {

// The parts of a Form that its window classes do not see: what it was
// built with, its controls' references, the handlers bound to its events,
// the rules of the pointer's arrival and its drawing surface.
class FormPrivate {
public:
    explicit FormPrivate(Form &window);

    static FormPrivate &of(Form &window) { return *window.d; }
    static const FormPrivate &of(const Form &window) { return *window.d; }

    // Building (form_build.cpp).
    // `reference` is resolved to the control `name` of class `kind` once built.
    void refer(ControlReference &reference, std::string_view name, const QMetaObject &kind);
    void build(const WindowDescription &description, const QMetaObject &windowClass);
    double twipsPerPixel() const { return m_twipsPerPixel; }
    const std::vector<QWidget *> &tabOrder() const { return m_tabOrder; }

    // Events (form_events.cpp).
    // Hands `event` to the handler bound to it; false where there is none.
    bool deliverEvent(QEvent &event);
    // Watches the window's QWindow for the pointer's arrival, once it has one.
    void watchArrivals();
    // The window whose handler is running, and that handler's name, for reports.
    static const Form *running();
    QString runningHandler() const;

    // Drawing (form_events.cpp).
    // What the window's drawing operations draw on, made on first use and
    // grown with the window; null where the memory for it cannot be had.
    Surface *surface();
    void paint(const QPaintEvent &event);

private:
    struct Reference {
        ControlReference *reference;
        std::string_view name;
        const QMetaObject *kind;
    };

    // `decoded` holds the pictures' pixmaps in the order of their controls.
    void buildControls(const WindowDescription &description, std::vector<QPixmap> decoded);
    // `picture` is the decoded picture of a picture control.
    QWidget *createControl(const ControlDescription &control, QWidget &parent, QPixmap picture);
    void place(QWidget &widget, const ControlDescription &control) const;
    void resolveReferences();
    int pixels(int twips) const;

    // The pointer came over the window at `at`, as PointerArrival tells it.
    void arrived(QPointF at);
    void deliverMouse(const QMetaMethod &handler, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                      QPointF at);
    // Runs one handler with these arguments (Q_ARG) and treats what it raises.
    void deliver(const QMetaMethod &handler, QGenericArgument a0 = {}, QGenericArgument a1 = {},
                 QGenericArgument a2 = {}, QGenericArgument a3 = {});
    void finish(int status);

    Form &q;
    double m_twipsPerPixel = 15.0;
    QColor m_background;
    std::vector<Reference> m_references;
    std::vector<QWidget *> m_tabOrder;
    HandlerTable m_handlers;
    PointerArrival m_arrival;
    std::unique_ptr<Surface> m_surface;
    QMetaMethod m_running;
    bool m_ending = false;
};

} // namespace forms::detail
