#pragma once

#include "description.h"
#include "errors.h"

#include <QtWidgets/qwidget.h>

#include <memory>
#include <string_view>
#include <vector>

// One press on the free surface, from Qt to Form_MouseDown:
// 1. QGuiApplication sends the window system's press to the window's
//    QWindow, first making up a move to its point when its last motion was
//    elsewhere; the window's PointerArrival (pointerarrival.cpp) drops that
//    move when the pointer was reported there.
// 2. QWidgetWindow passes the press to the widget under the pointer: the Form
//    itself on the free surface (a control keeps its own mouse events).
// 3. Form::event (form_events.cpp) hands it to its private part, which finds
//    the press among the window's events (formevents_p.h) and hands
//    deliverMouse the button, the shift state and the position in pixels;
//    deliverMouse turns the position into twips.
// 4. deliver runs the method bound to Form_MouseDown (binding.cpp) through
//    QMetaMethod::invoke, and treats the RuntimeError or ProgramEnd it raises.

namespace forms {

class Form;

namespace detail {
class FormPrivate;
// Builds `window` from its description; see Form::create.
void build(Form &window, const WindowDescription &description, const QMetaObject &windowClass);
} // namespace detail

// A window's control, looked up by name when the window is built. Declared as
// a member of the window class: Control<Picture> imgCup{this, "imgCup"};
class ControlReference {
protected:
    ControlReference(Form *window, std::string_view name, const QMetaObject &kind);
    QWidget *m_control = nullptr;

private:
    friend class detail::FormPrivate;
};

template <class C>
class Control : public ControlReference {
public:
    Control(Form *window, std::string_view name) : ControlReference(window, name, C::staticMetaObject) {}
    C &operator*() const { return static_cast<C &>(*m_control); }
    C *operator->() const { return static_cast<C *>(m_control); }
};

// A window built from its description, calling the handlers its class
// declares with Q_INVOKABLE. What it holds is its private part's
// (detail::FormPrivate, form_p.h).
class Form : public QWidget {
    Q_OBJECT
public:
    ~Form() override;

    // F provides `static const WindowDescription &description()`. A fault in
    // it, or a class that does not fit it, raises DescriptionError.
    template <class F>
    static std::unique_ptr<F> create()
    {
        auto window = std::make_unique<F>();
        detail::build(*window, F::description(), F::staticMetaObject);
        return window;
    }

    double twipsPerPixel() const;
    // The controls that take the focus, in tab order.
    const std::vector<QWidget *> &tabOrder() const;

protected:
    Form();
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    friend class detail::FormPrivate;
    const std::unique_ptr<detail::FormPrivate> d;
};

} // namespace forms
