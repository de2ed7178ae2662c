#pragma once
// Whether two decoded screens leave the terminal in the same state: every
// field of every cell of rows 00..24, the cursor's position and visibility,
// page/roll mode, the whole-screen mask and the bells rung. The packer
// (vtx_pack) proves its rewrites with it.
#include <string>

#include "videotex/vtx_model.h"

bool vtx_same_cell(const VtxCell& a, const VtxCell& b);

// True when the two screens are the same state. Otherwise false, and `why`
// (when given) names the first difference found, e.g. "cell 05,12: fg 1 / 3".
bool vtx_same_screen(const VtxScreen& a, const VtxScreen& b, std::string* why = nullptr);
