// Kestrane's window as a Qt programmer writes it for the job, with nothing
// else: the leanest honest program the start-up is measured against.
#include <QtGui/qevent.h>
#include <QtGui/qimage.h>
#include <QtGui/qpainter.h>
#include <QtWidgets/qapplication.h>
#include <QtWidgets/qpushbutton.h>

namespace {

class LeanKestrane : public QWidget {
public:
    LeanKestrane()
    {
        setWindowTitle(QStringLiteral("Programa MouseMove"));
        setFixedSize(312, 213);
        setMouseTracking(true);
        m_image.fill(palette().color(QPalette::Window));
        auto *exit = new QPushButton(QStringLiteral("&Salir"), this);
        exit->setGeometry(120, 176, 81, 33);
        exit->setAttribute(Qt::WA_NoMousePropagation);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter(this).drawImage(event->rect().topLeft(), m_image, event->rect());
    }

private:
    QImage m_image{312, 213, QImage::Format_RGB32};
};

} // namespace

int main(int argc, char **argv)
{
    QApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QApplication application(argc, argv);
    LeanKestrane window;
    window.show();
    window.activateWindow();
    return QApplication::exec();
}
