#pragma once
// What a resolved cell looks like: its 8x10 dots and its two colours. The
// picture renderer paints them dot by dot, the character renderers use the
// colours with a Unicode character.
#include <cstdint>

#include "videotex/vtx_model.h"

constexpr int VTX_CELL_W = 8;   // dots
constexpr int VTX_CELL_H = 10;  // scan lines

// Flashing: 0.625 Hz, visible for the first 800 ms of each 1600 ms.
constexpr uint64_t VTX_FLASH_PERIOD_MS = 1600;
inline bool vtx_flash_visible(uint64_t now_ms) { return now_ms % VTX_FLASH_PERIOD_MS < VTX_FLASH_PERIOD_MS / 2; }

// The font glyph of a G0 code (0x20..0x7F), rows top to bottom, bit 7 the
// leftmost dot.
const uint8_t* vtx_font_g0(uint8_t code);
// The glyph of a G2 code, nullptr for the codes the font does not draw.
const uint8_t* vtx_font_g2(uint8_t code);
// The mark of a G2 accent code (0x41, 0x42, 0x43, 0x48, 0x4B), else nullptr.
const uint8_t* vtx_font_accent(uint8_t accent);

// The full-size glyph of a text cell: the G0 or G2 glyph (undefined G2 codes
// show the low bar), an accented letter composed of its base and its mark.
void vtx_text_glyph(uint8_t set, uint8_t code, uint8_t accent, uint8_t rows[VTX_CELL_H]);

// A mosaic pattern's dots: blocks 4 dots wide and 3/4/3 scan lines high;
// separated blocks lose their left column and their bottom scan line.
void vtx_mosaic_glyph(uint8_t pattern, bool separated, uint8_t rows[VTX_CELL_H]);

// The gaps separation leaves in a cell's dots: the left column of each 4-dot
// block and the bottom scan line of each 3/4/3 band, as in separated mosaics.
void vtx_separate_dots(uint8_t rows[VTX_CELL_H]);

struct VtxLook {
    uint8_t fg;   // colour of the lit dots
    uint8_t bg;   // colour of the rest
    bool dots;    // false: the cell shows its background only
};

// Colours and visibility of a resolved cell: inverse swaps the colours; a
// concealed cell shows its background while the whole-screen mask is on
// (unless `reveal`); a flashing cell shows its background in the off phase.
VtxLook vtx_look(const VtxShown& cell, bool mask, bool reveal, bool flash_on);

// The lit dots of a resolved cell as drawn: its glyph or mosaic, the
// underline bar on the last scan line, the part of a big character it holds.
void vtx_cell_dots(const VtxShown& cell, uint8_t rows[VTX_CELL_H]);
