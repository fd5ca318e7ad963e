#pragma once

#include <QtCore/qstring.h>

QT_BEGIN_NAMESPACE
class QWindow;
QT_END_NAMESPACE

namespace forms::detail {

// Once `first` has been exposed, and so painted, the application's windows
// take the icon `name` installed beside the program
// (bin/../share/icons/hicolor/SIZE/apps/NAME.png), in every size there is.
// Looking it up through the icon theme instead took 3 ms and 1 MiB for the
// theme's index, and decoding it 1 ms, all before the first paint.
void takeIconOnceShown(QWindow &first, const QString &name);

} // namespace forms::detail
