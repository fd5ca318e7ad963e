#pragma once

#include "description.h"

namespace forms::detail {

// Raises DescriptionError for the first mistake in a description, named with
// the window and the item.
void validateDescription(const WindowDescription &window);

} // namespace forms::detail
