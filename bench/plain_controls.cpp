// The controls of each program's window put up with plain Qt widgets and no
// forms layer: what Qt itself costs for them at start-up. "kestrane" or "move".
#include <move/pictures.h>

#include <QtWidgets/qapplication.h>
#include <QtWidgets/qgroupbox.h>
#include <QtWidgets/qlabel.h>
#include <QtWidgets/qpushbutton.h>
#include <QtWidgets/qradiobutton.h>

#include <cstring>

namespace {

void addPicture(QWidget &window, std::span<const unsigned char> bytes, int x)
{
    QPixmap pixmap;
    pixmap.loadFromData(bytes.data(), uint(bytes.size()), "BMP");
    auto *label = new QLabel(&window);
    label->setPixmap(pixmap);
    label->setGeometry(x, 24, 24, 22);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    if (argc > 1 && std::strcmp(argv[1], "move") == 0) {
        window.setWindowTitle(QStringLiteral("Plain Move"));
        window.setGeometry(271, 263, 372, 167);
        QPalette yellow = window.palette();
        yellow.setColor(QPalette::Window, Qt::yellow);
        window.setPalette(yellow);
        window.setAutoFillBackground(true);
        auto *frame = new QGroupBox(QStringLiteral("Posición:"), &window);
        frame->setGeometry(264, 32, 97, 121);
        (new QRadioButton(QStringLiteral("&Superior - Izquierda"), frame))->setGeometry(8, 16, 81, 49);
        (new QRadioButton(QStringLiteral("Cen&tral"), frame))->setGeometry(8, 72, 81, 25);
        (new QPushButton(QStringLiteral("&Exit"), &window))->setGeometry(8, 128, 65, 33);
        (new QRadioButton(QStringLiteral("&Bell"), &window))->setGeometry(8, 88, 57, 33);
        (new QRadioButton(QStringLiteral("C&lub"), &window))->setGeometry(8, 56, 57, 33);
        (new QRadioButton(QStringLiteral("&Cup"), &window))->setGeometry(8, 24, 57, 33);
        addPicture(window, move::bellPicture(), 200);
        addPicture(window, move::clubPicture(), 160);
        addPicture(window, move::cupPicture(), 120);
    } else {
        window.setWindowTitle(QStringLiteral("Plain Kestrane"));
        window.resize(312, 213);
        (new QPushButton(QStringLiteral("&Salir"), &window))->setGeometry(120, 176, 81, 33);
    }
    window.show();
    // As the programs do: on a bare X server the window takes the focus, and
    // its first control shows it.
    window.activateWindow();
    return QApplication::exec();
}
