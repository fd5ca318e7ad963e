// Qt's headers that most tests include, compiled once for all of them: of
// QtCore and QtGui, which every test links. QtWidgets stays out, as only some
// tests link it: built at -O0 with UndefinedBehaviorSanitizer, a test that
// took its headers here without linking it failed to link (typeinfo for
// QApplication).
#pragma once

#include <QtCore/qbytearray.h>
#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qobject.h>
#include <QtCore/qprocess.h>
#include <QtCore/qrect.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qthread.h>
#include <QtCore/qvariant.h>
#include <QtGui/qcolor.h>
#include <QtGui/qevent.h>
#include <QtGui/qicon.h>
#include <QtGui/qimage.h>
#include <QtGui/qpixmap.h>
#include <QtGui/qregion.h>

#include <functional>
#include <memory>
#include <vector>
