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
