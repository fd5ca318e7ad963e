#pragma once

#include "bitmap.h"

#include <span>

namespace move {

inline constexpr std::size_t pictureWidth = 24;
inline constexpr std::size_t pictureHeight = 22;

// 4-bit BMP files of the three tiles.
std::span<const unsigned char> bellPicture();
std::span<const unsigned char> clubPicture();
std::span<const unsigned char> cupPicture();

} // namespace move
