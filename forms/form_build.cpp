#include "form.h"

#include "accessibility_p.h"
#include "controls.h"
#include "errors.h"
#include "form_p.h"
#include "twips_p.h"
#include "validation_p.h"

#include <QtCore/qbuffer.h>
#include <QtGui/qimagereader.h>
#include <QtGui/qscreen.h>
#include <QtWidgets/qapplication.h>
#include <QtWidgets/qbuttongroup.h>

#include <algorithm>
#include <map>

namespace forms {

namespace {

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

// `byIndex` holds the controls that have a tab index; the first that takes
// the focus has it when the window opens. Gives those that take the focus,
// in order.
std::vector<QWidget *> orderTabs(std::vector<std::pair<int, QWidget *>> byIndex)
{
    std::sort(byIndex.begin(), byIndex.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<QWidget *> order;
    for (const auto &[index, widget] : byIndex) {
        if (widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (order.empty())
            widget->setFocus();
        else
            QWidget::setTabOrder(order.back(), widget);
        order.push_back(widget);
    }
    return order;
}

// A window placed by its description keeps that place where it fits on the
// screen it opens on, the one under its top-left corner or else the primary
// one; otherwise it moves the least that brings it wholly onto that screen,
// and its top-left corner goes to the screen's where it is the larger.
// Otherwise a small screen, or a large scale factor, leaves it out of reach.
QRect keptOnScreen(QRect window)
{
    const QScreen *screen = QGuiApplication::screenAt(window.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return window;
    const QRect area = screen->geometry();
    window.moveLeft(std::max(area.left(), std::min(window.left(), area.right() + 1 - window.width())));
    window.moveTop(std::max(area.top(), std::min(window.top(), area.bottom() + 1 - window.height())));
    return window;
}

} // namespace

ControlReference::ControlReference(Form *window, std::string_view name, const QMetaObject &kind)
{
    detail::FormPrivate::of(*window).refer(*this, name, kind);
}

Form::Form() : d(std::make_unique<detail::FormPrivate>(*this))
{
    detail::installAccessibility();
}

double Form::twipsPerPixel() const
{
    return d->twipsPerPixel();
}

const std::vector<QWidget *> &Form::tabOrder() const
{
    return d->tabOrder();
}

void detail::build(Form &window, const WindowDescription &description, const QMetaObject &windowClass)
{
    FormPrivate::of(window).build(description, windowClass);
}

namespace detail {

FormPrivate::FormPrivate(Form &window) : q(window), m_arrival([this](QPointF at) { arrived(at); }) {}

void FormPrivate::refer(ControlReference &reference, std::string_view name, const QMetaObject &kind)
{
    m_references.push_back({&reference, name, &kind});
}

int FormPrivate::pixels(int twips) const
{
    // Checked against the widest reach when the description was validated.
    return *pixelsFromTwips(twips, m_twipsPerPixel);
}

void FormPrivate::build(const WindowDescription &description, const QMetaObject &windowClass)
{
    validateDescription(description);
    m_handlers = bindHandlers(description, windowClass, Form::staticMetaObject);

    q.setObjectName(QString::fromUtf8(description.name));
    q.setWindowTitle(QString::fromUtf8(description.caption));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_twipsPerPixel = detail::twipsPerPixel(screen->logicalDotsPerInch());
    m_background = description.background ? description.background->toQColor() : q.palette().color(QPalette::Window);

    const QSize client(pixels(description.client.width), pixels(description.client.height));
    if (description.clientPosition) {
        // A top-level widget's geometry is its client area; move() would place the frame.
        q.setGeometry(keptOnScreen(
            QRect(QPoint(pixels(description.clientPosition->x), pixels(description.clientPosition->y)), client)));
    } else {
        q.resize(client);
    }

    std::vector<QPixmap> pictures;
    for (const ControlDescription &control : description.controls) {
        if (control.kind != ControlKind::Picture)
            continue;
        if (pictures.emplace_back(decodeBitmap(control.picture)).isNull())
            throw DescriptionError(QStringLiteral("%1: %2 holds a picture that cannot be read")
                                       .arg(q.objectName(), QString::fromUtf8(control.name)));
    }
    buildControls(description, std::move(pictures));
    resolveReferences();

    for (const FormEvent &event : formEvents)
        if (event.tracksTheMouse && m_handlers.handlerOf(event).isValid())
            q.setMouseTracking(true);
}

void FormPrivate::buildControls(const WindowDescription &description, std::vector<QPixmap> decoded)
{
    auto nextPicture = decoded.begin();
    std::map<std::string_view, QWidget *> containers{{description.name, &q}};
    std::map<std::string_view, QButtonGroup *> radioGroups;
    std::vector<std::pair<int, QWidget *>> tabOrder;
    std::vector<QWidget *> pictures;

    for (const ControlDescription &control : description.controls) {
        QWidget &parent = *containers.at(control.container);
        const bool isPicture = control.kind == ControlKind::Picture;
        QWidget *widget = createControl(control, parent, isPicture ? std::move(*nextPicture++) : QPixmap());
        if (control.kind == ControlKind::Frame)
            containers.emplace(control.name, widget);
        if (control.kind == ControlKind::OptionButton) {
            // Qt's own exclusivity spans every radio button below the parent, frames
            // included; a group per container keeps the window's groups apart.
            QButtonGroup *&group = radioGroups[control.container];
            if (!group)
                group = new QButtonGroup(&parent);
            auto *option = static_cast<OptionButton *>(widget);
            group->addButton(option);
            option->setChecked(control.atStart == Selection::Selected);
        }
        if (isPicture)
            pictures.push_back(widget);
        place(*widget, control);
        if (control.tabIndex)
            tabOrder.emplace_back(*control.tabIndex, widget);
    }

    // Pictures are drawn on the window's own surface, beneath every other control.
    for (auto picture = pictures.rbegin(); picture != pictures.rend(); ++picture)
        (*picture)->lower();
    m_tabOrder = orderTabs(std::move(tabOrder));
}

QWidget *FormPrivate::createControl(const ControlDescription &control, QWidget &parent, QPixmap picture)
{
    QWidget *widget = nullptr;
    switch (control.kind) {
    case ControlKind::CommandButton: {
        auto *button = new CommandButton(&parent);
        button->setText(QString::fromUtf8(control.caption));
        for (const HandlerTable::Click &click : m_handlers.clicks) {
            if (click.control == control.name)
                QObject::connect(button, &QPushButton::clicked, &q, [this, method = click.method] { deliver(method); });
        }
        widget = button;
        break;
    }
    case ControlKind::OptionButton: {
        auto *option = new OptionButton(&parent);
        option->setText(QString::fromUtf8(control.caption));
        widget = option;
        break;
    }
    case ControlKind::Frame: {
        auto *frame = new Frame(&parent);
        frame->setTitle(QString::fromUtf8(control.caption));
        widget = frame;
        break;
    }
    case ControlKind::Picture: widget = new Picture(&parent, std::move(picture)); break;
    }
    widget->setObjectName(QString::fromUtf8(control.name));
    if (!control.accessibleName.empty())
        widget->setAccessibleName(QString::fromUtf8(control.accessibleName));
    paintBackground(*widget, control.background);
    return widget;
}

void FormPrivate::place(QWidget &widget, const ControlDescription &control) const
{
    const TwipsRect &g = control.geometry;
    widget.setGeometry(pixels(g.left), pixels(g.top), pixels(g.width), pixels(g.height));
    if (control.kind == ControlKind::Picture)
        widget.resize(widget.sizeHint());
}

void FormPrivate::resolveReferences()
{
    for (const Reference &reference : m_references) {
        const QString name = QString::fromUtf8(reference.name);
        QWidget *control = q.findChild<QWidget *>(name);
        if (!control)
            throw DescriptionError(QStringLiteral("no control named %1 in %2").arg(name, q.objectName()));
        if (!reference.kind->cast(control))
            throw DescriptionError(QStringLiteral("%1 in %2 is a %3, not a %4")
                                       .arg(name, q.objectName(),
                                            QString::fromLatin1(control->metaObject()->className()),
                                            QString::fromLatin1(reference.kind->className())));
        reference.reference->m_control = control;
    }
}

} // namespace detail

} // namespace forms
