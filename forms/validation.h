#pragma once

#include "description.h"

#include <QtCore/qstring.h>

#include <optional>

namespace forms {

// The first mistake in a description, named with the window and the item.
std::optional<QString> findDescriptionError(const WindowDescription &window);

} // namespace forms
