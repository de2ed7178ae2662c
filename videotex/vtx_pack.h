#pragma once
// The packer: rewrites a stream of terminal codes into a shorter one that
// leaves the built-in terminal in the same state (vtx_same_screen), so a page
// costs the reader less time on the line.
//
// Two modes, both deterministic:
// - keep order: the page still builds up in its own order. Writes that a later
//   write or clear covers are dropped, attributes are set only when a cell
//   needs them, cursor moves take the cheapest form, runs become REP.
// - redraw: the final screen is drawn afresh, rows top to bottom, or in the
//   page's own order when that is shorter.
// Codes the terminal model does not act on (protocol sequences other than
// roll, keyboard and line codes, unknown escapes) stay in place and in order:
// when one is sent, the screen, cursor and modes are those of the original at
// that point. So do photos (vtx_photo), copied byte for byte.
//
// Every rewrite is decoded and compared with the original before it is
// returned, twice: from the power-on state, and from a screen of unknown
// content (so a rewrite never relies on cells the page did not draw itself,
// such as a blank screen it did not clear). A rewrite that fails falls back to
// the other mode's, then to the input itself; the report says whether the
// mode's own rewrite was refused by the check (a fault of the packer) or
// could not be made.
//
// Memory: a few screens' worth for the work, the input and the output
// (never longer than the input); time is linear in the input in both modes.
// The parts: vtx_pack_read (tokens), vtx_pack_plan (what to draw, segment by
// segment), vtx_pack_emit (the codes that draw it), vtx_pack_proof (the
// identity check), and here the fallbacks.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum VtxPackMode : uint8_t { VTX_PACK_KEEP_ORDER, VTX_PACK_REDRAW };

struct VtxPackReport {
    bool own_rewrite_ok = false;  // the mode's own rewrite passed (no fallback)
    bool fell_back_to_input = false;
    bool own_rewrite_disproved = false;  // refused by the identity check, not by the rewrite
    std::string refusal;  // why the mode's own rewrite was refused, when it was
};

// What packing gives: the codes, and how they were come by.
struct VtxPacked {
    std::vector<uint8_t> codes;
    VtxPackReport report;
};

VtxPacked vtx_pack(const uint8_t* in, size_t n, VtxPackMode mode);

// One mode's rewrite before it is proven: its codes, or why it was refused.
struct VtxRewrite {
    std::vector<uint8_t> codes;
    std::optional<std::string> refusal;  // none: the codes are the rewrite
};
using VtxRewriteFn = VtxRewrite (*)(const uint8_t* in, size_t n, VtxPackMode mode);

// vtx_pack with another rewrite in place of the packer's own
// (vtx_pack_rewrite): the seam through which tests reach the fallbacks.
VtxPacked vtx_pack_with(const uint8_t* in, size_t n, VtxPackMode mode, VtxRewriteFn rewrite);

// The identity check: decodes both streams (from power-on, and from a screen
// of unknown content), their photos left out as vtxview leaves them, and
// compares the whole final state, and the photos' bytes in order.
struct VtxPackProof {
    bool same = true;
    std::string why;  // not the same: where they differ
    explicit operator bool() const { return same; }
};
VtxPackProof vtx_pack_same(const uint8_t* a, size_t na, const uint8_t* b, size_t nb);
