#pragma once

#include "description.h"
#include "errors.h"

#include <QtCore/qmetaobject.h>
#include <QtWidgets/qwidget.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// One press on the free surface, from Qt to Form_MouseDown:
// 1. QGuiApplication sends the window system's press to the window's QWindow,
//    first making up a move to its point when its last motion was elsewhere;
//    the window's PointerArrival (pointerarrival.cpp) drops that move when
//    the pointer was reported there.
// 2. QWidgetWindow passes the press to the widget under the pointer: the Form
//    itself on the free surface (a control keeps its own mouse events).
// 3. Form::mousePressEvent (form_events.cpp) hands deliver the button, the
//    shift state and the position in twips.
// 4. deliver runs the method bound to Form_MouseDown (binding.cpp) through
//    QMetaMethod::invoke, and treats the RuntimeError or ProgramEnd it raises.

namespace forms {

class Form;

namespace detail {
struct FormPrivate;
class Surface;
} // namespace detail

// A window's control, looked up by name when the window is built. Declared as
// a member of the window class: Control<Picture> imgCup{this, "imgCup"};
class ControlReference {
protected:
    ControlReference(Form *window, std::string_view name, const QMetaObject &kind);
    QWidget *m_control = nullptr;

private:
    friend class Form;
    std::string_view m_name;
    const QMetaObject &m_kind;
};

template <class C>
class Control : public ControlReference {
public:
    Control(Form *window, std::string_view name) : ControlReference(window, name, C::staticMetaObject) {}
    C &operator*() const { return static_cast<C &>(*m_control); }
    C *operator->() const { return static_cast<C *>(m_control); }
};

// A window built from its description, calling the handlers its class
// declares with Q_INVOKABLE.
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
        window->build(F::description(), F::staticMetaObject);
        return window;
    }

    double twipsPerPixel() const { return m_twipsPerPixel; }
    // The window whose handler is running, and that handler's name, for reports.
    static const Form *running() { return s_running; }
    QString runningHandler() const;

    // The controls that take the focus, in tab order.
    const std::vector<QWidget *> &tabOrder() const { return m_tabOrder; }

protected:
    Form();
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    friend class ControlReference;
    friend void DrawCircle(Form &window, int flags, float x, float y, float radius, std::uint32_t colour, float start,
                           float end, float aspect);

    // Building (form_build.cpp).
    void build(const WindowDescription &description, const QMetaObject &windowClass);
    // `decoded` holds the pictures' pixmaps in the order of their controls.
    void buildControls(const WindowDescription &description, std::vector<QPixmap> decoded);
    // `picture` is the decoded picture of a picture control.
    QWidget *createControl(const ControlDescription &control, QWidget &parent, QPixmap picture);
    void place(QWidget &widget, const ControlDescription &control) const;
    void resolveReferences();
    int pixels(int twips) const;

    // Events (form_events.cpp).
    // The pointer came over the window at `at`, as PointerArrival tells it.
    void arrived(QPointF at);
    void deliverMouse(const QMetaMethod &handler, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                      QPointF at);
    // Runs one handler with these arguments (Q_ARG) and treats what it raises.
    void deliver(const QMetaMethod &handler, QGenericArgument a0 = {}, QGenericArgument a1 = {},
                 QGenericArgument a2 = {}, QGenericArgument a3 = {});
    void finish(int status);

    // What the window's drawing operations draw on, made on first use and
    // grown with the window; null where the memory for it cannot be had.
    detail::Surface *surface();

    const std::unique_ptr<detail::FormPrivate> d;
    double m_twipsPerPixel = 15.0;
    QColor m_background;
    std::vector<ControlReference *> m_references;
    std::vector<QWidget *> m_tabOrder;
    QMetaMethod m_running;
    bool m_ending = false;
    static inline const Form *s_running = nullptr;
};

} // namespace forms
