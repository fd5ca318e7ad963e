#pragma once

#include "description.h"
#include "expected.h"
#include "handlers.h"

#include <QtWidgets/qwidget.h>

#include <memory>
#include <string_view>
#include <vector>

namespace forms {

class Form;
class Surface;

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

    // F provides `static const WindowDescription &description()`.
    template <class F>
    static Expected<std::unique_ptr<F>> create()
    {
        auto window = std::make_unique<F>();
        if (auto error = window->build(F::description(), F::staticMetaObject))
            return Expected<std::unique_ptr<F>>::failure(*error);
        return window;
    }

    double twipsPerPixel() const { return m_twipsPerPixel; }
    // The window whose handler is running, and that handler's name, for reports.
    static const Form *running() { return s_running; }
    QString runningHandler() const;

    // What the window's drawing operations draw on; made on first use.
    Surface &surface();

    // The runtime empties a default-instance reference through this when its window goes.
    void setOnDestroyed(void (*clearReference)()) { m_clearReference = clearReference; }

protected:
    Form();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    friend class ControlReference;

    std::optional<QString> build(const WindowDescription &description, const QMetaObject &windowClass);
    // `decoded` holds the pictures' pixmaps in the order of their controls.
    void buildControls(const WindowDescription &description, std::vector<QPixmap> decoded);
    std::optional<QString> resolveReferences();
    int pixels(int twips) const;
    void deliverMouse(int handler, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPointF at);
    void deliver(int handler, void **arguments);
    void finish(int status);

    double m_twipsPerPixel = 15.0;
    QColor m_background;
    std::unique_ptr<Surface> m_surface;
    HandlerTable m_handlers;
    std::vector<ControlReference *> m_references;
    // Where the window system last put the pointer over this window, on the screen.
    std::optional<QPointF> m_pointer;
    int m_running = -1;
    bool m_ending = false;
    void (*m_clearReference)() = nullptr;
    static inline const Form *s_running = nullptr;
};

} // namespace forms
