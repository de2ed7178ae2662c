#pragma once
// The screen model as JSON, for scripted checks and bug reports:
// {"cursor": {"row", "col" (1..40), "visible"}, "roll", "rows": 25 arrays of
// 40 cells}, each cell {"ch", "code", "set", "fg", "bg", "flash",
// "underline", "inverse", "conceal", "separated", "size"} with the zone
// attributes resolved; a cell drawn from a downloaded set has "set" "G'0" or
// "G'1", "glyph" (its code) and the nearest sextant as "ch". "drcs": {"G'0": [...], "G'1": [...]} lists
// the downloaded glyphs, each {"code", "rows": 10 integers, top row first,
// bit 7 the leftmost dot}.
#include <string>

#include "videotex/vtx_model.h"

std::string vtx_json(const VtxScreen& s);
