#pragma once
// The packer's plan: the page read segment by segment, each drawn again by
// the emitter; in keep-order mode the cells each token left for good, token
// after token, in redraw mode the segment's final cells row by row.
#include <cstddef>
#include <cstdint>

#include "videotex/vtx_pack.h"

// One mode's rewrite of `in`, not yet proven.
VtxRewrite vtx_pack_rewrite(const uint8_t* in, size_t n, VtxPackMode mode);
