#pragma once
// The letters and digits of the parameterised rules, which the rules read and
// the import writes.
#include <cstdint>

#include "videotex/vtx_codes.h"

// The colour letters of FIL, after the French colour names, in the
// terminal's colour order: letter i paints the background BG_COLOUR + i.
constexpr char FIL_COLOUR_LETTERS[COLOURS + 1] = "NRVJBMCL";

// The background code of a FIL colour letter, or -1 for any other character.
constexpr int fil_colour_code(int letter) {
    for (int i = 0; i < COLOURS; ++i)
        if (letter == FIL_COLOUR_LETTERS[i]) return BG_COLOUR + i;
    return -1;
}

// The six blocks of a mosaic cell as their digits lie on a numeric keypad:
// 7 8 the top pair, 4 5 the middle pair, 1 2 the bottom pair, left then
// right, in the order the import writes them. A block sets MOSAIC_BASE and
// its bit; the full block, 0x7F, is no mosaic code and goes as MOSAIC_FULL.
struct MosaicBlock {
    char digit;
    uint8_t bit;
};
constexpr MosaicBlock MOSAIC_BLOCKS[] = {{'7', 0x01}, {'8', 0x02}, {'4', 0x04}, {'5', 0x08}, {'1', 0x10}, {'2', 0x40}};
constexpr uint8_t MOSAIC_BASE = 0x20;
constexpr uint8_t MOSAIC_ALL = 0x7F;
constexpr uint8_t MOSAIC_FULL = 0x5F;
