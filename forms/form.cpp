#include "form.h"

#include "accessibility.h"
#include "controls.h"
#include "errors.h"
#include "floatingpoint.h"
#include "seam.h"
#include "surface.h"
#include "twips.h"
#include "validation.h"

#include <QtCore/qbuffer.h>
#include <QtCore/qmetaobject.h>
#include <QtGui/qevent.h>
#include <QtGui/qimagereader.h>
#include <QtGui/qpainter.h>
#include <QtGui/qscreen.h>
#include <QtGui/qwindow.h>
#include <QtWidgets/qapplication.h>
#include <QtWidgets/qbuttongroup.h>

#include <algorithm>
#include <cfenv>
#include <map>

namespace forms {

namespace {

// Shift-state codes handed to mouse handlers: 1 Shift, 2 Ctrl, 4 Alt.
int shiftState(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
           | (modifiers & Qt::AltModifier ? 4 : 0);
}

// With the format named and detection off, Qt's own BMP reader does the work;
// otherwise every image-format plugin on the system is loaded to be asked.
QPixmap decodeBitmap(std::span<const unsigned char> bytes)
{
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

void paintBackground(QWidget &control, const std::optional<Colour> &colour)
{
    if (!colour)
        return;
    QPalette palette = control.palette();
    palette.setColor(QPalette::Window, colour->toQColor());
    control.setPalette(palette);
    // Buttons fill with the Button role otherwise.
    control.setBackgroundRole(QPalette::Window);
    control.setAutoFillBackground(true);
}

} // namespace

ControlReference::ControlReference(Form *window, std::string_view name, const QMetaObject &kind)
    : m_name(name), m_kind(kind)
{
    window->m_references.push_back(this);
}

Form::Form()
{
    detail::installAccessibility();
}

int Form::pixels(int twips) const
{
    // Checked against the widest reach when the description was validated.
    return *pixelsFromTwips(twips, m_twipsPerPixel);
}

Form::~Form()
{
    if (m_clearReference)
        m_clearReference();
}

QString Form::runningHandler() const
{
    return m_running < 0 ? QString() : QString::fromUtf8(metaObject()->method(m_running).name());
}

std::optional<QString> Form::build(const WindowDescription &description, const QMetaObject &windowClass)
{
    if (auto error = findDescriptionError(description))
        return error;
    auto handlers = bindHandlers(description, windowClass, Form::staticMetaObject);
    if (!handlers)
        return handlers.error();
    m_handlers = std::move(handlers.value());

    setObjectName(fromUtf8(description.name));
    setWindowTitle(fromUtf8(description.caption));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_twipsPerPixel = forms::twipsPerPixel(screen->logicalDotsPerInch());
    m_background = description.background ? description.background->toQColor() : palette().color(QPalette::Window);

    const QSize client(pixels(description.client.width), pixels(description.client.height));
    if (description.clientPosition) {
        // A top-level widget's geometry is its client area; move() would place the frame.
        setGeometry(
            QRect(QPoint(pixels(description.clientPosition->x), pixels(description.clientPosition->y)), client));
    } else {
        resize(client);
    }

    std::vector<QPixmap> pictures;
    for (const ControlDescription &control : description.controls) {
        if (control.kind != ControlKind::Picture)
            continue;
        if (pictures.emplace_back(decodeBitmap(control.picture)).isNull())
            return QStringLiteral("%1: %2 holds a picture that cannot be read")
                .arg(objectName(), fromUtf8(control.name));
    }
    buildControls(description, std::move(pictures));
    if (auto error = resolveReferences())
        return error;

    if (m_handlers.mouseMove >= 0)
        setMouseTracking(true);
    return std::nullopt;
}

void Form::buildControls(const WindowDescription &description, std::vector<QPixmap> decoded)
{
    auto nextPicture = decoded.begin();
    std::map<std::string_view, QWidget *> containers{{description.name, this}};
    std::map<std::string_view, QButtonGroup *> radioGroups;
    std::vector<std::pair<int, QWidget *>> tabOrder;
    std::vector<QWidget *> pictures;

    for (const ControlDescription &control : description.controls) {
        QWidget *parent = containers.at(control.container);
        QWidget *widget = nullptr;
        switch (control.kind) {
        case ControlKind::CommandButton: {
            auto *button = new CommandButton(parent);
            button->setText(fromUtf8(control.caption));
            for (const HandlerTable::Click &click : m_handlers.clicks) {
                if (click.control == control.name)
                    connect(button, &QPushButton::clicked, this,
                            [this, method = click.method] { deliver(method, nullptr); });
            }
            widget = button;
            break;
        }
        case ControlKind::OptionButton: {
            auto *option = new OptionButton(parent);
            option->setText(fromUtf8(control.caption));
            // Qt's own exclusivity spans every radio button below the parent, frames
            // included; a group per container keeps the window's groups apart.
            QButtonGroup *&group = radioGroups[control.container];
            if (!group)
                group = new QButtonGroup(parent);
            group->addButton(option);
            option->setChecked(control.atStart == Selection::Selected);
            widget = option;
            break;
        }
        case ControlKind::Frame: {
            auto *frame = new Frame(parent);
            frame->setTitle(fromUtf8(control.caption));
            containers.emplace(control.name, frame);
            widget = frame;
            break;
        }
        case ControlKind::Picture: {
            widget = new Picture(parent, std::move(*nextPicture++));
            pictures.push_back(widget);
            break;
        }
        }
        widget->setObjectName(fromUtf8(control.name));
        if (!control.accessibleName.empty())
            widget->setAccessibleName(fromUtf8(control.accessibleName));
        paintBackground(*widget, control.background);
        const TwipsRect &g = control.geometry;
        widget->setGeometry(pixels(g.left), pixels(g.top), pixels(g.width), pixels(g.height));
        if (control.kind == ControlKind::Picture)
            widget->resize(static_cast<Picture *>(widget)->sizeHint());
        if (control.tabIndex)
            tabOrder.emplace_back(*control.tabIndex, widget);
    }

    // Pictures are drawn on the window's own surface, beneath every other control.
    for (auto picture = pictures.rbegin(); picture != pictures.rend(); ++picture)
        (*picture)->lower();

    std::sort(tabOrder.begin(), tabOrder.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QWidget *previous = nullptr;
    for (const auto &[index, widget] : tabOrder) {
        if (widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        else
            widget->setFocus();
        previous = widget;
    }
}

std::optional<QString> Form::resolveReferences()
{
    for (ControlReference *reference : m_references) {
        const QString name = fromUtf8(reference->m_name);
        QWidget *control = findChild<QWidget *>(name);
        if (!control)
            return QStringLiteral("no control named %1 in %2").arg(name, objectName());
        if (!reference->m_kind.cast(control))
            return QStringLiteral("%1 in %2 is a %3, not a %4")
                .arg(name, objectName(), QString::fromLatin1(control->metaObject()->className()),
                     QString::fromLatin1(reference->m_kind.className()));
        reference->m_control = control;
    }
    return std::nullopt;
}

// Qt reports an arrival as an enter with a position, followed on X11 by a
// motion to the same point and on Wayland by nothing; and before a press at a
// point it has no motion for, Qt makes up a motion there. Here, before Qt
// hands the event to a widget, an arrival over the free surface is the move
// there, and a report of the pointer where it already is is no event.
bool Form::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != windowHandle())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter: {
        const auto &enter = static_cast<const QEnterEvent &>(*event);
        if (enter.globalPosition() == m_pointer)
            break;
        m_pointer = enter.globalPosition();
        if (m_handlers.mouseMove >= 0 && !childAt(enter.position().toPoint()))
            deliverMouse(m_handlers.mouseMove, QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers(),
                         enter.position());
        break;
    }
    case QEvent::MouseMove: {
        const QPointF at = static_cast<const QMouseEvent &>(*event).globalPosition();
        if (at == m_pointer)
            return true;
        m_pointer = at;
        break;
    }
    case QEvent::Leave: m_pointer.reset(); break;
    default: break;
    }
    return false;
}

void Form::showEvent(QShowEvent *event)
{
    // The same filter installed again replaces itself.
    windowHandle()->installEventFilter(this);
    QWidget::showEvent(event);
}

void Form::mousePressEvent(QMouseEvent *event)
{
    if (m_handlers.mouseDown < 0)
        return QWidget::mousePressEvent(event);
    deliverMouse(m_handlers.mouseDown, event->button(), event->modifiers(), event->position());
}

void Form::mouseMoveEvent(QMouseEvent *event)
{
    if (m_handlers.mouseMove < 0)
        return QWidget::mouseMoveEvent(event);
    deliverMouse(m_handlers.mouseMove, event->buttons(), event->modifiers(), event->position());
}

void Form::deliverMouse(int handler, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPointF at)
{
    const int button = int(buttons);
    const int shift = shiftState(modifiers);
    const float x = twipsFromPixels(at.x(), m_twipsPerPixel);
    const float y = twipsFromPixels(at.y(), m_twipsPerPixel);
    void *arguments[] = {nullptr, const_cast<int *>(&button), const_cast<int *>(&shift), const_cast<float *>(&x),
                         const_cast<float *>(&y)};
    deliver(handler, arguments);
}

void Form::deliver(int handler, void **arguments)
{
    if (m_ending)
        return;
    void *none[] = {nullptr};
    detail::clearFloatingPointFlags();
    struct Running {
        Form &window;
        Running(Form &w, int handler) : window(w) { window.m_running = handler, s_running = &window; }
        ~Running() { window.m_running = -1, s_running = nullptr; }
    };
    try {
        Running running(*this, handler);
        qt_metacall(QMetaObject::InvokeMetaMethod, handler, arguments ? arguments : none);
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
