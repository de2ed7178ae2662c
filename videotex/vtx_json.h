#pragma once
// The screen model as JSON, for scripted checks and bug reports:
// {"cursor": {"row", "col" (1..40), "visible"}, "roll", "rows": 25 arrays of
// 40 cells}, each cell {"ch", "code", "set", "fg", "bg", "flash",
// "underline", "inverse", "conceal", "separated", "size"} with the zone
// attributes resolved.
#include <string>

#include "videotex/vtx_model.h"

std::string vtx_json(const VtxScreen& s);
