// Move's window as a Qt programmer writes it, in the way of LeanKestrane:
// Qt's own widgets where they are, the pictures read with Qt's BMP reader.
#include <move/pictures.h>

#include <QtCore/qbuffer.h>
#include <QtGui/qimagereader.h>
#include <QtGui/qpainter.h>
#include <QtWidgets/qapplication.h>
#include <QtWidgets/qgroupbox.h>
#include <QtWidgets/qpushbutton.h>
#include <QtWidgets/qradiobutton.h>

namespace {

class LeanPicture : public QWidget {
public:
    LeanPicture(QWidget *parent, std::span<const unsigned char> bmp, int x) : QWidget(parent)
    {
        QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char *>(bmp.data()), qsizetype(bmp.size()));
        QBuffer buffer(&data);
        // Named and not guessed: otherwise every image plugin is loaded to be asked.
        QImageReader reader(&buffer, "bmp");
        reader.setAutoDetectImageFormat(false);
        m_pixmap = QPixmap::fromImage(reader.read());
        setGeometry(x, 24, m_pixmap.width(), m_pixmap.height());
        setAttribute(Qt::WA_NoMousePropagation);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawPixmap(0, 0, m_pixmap); }

private:
    QPixmap m_pixmap;
};

QRadioButton *option(const char *caption, QWidget *parent, QRect geometry)
{
    auto *button = new QRadioButton(QString::fromUtf8(caption), parent);
    button->setGeometry(geometry);
    button->setAttribute(Qt::WA_NoMousePropagation);
    return button;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Programa Move"));
    window.setGeometry(271, 263, 372, 167);
    window.setFixedSize(372, 167);
    QPalette yellow = window.palette();
    yellow.setColor(QPalette::Window, Qt::yellow);
    window.setPalette(yellow);
    window.setAutoFillBackground(true);
    // Made in tab order, the pictures first so that they lie beneath.
    new LeanPicture(&window, move::cupPicture(), 120);
    new LeanPicture(&window, move::clubPicture(), 160);
    new LeanPicture(&window, move::bellPicture(), 200);
    option("&Cup", &window, {8, 24, 57, 33})->setChecked(true);
    option("C&lub", &window, {8, 56, 57, 33});
    option("&Bell", &window, {8, 88, 57, 33});
    auto *exit = new QPushButton(QStringLiteral("&Exit"), &window);
    exit->setGeometry(8, 128, 65, 33);
    exit->setAttribute(Qt::WA_NoMousePropagation);
    auto *frame = new QGroupBox(QStringLiteral("Posición:"), &window);
    frame->setGeometry(264, 32, 97, 121);
    frame->setAttribute(Qt::WA_NoMousePropagation);
    option("&Superior - Izquierda", frame, {8, 16, 81, 49})->setChecked(true);
    option("Cen&tral", frame, {8, 72, 81, 25});
    window.show();
    window.activateWindow();
    return QApplication::exec();
}
