#pragma once
// The screen model as JSON, for scripted checks and bug reports:
// {"cursor": {"row", "col" (1..40), "visible"}, "roll", "rows": 25 arrays of
// 40 cells}, each cell {"ch", "code", "set", "fg", "bg", "flash",
// "underline", "inverse", "conceal", "separated", "size"} with the zone
// attributes resolved; a cell drawn from a downloaded set has "set" "G'0" or
// "G'1", "glyph" (its code) and the nearest sextant as "ch". "drcs": {"G'0": [...], "G'1": [...]} lists
// the downloaded glyphs, each {"code", "rows": 10 integers, top row first,
// bit 7 the leftmost dot}. "photo": the photos the code stream carried (and
// that were not decoded), each {"first", "last": offsets of its first and
// last byte, "format": "JFIF", "JPEG" or "unknown", "cut": the stream ended
// inside it}; [] for none.
#include <string>
#include <vector>

#include "videotex/vtx_model.h"
#include "videotex/vtx_photo.h"

std::string vtx_json(const VtxScreen& s, const std::vector<VtxPhoto>& photos = {});
