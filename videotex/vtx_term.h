#pragma once
// The screen model on a character terminal: one terminal cell per cell of the
// page, mosaics as Unicode sextants, colours as RGB.
//
// A character terminal cannot show big characters or separated mosaics
// exactly; this renderer shows:
// - double width: the glyph in the left cell, the right cell blank in the
//   character's background (a continuation);
// - double height: the glyph in both rows (the top part repeats it), bold;
// - double size: both of the above, the glyph in the left column of both rows;
// - separated mosaics: the same sextant as joined ones;
// - downloaded glyphs: the sextant nearest to their dots (vtx_nearest_pattern).
#include <cstdint>
#include <string>

#include "console/term_cell.h"
#include "videotex/vtx_model.h"

struct VtxTermOptions {
    bool grey = false;
    bool reveal = false;       // concealed zones shown even under the mask
    bool flash_on = true;      // the phase of flashing cells
    bool show_cursor = false;  // mark the cursor cell (inverse) while the page's cursor is on
};

// Draws the 40x25 model into `grid` (row-major, `cols` x `rows`) with its
// top-left corner at (x0, y0); cells outside the grid are skipped. Cells are
// TERM_RGB: their colours are exact, whatever the terminal's palette.
void vtx_draw_term(const VtxScreen& s, const VtxTermOptions& opt, TermCell* grid, int cols, int rows, int x0,
                   int y0);

enum VtxColourMode { VTX_COLOUR_24BIT, VTX_COLOUR_256, VTX_COLOUR_16 };

// The index of the 16 ANSI colours (0..15, VGA values) nearest to an RGB
// colour; the 256-colour palette is console's nearest_256_colour.
int vtx_nearest_16(uint32_t rgb);

// The colour mode a terminal supports according to COLORTERM and TERM.
VtxColourMode vtx_colour_mode_from_env();

// The cells of a `cols` x `rows` grid as ANSI text, one line per row, the
// attributes reset at the end of each row.
std::string vtx_ansi_rows(const TermCell* grid, int cols, int rows, VtxColourMode mode);
