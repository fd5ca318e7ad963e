#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// Pictures written as text, one character a pixel, turned into 4-bit BMP
// files while compiling.

namespace bitmap {

inline constexpr int paletteSize = 16;

// The standard 16-colour palette, as (red, green, blue).
// clang-format off
inline constexpr std::array<std::array<unsigned char, 3>, paletteSize> standardPalette{{
    {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0},
    {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
    {192, 192, 192}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
    {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};
// clang-format on

template <std::size_t W, std::size_t H>
using Indexes = std::array<std::array<unsigned char, W>, H>;

struct Symbol {
    char glyph;
    unsigned char index;
};

template <std::size_t N>
using Key = std::array<Symbol, N>;

// Rows top first; a character missing from the key stops the compilation.
template <std::size_t W, std::size_t H, std::size_t N>
consteval Indexes<W, H> fromText(const std::array<std::string_view, H> &rows, const Key<N> &key)
{
    Indexes<W, H> pixels{};
    for (std::size_t y = 0; y < H; ++y) {
        if (rows[y].size() != W)
            throw "a row of the picture has the wrong width";
        for (std::size_t x = 0; x < W; ++x) {
            bool known = false;
            for (const Symbol &symbol : key) {
                if (symbol.glyph == rows[y][x]) {
                    pixels[y][x] = symbol.index;
                    known = true;
                }
            }
            if (!known)
                throw "a picture uses a character its key does not have";
        }
    }
    return pixels;
}

constexpr std::size_t rowBytes(std::size_t width)
{
    return (width * 4 + 31) / 32 * 4;
}

constexpr std::size_t headerBytes = 14 + 40 + paletteSize * 4;

template <std::size_t W, std::size_t H>
using File = std::array<unsigned char, headerBytes + rowBytes(W) * H>;

// An uncompressed, bottom-up BMP with a BITMAPINFOHEADER and the standard palette.
template <std::size_t W, std::size_t H>
consteval File<W, H> encode(const Indexes<W, H> &pixels)
{
    File<W, H> file{};
    std::size_t at = 0;
    auto put = [&](std::size_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file[at++] = static_cast<unsigned char>(value >> (8 * i));
    };
    put('B', 1);
    put('M', 1);
    put(file.size(), 4);
    put(0, 4); // reserved
    put(headerBytes, 4);
    put(40, 4);
    put(W, 4);
    put(H, 4); // positive: rows bottom-up
    put(1, 2); // planes
    put(4, 2); // bits per pixel
    put(0, 4); // uncompressed
    put(rowBytes(W) * H, 4);
    put(0, 4); // resolution
    put(0, 4);
    put(0, 4); // colours used: all of the palette
    put(0, 4); // colours important
    for (const auto &[red, green, blue] : standardPalette) {
        put(blue, 1);
        put(green, 1);
        put(red, 1);
        put(0, 1);
    }
    for (std::size_t row = H; row-- > 0;) {
        const std::size_t rowStart = at;
        for (std::size_t x = 0; x < W; x += 2)
            put(std::size_t(pixels[row][x] << 4 | (x + 1 < W ? pixels[row][x + 1] : 0)), 1);
        at = rowStart + rowBytes(W);
    }
    return file;
}

} // namespace bitmap
