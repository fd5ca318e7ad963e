#pragma once

#include <QtGui/qpixmap.h>
#include <QtWidgets/qgroupbox.h>
#include <QtWidgets/qpushbutton.h>
#include <QtWidgets/qradiobutton.h>

// The controls a window description can hold. None passes a mouse event on
// to its container: a press or move inside a control is that control's.

namespace forms {

class CommandButton : public QPushButton {
    Q_OBJECT
public:
    explicit CommandButton(QWidget *parent);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// A radio button whose caption wraps at word breaks within its rectangle,
// and which takes a press anywhere in that rectangle.
class OptionButton : public QRadioButton {
    Q_OBJECT
public:
    explicit OptionButton(QWidget *parent);

protected:
    bool event(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *event) override;
};

// A group box of one surface with its container's colours: an etched line
// around it that runs through the middle of its caption, and nothing painted
// inside, so that its radio buttons stand on the same colour as the box.
class Frame : public QGroupBox {
    Q_OBJECT
public:
    explicit Frame(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A picture at its natural size, drawn without border or scaling.
class Picture : public QWidget {
    Q_OBJECT
public:
    Picture(QWidget *parent, QPixmap pixmap);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_pixmap;
};

} // namespace forms
