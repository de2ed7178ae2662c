#pragma once
// Whether two screens look the same on the terminal.
#include "videotex/vtx_model.h"

// True when every cell of rows 00..24 shows the same (zone attributes
// resolved, a downloaded glyph by its dots), the cursor stands at the same
// place and is shown or hidden alike, the whole-screen mask is the same, and
// the same glyphs were downloaded (they redraw cells when downloaded again).
// Nothing else counts: how the decoder got there (its waiting attributes,
// designations, roll mode, bells) is not seen.
bool vtx_same_screen(const VtxScreen& a, const VtxScreen& b);

// The first difference as "row R col C: ..." or "cursor ...", empty when the
// screens are the same; for test and tool messages.
const char* vtx_screen_difference(const VtxScreen& a, const VtxScreen& b, char* buf, int size);

// Whether two decoded screens are the same model state, field by field: every
// field of every cell of rows 00..24 (a text cell's code, set, accent, colours,
// flash, size and part, inverse; a mosaic's background and separation; a
// delimiter's background, underline and conceal; whether it is drawn from a
// downloaded set), the cursor's position and visibility, page/roll mode, the
// whole-screen mask, the bells rung and the downloaded glyphs. Stricter than
// vtx_same_screen: two cells that look alike but would be redrawn or resolved
// differently (a text space and an empty mosaic) differ here. The packer
// (vtx_pack) proves its rewrites with it.
bool vtx_same_model(const VtxScreen& a, const VtxScreen& b);
// (Two cells: vtx_same_cell, in vtx_model.h; two shown cells: their ==.)

// The first difference vtx_same_model finds, as "cell 05,12: fg 1/3",
// "roll mode 0/1" and the like; empty when there is none.
const char* vtx_model_difference(const VtxScreen& a, const VtxScreen& b, char* buf, int size);
