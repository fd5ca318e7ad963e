#include "controls.h"

#include <QtCore/qpointer.h>
#include <QtGui/qevent.h>
#include <QtGui/qpainter.h>
#include <QtWidgets/qstyle.h>
#include <QtWidgets/qstyleoption.h>

#include <algorithm>
#include <cmath>

namespace forms {

namespace {
void keepMouseEvents(QWidget *control)
{
    control->setAttribute(Qt::WA_NoMousePropagation);
}

// Qt clicks a button for its access key only after a short press animation,
// while the events behind the key are delivered against the old state. Here
// the key clicks at once; a radio button is chosen before it takes the focus,
// so that the focus already finds it chosen. An ambiguous key is Qt's: it
// only moves the focus.
bool clickForAccessKey(QAbstractButton *button, QEvent *event)
{
    if (event->type() != QEvent::Shortcut || static_cast<QShortcutEvent *>(event)->isAmbiguous())
        return false;
    const QPointer<QAbstractButton> alive(button);
    button->click();
    if (alive && button->isCheckable() && (button->focusPolicy() & Qt::ClickFocus))
        button->setFocus(Qt::ShortcutFocusReason);
    return true;
}
} // namespace

CommandButton::CommandButton(QWidget *parent) : QPushButton(parent)
{
    keepMouseEvents(this);
}

bool CommandButton::event(QEvent *event)
{
    return clickForAccessKey(this, event) || QPushButton::event(event);
}

// Return and Enter click a focused button, as Space does; Qt leaves them to
// dialogs' default buttons.
void CommandButton::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
        click();
    else
        QPushButton::keyPressEvent(event);
}

OptionButton::OptionButton(QWidget *parent) : QRadioButton(parent)
{
    keepMouseEvents(this);
}

bool OptionButton::event(QEvent *event)
{
    return clickForAccessKey(this, event) || QRadioButton::event(event);
}

bool OptionButton::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

// As the style draws a radio button, but with the caption wrapped.
void OptionButton::paintEvent(QPaintEvent *)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    QPainter painter(this);
    const QStyle &look = *style();

    QStyleOptionButton indicator = option;
    indicator.rect = look.subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
    look.drawPrimitive(QStyle::PE_IndicatorRadioButton, &indicator, &painter, this);

    const QRect contents = look.subElementRect(QStyle::SE_RadioButtonContents, &option, this);
    const Qt::Alignment alignment = QStyle::visualAlignment(option.direction, Qt::AlignLeft | Qt::AlignVCenter);
    int flags = int(alignment) | Qt::TextWordWrap | Qt::TextShowMnemonic;
    if (!look.styleHint(QStyle::SH_UnderlineShortcut, &option, this))
        flags |= Qt::TextHideMnemonic;
    look.drawItemText(&painter, contents, flags, option.palette, isEnabled(), option.text, QPalette::WindowText);

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = look.itemTextRect(option.fontMetrics, contents, flags, isEnabled(), option.text)
                         .adjusted(-3, -2, 3, 2)
                         .intersected(rect());
        look.drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

Frame::Frame(QWidget *parent) : QGroupBox(parent)
{
    keepMouseEvents(this);
    // Without it a picture moved beneath the frame shows through.
    setAutoFillBackground(true);
}

void Frame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QStyle &look = *style();
    QStyleOption option;
    option.initFrom(this);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextSingleLine;
    const QRect caption =
        option.fontMetrics.boundingRect(rect().adjusted(8, 0, -8, 0), flags, title()).intersected(rect());
    const int line = caption.height() / 2;
    QRegion outside(rect());
    if (!title().isEmpty())
        outside -= caption.adjusted(-2, 0, 2, 0);
    painter.setClipRegion(outside);
    // An etched line: dark, with a light one below and right of it. Each is a
    // pixel wide in whole device pixels, and drawn in device pixels: a pen of
    // one pixel at a scale of 1.25 or 1.5 makes some sides thicker than others.
    const qreal ratio = devicePixelRatioF();
    const int pen = std::max(1, int(std::lround(ratio)));
    const int right = int(std::lround(width() * ratio)), bottom = int(std::lround(height() * ratio));
    const int top = int(std::lround(line * ratio));
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    auto outline = [&](const QRect &box, const QColor &colour) {
        painter.fillRect(QRect(box.left(), box.top(), box.width(), pen), colour);
        painter.fillRect(QRect(box.left(), box.bottom() - pen + 1, box.width(), pen), colour);
        painter.fillRect(QRect(box.left(), box.top(), pen, box.height()), colour);
        painter.fillRect(QRect(box.right() - pen + 1, box.top(), pen, box.height()), colour);
    };
    const QRect dark(0, top, right - pen, bottom - top - pen);
    outline(dark.translated(pen, pen), palette().color(QPalette::Light));
    outline(dark, palette().color(QPalette::Dark));
    painter.resetTransform();
    painter.setClipping(false);
    look.drawItemText(&painter, caption, flags, option.palette, isEnabled(), title(), QPalette::WindowText);
}

Picture::Picture(QWidget *parent, QPixmap pixmap) : QWidget(parent), m_pixmap(std::move(pixmap))
{
    keepMouseEvents(this);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize Picture::sizeHint() const
{
    return m_pixmap.deviceIndependentSize().toSize();
}

void Picture::paintEvent(QPaintEvent *)
{
    QPainter(this).drawPixmap(0, 0, m_pixmap);
}

} // namespace forms
