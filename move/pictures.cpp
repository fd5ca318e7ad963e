/*
 * Draws the bell, club and cup tiles while compiling and hands out their bytes as finished BMP
 * files. A face written as text is turned into colour indexes through the key, raisedTile puts the
 * border and shadow round it, and bitmap::encode makes the file. At run time the three functions
 * only return views of those constants.
 */
#include "pictures.h"

namespace move {

namespace {

using bitmap::Indexes;

// Colour indexes, which have to fit the four bits of a pixel, so 15 is the highest.
constexpr unsigned char black = 0, darkGrey = 7, lightGrey = 8, white = 15;

constexpr bitmap::Key<4> key{{{'#', black}, {'+', darkGrey}, {'.', lightGrey}, {'o', white}}};

// The border takes two columns at the left and three at the right, so 24 - 5 leaves 19; likewise
// 22 - 5 leaves 17 rows. A change to the picture size or the rings has to be carried over here.
constexpr std::size_t faceWidth = 19;
constexpr std::size_t faceHeight = 17;
using Face = std::array<std::string_view, faceHeight>;

// A raised tile: black outline with light-grey corners, a white highlight at
// the top and left, a two-pixel dark-grey shadow at the right and bottom, and
// the face inside.
consteval Indexes<pictureWidth, pictureHeight> raisedTile(const Face &text)
{
    const auto face = bitmap::fromText<faceWidth, faceHeight>(text, key);
    constexpr int right = int(pictureWidth) - 1;
    constexpr int bottom = int(pictureHeight) - 1;
    Indexes<pictureWidth, pictureHeight> tile{};
    for (int y = 0; y <= bottom; ++y) {
        for (int x = 0; x <= right; ++x) {
            const bool edgeColumn = x == 0 || x == right;
            const bool edgeRow = y == 0 || y == bottom;
            // The tests run from the outside in and the first match wins. On row 10, x 0 is black,
            // 1 white, 2 to 20 the face, 21 and 22 dark grey, 23 black. Where rings cross, the
            // order decides: x 1, y 20 is outer shadow, not highlight, and x 21, y 1 is highlight,
            // not inner shadow.
            unsigned char colour;
            if (edgeColumn && edgeRow)
                colour = lightGrey;
            else if (edgeColumn || edgeRow)
                colour = black;
            // The two shadow rings are apart: the white ring lies between them.
            else if (x == right - 1 || y == bottom - 1)
                colour = darkGrey; // outer shadow; NOLINT(bugprone-branch-clone)
            else if (y == 1 || x == 1)
                colour = white;
            else if (x == right - 2 || y == bottom - 2)
                colour = darkGrey; // inner shadow
            else
                colour = face[std::size_t(y - 2)][std::size_t(x - 2)];
            tile[std::size_t(y)][std::size_t(x)] = colour;
        }
    }
    return tile;
}

// Faces: columns 2 to 20 and rows 2 to 18 of the tile.
// '#' black, '+' dark grey, '.' light grey, 'o' white.

constexpr Face bell{{
    "...................",
    "...................",
    "........###........",
    ".......#+o+#.......",
    "......#+.o.+#......",
    "......#+.o.+#......",
    ".....#+.ooo.+#.....",
    ".....#+.ooo.+#.....",
    ".....#+.ooo.+#.....",
    "....#+..ooo..+#....",
    "....#+.ooooo.+#....",
    "...#+..ooooo..+#...",
    "...#############...",
    "........###........",
    ".........#.........",
    "...................",
    "...................",
}};

constexpr Face club{{
    "...................",
    ".......+###+.......",
    "......#######......",
    ".....+#######+.....",
    ".....#########.....",
    ".....#########.....",
    ".....+#######+.....",
    "...+###.###.###+...",
    "..+#############+..",
    "..###############..",
    "..###############..",
    "..+#############+..",
    "...+###+.#.+###+...",
    "........###........",
    ".......#####.......",
    "......#######......",
    "...................",
}};

constexpr Face cup{{
    "...................",
    "...........oo..oo..",
    ".........oo..oo....",
    ".......oo..oo......",
    ".....oo..oo........",
    "...+######+........",
    "...#oo.o.o+####....",
    "...#ooo.o.+...##...",
    "...#oo.o.o+....#...",
    "...#ooo.o.+....#...",
    "...#oo.o.o+....#...",
    "...#ooo.o.+....#...",
    "...#oo.o.o+...##...",
    "...#ooo.o.+####....",
    "...+######+........",
    "...................",
    "...................",
}};

// Constants with static storage, so the spans returned below stay valid for the whole run.
constexpr auto bellFile = bitmap::encode(raisedTile(bell));
constexpr auto clubFile = bitmap::encode(raisedTile(club));
constexpr auto cupFile = bitmap::encode(raisedTile(cup));

} // namespace

std::span<const unsigned char> bellPicture()
{
    return bellFile;
}

std::span<const unsigned char> clubPicture()
{
    return clubFile;
}

std::span<const unsigned char> cupPicture()
{
    return cupFile;
}

} // namespace move
