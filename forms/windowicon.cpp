/*
 * Puts off loading the application's icon until a window is first exposed. A filter object on that
 * window waits for the expose and posts itself an event; on receiving it, it gathers the installed
 * PNG files, sets the icon and deletes itself.
 */
#include "windowicon_p.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qfileinfo.h>
#include <QtGui/qguiapplication.h>
#include <QtGui/qicon.h>
#include <QtGui/qwindow.h>

namespace forms::detail {

namespace {

// Empty where none is installed.
QIcon installedIcon(const QString &name)
{
    const QDir sizes(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/icons/hicolor"));
    QIcon icon;
    for (const QString &size : sizes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString file = sizes.filePath(size + QStringLiteral("/apps/") + name + QStringLiteral(".png"));
        if (QFileInfo::exists(file))
            icon.addFile(file);
    }
    return icon;
}

class IconOnceShown : public QObject {
public:
    IconOnceShown(QWindow &window, QString name) : QObject(&window), m_name(std::move(name))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An expose event also arrives when a window stops being visible, so isExposed() decides.
        if (event->type() != QEvent::Expose || !static_cast<QWindow *>(watched)->isExposed())
            return false;
        // Removed at once, so that a later expose cannot post a second event.
        watched->removeEventFilter(this);
        // Handled after the expose, and so after the paint.
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        // False lets the window handle the expose itself and paint.
        return false;
    }
    void customEvent(QEvent *) override
    {
        QGuiApplication::setWindowIcon(installedIcon(m_name));
        deleteLater();
    }

private:
    QString m_name;
};

} // namespace

void takeIconOnceShown(QWindow &first, const QString &name)
{
    new IconOnceShown(first, name); // a child of the window
}

} // namespace forms::detail
