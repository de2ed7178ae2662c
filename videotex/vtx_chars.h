#pragma once
// Characters and colours of the model as Unicode text and RGB, shared by the
// terminal renderer, the preview and the JSON dump.
#include <cstdint>
#include <string>

#include "videotex/vtx_model.h"

// The sextant of a six-block pattern (bit 0 top-left .. bit 5 bottom-right):
// space, U+258C, U+2590 and U+2588 for the shapes that have a block element.
char32_t vtx_sextant(uint8_t pattern);

// The six-block pattern nearest to 8x10 dots: a block is lit when more than
// half of its dots are, blocks 4 dots wide and 3/4/3 scan lines high as the
// mosaics' are.
uint8_t vtx_nearest_pattern(const uint8_t rows[10]);

// One Unicode scalar for a resolved cell: the sextant nearest to a
// downloaded glyph, the sextant of a mosaic, the shape
// of a G0 code (the terminal's own shapes mapped to the nearest symbol), a G2
// symbol, or an accented letter (precomposed where Unicode has one, else the
// bare letter). Delimiters are spaces.
char32_t vtx_cell_char(const VtxShown& cell);

// The same as a UTF-8 string; an accented letter without a precomposed form
// is the letter followed by its combining accent.
std::string vtx_cell_utf8(const VtxShown& cell);

// True for the G2 codes the terminal defines (the others show a low bar).
bool vtx_g2_defined(uint8_t code);

// 0xRRGGBB of colour 0..7; `grey` gives the grey levels of monochrome models.
uint32_t vtx_rgb(uint8_t colour, bool grey);

// Appends the UTF-8 form of `cp`.
void vtx_append_utf8(std::string& out, char32_t cp);

// Decodes UTF-8 text for display: malformed bytes become U+FFFD and control
// characters '?'.
std::u32string vtx_decode_utf8(const std::string& text);
