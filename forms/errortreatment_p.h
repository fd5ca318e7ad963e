#pragma once

#include "errors.h"

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace forms::detail {

// What forms does about a run-time error, unless a test has replaced the
// seam's treatment: the message on stderr and in a modal message box over
// `window`, then the seam's end(1). No box where the error is a shortage of
// memory: a box needs memory, and Qt crashes where an allocation fails under
// one.
void treatRuntimeError(const RuntimeError &error, QWidget *window);

} // namespace forms::detail
